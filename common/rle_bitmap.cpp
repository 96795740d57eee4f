/*
 * Clips pixel copies between two pictures, and checks and decodes run-length pictures. Make walks
 * the runs once, records where each row begins and keeps the bytes only if they fit the size and
 * palette. The decoders rely on that check and read runs and palette without further bounds tests.
 * DecodeInto gets its region from ClipPictureCopy, then reads the runs directly for a plain copy
 * or goes through DecodeRow for a mirrored one.
 */
#include "common/rle_bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

}  // namespace

// The size is first shortened at the right and bottom edges, then columns and rows before the left
// and top edges are skipped. For x = -2, w = -5, sx = 1, a source 4 wide and a target 10 wide, the
// width shrinks to 3. Source columns 3, 2, 1 would go to -2, -1, 0, so only i = 2 survives: tx =
// 0, srcX = 1, cols = 1.
CPictureCopyArea ClipPictureCopy(int x, int y, int w, int h, int sx, int sy, int sourceWidth, int sourceHeight,
                                 int targetWidth, int targetHeight) {
    CPictureCopyArea a;
    if (w == 0 || h <= 0 || sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0) return a;
    const bool mirrored = w < 0;
    // 64 bits: sizes and places come from callers that may be far off the pictures.
    std::int64_t cw = mirrored ? -std::int64_t{w} : w;
    std::int64_t ch = h;
    // With a negative sx or x these limits exceed the picture's own width; the excess is the part
    // before its left edge, which i0 and i1 take off below.
    cw = std::min<std::int64_t>(cw, std::int64_t{sourceWidth} - sx);
    cw = std::min<std::int64_t>(cw, std::int64_t{targetWidth} - x);
    ch = std::min<std::int64_t>(ch, std::int64_t{sourceHeight} - sy);
    ch = std::min<std::int64_t>(ch, std::int64_t{targetHeight} - y);
    if (cw <= 0 || ch <= 0) return a;

    // Columns i in [i0, i1) of the shortened copy that land inside both pictures.
    std::int64_t i0 = std::max<std::int64_t>(0, -std::int64_t{x});
    std::int64_t i1 = cw;
    if (mirrored) {
        // A mirrored copy reads from the right, so source columns below 0 come at its end and
        // shorten i1. In a plain copy they come first and raise i0 instead.
        i1 = std::min<std::int64_t>(i1, std::int64_t{sx} + cw);  // source column sx + cw - 1 - i >= 0
    } else {
        i0 = std::max<std::int64_t>(i0, -std::int64_t{sx});  // source column sx + i >= 0
    }
    // Rows are never mirrored, so one start value covers the top edges of both pictures.
    const std::int64_t r0 = std::max<std::int64_t>({0, -std::int64_t{y}, -std::int64_t{sy}});
    if (i1 <= i0 || ch <= r0) return a;

    a.tx = static_cast<int>(x + i0);
    a.ty = static_cast<int>(y + r0);
    a.srcStep = mirrored ? -1 : 1;
    a.srcX = static_cast<int>(mirrored ? sx + cw - 1 - i0 : sx + i0);
    a.srcY = static_cast<int>(sy + r0);
    a.cols = static_cast<int>(i1 - i0);
    a.rows = static_cast<int>(ch - r0);
    return a;
}

std::optional<CRunLengthPicture> CRunLengthPicture::Make(int width, int height, std::vector<plat::Pixel555> palette,
                                                         std::span<const std::uint8_t> runs, std::string* error) {
    if (width <= 0 || height <= 0) {
        Fail(error, "picture size is not positive");
        return std::nullopt;
    }
    if (palette.empty() || palette.size() > 256) {
        Fail(error, "palette of " + std::to_string(palette.size()) + " colours");
        return std::nullopt;
    }
    // Row starts are stored as 32-bit offsets, so longer runs could not be addressed.
    if (runs.size() > std::numeric_limits<std::uint32_t>::max()) {
        Fail(error, "runs too long");
        return std::nullopt;
    }
    const std::size_t colours = palette.size();
    CRunLengthPicture p;
    p.m_rowStart.reserve(static_cast<std::size_t>(height));
    std::size_t at = 0;
    for (int y = 0; y < height; ++y) {
        p.m_rowStart.push_back(static_cast<std::uint32_t>(at));
        std::int64_t produced = 0;
        // A control byte of 0, or a pair with count 0, adds no pixels but still uses up bytes, so
        // the loop ends even on such input.
        while (produced < width) {
            if (at >= runs.size()) {
                Fail(error, "runs end inside row " + std::to_string(y));
                return std::nullopt;
            }
            const int n = runs[at++];
            if (n <= 128) {
                if (runs.size() - at < static_cast<std::size_t>(n)) {
                    Fail(error, "literals cut short in row " + std::to_string(y));
                    return std::nullopt;
                }
                for (int i = 0; i < n; ++i) {
                    if (runs[at + static_cast<std::size_t>(i)] >= colours) {
                        Fail(error, "index beyond the palette in row " + std::to_string(y));
                        return std::nullopt;
                    }
                }
                at += static_cast<std::size_t>(n);
                produced += n;
            } else {
                const std::size_t pairs = static_cast<std::size_t>(n - 128);
                // Halving the bytes left counts whole pairs: 5 bytes hold 2 pairs, and the odd
                // byte cannot pass for a third.
                if ((runs.size() - at) / 2 < pairs) {
                    Fail(error, "pairs cut short in row " + std::to_string(y));
                    return std::nullopt;
                }
                for (std::size_t i = 0; i < pairs; ++i, at += 2) {
                    if (runs[at] >= colours) {
                        Fail(error, "index beyond the palette in row " + std::to_string(y));
                        return std::nullopt;
                    }
                    produced += runs[at + 1];
                }
            }
            // A run may not carry over into the next row. Both decoders depend on this, since they
            // write whole runs and start each row at its own offset.
            if (produced > width) {
                Fail(error, "row " + std::to_string(y) + " runs past the picture's width");
                return std::nullopt;
            }
        }
    }
    p.m_width = width;
    p.m_height = height;
    p.m_palette = std::move(palette);
    // Bytes after the last row are accepted but not kept.
    p.m_runs.assign(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(at));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    // DecodeRow needs the size, row starts and runs, so this has to come after they are all set.
    p.DecodeRow(0, row.data());
    p.m_topLeft = row[0];
    return p;
}

