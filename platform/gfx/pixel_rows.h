#pragma once
// Row kernels shared by the device context's blits and the picture copies: the inner loops
// of every repaint, written so that they run eight pixels at a time.
#include <cstddef>

#include "platform/gfx/surface.h"

namespace plat {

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
