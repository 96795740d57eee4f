#pragma once
// Row kernels shared by the device context's blits and the picture copies: the inner loops
// of every repaint, written so that they run eight pixels at a time.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/gfx/surface.h"

namespace plat {

// Eight pixels as a compiler vector: plain -O2 does not vectorise the row loops by itself,
// and blits dominate the cost of a repaint.
typedef std::uint16_t PixelVec __attribute__((vector_size(16)));
constexpr int kPixelLanes = static_cast<int>(sizeof(PixelVec) / sizeof(Pixel555));

inline PixelVec loadPixels(const Pixel555* p) {
    PixelVec v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void storePixels(Pixel555* p, PixelVec v) { std::memcpy(p, &v, sizeof v); }
inline PixelVec splatPixel(Pixel555 x) {
    PixelVec v{};
    return v + x;
}

// Copies n pixels of s to d, skipping those whose value under mask equals key; what is
// written is the source pixel under mask. d and s must not overlap.
void keyedCopyRow(Pixel555* d, const Pixel555* s, int n, Pixel555 key, Pixel555 mask);
// The same, reading s from right to left: d[i] takes s[-i] (s points at the row's first
// pixel read, its rightmost).
void keyedCopyRowMirrored(Pixel555* d, const Pixel555* s, int n, Pixel555 key, Pixel555 mask);
// d[i] = s[-i] for n pixels (s points at the rightmost pixel read).
void copyRowMirrored(Pixel555* d, const Pixel555* s, int n);
// Every d[i] whose s[i] equals key becomes mark; the others stay.
void markKeyRow(Pixel555* d, const Pixel555* s, int n, Pixel555 key, Pixel555 mark);

}  // namespace plat
