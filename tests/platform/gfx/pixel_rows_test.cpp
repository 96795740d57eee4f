#include "platform/gfx/pixel_rows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace plat {
namespace {

constexpr Pixel555 kKey = 0x7C1F;
constexpr Pixel555 kGuard = 0x1234;  // around the destination: a write past the row shows
constexpr int kPad = 9;

// A source row of `n` pixels: the key at both borders and every third pixel, the key with
// bit 15 set now and then, and distinct values in between.
std::vector<Pixel555> SourceRow(int n) {
    std::vector<Pixel555> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        Pixel555 v = static_cast<Pixel555>(100 + i);
        if (i == 0 || i == n - 1 || i % 3 == 0) v = kKey;
        if (i % 7 == 5) v = static_cast<Pixel555>(kKey | 0x8000);
        if (i % 11 == 4) v = static_cast<Pixel555>(0x8000 | (200 + i));
        s[static_cast<std::size_t>(i)] = v;
    }
    return s;
}

// Runs a kernel on a destination and a source that start `dOff` and `sOff` pixels into
// their buffers (odd offsets: unaligned rows), and a plain loop on copies of the same
// rows; both buffers, guards included, must match.
void Compare(const char* name, int n, int dOff, int sOff, bool mirrored,
             const std::function<void(Pixel555*, const Pixel555*, int)>& kernel,
             const std::function<void(Pixel555&, Pixel555)>& reference) {
    SCOPED_TRACE(std::string(name) + " n=" + std::to_string(n) + " dOff=" + std::to_string(dOff) +
                 " sOff=" + std::to_string(sOff));
    const std::vector<Pixel555> row = SourceRow(n);
    std::vector<Pixel555> src(static_cast<std::size_t>(n + 2 * kPad), 0x0BAD);  // drawn if read past the row
    std::copy(row.begin(), row.end(), src.begin() + kPad + sOff);
    std::vector<Pixel555> dst(static_cast<std::size_t>(n + 2 * kPad), kGuard);
    for (int i = 0; i < n; ++i) dst[static_cast<std::size_t>(kPad + dOff + i)] = static_cast<Pixel555>(7 + 3 * i);
    std::vector<Pixel555> expected = dst;
    for (int i = 0; i < n; ++i) {
        const Pixel555 s = row[static_cast<std::size_t>(mirrored ? n - 1 - i : i)];
        reference(expected[static_cast<std::size_t>(kPad + dOff + i)], s);
    }
    // A mirrored kernel is given the rightmost pixel it reads.
    const Pixel555* from = src.data() + kPad + sOff + (mirrored ? n - 1 : 0);
    kernel(dst.data() + kPad + dOff, from, n);
    EXPECT_EQ(dst, expected);
}

TEST(PixelRows, EveryKernelMatchesThePlainLoopAtEveryWidthAndAlignment) {
    struct Case {
        const char* name;
        bool mirrored;
        std::function<void(Pixel555*, const Pixel555*, int)> kernel;
        std::function<void(Pixel555&, Pixel555)> reference;
    };
    // What a keyed copy does to one pixel, comparing every bit or the colour bits only.
    const auto everyBit = [](Pixel555& d, Pixel555 s) {
        if (s != kKey) d = s;
    };
    const auto colourBits = [](Pixel555& d, Pixel555 s) {
        if ((s & 0x7FFF) != kKey) d = static_cast<Pixel555>(s & 0x7FFF);
    };
    const Case cases[] = {
        {"keyed, every bit", false, [](Pixel555* d, const Pixel555* s, int n) { keyedCopyRow(d, s, n, kKey, 0xFFFF); },
         everyBit},
        {"keyed, colour bits", false,
         [](Pixel555* d, const Pixel555* s, int n) { keyedCopyRow(d, s, n, kKey, 0x7FFF); },
         colourBits},
        {"keyed mirrored, every bit", true,
         [](Pixel555* d, const Pixel555* s, int n) { keyedCopyRowMirrored(d, s, n, kKey, 0xFFFF); },
         everyBit},
        {"keyed mirrored, colour bits", true,
         [](Pixel555* d, const Pixel555* s, int n) { keyedCopyRowMirrored(d, s, n, kKey, 0x7FFF); },
         colourBits},
        {"mirrored copy", true, [](Pixel555* d, const Pixel555* s, int n) { copyRowMirrored(d, s, n); },
         [](Pixel555& d, Pixel555 s) { d = s; }},
        {"key marked", false, [](Pixel555* d, const Pixel555* s, int n) { markKeyRow(d, s, n, kKey, 1023); },
         [](Pixel555& d, Pixel555 s) {
             if (s == kKey) d = 1023;
         }},
    };
    for (const Case& c : cases) {
        // Widths around one and two vectors and the tails between, at odd offsets.
        for (int n = 0; n <= 34; ++n) {
            for (int dOff = 0; dOff < 3; ++dOff) {
                for (int sOff = 0; sOff < 3; ++sOff) Compare(c.name, n, dOff, sOff, c.mirrored, c.kernel, c.reference);
            }
        }
    }
}

}  // namespace
}  // namespace plat
