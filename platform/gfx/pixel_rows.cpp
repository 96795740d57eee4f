/*
 * Copies, mirrors or marks rows of pixels in blocks of eight, then does the zero to seven left
 * over one at a time, so n = 19 gives two blocks and three single pixels. A block store writes
 * eight lanes at once, so where some pixels must stay, the destination is loaded first and its
 * lanes are blended back in. A zero or negative n does nothing.
 */
#include "platform/gfx/pixel_rows.h"

namespace plat {

namespace {

// Lanes in reverse order.
PixelVec reversed(PixelVec v) { return __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0); }

// All ones where v is the key: keep the destination there, take v elsewhere.
PixelVec keyedSelect(PixelVec v, PixelVec dst, PixelVec keyVec) {
    // A lane that compares equal is -1, which converts to 0xFFFF, so the mask keeps or replaces
    // whole pixels.
    const PixelVec keep = __builtin_convertvector(v == keyVec, PixelVec);
    return (dst & keep) | (v & ~keep);
}

}  // namespace

void keyedCopyRow(Pixel555* d, const Pixel555* s, int n, Pixel555 key, Pixel555 mask) {
    const PixelVec keyVec = splatPixel(key);
    const PixelVec maskVec = splatPixel(mask);
    int i = 0;
    for (; i + kPixelLanes <= n; i += kPixelLanes)
        storePixels(d + i, keyedSelect(loadPixels(s + i) & maskVec, loadPixels(d + i), keyVec));
    for (; i < n; ++i) {
        const auto v = static_cast<Pixel555>(s[i] & mask);
        if (v != key) d[i] = v;
    }
}

void keyedCopyRowMirrored(Pixel555* d, const Pixel555* s, int n, Pixel555 key, Pixel555 mask) {
    const PixelVec keyVec = splatPixel(key);
    const PixelVec maskVec = splatPixel(mask);
    int i = 0;
    for (; i + kPixelLanes <= n; i += kPixelLanes) {
        // For i = 0 this loads s[-7] to s[0], and reversing puts s[0] in lane 0; the next block
        // starts at s[-15].
        const PixelVec v = reversed(loadPixels(s - i - (kPixelLanes - 1))) & maskVec;
        storePixels(d + i, keyedSelect(v, loadPixels(d + i), keyVec));
    }
    for (; i < n; ++i) {
        const auto v = static_cast<Pixel555>(s[-i] & mask);
        if (v != key) d[i] = v;
    }
}

void copyRowMirrored(Pixel555* d, const Pixel555* s, int n) {
    int i = 0;
    for (; i + kPixelLanes <= n; i += kPixelLanes) storePixels(d + i, reversed(loadPixels(s - i - (kPixelLanes - 1))));
    for (; i < n; ++i) d[i] = s[-i];
}

void markKeyRow(Pixel555* d, const Pixel555* s, int n, Pixel555 key, Pixel555 mark) {
    const PixelVec keyVec = splatPixel(key);
    const PixelVec markVec = splatPixel(mark);
    int i = 0;
    for (; i + kPixelLanes <= n; i += kPixelLanes) {
        const PixelVec isKey = __builtin_convertvector(loadPixels(s + i) == keyVec, PixelVec);
        storePixels(d + i, (markVec & isKey) | (loadPixels(d + i) & ~isKey));
    }
    for (; i < n; ++i) {
        if (s[i] == key) d[i] = mark;
    }
}

}  // namespace plat
