/*
 * Turns surfaces and sample lists into BMP, JPEG and WAVE bytes in memory, and reads such bytes
 * back to check or decode them. The encoders append little-endian fields with the put helpers, and
 * the BMP and WAVE inspectors read them with the get helpers at matching offsets. An inspector
 * reports trouble as text in the error field of its result. decodeBitmap runs inspectBitmap first
 * and goes on only if that found no error. The run-length rules are shared by encodeRow,
 * inspectBitmap and decodeBitmap, so the three have to change together.
 */
#include "data/installation/file_formats.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace orv::data {
namespace {

constexpr int kFileHeader = 14;
constexpr int kInfoHeader = 40;
// Value of the compression field that marks rows packed by encodeRow.
constexpr int kRunLength = 6;
constexpr int kRlePalette = 256;

// Low byte first; bits above the sixteenth are dropped.
void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Copies exactly four characters and no terminator, so a shorter tag needs its padding space, as
// in "fmt ".
void putTag(Bytes& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(tag[i]));
}

// Reads b[at] and b[at + 1] without a bounds check, so callers compare the length first. get32
// needs four bytes in the same way.
std::uint32_t get16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}
std::uint32_t get32(const Bytes& b, std::size_t at) { return get16(b, at) | get16(b, at + 2) << 16; }
std::int32_t gets32(const Bytes& b, std::size_t at) { return static_cast<std::int32_t>(get32(b, at)); }

// The order of these calls fixes the offsets that inspectBitmap reads: file size at 2, pixel
// offset at 10, width at 18, height at 22, bit count at 28, compression at 30, image size at 34
// and colour count at 46.
void putHeaders(Bytes& b, int width, int height, int bitCount, int compression, std::uint32_t offBits,
                std::uint32_t imageSize, std::uint32_t colours) {
    b.push_back('B');
    b.push_back('M');
    put32(b, offBits + imageSize);
    put32(b, 0);
    put32(b, offBits);
    put32(b, kInfoHeader);
    put32(b, static_cast<std::uint32_t>(width));
    // A positive height means bottom-up rows in an uncompressed BMP, which is why encodeBmp16
    // starts with the last row.
    put32(b, static_cast<std::uint32_t>(height));
    put16(b, 1);
    put16(b, static_cast<unsigned>(bitCount));
    put32(b, static_cast<std::uint32_t>(compression));
    put32(b, imageSize);
    put32(b, 2835);  // 72 dots per inch
    put32(b, 2835);
    put32(b, colours);
    put32(b, 0);
}

// Rounds a row up to a multiple of four bytes, as BMP requires: width 3 gives 6 bytes of pixels
// and a stride of 8.
std::size_t rowBytes16(int width) { return (static_cast<std::size_t>(width) * 2 + 3) & ~std::size_t{3}; }

