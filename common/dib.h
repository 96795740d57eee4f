#pragma once
// CDIB: the program's picture. Bitmap files are read into 16-bit 5-5-5 pixels (4-, 8-,
// 16- and 24-bit files without compression), so that pictures can be combined pixel by
// pixel - transparent and mirrored copies onto an off-screen picture, marking of
// transparent areas - and then drawn on a device context. Files with compression 6 hold
// the program's own run-length rows (rle_bitmap.h); they stay compressed and are decoded
// when drawn or copied.
//
// Coordinates given to the copy and draw operations count from the top-left corner. The
// transparent colour of a picture is its top-left pixel.
//
// Every header field and size of a file is checked against the file's length before
// anything is read; a file that does not fit is refused (logged, the picture stays
// empty). Copies are clipped to both pictures.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/rle_bitmap.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/surface.h"

// Largest picture side and pixel count a file may ask for; keeps a damaged header from
// asking for a huge buffer. The largest installation pictures are a few thousand pixels
// on one side.
constexpr int kMaxPictureSide = 16384;
constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 25;

// Files larger than this are not pictures of ours.
constexpr std::uint64_t kMaxPictureFileBytes = 64u << 20;

// One palette entry of a bitmap file.
struct CPaletteEntry {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t reserved = 0;
};

class CDIB {
public:
    // The 5-5-5 values the marking operations write.
    static constexpr plat::Pixel555 kTransparentMark = 1023;  // green and blue at full
    static constexpr plat::Pixel555 kEdgeMark = 992;          // green at full

    CDIB();
    virtual ~CDIB();
    CDIB(const CDIB&) = delete;
    CDIB& operator=(const CDIB&) = delete;

    virtual int GetWidth() const;
    virtual int GetHeight() const;
    // Reads a bitmap file (an absolute path, or one named Windows-style below the home
    // directory). False, logged, with the picture empty, when the file cannot be read or
    // is not a picture this class reads.
    virtual bool Load(const std::string& path);
    // The whole picture at (x, y). A run-length picture is combined with the destination
    // by SrcPaint whatever rop says.
    virtual void Draw(plat::Dc& dc, int x, int y, plat::Rop rop) const;
    // The whole picture stretched to w x h at (x, y).
    virtual void StretchDraw(plat::Dc& dc, int x, int y, int w, int h, plat::Rop rop) const;
    // |w| x |h| pixels (at most the picture's size) from (sx, sy) to (x, y); through the
    // mask and image bitmaps when the picture is masked.
    virtual void DrawRegion(plat::Dc& dc, int x, int y, int w, int h, int sx, int sy, plat::Rop rop) const;
    virtual void DrawSized(plat::Dc& dc, int x, int y, int w, int h, plat::Rop rop) const;
    // Copies onto another picture, skipping this picture's transparent colour when
    // `transparent` is set. A run-length picture is decoded into the target, skipping its
    // top-left index when `runLengthTransparent` is set; into a run-length target of its
    // own size it is copied whole.
    virtual void DrawTransparent(CDIB& target, bool transparent, int x, int y, int w, int h, int sx, int sy,
                                 bool runLengthTransparent) const;
    // Pixel copy of |w| x h pixels from (sx, sy) to (x, y) of a 16-bit target; a negative
    // w writes each row mirrored. With `transparent`, pixels equal to colour are skipped.
    // A run-length picture is decoded into the target (no transparency).
    virtual void Copy(CDIB& target, bool transparent, plat::Pixel555 colour, int x, int y, int w, int h, int sx,
                      int sy) const;
    // With mark: every target pixel whose source pixel is the transparent colour becomes
    // kTransparentMark, nothing else changes. Without: a plain copy.
    virtual void CopyTransparentColor(CDIB& target, bool mark, int x, int y, int w, int h, int sx, int sy) const;
    // DrawSized with SrcCopy whatever rop says.
    virtual void DrawOpaque(plat::Dc& dc, int x, int y, int w, int h, plat::Rop rop) const;
    virtual plat::Rect GetRect() const;
    // Sets the target's copy mark to 1 and its copy tag, then copies without transparency.
    virtual void CopyMarked(CDIB& target, int x, int y, int w, int h, int sx, int sy, int tag) const;

