#include "platform/gfx/pixel_rows.h"

#include <cstring>

namespace plat {

namespace {

// Eight pixels as a compiler vector: plain -O2 does not vectorise these selects by itself.
typedef std::uint16_t PixelVec __attribute__((vector_size(16)));
constexpr int kLanes = static_cast<int>(sizeof(PixelVec) / sizeof(Pixel555));

PixelVec load(const Pixel555* p) {
    PixelVec v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void store(Pixel555* p, PixelVec v) { std::memcpy(p, &v, sizeof v); }
PixelVec splat(Pixel555 x) {
    PixelVec v{};
    return v + x;
}
// Lanes in reverse order.
PixelVec reversed(PixelVec v) { return __builtin_shuffle(v, PixelVec{7, 6, 5, 4, 3, 2, 1, 0}); }

// All ones where v is the key: keep the destination there, take v elsewhere.
PixelVec keyedSelect(PixelVec v, PixelVec dst, PixelVec keyVec) {
    const PixelVec keep = __builtin_convertvector(v == keyVec, PixelVec);
    return (dst & keep) | (v & ~keep);
}

}  // namespace

void keyedCopyRow(Pixel555* d, const Pixel555* s, int n, Pixel555 key, Pixel555 mask) {
    const PixelVec keyVec = splat(key);
    const PixelVec maskVec = splat(mask);
    int i = 0;
    for (; i + kLanes <= n; i += kLanes) store(d + i, keyedSelect(load(s + i) & maskVec, load(d + i), keyVec));
    for (; i < n; ++i) {
        const auto v = static_cast<Pixel555>(s[i] & mask);
        if (v != key) d[i] = v;
    }
}

void keyedCopyRowMirrored(Pixel555* d, const Pixel555* s, int n, Pixel555 key, Pixel555 mask) {
    const PixelVec keyVec = splat(key);
    const PixelVec maskVec = splat(mask);
    int i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        const PixelVec v = reversed(load(s - i - (kLanes - 1))) & maskVec;
        store(d + i, keyedSelect(v, load(d + i), keyVec));
    }
    for (; i < n; ++i) {
        const auto v = static_cast<Pixel555>(s[-i] & mask);
        if (v != key) d[i] = v;
    }
}

void copyRowMirrored(Pixel555* d, const Pixel555* s, int n) {
    int i = 0;
    for (; i + kLanes <= n; i += kLanes) store(d + i, reversed(load(s - i - (kLanes - 1))));
    for (; i < n; ++i) d[i] = s[-i];
}

void markKeyRow(Pixel555* d, const Pixel555* s, int n, Pixel555 key, Pixel555 mark) {
    const PixelVec keyVec = splat(key);
    const PixelVec markVec = splat(mark);
    int i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        const PixelVec isKey = __builtin_convertvector(load(s + i) == keyVec, PixelVec);
        store(d + i, (markVec & isKey) | (load(d + i) & ~isKey));
    }
    for (; i < n; ++i) {
        if (s[i] == key) d[i] = mark;
    }
}

}  // namespace plat
