/*
 * Reads bitmap files into 16-bit pixels or a run-length picture, and draws them on device contexts
 * or copies them between pictures. m_kind says whether m_pixels or m_rle holds the picture, and it
 * is set after that storage is ready. Loading passes from Load through LoadFromFile to Parse, and
 * a refused file leaves the object empty. Copies between 16-bit pictures meet in CopyPixels, while
 * run-length pictures are decoded when drawn and cannot receive single pixels. When memory runs
 * out while loading, creating or copying in a picture, the program ends.
 */
#include "common/dib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "common/directories.h"
#include "common/log.h"
#include "platform/gfx/pixel_rows.h"
#include "platform/sys/dirs.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/message_box.h"

namespace {

constexpr std::size_t kFileHeader = 14;
// The smallest information header accepted. Together with the file header it makes 54 bytes, which
// covers the fixed fields that Parse reads, the last of them at bytes 46 to 49.
constexpr std::uint32_t kInfoHeader = 40;
constexpr std::uint32_t kLargestInfoHeader = 124;

// One switch for the whole program. It is read during parsing, so changing it affects later loads
// and not pictures already in memory.
bool g_paletteBlackFix = true;

// Bytes are joined low byte first, so the result does not depend on the machine's byte order or on
// alignment. The span is not bounds-checked: the caller must have made sure that the bytes exist.
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
    // Each byte is widened to unsigned before the shift; as a signed int, a high byte of 128 or
    // more would be shifted into the sign bit.
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The result is false in every case, so a check can record its reason and leave in one statement.
// A null error drops the reason.
bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

// Entries take four bytes each in file order. The caller checks beforehand that count entries fit
// in the file.
std::vector<CPaletteEntry> ReadPalette(std::span<const std::uint8_t> b, std::size_t at, std::size_t count) {
    std::vector<CPaletteEntry> p(count);
    for (std::size_t i = 0; i < count; ++i, at += 4) p[i] = {b[at], b[at + 1], b[at + 2], b[at + 3]};
    return p;
}

plat::Pixel555 ToPixel(const CPaletteEntry& e) { return plat::toPixel555(e.red, e.green, e.blue); }

}  // namespace

// Callers rely on this never returning: they have no recovery after their catch blocks. The
// message box's answer is ignored, so either button ends the program.
[[noreturn]] void PictureOutOfMemory(bool shortText) {
    std::string text =
        "Out Of Memory Error.  Orvalis has run out of memory and cannot continue the game.  Please exit some of your "
        "background applications, free up any unused hard drive space, and restart the game.";
    if (!shortText) text += "  This Final version will require less memory and this error should no longer appear.";
    QM_Misc::Log(text, 0);
    plat::messageBox(nullptr, text, {}, plat::mb::OkCancel);
    std::exit(1);
}

CDIB::CDIB() = default;
CDIB::~CDIB() = default;

// The kind is tested first because m_rle is empty unless the picture is run-length.
int CDIB::GetWidth() const {
    switch (m_kind) {
        case Kind::Rgb16: return m_pixels.width();
        case Kind::RunLength: return m_rle->GetWidth();
        case Kind::None: break;
    }
    return 0;
}

int CDIB::GetHeight() const {
    switch (m_kind) {
        case Kind::Rgb16: return m_pixels.height();
        case Kind::RunLength: return m_rle->GetHeight();
        case Kind::None: break;
    }
    return 0;
}

plat::Rect CDIB::GetRect() const { return {0, 0, GetWidth(), GetHeight()}; }

// The mask pair goes together with the picture, so SetMaskBitmaps has to be called after loading
// or creating, not before.
void CDIB::Free() {
    m_kind = Kind::None;
    m_pixels = plat::Surface();
    m_rle.reset();
    m_masked = false;
    m_mask = plat::Surface();
    m_image = plat::Surface();
}

void CDIB::SetPaletteBlackFix(bool on) { g_paletteBlackFix = on; }
bool CDIB::GetPaletteBlackFix() { return g_paletteBlackFix; }