// One row of indexes as runs: stretches of three or more equal indexes become
// {index, count} pairs, everything else literals.
void encodeRow(const std::vector<std::uint8_t>& row, Bytes& out) {
    // Each row is packed on its own, so no run crosses into the next one. A control byte of 1 to
    // 128 announces that many literals, and 129 to 255 announces 1 to 127 pairs. The row 7 7 7 7 5
    // 6 becomes 129, 7, 4 and then 2, 5, 6.
    const std::size_t n = row.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = 1;
        while (i + run < n && row[i + run] == row[i] && run < 255) ++run;
        if (run >= 3) {
            // A block of pairs: keep taking runs while they are long.
            std::vector<std::pair<std::uint8_t, std::uint8_t>> pairs;
            // At most 127 pairs, so that 128 plus their number still fits in the control byte.
            while (i < n && pairs.size() < 127) {
                // The count is one byte, so a longer stretch is split: 300 equal indexes give
                // pairs of 255 and 45.
                std::size_t r = 1;
                while (i + r < n && row[i + r] == row[i] && r < 255) ++r;
                // A short run is left to the literal branch. The first run was already measured as
                // three or more, so the block holds at least one pair.
                if (r < 3 && !pairs.empty()) break;
                pairs.emplace_back(row[i], static_cast<std::uint8_t>(r));
                i += r;
            }
            out.push_back(static_cast<std::uint8_t>(128 + pairs.size()));
            for (auto [index, count] : pairs) {
                out.push_back(index);
                out.push_back(count);
            }
        } else {
            // Literals up to the next run of three.
            std::size_t start = i;
            // The run at the start is shorter than three, so at least one literal is taken and the
            // control byte cannot be 0, which inspectBitmap rejects. The upper limit of 128 keeps
            // it apart from the pair codes.
            while (i < n && i - start < 128) {
                std::size_t r = 1;
                while (i + r < n && row[i + r] == row[i] && r < 3) ++r;
                if (r >= 3) break;
                ++i;
            }
            out.push_back(static_cast<std::uint8_t>(i - start));
            out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(start),
                       row.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// mgr has to stay the first member: libjpeg hands back a pointer to it, and onJpegError casts that
// pointer to the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};
// libjpeg expects error_exit not to return, so this jumps back to the setjmp of the calling
// function.
void onJpegError(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    std::longjmp(err->jump, 1);
}

}  // namespace

Bytes encodeBmp16(const plat::Surface& s) {
    const std::size_t stride = rowBytes16(s.width());
    const auto imageSize = static_cast<std::uint32_t>(stride * static_cast<std::size_t>(s.height()));
    Bytes b;
    b.reserve(kFileHeader + kInfoHeader + imageSize);
    putHeaders(b, s.width(), s.height(), 16, 0, kFileHeader + kInfoHeader, imageSize, 0);
    for (int y = s.height() - 1; y >= 0; --y) {
        const plat::Pixel555* row = s.row(y);
        // The mask clears the top bit, as a 5-5-5 pixel uses only the lower fifteen.
        for (int x = 0; x < s.width(); ++x) put16(b, row[x] & 0x7FFF);
        for (std::size_t pad = static_cast<std::size_t>(s.width()) * 2; pad < stride; ++pad) b.push_back(0);
    }
    return b;
}

std::optional<Bytes> encodeRle6(const plat::Surface& s) {
    std::map<plat::Pixel555, std::uint8_t> index;
    std::vector<plat::Pixel555> palette;
    // Gives colours their index in order of first appearance. A 257th colour yields -1, and the
    // whole encoding then returns nullopt.
    auto indexOf = [&](plat::Pixel555 p) -> int {
        auto it = index.find(p);
        if (it != index.end()) return it->second;
        if (palette.size() >= kRlePalette) return -1;
        index.emplace(p, static_cast<std::uint8_t>(palette.size()));
        palette.push_back(p);
        return static_cast<int>(palette.size() - 1);
    };
    if (!s.empty()) indexOf(s.at(0, 0));  // the transparent colour is index 0
    // The runs are packed before the headers are written, because the headers carry their total
    // length.
    Bytes runs;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(s.width()));
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            int i = indexOf(s.at(x, y) & 0x7FFF);
            if (i < 0) return std::nullopt;
            row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(i);
        }
        encodeRow(row, runs);
    }
    // 14 + 40 + 256 * 4 = 1078, whatever number of colours the picture uses.
    const std::uint32_t offBits = kFileHeader + kInfoHeader + kRlePalette * 4;
    Bytes b;
    putHeaders(b, s.width(), s.height(), 8, kRunLength, offBits, static_cast<std::uint32_t>(runs.size()),
               kRlePalette);
    // All 256 entries are written, with unused ones filled up as 0, since the pixel offset counts
    // on a full palette. An entry is blue, green, red and a zero byte.
    for (int i = 0; i < kRlePalette; ++i) {
        plat::Pixel555 p = i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : 0;
        b.push_back(static_cast<std::uint8_t>(plat::blue555(p)));
        b.push_back(static_cast<std::uint8_t>(plat::green555(p)));
        b.push_back(static_cast<std::uint8_t>(plat::red555(p)));
        b.push_back(0);
    }
    b.insert(b.end(), runs.begin(), runs.end());
    return b;
}