    // Releases the picture.
    void Free();
    // A new 16-bit picture cleared to 0. False for a size that is not positive or too large.
    bool CreateImage(int width, int height);
    // A 16-bit copy of another picture, run-length content decoded. False when it is empty.
    bool CopyFrom(const CDIB& other);
    // Reads the bytes of a bitmap file; see Load. On failure the reason goes to `error`.
    bool LoadFromFile(std::span<const std::uint8_t> file, std::string* error = nullptr);
    bool IsValid() const { return m_kind != Kind::None; }

    // Minion pictures: every pixel that is not this picture's transparent colour takes the
    // source's pixel at the same place. A row's scan stops 15 pixels after the last such
    // pixel once one was found.
    void CopyOpaquePixelsFrom(const CDIB& source);
    // Every pixel of the transparent colour that lies 1 to 3 pixels after a pixel of
    // another colour in its row becomes kEdgeMark.
    void MarkEdgePixels();

    // Entries whose red, green and blue are all below 8 become red 0, green 0, blue 9, so
    // that no colour turns into 0 (black, the usual transparent colour) in 5 bits.
    static void FixPaletteBlack(std::span<CPaletteEntry> palette);
    // Whether the loader applies FixPaletteBlack to 8-bit palettes: on in the game program
    // (the default), off in the deck editor, which converts palettes as stored.
    static void SetPaletteBlackFix(bool on);
    static bool GetPaletteBlackFix();

    // An absolute path as it is; a relative one resolved below the home directory.
    static std::string ResolvePath(std::string_view path);

    bool IsRunLength() const { return m_kind == Kind::RunLength; }
    // The pixels of a 16-bit picture; null for an empty or run-length picture.
    plat::Surface* GetPixels() { return m_kind == Kind::Rgb16 ? &m_pixels : nullptr; }
    const plat::Surface* GetPixels() const { return m_kind == Kind::Rgb16 ? &m_pixels : nullptr; }
    const CRunLengthPicture* GetRunLength() const { return m_rle ? &*m_rle : nullptr; }
    // The picture as 5-5-5 pixels (run-length content decoded); empty for an empty picture.
    plat::Surface ToSurface() const;
    // The top-left pixel's colour; 0 for an empty picture.
    plat::Pixel555 GetTransparentColor() const;

    // Masked drawing: DrawRegion combines the mask with SrcAnd, then the image with
    // SrcPaint. Empty surfaces turn it off.
    void SetMaskBitmaps(plat::Surface mask, plat::Surface image);
    bool IsMasked() const { return m_masked; }

    int GetCopyMark() const { return m_copyMark; }
    int GetCopyTag() const { return m_copyTag; }

private:
    enum class Kind { None, Rgb16, RunLength };

    bool Parse(std::span<const std::uint8_t> file, std::string* error);
    // The 16-bit copy loop shared by Copy and CopyTransparentColor.
    void CopyPixels(CDIB& target, const plat::Pixel555* key, bool markKey, int x, int y, int w, int h, int sx,
                    int sy) const;

    Kind m_kind = Kind::None;
    plat::Surface m_pixels;
    std::optional<CRunLengthPicture> m_rle;
    bool m_masked = false;
    plat::Surface m_mask;
    plat::Surface m_image;
    int m_copyMark = 0;
    int m_copyTag = -1;
};

// Shows the fatal out-of-memory box and ends the program.
[[noreturn]] void PictureOutOfMemory(bool shortText);

// A picture of the installation from a path below the data root (resources.h gives the
// resources' paths); an empty picture when the path is empty or the file cannot be read.
plat::Surface LoadInstalledPicture(const std::string& relPath);