void CDIB::FixPaletteBlack(std::span<CPaletteEntry> palette) {
    for (CPaletteEntry& e : palette) {
        // The three channels must all be below 8: (7, 7, 7) is changed, (8, 0, 0) is not. When
        // eight bits are cut to five by dropping the low three, 7 becomes 0 but 9 becomes 1, so
        // such dark entries keep one step of blue instead of turning into pixel value 0.
        if (e.red < 8 && e.green < 8 && e.blue < 8) {
            e.red = 0;
            e.green = 0;
            e.blue = 9;
        }
    }
}

// A path starting with a slash is used as it stands; others are looked up below the home
// directory. Load treats an empty result as a file that cannot be opened.
std::string CDIB::ResolvePath(std::string_view path) {
    if (!path.empty() && path.front() == '/') return std::string(path);
    return plat::resolvePath(QM_Misc::GetHomeDirectory(), path).string();
}

// The old picture is dropped before the file is opened, so a failed load does not bring it back.
bool CDIB::Load(const std::string& path) {
    Free();
    const std::string full = ResolvePath(path);
    std::optional<std::string> bytes = full.empty() ? std::nullopt : plat::readFile(full, kMaxPictureFileBytes);
    if (!bytes) {
        QM_Misc::Log("Can't open file to load CDIB: path " + path, 1);
        return false;
    }
    std::string why;
    if (!LoadFromFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), &why)) {
        QM_Misc::Log("Couldn't create CDIB from CFile (CreateImage failed in Load)", 1);
        QM_Misc::Log("****GLITCH: picture " + path + " refused: " + why, 2);
        return false;
    }
    return true;
}

// The reason for a refusal goes to error, if given. The catch block does not return, so ok holds
// Parse's own answer afterwards.
bool CDIB::LoadFromFile(std::span<const std::uint8_t> file, std::string* error) {
    Free();
    bool ok = false;
    try {
        ok = Parse(file, error);
    } catch (const std::bad_alloc&) {
        PictureOutOfMemory(false);
    }
    if (!ok) Free();
    return ok;
}

