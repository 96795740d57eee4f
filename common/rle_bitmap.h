#pragma once
// The program's own run-length pictures (bitmap files with compression 6): 8-bit palette
// indexes, rows from the top, each row encoded on its own as runs:
//   a control byte n <= 128 is followed by n literal indexes;
//   a control byte n > 128 is followed by n - 128 pairs {index, count}, each giving count
//   copies of index.
// A file's runs are checked once, when it is read: every row must give exactly the
// picture's width and every index must lie inside the palette. Decoding a checked picture
// then never leaves its runs, and it is clipped to the target.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/surface.h"

constexpr int kRunLengthCompression = 6;

// Where a pixel copy of |w| x h pixels from (sx, sy) of a source to (x, y) of a target
// lands, once clipped. A copy that passes the right or bottom edge of either picture is
// shortened (a mirrored copy mirrors the part that fits); pixels before the left or top
// edge of either picture are left out. Target column tx + i takes source column
// srcX + i * srcStep.
struct CPictureCopyArea {
    int tx = 0, ty = 0;      // first target pixel
    int srcX = 0, srcY = 0;  // the source pixel copied there
    int srcStep = 1;         // -1 for a mirrored copy
    int cols = 0, rows = 0;  // 0 when nothing is copied
    bool empty() const { return cols <= 0 || rows <= 0; }
};
CPictureCopyArea ClipPictureCopy(int x, int y, int w, int h, int sx, int sy, int sourceWidth, int sourceHeight,
                                 int targetWidth, int targetHeight);

class CRunLengthPicture {
public:
    // Checks the runs against the size and the palette (the colours of the indexes, at
    // most 256). Nothing, with the reason in `error`, when they do not fit.
    static std::optional<CRunLengthPicture> Make(int width, int height, std::vector<plat::Pixel555> palette,
                                                 std::span<const std::uint8_t> runs, std::string* error = nullptr);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    const std::vector<plat::Pixel555>& GetPalette() const { return m_palette; }
    // The index of the top-left pixel: the picture's transparent index.
    std::uint8_t GetTopLeftIndex() const { return m_topLeft; }

    // The indexes of one row (0 = top); `out` must hold the width.
    void DecodeRow(int row, std::uint8_t* out) const;

    // Decodes the region of |w| x h pixels at (sx, sy) into target at (x, y); a negative w
    // mirrors each row (the region read right to left). With `transparent`, pixels of the
    // top-left pixel's index leave the target as it is. Parts outside the picture or the
    // target are left out.
    void DecodeInto(plat::Surface& target, int x, int y, int w, int h, int sx, int sy, bool transparent) const;

    // The whole picture as 5-5-5 pixels.
    plat::Surface Decode() const;

private:
    CRunLengthPicture() = default;

    int m_width = 0;
    int m_height = 0;
    std::vector<plat::Pixel555> m_palette;
    std::vector<std::uint8_t> m_runs;
    std::vector<std::uint32_t> m_rowStart;  // where each row's runs begin
    std::uint8_t m_topLeft = 0;
};
