/*
 * Turns bitmap files into 5-5-5 surfaces and works out their full paths. A load goes through one
 * replaceable loader shared by the whole process; the default one reads the file up to a size
 * limit and hands the bytes to DecodeBitmapFile. The decoder checks the header fields it uses and
 * the total length before it makes the surface, so its copy loops need no bounds checks of their
 * own.
 */
#include "game/shell/screen_picture.h"

#include <utility>

#include "common/directories.h"
#include "common/resources.h"
#include "platform/sys/dirs.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"

namespace {

constexpr std::size_t kFileHeader = 14;
// A screen picture is 800 x 600 at 16 bits; larger files are not pictures of ours.
constexpr std::uint64_t kMaxPictureFileBytes = 64u << 20;

// Put together byte by byte, low byte first, so neither alignment nor the machine's byte order
// matters. The caller must know that at + 3 lies inside the span.
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::optional<plat::Surface> Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return std::nullopt;
}

std::optional<plat::Surface> ReadBitmapFile(const std::string& path) {
    auto bytes = plat::readFile(path, kMaxPictureFileBytes);
    if (!bytes) return std::nullopt;
    return DecodeBitmapFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
}

ScreenPictureLoader& Loader() {
    // Never deleted, so pictures can still be loaded while other static objects are being
    // destroyed.
    static ScreenPictureLoader* loader = new ScreenPictureLoader(ReadBitmapFile);
    return *loader;
}

}  // namespace

std::optional<plat::Surface> DecodeBitmapFile(std::span<const std::uint8_t> b, std::string* error) {
    // 14 + 40 = 54 bytes cover every header field read below; the last one ends at byte 49.
    if (b.size() < kFileHeader + 40) return Fail(error, "too short for the headers");
    if (b[0] != 'B' || b[1] != 'M') return Fail(error, "no BM signature");
    const std::uint32_t infoSize = U32(b, 14);
    if (infoSize < 40 || infoSize > 124) return Fail(error, "unknown information header");
    if (b.size() < kFileHeader + infoSize) return Fail(error, "too short for the information header");
    const auto width = static_cast<std::int32_t>(U32(b, 18));
    const auto rawHeight = static_cast<std::int32_t>(U32(b, 22));
    const int bits = U16(b, 28);
    const std::uint32_t compression = U32(b, 30);
    const std::uint32_t colorsUsed = U32(b, 46);
    if (compression != 0) return Fail(error, "compressed");
    if (bits != 8 && bits != 16 && bits != 24) return Fail(error, "unsupported bit count");
    if (width <= 0 || width > kMaxScreenPictureSide) return Fail(error, "bad width");
    // Limits the height before its sign is turned, so the negation below cannot overflow.
    if (rawHeight == 0 || rawHeight < -kMaxScreenPictureSide || rawHeight > kMaxScreenPictureSide)
        return Fail(error, "bad height");
    const bool topDown = rawHeight < 0;
    const int height = topDown ? -rawHeight : rawHeight;

    std::uint32_t paletteEntries = 0;
    if (bits == 8) {
        paletteEntries = colorsUsed == 0 ? 256 : colorsUsed;
        if (paletteEntries > 256) return Fail(error, "bad palette size");
    }
    const std::uint64_t paletteAt = kFileHeader + infoSize;
    const std::uint64_t pixelsAt = paletteAt + std::uint64_t{paletteEntries} * 4;
    // Rows are padded to a multiple of 4 bytes. A row 5 pixels wide at 24 bits has 120 bits: (120
    // + 31) / 32 = 4 words, so 16 bytes for 15 bytes of pixels.
    const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bits) + 31) / 32) * 4;
    if (pixelsAt + stride * static_cast<std::uint64_t>(height) > b.size()) return Fail(error, "too short for its pixels");

    // All 256 entries exist even for a shorter palette, so a pixel index beyond the file's colours
    // reads a zero entry, not memory past the array.
    plat::Pixel555 palette[256] = {};
    for (std::uint32_t i = 0; i < paletteEntries; ++i) {
        const std::size_t at = static_cast<std::size_t>(paletteAt) + i * 4;
        palette[i] = plat::toPixel555(b[at + 2], b[at + 1], b[at]);
    }
    plat::Surface out(width, height);
    for (int y = 0; y < height; ++y) {
        // A bottom-up file stores the lowest row first: at height 600, row 0 of the surface is
        // file row 599.
        const int fileRow = topDown ? y : height - 1 - y;
        const std::size_t rowAt = static_cast<std::size_t>(pixelsAt + stride * static_cast<std::uint64_t>(fileRow));
        plat::Pixel555* dst = out.row(y);
        for (int x = 0; x < width; ++x) {
            const auto ux = static_cast<std::size_t>(x);
            switch (bits) {
                case 8: dst[x] = palette[b[rowAt + ux]]; break;
                // The top bit is no part of a 5-5-5 colour and is cleared.
                case 16: dst[x] = static_cast<plat::Pixel555>(U16(b, rowAt + ux * 2) & 0x7FFF); break;
                default: {
                    const std::size_t at = rowAt + ux * 3;
                    dst[x] = plat::toPixel555(b[at + 2], b[at + 1], b[at]);
                    break;
                }
            }
        }
    }
    return out;
}

ScreenPictureLoader SetScreenPictureLoader(ScreenPictureLoader loader) {
    ScreenPictureLoader old = std::move(Loader());
    // An empty loader is never stored, so LoadScreenPicture can call it without a test.
    Loader() = loader ? std::move(loader) : ScreenPictureLoader(ReadBitmapFile);
    return old;
}

std::optional<plat::Surface> LoadScreenPicture(const std::string& path) {
    if (path.empty()) return std::nullopt;
    return Loader()(path);
}

std::string HomePicturePath(std::string_view homeRelative) {
    if (homeRelative.empty()) return {};
    return plat::resolvePath(QM_Misc::GetHomeDirectory(), homeRelative).string();
}

std::string ResourcePicturePath(std::string_view name) {
    const std::string rel = ResourceBitmapPath(name);
    if (rel.empty()) return {};
    return plat::resolvePath(plat::dataRoot(), rel).string();
}