// Sizes from the file are checked before they are used to read or allocate, and members are
// assigned after the last check that can fail.
bool CDIB::Parse(std::span<const std::uint8_t> b, std::string* error) {
    if (b.size() < kFileHeader || b[0] != 'B' || b[1] != 'M') return Fail(error, "no bitmap signature");
    if (b.size() < kFileHeader + kInfoHeader) return Fail(error, "file shorter than its headers");
    const std::uint32_t infoSize = U32(b, 14);
    if (infoSize < kInfoHeader || infoSize > kLargestInfoHeader || kFileHeader + infoSize > b.size())
        return Fail(error, "information header of " + std::to_string(infoSize) + " bytes");
    const auto width = static_cast<std::int32_t>(U32(b, 18));
    const auto rawHeight = static_cast<std::int32_t>(U32(b, 22));
    const int bitCount = U16(b, 28);
    const std::uint32_t compression = U32(b, 30);
    const std::uint32_t coloursUsed = U32(b, 46);
    // INT32_MIN is refused because it has no positive counterpart in 32 bits, and the height is
    // negated below.
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return Fail(error, "picture size is not positive");
    // A negative height means that the rows are stored from the top down; a positive one means
    // from the bottom up.
    const bool topDown = rawHeight < 0;
    const int height = topDown ? -rawHeight : rawHeight;
    // The product is taken in 64 bits so that it cannot overflow before it is compared.
    if (width > kMaxPictureSide || height > kMaxPictureSide ||
        std::int64_t{width} * height > kMaxPicturePixels)
        return Fail(error, "picture of " + std::to_string(width) + " x " + std::to_string(height) + " is too large");
    // The header check above guarantees that this is not past the end of the file, so the unsigned
    // subtractions from b.size() below cannot wrap around.
    const std::size_t paletteAt = kFileHeader + infoSize;

    if (compression == kRunLengthCompression) {
        if (bitCount != 8) return Fail(error, "run-length picture of " + std::to_string(bitCount) + " bits");
        if (topDown) return Fail(error, "run-length picture stored top-down");
        // A colour count of zero stands for the full 256.
        const std::size_t colours = coloursUsed ? coloursUsed : 256;
        if (colours > 256) return Fail(error, "palette of " + std::to_string(coloursUsed) + " colours");
        if (b.size() - paletteAt < colours * 4) return Fail(error, "palette runs past the end of the file");
        std::vector<CPaletteEntry> entries = ReadPalette(b, paletteAt, colours);
        if (g_paletteBlackFix) FixPaletteBlack(entries);
        std::vector<plat::Pixel555> palette(colours);
        std::transform(entries.begin(), entries.end(), palette.begin(), ToPixel);
        std::string why;
        // Everything behind the palette is handed over as run data, and a refusal by Make is
        // passed on with its reason.
        auto rle = CRunLengthPicture::Make(width, height, std::move(palette), b.subspan(paletteAt + colours * 4), &why);
        if (!rle) return Fail(error, why);
        m_rle = std::move(rle);
        m_kind = Kind::RunLength;
        return true;
    }
    if (compression != 0) return Fail(error, "compression " + std::to_string(compression) + " is not read");
    if (bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24)
        return Fail(error, std::to_string(bitCount) + " bits per pixel are not read");

    // This stays 0 for 16 and 24 bits, so no palette is read and the pixel data starts at
    // paletteAt.
    std::size_t colours = 0;
    if (bitCount <= 8) {
        const std::size_t most = std::size_t{1} << bitCount;
        colours = coloursUsed ? coloursUsed : most;
        if (colours > most) return Fail(error, "palette of " + std::to_string(coloursUsed) + " colours");
        if (b.size() - paletteAt < colours * 4) return Fail(error, "palette runs past the end of the file");
    }
    std::vector<CPaletteEntry> entries = ReadPalette(b, paletteAt, colours);
    // In uncompressed pictures the black change applies to 8-bit palettes; 4-bit ones keep their
    // colours as stored.
    if (bitCount == 8 && g_paletteBlackFix) FixPaletteBlack(entries);
    // The table has its full 16 or 256 places even if the file lists fewer, so any index in the
    // pixel data stays inside it: an 8-bit picture with 10 colours may hold index 200 and gets
    // black there.
    std::vector<plat::Pixel555> palette(std::size_t{1} << std::min(bitCount, 8), 0);  // missing entries: black
    std::transform(entries.begin(), entries.end(), palette.begin(), ToPixel);

    const std::size_t bitsAt = paletteAt + colours * 4;
    // Rows are padded to a multiple of four bytes. A 24-bit picture 5 pixels wide needs 120 bits;
    // 120 + 31 is 151, divided by 32 gives 4, times 4 gives 16 bytes for 15 bytes of pixels.
    const std::size_t stride = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
    if (b.size() - bitsAt < stride * static_cast<std::size_t>(height))
        return Fail(error, "pixel data shorter than the picture");

    plat::Surface s(width, height);
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* in = b.data() + bitsAt + stride * static_cast<std::size_t>(r);
        // In a bottom-up file of height 10, stored row 0 goes to surface row 9.
        plat::Pixel555* out = s.row(topDown ? r : height - 1 - r);
        switch (bitCount) {
            case 4:
                for (int x = 0; x < width; ++x) {
                    const std::uint8_t byte = in[x / 2];
                    // The high half of a byte is the left pixel: 0x3A gives index 3 at an even x
                    // and 10 at the odd x after it.
                    out[x] = palette[(x & 1) ? (byte & 0x0F) : (byte >> 4)];
                }
                break;
            case 8:
                for (int x = 0; x < width; ++x) out[x] = palette[in[x]];
                break;
            case 16:
                // The top bit is no part of the colour and is cleared: 0xFC1F becomes 0x7C1F.
                for (int x = 0; x < width; ++x)
                    out[x] = static_cast<plat::Pixel555>((in[2 * x] | (in[2 * x + 1] << 8)) & 0x7FFF);
                break;
            default:  // 24: blue, green, red
                for (int x = 0; x < width; ++x) out[x] = plat::toPixel555(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
                break;
        }
    }
    m_pixels = std::move(s);
    m_kind = Kind::Rgb16;
    return true;
}