Bytes encodeJpeg(const plat::Surface& s, int quality) {
    jpeg_compress_struct info{};
    JpegError err{};
    info.err = jpeg_std_error(&err.mgr);
    // Set after jpeg_std_error, which would overwrite it. The default handler ends the process.
    err.mgr.error_exit = onJpegError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    Bytes out;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    // libjpeg allocates the output buffer itself and leaves it to the caller to free, so the bytes
    // are copied into out first.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(s.width());
    info.image_height = static_cast<JDIMENSION>(s.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set before this call, and the quality is
    // set after it because the defaults would reset it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // An image with no width or height raises a libjpeg error here, and the caller gets empty
    // Bytes.
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> line(static_cast<std::size_t>(s.width()) * 3);
    // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
    while (info.next_scanline < info.image_height) {
        const plat::Pixel555* row = s.row(static_cast<int>(info.next_scanline));
        for (int x = 0; x < s.width(); ++x) {
            line[static_cast<std::size_t>(x) * 3 + 0] = static_cast<JSAMPLE>(plat::red555(row[x]));
            line[static_cast<std::size_t>(x) * 3 + 1] = static_cast<JSAMPLE>(plat::green555(row[x]));
            line[static_cast<std::size_t>(x) * 3 + 2] = static_cast<JSAMPLE>(plat::blue555(row[x]));
        }
        JSAMPROW rows[1] = {line.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // buffer and size are only final once jpeg_finish_compress has flushed the output.
    out.assign(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

Bytes encodeWave(const std::vector<std::int16_t>& samples) {
    const auto dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    Bytes b;
    b.reserve(44 + dataSize);
    putTag(b, "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 100 samples are 200 data bytes, the field
    // holds 236 and the file has 244.
    put32(b, 36 + dataSize);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, 1);  // mono
    put32(b, kWaveRate);
    // Bytes per second, followed by bytes per frame and bits per sample, for one 16-bit channel.
    put32(b, kWaveRate * 2);
    put16(b, 2);
    put16(b, 16);
    putTag(b, "data");
    put32(b, dataSize);
    for (std::int16_t v : samples) put16(b, static_cast<std::uint16_t>(v));
    return b;
}

BitmapInfo inspectBitmap(const Bytes& f) {
    BitmapInfo info;
    // The length test comes first, as the header fields read below reach up to byte 53.
    if (f.size() < kFileHeader + kInfoHeader || f[0] != 'B' || f[1] != 'M') {
        info.error = "no bitmap signature";
        return info;
    }
    if (get32(f, 14) != kInfoHeader) {
        info.error = "information header is not 40 bytes";
        return info;
    }
    if (get32(f, 2) != f.size()) {
        info.error = "file size field differs from the file's length";
        return info;
    }
    info.width = gets32(f, 18);
    info.height = gets32(f, 22);
    info.bitCount = static_cast<int>(get16(f, 28));
    info.compression = static_cast<int>(get32(f, 30));
    info.paletteEntries = static_cast<int>(get32(f, 46));
    // The height is read as signed, so a top-down BMP with its negative height is refused here.
    if (info.width <= 0 || info.height <= 0 || get16(f, 26) != 1) {
        info.error = "bad size or plane count";
        return info;
    }
    // The pixels must start right behind the palette: offset 54 without one, 1078 with 256
    // entries.
    const std::size_t bits = kFileHeader + kInfoHeader + static_cast<std::size_t>(info.paletteEntries) * 4;
    if (get32(f, 10) != bits || bits > f.size()) {
        info.error = "pixel data does not follow the palette";
        return info;
    }
    if (info.bitCount == 16 && info.compression == 0) {
        if (info.paletteEntries != 0) info.error = "16-bit picture with a palette";
        else if (bits + rowBytes16(info.width) * static_cast<std::size_t>(info.height) != f.size())
            info.error = "pixel data length does not match the size";
        return info;
    }
    if (info.bitCount == 8 && info.compression == kRunLength) {
        if (info.paletteEntries <= 0 || info.paletteEntries > 256) {
            info.error = "run-length picture without a palette";
            return info;
        }
        if (get32(f, 34) != f.size() - bits) {
            info.error = "run length differs from biSizeImage";
            return info;
        }
        // Walks the control bytes as decodeBitmap does, but only counts pixels, so that each row
        // can be held against the width.
        std::size_t at = bits;
        for (int y = 0; y < info.height; ++y) {
            int produced = 0;
            while (produced < info.width) {
                if (at >= f.size()) {
                    info.error = "runs end inside row " + std::to_string(y);
                    return info;
                }
                const int n = f[at++];
                if (n <= 128) {
                    produced += n;
                    // This may step past the end of the file. The next control byte read, or the
                    // final length test after the last row, catches that.
                    at += static_cast<std::size_t>(n);
                } else {
                    for (int p = 0; p < n - 128; ++p) {
                        if (at + 1 >= f.size()) {
                            info.error = "pair cut short in row " + std::to_string(y);
                            return info;
                        }
                        if (f[at] >= info.paletteEntries) {
                            info.error = "index beyond the palette";
                            return info;
                        }
                        produced += f[at + 1];
                        at += 2;
                    }
                }
                if (n == 0) {
                    info.error = "empty control byte in row " + std::to_string(y);
                    return info;
                }
            }
            // A control byte is taken whole, so a row can end beyond its width: at width 4,
            // literals of 3 and then 2 produce 5.
            if (produced != info.width) {
                info.error = "row " + std::to_string(y) + " overruns its width";
                return info;
            }
        }
        if (at != f.size()) info.error = "data left after the last row";
        return info;
    }
    info.error = "neither 16-bit nor run-length picture";
    return info;
}

plat::Surface decodeBitmap(const Bytes& f) {
    BitmapInfo info = inspectBitmap(f);
    // Bytes that fail the inspection give a default-constructed surface.
    if (!info.error.empty()) return {};
    plat::Surface s(info.width, info.height);
    const std::size_t bits = get32(f, 10);
    if (info.bitCount == 16) {
        const std::size_t stride = rowBytes16(info.width);
        for (int y = 0; y < info.height; ++y) {
            // The file holds the bottom row first, so row 0 of the surface is read from the last
            // stride.
            std::size_t at = bits + stride * static_cast<std::size_t>(info.height - 1 - y);
            for (int x = 0; x < info.width; ++x)
                s.set(x, y, static_cast<plat::Pixel555>(get16(f, at + static_cast<std::size_t>(x) * 2)));
        }
        return s;
    }
    // Palette entries are stored blue first, so red is at q + 2.
    auto colour = [&](int index) {
        std::size_t q = kFileHeader + kInfoHeader + static_cast<std::size_t>(index) * 4;
        return plat::toPixel555(f[q + 2], f[q + 1], f[q]);
    };
    std::size_t at = bits;
    // Run-length rows are stored top row first, unlike the 16-bit ones, matching the order in
    // which encodeRle6 writes them.
    for (int y = 0; y < info.height; ++y) {
        int x = 0;
        while (x < info.width) {
            const int n = f[at++];
            if (n <= 128) {
                for (int i = 0; i < n; ++i) s.set(x++, y, colour(f[at++]));
            } else {
                for (int p = 0; p < n - 128; ++p, at += 2)
                    for (int c = 0; c < f[at + 1]; ++c) s.set(x++, y, colour(f[at]));
            }
        }
    }
    return s;
}

// Decodes the whole picture for one pixel, and gives nullopt when decodeBitmap refuses the bytes.
std::optional<plat::Pixel555> bitmapTopLeft(const Bytes& f) {
    plat::Surface s = decodeBitmap(f);
    if (s.empty()) return std::nullopt;
    return s.at(0, 0);
}

JpegInfo inspectJpeg(const Bytes& f) {
    JpegInfo out;
    if (f.size() < 4 || f[0] != 0xFF || f[1] != 0xD8) {
        out.error = "no JPEG signature";
        return out;
    }
    jpeg_decompress_struct info{};
    JpegError err{};
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = onJpegError;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        out.error = "JPEG data does not decode";
        return out;
    }
    jpeg_create_decompress(&info);
    // Reads straight from f without copying it, so f has to stay unchanged until the decompressor
    // is destroyed.
    jpeg_mem_src(&info, f.data(), static_cast<unsigned long>(f.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    // output_width and output_components are settled by jpeg_start_decompress, so the line is
    // sized after it.
    std::vector<JSAMPLE> line(static_cast<std::size_t>(info.output_width) * info.output_components);
    // The pixels are thrown away; decoding them lets errors in the image data surface too, not
    // just those in the header.
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {line.data()};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
}

WaveInfo inspectWave(const Bytes& f) {
    WaveInfo w;
    if (f.size() < 12 || std::memcmp(f.data(), "RIFF", 4) != 0 || std::memcmp(f.data() + 8, "WAVE", 4) != 0) {
        w.error = "no RIFF WAVE signature";
        return w;
    }
    if (get32(f, 4) + 8 != f.size()) {
        w.error = "RIFF size differs from the file's length";
        return w;
    }
    bool haveFormat = false;
    std::size_t at = 12;
    // Steps from chunk to chunk, passing over unknown ones, and stops at the first data chunk.
    // Each has an 8-byte head of tag and size.
    while (at + 8 <= f.size()) {
        const std::uint32_t size = get32(f, at + 4);
        if (at + 8 + size > f.size()) {
            w.error = "chunk runs past the end";
            return w;
        }
        if (std::memcmp(f.data() + at, "fmt ", 4) == 0) {
            // The fields up to the frame size fill 14 bytes. Bits per sample come after them, so
            // they are read only from 16 bytes on and are otherwise 0.
            if (size < 14 || get16(f, at + 8) != 1) {
                w.error = "format chunk is not PCM";
                return w;
            }
            w.channels = static_cast<int>(get16(f, at + 10));
            w.rate = static_cast<int>(get32(f, at + 12));
            w.bits = size >= 16 ? static_cast<int>(get16(f, at + 22)) : 0;
            haveFormat = true;
        } else if (std::memcmp(f.data() + at, "data", 4) == 0) {
            if (!haveFormat) {
                w.error = "data before the format chunk";
                return w;
            }
            // Bits are rounded up to whole bytes and samples counts frames over all channels: 200
            // bytes of 16-bit mono give 100, and of stereo 50. A frame of 0 bytes gives 0 samples
            // instead of a division by zero.
            const int frame = w.channels * ((w.bits + 7) / 8);
            w.samples = frame > 0 ? size / static_cast<std::uint32_t>(frame) : 0;
            return w;
        }
        // RIFF chunks are padded to an even length that the size field does not count: a chunk of
        // size 5 takes 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    w.error = "no data chunk";
    return w;
}

Bytes readFile(const std::string& path) {
    // A file that cannot be opened gives empty Bytes, the same as an empty file. Binary mode keeps
    // line-end bytes as they are.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace orv::data
