/*
 * Turns surfaces into PNG bytes and back through libpng's simplified API, with a packed 8-bit RGB
 * buffer between the two formats. Saving encodes the whole picture before it touches the disk,
 * then writes a temporary file and renames it; loading reads the whole file into memory and hands
 * it to the decoder. Results are built in local buffers and moved to the caller at the end, so a
 * failure leaves the caller's output as it was.
 */
#include "platform/gfx/png.h"

#include <unistd.h>

#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/gfx/rgb_buffer.h"

namespace plat {

namespace {

// Returns false so that callers can set the message and leave in one statement; with a null error
// the message is dropped.
bool fail(std::string* error, std::string what) {
    if (error) *error = std::move(what);
    return false;
}

std::string pngMessage(const png_image& img) { return img.message[0] ? std::string(img.message) : "unknown error"; }

}  // namespace

bool encodePng(const Surface& s, std::vector<std::uint8_t>& out, std::string* error) {
    if (s.empty()) return fail(error, "empty picture");
    RgbLayout layout{s.width(), s.height(), 3, ChannelOrder::Rgb, 0, false};
    std::vector<std::uint8_t> rgb(layout.requiredBytes());
    if (!surfaceToRgb(s, rgb.data(), rgb.size(), layout)) return fail(error, "picture too large");

    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(s.width());
    img.height = static_cast<png_uint_32>(s.height());
    img.format = PNG_FORMAT_RGB;
    png_alloc_size_t bytes = 0;
    // This libpng macro takes img and bytes by name and puts the size needed into bytes; the real
    // write comes below.
    if (!png_image_write_get_memory_size(img, bytes, 0, rgb.data(), 0, nullptr))
        return fail(error, "cannot encode PNG: " + pngMessage(img));
    std::vector<std::uint8_t> encoded(bytes);
    if (!png_image_write_to_memory(&img, encoded.data(), &bytes, 0, rgb.data(), 0, nullptr))
        return fail(error, "cannot encode PNG: " + pngMessage(img));
    encoded.resize(bytes);
    out = std::move(encoded);
    return true;
}

bool savePng(const Surface& s, const std::string& path, std::string* error) {
    std::vector<std::uint8_t> bytes;
    if (!encodePng(s, bytes, error)) return false;
    // A name of this process's own: two programs saving the same picture must not share it.
    const std::string tmp = path + "." + std::to_string(::getpid()) + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return fail(error, "cannot create " + tmp);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Flushing here brings out a late write error, such as a full disk, while the old file is
        // still in place.
        f.flush();
        if (!f) {
            f.close();
            std::remove(tmp.c_str());
            return fail(error, "cannot write " + tmp);
        }
    }
    // The inner block has closed the stream by now, so the file that takes over the name is
    // complete.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return fail(error, "cannot rename " + tmp + " to " + path);
    }
    return true;
}

bool decodePng(std::span<const std::uint8_t> bytes, Surface& out, std::string* error) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size()))
        return fail(error, "not a readable PNG: " + pngMessage(img));
    // Checked from the header, before the pixel buffer exists: at the limit that buffer takes 4096
    // * 4096 * 3 bytes, 48 MiB.
    if (img.width == 0 || img.height == 0 || img.width > kMaxPngSide || img.height > kMaxPngSide) {
        // The read is given up halfway, so libpng's state has to be freed by hand.
        png_image_free(&img);
        return fail(error, "PNG size out of range");
    }
    img.format = PNG_FORMAT_RGB;
    const RgbLayout layout{static_cast<int>(img.width), static_cast<int>(img.height), 3, ChannelOrder::Rgb, 0, false};
    std::vector<std::uint8_t> rgb(layout.requiredBytes());
    const png_color black{0, 0, 0};
    if (!png_image_finish_read(&img, &black, rgb.data(), 0, nullptr)) {
        png_image_free(&img);
        return fail(error, "damaged PNG: " + pngMessage(img));
    }
    if (!surfaceFromRgb(rgb.data(), rgb.size(), layout, out)) return fail(error, "PNG size out of range");
    return true;
}

bool loadPng(const std::string& path, Surface& out, std::string* error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return fail(error, "cannot open " + path);
    // A PNG of the largest accepted size compresses to far less than this.
    constexpr std::streamoff kMaxFile = 256LL * 1024 * 1024;
    f.seekg(0, std::ios::end);
    const std::streamoff len = f.tellg();
    // tellg gives -1 on a failed stream, so this also catches a seek that did not work.
    if (len < 0 || len > kMaxFile) return fail(error, "cannot read " + path);
    f.seekg(0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(len));
    if (!f.read(reinterpret_cast<char*>(bytes.data()), len)) return fail(error, "cannot read " + path);
    if (!decodePng(bytes, out, error)) {
        if (error) *error = path + ": " + *error;
        return false;
    }
    return true;
}

}  // namespace plat