bool CDIB::CreateImage(int width, int height) {
    // A picture of the same size is cleared in place rather than allocated again.
    if (m_kind == Kind::Rgb16 && m_pixels.width() == width && m_pixels.height() == height) {
        // The surface is moved out first because Free would drop it; Free is still needed to clear
        // the mask pair.
        plat::Surface pixels = std::move(m_pixels);
        Free();
        pixels.fill(0);
        m_pixels = std::move(pixels);
        m_kind = Kind::Rgb16;
        return true;
    }
    // The old picture is gone even when the new size is then refused.
    Free();
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
        std::int64_t{width} * height > kMaxPicturePixels)
        return false;
    try {
        m_pixels = plat::Surface(width, height, 0);
    } catch (const std::bad_alloc&) {
        PictureOutOfMemory(true);
    }
    m_kind = Kind::Rgb16;
    return true;
}

// The result is a 16-bit picture even when the source is run-length, so it can be written to
// afterwards. Copying onto itself returns early, as Free would destroy the source. The mask pair
// of the other picture is not taken along.
bool CDIB::CopyFrom(const CDIB& other) {
    if (&other == this) return IsValid();
    Free();
    if (!other.IsValid()) return false;
    try {
        m_pixels = other.ToSurface();
    } catch (const std::bad_alloc&) {
        PictureOutOfMemory(true);
    }
    m_kind = Kind::Rgb16;
    return true;
}

// The caller gets a surface of its own; for a run-length picture each call decodes it anew.
plat::Surface CDIB::ToSurface() const {
    switch (m_kind) {
        case Kind::Rgb16: return m_pixels;
        case Kind::RunLength: return m_rle->Decode();
        case Kind::None: break;
    }
    return {};
}

// The top left pixel decides which colour counts as transparent, so drawing over that corner
// changes the result of later keyed copies. An empty picture gives 0.
plat::Pixel555 CDIB::GetTransparentColor() const {
    switch (m_kind) {
        case Kind::Rgb16: return m_pixels.at(0, 0);
        case Kind::RunLength: return m_rle->GetPalette()[m_rle->GetTopLeftIndex()];
        case Kind::None: break;
    }
    return 0;
}

void CDIB::SetMaskBitmaps(plat::Surface mask, plat::Surface image) {
    // Both surfaces are needed; if either is empty, DrawRegion draws the normal pixels.
    m_masked = !mask.empty() && !image.empty();
    m_mask = std::move(mask);
    m_image = std::move(image);
}

// ---- Drawing on device contexts ----

void CDIB::Draw(plat::Dc& dc, int x, int y, plat::Rop rop) const {
    // The caller's rop is not used for run-length pictures. SrcPaint ORs the pixels in, so decoded
    // black leaves the destination as it was.
    if (m_kind == Kind::RunLength) {
        dc.blit(x, y, m_rle->Decode(), plat::Rop::SrcPaint);
        return;
    }
    DrawSized(dc, x, y, GetWidth(), GetHeight(), rop);
}

// The whole picture is scaled into the rectangle. The mask pair plays no part here, unlike in
// DrawRegion.
void CDIB::StretchDraw(plat::Dc& dc, int x, int y, int w, int h, plat::Rop rop) const {
    if (!IsValid()) return;
    const plat::Rect to = plat::Rect::fromXywh(x, y, w, h);
    if (m_kind == Kind::RunLength) {
        const plat::Surface s = m_rle->Decode();
        dc.stretchBlit(to, s, s.bounds(), rop);
    } else {
        dc.stretchBlit(to, m_pixels, m_pixels.bounds(), rop);
    }
}

void CDIB::DrawRegion(plat::Dc& dc, int x, int y, int w, int h, int sx, int sy, plat::Rop rop) const {
    if (!IsValid()) return;
    // Negative sizes count by their amount and are limited to the picture: -200 on a picture 100
    // wide gives 100. The value is widened first because the lowest int has no positive
    // counterpart.
    w = static_cast<int>(std::min<std::int64_t>(std::abs(std::int64_t{w}), GetWidth()));
    h = static_cast<int>(std::min<std::int64_t>(std::abs(std::int64_t{h}), GetHeight()));
    if (m_kind == Kind::RunLength) {
        plat::Surface part(w, h);
        m_rle->DecodeInto(part, 0, 0, w, h, sx, sy, false);
        dc.blit(x, y, w, h, part, 0, 0, rop);
        return;
    }
    if (m_masked) {
        // The order matters: the AND first clears the places where the mask is 0 and keeps those
        // where it is all ones, then the OR puts the image into the cleared places. The caller's
        // rop is not used.
        dc.blit(x, y, w, h, m_mask, sx, sy, plat::Rop::SrcAnd);
        dc.blit(x, y, w, h, m_image, sx, sy, plat::Rop::SrcPaint);
        return;
    }
    dc.blit(x, y, w, h, m_pixels, sx, sy, rop);
}

