// Picture files lie in the installation folder, which a user can change: the bitmap reader
// must refuse whatever does not fit, and copies of what it accepts must stay inside both
// pictures.
#include <cstdint>
#include <span>

#include "common/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CDIB dib;
    if (!dib.LoadFromFile(std::span<const std::uint8_t>(data, size))) return 0;
    CDIB target;
    if (!target.CreateImage(37, 23)) return 0;
    // Places and sizes from the file's own last bytes, so they vary with the input.
    const int a = size > 0 ? static_cast<std::int8_t>(data[size - 1]) : 0;
    const int b = size > 1 ? static_cast<std::int8_t>(data[size - 2]) : 0;
    dib.Copy(target, true, 0, a, b, dib.GetWidth() - b, dib.GetHeight() + a, b, a);
    dib.DrawTransparent(target, true, b, a, -dib.GetWidth(), dib.GetHeight(), a, b, true);
    dib.CopyTransparentColor(target, true, a, a, a * 3, b * 3, b, b);
    target.CopyOpaquePixelsFrom(dib);
    target.MarkEdgePixels();
    plat::Surface screen(40, 30);
    plat::Dc dc(screen);
    dib.DrawRegion(dc, a, b, dib.GetWidth(), dib.GetHeight(), b, a, plat::Rop::SrcCopy);
    return 0;
}
