/*
 * Builds bitmap files in memory as byte vectors and gives tests a folder to write them to and a
 * log to read back. A builder starts with Headers, adds a palette if there is one, notes where the
 * pixel data begins, appends the rows and calls Finish last, because the file size is known only
 * then. The result is a plain vector, so a test can overwrite a header field with Set16 or Set32
 * at one of the named offsets before writing it out.
 */
#pragma once
// Small picture files for the picture tests, written byte by byte: bitmap files of each
// bit depth, run-length files (with their own encoder), and the header fields the tests
// damage. Pictures are given as rows of 24-bit colours from the top.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <iterator>
#include <vector>

#include "common/log.h"
#include "platform/gfx/surface.h"

namespace pictest {

using Bytes = std::vector<std::uint8_t>;
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
using Rows = std::vector<std::vector<Rgb>>;

// Writes the low byte first whatever the host's byte order; Put32 builds on this, so 40 becomes 28
// 00 00 00 in hex.
inline void Put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
inline void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Overwrites bytes that must already exist, as nothing here grows the vector; the same holds for
// Set16.
inline void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void Set16(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// Header field offsets.
constexpr std::size_t kWidthAt = 18, kHeightAt = 22, kBitCountAt = 28, kCompressionAt = 30, kColoursAt = 46,
                      kInfoSizeAt = 14;

// Writes 54 bytes: 14 of file header and 40 of info header. The order of the calls fixes the named
// offsets; the width, for example, follows 2 + 4 + 4 + 4 + 4 = 18 bytes.
inline Bytes Headers(int width, int height, int bits, int compression, std::uint32_t colours) {
    Bytes b{'B', 'M'};
    Put32(b, 0);  // file size, filled in by Finish
    Put32(b, 0);
    Put32(b, 0);  // bits offset, filled in by Finish
    Put32(b, 40);
    Put32(b, static_cast<std::uint32_t>(width));
    // A negative height keeps its two's complement bits, which is how a top-down file is marked.
    Put32(b, static_cast<std::uint32_t>(height));
    Put16(b, 1);
    Put16(b, static_cast<unsigned>(bits));
    Put32(b, static_cast<std::uint32_t>(compression));
    Put32(b, 0);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, colours);
    Put32(b, 0);
    return b;
}

// Call it after the last byte is appended, since it records the current size. It fills offsets 2
// and 10, which Headers left at zero.
inline void Finish(Bytes& b, std::size_t bitsAt) {
    Set32(b, 2, static_cast<std::uint32_t>(b.size()));
    Set32(b, 10, static_cast<std::uint32_t>(bitsAt));
}

inline void PutPalette(Bytes& b, const std::vector<Rgb>& palette) {
    for (const Rgb& c : palette) {
        // Entries are four bytes: blue, green, red and a zero.
        b.push_back(c.b);
        b.push_back(c.g);
        b.push_back(c.r);
        b.push_back(0);
    }
}

// 4- or 8-bit indexes (rows from the top), bottom-up rows padded to 4 bytes.
inline Bytes PaletteBitmap(int bits, const std::vector<Rgb>& palette, const std::vector<std::vector<int>>& rows) {
    const int height = static_cast<int>(rows.size());
    // Needs at least one row, and the other rows must be as long as the first, whose length is
    // used for them too.
    const int width = static_cast<int>(rows[0].size());
    Bytes b = Headers(width, height, bits, 0, static_cast<std::uint32_t>(palette.size()));
    PutPalette(b, palette);
    const std::size_t bitsAt = b.size();
    // Rounds the row's bits up to whole 32-bit words: 9 pixels of 4 bits are 36 bits, (36 + 31) /
    // 32 = 2 words, so 8 bytes.
    const std::size_t stride = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
    for (int y = height - 1; y >= 0; --y) {
        Bytes row(stride, 0);
        for (int x = 0; x < width; ++x) {
            const auto v = static_cast<std::uint8_t>(rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
            // With 4 bits the even pixel takes the high half of the byte, so indexes 1 and 2 give
            // 0x12. Indexes must stay below 16 there, or an odd one would spill into its
            // neighbour.
            if (bits == 8) row[static_cast<std::size_t>(x)] = v;
            else row[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>((x & 1) ? v : v << 4);
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    Finish(b, bitsAt);
    return b;
}

// 16-bit (5-5-5) or 24-bit pixels; topDown stores the rows from the top (negative height).
inline Bytes RgbBitmap(int bits, const Rows& rows, bool topDown = false) {
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows[0].size());
    Bytes b = Headers(width, topDown ? -height : height, bits, 0, 0);
    const std::size_t bitsAt = b.size();
    const std::size_t stride = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
    for (int i = 0; i < height; ++i) {
        // Here i counts rows in the file and y rows in the picture: with three rows stored
        // bottom-up, i = 0 takes y = 2.
        const int y = topDown ? i : height - 1 - i;
        Bytes row;
        for (const Rgb& c : rows[static_cast<std::size_t>(y)]) {
            if (bits == 16) {
                Put16(row, plat::toPixel555(c.r, c.g, c.b));
            } else {
                row.push_back(c.b);
                row.push_back(c.g);
                row.push_back(c.r);
            }
        }
        // Pads with zeros: three 24-bit pixels fill 9 bytes and the stride is 12.
        row.resize(stride, 0);
        b.insert(b.end(), row.begin(), row.end());
    }
    Finish(b, bitsAt);
    return b;
}

// The run-length rows of index rows: runs of three or more equal indexes as {index, count}
// pairs, everything else as literals.
inline Bytes EncodeRuns(const std::vector<std::vector<int>>& rows) {
    Bytes out;
    for (const auto& row : rows) {
        std::size_t i = 0;
        while (i < row.size()) {
            // Runs stop at 255 because the count is one byte, and at the row's end because rows
            // are encoded separately. A run of 300 becomes pairs of 255 and 45.
            std::size_t run = 1;
            while (i + run < row.size() && row[i + run] == row[i] && run < 255) ++run;
            if (run >= 3) {
                // Control bytes above 128 announce pairs, 128 plus their number, so 129 means one
                // pair follows.
                out.push_back(129);
                out.push_back(static_cast<std::uint8_t>(row[i]));
                out.push_back(static_cast<std::uint8_t>(run));
                i += run;
                continue;
            }
            std::size_t start = i;
            // Collects literals until three equal indexes begin or 128 are taken. The first index
            // always goes in, since its run was found shorter than three, so the outer loop moves
            // on. The row 5 5 1 7 7 7 7 becomes 3, 5, 5, 1, 129, 7, 4.
            while (i < row.size() && i - start < 128) {
                std::size_t r = 1;
                while (i + r < row.size() && row[i + r] == row[i] && r < 3) ++r;
                if (r >= 3) break;
                ++i;
            }
            out.push_back(static_cast<std::uint8_t>(i - start));
            for (std::size_t k = start; k < i; ++k) out.push_back(static_cast<std::uint8_t>(row[k]));
        }
    }
    return out;
}

// A run-length file: palette behind the header, the runs behind the palette.
inline Bytes RunLengthBitmap(const std::vector<Rgb>& palette, int width, int height, const Bytes& runs) {
    Bytes b = Headers(width, height, 8, 6, static_cast<std::uint32_t>(palette.size()));
    PutPalette(b, palette);
    const std::size_t bitsAt = b.size();
    b.insert(b.end(), runs.begin(), runs.end());
    // Offset 34 holds the size of the image data, which Headers wrote as zero.
    Set32(b, 34, static_cast<std::uint32_t>(runs.size()));
    Finish(b, bitsAt);
    return b;
}

// The same conversion RgbBitmap uses for 16-bit pixels, so expected values match what the file
// holds.
inline plat::Pixel555 P(const Rgb& c) { return plat::toPixel555(c.r, c.g, c.b); }

// A fresh folder per test, removed at the end.
class TempDir {
public:
    TempDir() {
        // GoogleTest returns null here when no test is running, so create this object inside a
        // test or its fixture.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::path(::testing::TempDir()) /
                ("orv_pics_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        // Clears leftovers under the same name. Two of these objects in one test share a folder,
        // so the second would wipe the first one's files.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }
    std::string Write(const std::string& name, const Bytes& bytes) const { return WriteAt(path_ / name, bytes); }
    static std::string WriteAt(const std::filesystem::path& p, const Bytes& bytes) {
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The stream closes as the function returns, so the file is complete when the caller gets
        // the path.
        return p.string();
    }

private:
    std::filesystem::path path_;
};

// Sends the log to a file of the test's own and reads it back.
class LogCapture {
public:
    // The old folder is saved in the initialiser, before the body replaces it. Declare the
    // folder's TempDir before this object, so that it is removed after the log has moved away.
    explicit LogCapture(const std::filesystem::path& folder) : old_(QM_Misc::GetLogFolder()) {
        QM_Misc::SetLogFolder(folder);
        QM_Misc::SetLogLevel(5);
        QM_Misc::OpenLog("pics_log");
    }
    ~LogCapture() {
        // Opening another log ends writing to the test's own log before the old folder is put
        // back.
        QM_Misc::OpenLog("closed_log");
        QM_Misc::SetLogLevel(1);
        QM_Misc::SetLogFolder(old_);
    }
    std::string Text() const {
        std::ifstream in(QM_Misc::GetLogName(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path old_;
};

}  // namespace pictest