void CDIB::DrawSized(plat::Dc& dc, int x, int y, int w, int h, plat::Rop rop) const {
    DrawRegion(dc, x, y, w, h, 0, 0, rop);
}

void CDIB::DrawOpaque(plat::Dc& dc, int x, int y, int w, int h, plat::Rop) const {
    DrawSized(dc, x, y, w, h, plat::Rop::SrcCopy);
}

// ---- Copies between pictures ----

void CDIB::CopyPixels(CDIB& target, const plat::Pixel555* key, bool markKey, int x, int y, int w, int h, int sx,
                      int sy) const {
    // There are three modes. Without a key the pixels are copied as they are; with a key alone the
    // keyed row copies are used; with markKey the target gets kTransparentMark where the source
    // equals the key and is otherwise left alone. markKey therefore needs a key that is not null.
    if (m_kind != Kind::Rgb16 || target.m_kind != Kind::Rgb16) return;
    plat::Surface& to = target.m_pixels;
    const CPictureCopyArea a =
        ClipPictureCopy(x, y, w, h, sx, sy, m_pixels.width(), m_pixels.height(), to.width(), to.height());
    if (a.empty()) return;
    // A copy onto itself reads from a snapshot, so overlapping areas come out whole.
    const plat::Surface* from = &m_pixels;
    plat::Surface snapshot;
    if (&target == this) {
        snapshot = m_pixels;
        from = &snapshot;
    }
    // When mirrored, srcX is the rightmost pixel to be read and reading runs leftwards: srcX 9
    // with 4 columns reads 9, 8, 7, 6.
    const bool mirrored = a.srcStep < 0;
    const std::size_t bytes = sizeof(plat::Pixel555) * static_cast<std::size_t>(a.cols);
    for (int r = 0; r < a.rows; ++r) {
        const plat::Pixel555* in = from->row(a.srcY + r) + a.srcX;  // the first pixel read
        plat::Pixel555* out = to.row(a.ty + r) + a.tx;
        if (markKey) {
            if (mirrored) {
                for (int i = 0; i < a.cols; ++i) {
                    if (in[-i] == *key) out[i] = kTransparentMark;
                }
            } else {
                plat::markKeyRow(out, in, a.cols, *key, kTransparentMark);
            }
        } else if (key) {
            // Every bit compared and copied, as the pictures hold them.
            if (mirrored)
                plat::keyedCopyRowMirrored(out, in, a.cols, *key, 0xFFFF);
            else
                plat::keyedCopyRow(out, in, a.cols, *key, 0xFFFF);
        } else if (mirrored) {
            plat::copyRowMirrored(out, in, a.cols);
        } else {
            // memcpy must not be given overlapping memory; for a copy onto itself the snapshot
            // keeps the two apart.
            std::memcpy(out, in, bytes);
        }
    }
}

void CDIB::Copy(CDIB& target, bool transparent, plat::Pixel555 colour, int x, int y, int w, int h, int sx, int sy) const {
    // A run-length source is decoded straight into the target's pixels, and neither transparent
    // nor colour has an effect on it.
    if (m_kind == Kind::RunLength) {
        if (target.m_kind == Kind::Rgb16) m_rle->DecodeInto(target.m_pixels, x, y, w, h, sx, sy, false);
        return;
    }
    CopyPixels(target, transparent ? &colour : nullptr, false, x, y, w, h, sx, sy);
}