// A row outside the picture or a null buffer leaves the output untouched. With a width of 5, the
// bytes 2, 7, 7, 129, 9, 3 give 7 7 9 9 9: two literals, then 129 - 128 = 1 pair of index 9, three
// times.
void CRunLengthPicture::DecodeRow(int row, std::uint8_t* out) const {
    if (!out || row < 0 || row >= m_height) return;
    std::size_t at = m_rowStart[static_cast<std::size_t>(row)];
    int x = 0;
    // The runs were checked when the picture was made: each row gives exactly the width.
    while (x < m_width) {
        const int n = m_runs[at++];
        if (n <= 128) {
            std::copy_n(m_runs.data() + at, n, out + x);
            at += static_cast<std::size_t>(n);
            x += n;
        } else {
            for (int p = 0; p < n - 128; ++p, at += 2) {
                const int count = m_runs[at + 1];
                std::fill_n(out + x, count, m_runs[at]);
                x += count;
            }
        }
    }
}

void CRunLengthPicture::DecodeInto(plat::Surface& target, int x, int y, int w, int h, int sx, int sy,
                                   bool transparent) const {
    const CPictureCopyArea a =
        ClipPictureCopy(x, y, w, h, sx, sy, m_width, m_height, target.width(), target.height());
    if (a.empty()) return;
    if (a.srcStep > 0) {
        // Straight from the runs: a run of the transparent index is skipped whole, a run of
        // one colour is a fill, and the columns outside the region are stepped over.
        const int begin = a.srcX;
        const int end = a.srcX + a.cols;
        // -1 matches no index, as those run from 0 to 255, so an opaque copy needs no test of its
        // own in the loops.
        const int skip = transparent ? m_topLeft : -1;
        for (int r = 0; r < a.rows; ++r) {
            plat::Pixel555* out = target.row(a.ty + r) + a.tx;  // source column begin
            std::size_t at = m_rowStart[static_cast<std::size_t>(a.srcY + r)];
            int x = 0;
            while (x < end) {
                const int n = m_runs[at++];
                if (n <= 128) {
                    // Only the overlap of the run with [begin, end) is drawn, but the position and
                    // x still advance by the full run, or the next control byte would be misread.
                    const int hi = std::min(x + n, end);
                    for (int c = std::max(x, begin); c < hi; ++c) {
                        const int index = m_runs[at + static_cast<std::size_t>(c - x)];
                        if (index != skip) out[c - begin] = m_palette[static_cast<std::size_t>(index)];
                    }
                    at += static_cast<std::size_t>(n);
                    x += n;
                    continue;
                }
                // Stopping at end may leave the position in the middle of a row's runs. That does
                // no harm, because the next row starts again from m_rowStart.
                for (int p = 0; p < n - 128 && x < end; ++p, at += 2) {
                    const int index = m_runs[at];
                    const int count = m_runs[at + 1];
                    const int lo = std::max(x, begin);
                    // A run of 10 from column 0 with begin 3 and end 8 gives lo = 3 and hi = 8,
                    // which fills out[0] to out[4].
                    const int hi = std::min(x + count, end);
                    if (index != skip && lo < hi)
                        std::fill(out + (lo - begin), out + (hi - begin), m_palette[static_cast<std::size_t>(index)]);
                    x += count;
                }
            }
        }
        return;
    }
    // Runs can only be read forwards, so a mirrored copy unpacks the whole row and then walks it
    // backwards.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(m_width));
    for (int r = 0; r < a.rows; ++r) {
        DecodeRow(a.srcY + r, row.data());
        plat::Pixel555* out = target.row(a.ty + r) + a.tx;
        int col = a.srcX;
        for (int i = 0; i < a.cols; ++i, col += a.srcStep) {
            const std::uint8_t index = row[static_cast<std::size_t>(col)];
            if (transparent && index == m_topLeft) continue;
            out[i] = m_palette[index];
        }
    }
}

// The copy is opaque and covers the full picture, so every pixel of the new surface gets written.
plat::Surface CRunLengthPicture::Decode() const {
    plat::Surface s(m_width, m_height);
    DecodeInto(s, 0, 0, m_width, m_height, 0, 0, false);
    return s;
}