// Which flag counts depends on the source: runLengthTransparent for a run-length picture,
// transparent for a 16-bit one, where the key is the picture's own top left colour.
void CDIB::DrawTransparent(CDIB& target, bool transparent, int x, int y, int w, int h, int sx, int sy,
                           bool runLengthTransparent) const {
    if (m_kind == Kind::RunLength) {
        if (target.m_kind == Kind::Rgb16) {
            m_rle->DecodeInto(target.m_pixels, x, y, w, h, sx, sy, runLengthTransparent);
        } else if (target.m_kind == Kind::RunLength && &target != this && target.GetWidth() == GetWidth() &&
                   target.GetHeight() == GetHeight()) {
            // Between two run-length pictures of equal size the whole picture is taken over,
            // whatever position and area were passed.
            target.m_rle = m_rle;
        }
        return;
    }
    if (m_kind != Kind::Rgb16) return;
    Copy(target, transparent, GetTransparentColor(), x, y, w, h, sx, sy);
}

void CDIB::CopyTransparentColor(CDIB& target, bool mark, int x, int y, int w, int h, int sx, int sy) const {
    if (m_kind == Kind::RunLength) {
        QM_Misc::Log("CopyTransparentColor (not xparent with color) doesn't like compressed dibs right now", 1);
        return;
    }
    // This is a notice only; the copy below still runs.
    if (w < 0) QM_Misc::Log("CopyTransparentColor (not xparent with color) doesn't like reversing right now", 1);
    if (m_kind != Kind::Rgb16) return;
    const plat::Pixel555 key = GetTransparentColor();
    // With mark the source's transparent pixels become marks in the target and its other pixels
    // are not copied; without it the area is copied plainly.
    if (mark) {
        CopyPixels(target, &key, true, x, y, w, h, sx, sy);
    } else {
        CopyPixels(target, nullptr, false, x, y, w, h, sx, sy);
    }
}

// The mark and the tag are set on the target before the copy, so they stay even if clipping leaves
// nothing to copy.
void CDIB::CopyMarked(CDIB& target, int x, int y, int w, int h, int sx, int sy, int tag) const {
    target.m_copyMark = 1;
    target.m_copyTag = tag;
    Copy(target, false, 0, x, y, w, h, sx, sy);
}

// ---- Minion picture looks ----

void CDIB::CopyOpaquePixelsFrom(const CDIB& source) {
    if (m_kind != Kind::Rgb16 || source.m_kind != Kind::Rgb16) return;
    constexpr int kScanPast = 15;
    // Taken once, before pixels change. The pixel at (0, 0) equals it by definition and is
    // therefore never replaced.
    const plat::Pixel555 reference = GetTransparentColor();
    const plat::Surface& from = source.m_pixels;
    const int rows = std::min(m_pixels.height(), from.height());
    const int cols = std::min(m_pixels.width(), from.width());
    for (int y = 0; y < rows; ++y) {
        plat::Pixel555* row = m_pixels.row(y);
        const plat::Pixel555* in = from.row(y);
        int last = -1;  // the last pixel replaced in this row
        for (int x = 0; x < cols; ++x) {
            // A row ends once more than 15 pixels have passed since the last replacement: after
            // one at x = 20, x = 35 is still looked at and x = 36 stops the row. Before the first
            // replacement there is no such limit.
            if (last >= 0 && x > last + kScanPast) break;
            if (row[x] != reference) {
                row[x] = in[x];
                last = x;
            }
        }
    }
}

void CDIB::MarkEdgePixels() {
    if (m_kind != Kind::Rgb16) return;
    constexpr int kReach = 4;
    const plat::Pixel555 reference = GetTransparentColor();
    for (int y = 0; y < m_pixels.height(); ++y) {
        plat::Pixel555* row = m_pixels.row(y);
        // Starting at -4 keeps the left border unmarked, since x = 0 is then exactly 4 away and
        // the test asks for less.
        int lastOther = -kReach;  // the last pixel of another colour, as loaded
        for (int x = 0; x < m_pixels.width(); ++x) {
            if (row[x] != reference) {
                lastOther = x;
            } else if (x - lastOther < kReach && x > lastOther) {
                row[x] = kEdgeMark;
            }
        }
    }
}

// Paths are taken below the data root, not the home directory. Failure gives an empty surface,
// which callers test with empty(), and a run-length file comes back decoded.
plat::Surface LoadInstalledPicture(const std::string& relPath) {
    CDIB dib;
    if (relPath.empty() || !dib.Load(plat::resolvePath(plat::dataRoot(), relPath).string())) return {};
    return dib.ToSurface();
}
