/*
 * Turns a requested face name, height, weight and slant into a shared glyph cache and blends text
 * from it onto 5-5-5 surfaces. Constructing a font resolves the name to a file through fontconfig
 * and its fallbacks, opens that file with FreeType, then finds or builds the instance for that
 * file, size and style. Glyphs are rendered on first use, and measuring and drawing read the same
 * cache, so their widths agree. Instances of different sizes can share one FreeType face, so each
 * owns a size object that must be active before a glyph is loaded. Without a usable file the
 * metrics are still filled in, but glyphs are empty and have no advance.
 */
#include "platform/gfx/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace plat {

namespace {

constexpr int kDefaultHeight = 16;
// Bounds both signs of the height: the constructor clamps 5000 to 1000 and -5000 to -1000.
constexpr int kMaxHeight = 1000;
constexpr std::size_t kMaxGlyphsPerInstance = 4096;
constexpr const char* kFallbackFamily = "Liberation Sans";

// Faces the programs name that are not installed on Linux, served by the
// metric-compatible families.
struct FaceAlias {
    const char* name;
    const char* family;
};
constexpr FaceAlias kAliases[] = {
    {"arial", "Liberation Sans"},
    {"times new roman", "Liberation Serif"},
    {"courier new", "Liberation Mono"},
};

// Used only when fontconfig finds nothing at all.
constexpr const char* kLastResortFiles[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

// Folds ASCII letters only and ignores the locale, so the bytes of UTF-8 names pass through
// unchanged.
std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// A name without an alias is returned as given, in its original case.
std::string aliasFamily(std::string_view face) {
    const std::string l = lower(face);
    for (const FaceAlias& a : kAliases)
        if (l == a.name) return a.family;
    return std::string(face);
}

// An empty path means that no font file was found. The two face flags describe the file itself,
// not the request; the constructor compares them with the request to decide what must be
// synthesised.
struct Resolved {
    std::string path;
    int index = 0;
    std::string family;
    bool faceBold = false;
    bool faceItalic = false;
};

// A font can list several family names, for example in different languages, so each one is
// compared until the index runs out.
bool familyMatches(FcPattern* font, const std::string& family) {
    const std::string want = lower(family);
    FcChar8* s = nullptr;
    for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &s) == FcResultMatch; ++n)
        if (lower(reinterpret_cast<const char*>(s)) == want) return true;
    return false;
}

// Asks fontconfig for the best file of a family; with exact set, only a file
// of that very family counts.
bool matchFamily(const std::string& family, int weight, bool italic, bool exact, Resolved& out) {
    FcPattern* pat = FcPatternCreate();
    if (!pat) return false;
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Fontconfig has its own weight scale, so an OpenType weight such as 400 or 700 has to be
    // converted first.
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // Both substitutions must run before the match: the first applies the user's configuration
    // rules, the second fills in the properties still unset.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (!font) return false;
    bool ok = false;
    FcChar8* file = nullptr;
    // Fontconfig returns the nearest font it has even when the family is not installed, so an
    // exact request has to check the family of the result. out is written only on success, which
    // lets the caller try the next family with the same object.
    if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch && (!exact || familyMatches(font, family))) {
        ok = true;
        // The string belongs to the pattern, so it is copied here, before the pattern is destroyed
        // below.
        out.path = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
        FcChar8* fam = nullptr;
        out.family = FcPatternGetString(font, FC_FAMILY, 0, &fam) == FcResultMatch ? reinterpret_cast<const char*>(fam) : family;
        int w = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(font, FC_WEIGHT, 0, &w);
        out.faceBold = w >= FC_WEIGHT_DEMIBOLD;
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        // Oblique faces count as italic too, so they are not slanted a second time.
        out.faceItalic = slant != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(font);
    return ok;
}

// One rendered character: left and top place the bitmap relative to the pen and the baseline, with
// top counted upwards. coverage holds width * rows bytes without padding, 0 for untouched and 255
// for fully covered, and is empty when there is nothing to draw.
struct Glyph {
    int advance = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    std::vector<std::uint8_t> coverage;
};

// Sole owner of an FT_Face, shared through shared_ptr; copying is disabled because a second
// destructor would release the face twice.
class FaceFile {
public:
    FaceFile(FT_Face f, std::string path) : face(f), path(std::move(path)) {}
    ~FaceFile() { FT_Done_Face(face); }
    FaceFile(const FaceFile&) = delete;
    FaceFile& operator=(const FaceFile&) = delete;
    FT_Face face;
    std::string path;
};

}  // namespace

namespace detail {

class FontInstance {
public:
    FontInstance(std::shared_ptr<FaceFile> file, std::string family, int height, bool synthBold, bool synthItalic)
        : file_(std::move(file)), family_(std::move(family)), synthBold_(synthBold), synthItalic_(synthItalic) {
        setUp(height);
    }
    // The size belongs to the face, so it must go first. This body runs before file_ is released,
    // which keeps the face alive until then.
    ~FontInstance() {
        if (size_) FT_Done_Size(size_);
    }
    FontInstance(const FontInstance&) = delete;
    FontInstance& operator=(const FontInstance&) = delete;

    const std::string& family() const { return family_; }
    const std::string& file() const {
        static const std::string none;
        return file_ ? file_->path : none;
    }
    const FontMetrics& metrics() const { return metrics_; }
    // The reference stays valid only until a later call empties the full cache, so use it before
    // asking for another glyph.
    const Glyph& glyph(char32_t c);

private:
    void setUp(int height);
    Glyph render(char32_t c);

    std::shared_ptr<FaceFile> file_;
    std::string family_;
    bool synthBold_;
    bool synthItalic_;
    FT_Size size_ = nullptr;
    FontMetrics metrics_;
    std::unordered_map<char32_t, Glyph> glyphs_;
};

}  // namespace detail

namespace {

// Process-wide FreeType state. Never destroyed: fonts held by objects with
// static storage may outlive any destructor order we could pick.
struct Registry {
    FT_Library lib = nullptr;
    bool fontconfig = false;
    std::map<std::tuple<std::string, int, bool>, Resolved> resolved;  // (lower face, weight, italic)
    // Keyed by path and index inside the file. A file that could not be opened is kept as a null
    // pointer.
    std::map<std::pair<std::string, int>, std::shared_ptr<FaceFile>> files;
    std::map<std::tuple<std::string, int, int, bool, bool>, std::shared_ptr<detail::FontInstance>> instances;

    Registry() {
        if (FT_Init_FreeType(&lib) != 0) {
            lib = nullptr;
            std::fprintf(stderr, "fonts: FreeType could not be initialised; text will not be drawn\n");
        }
        fontconfig = FcInit() == FcTrue;
        // Nothing of fontconfig's is held past a lookup, so its caches can go
        // at exit; leak checkers then see a clean exit.
        if (fontconfig) std::atexit(FcFini);
    }
};

Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

// Tries the requested family, then the fallback family, then whatever fontconfig offers for
// sans-serif, and last the fixed paths. The outcome is cached even when nothing was found, so a
// missing face is searched for and reported once per weight and slant.
Resolved resolve(std::string_view face, int weight, bool italic) {
    Registry& reg = registry();
    const auto key = std::make_tuple(lower(face), weight, italic);
    if (auto it = reg.resolved.find(key); it != reg.resolved.end()) return it->second;
    Resolved r;
    bool found = false;
    if (reg.fontconfig) {
        found = matchFamily(aliasFamily(face), weight, italic, true, r) ||
                matchFamily(kFallbackFamily, weight, italic, true, r) ||
                matchFamily("sans-serif", weight, italic, false, r);
    }
    if (!found) {
        for (const char* path : kLastResortFiles) {
            if (std::FILE* f = std::fopen(path, "rb")) {
                std::fclose(f);
                r = Resolved{path, 0, kFallbackFamily, false, false};
                found = true;
                break;
            }
        }
    }
    if (!found) std::fprintf(stderr, "fonts: no font file found for \"%.*s\"\n", static_cast<int>(face.size()), face.data());
    reg.resolved.emplace(key, r);
    return r;
}

std::shared_ptr<FaceFile> openFile(const Resolved& r) {
    Registry& reg = registry();
    if (!reg.lib || r.path.empty()) return nullptr;
    const auto key = std::make_pair(r.path, r.index);
    if (auto it = reg.files.find(key); it != reg.files.end()) return it->second;
    FT_Face face = nullptr;
    std::shared_ptr<FaceFile> file;
    // FreeType can open bitmap-only fonts as well; those are rejected here, and the else branch
    // must then release the face that was opened.
    if (FT_New_Face(reg.lib, r.path.c_str(), r.index, &face) == 0 && FT_IS_SCALABLE(face)) {
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        file = std::make_shared<FaceFile>(face, r.path);
    } else {
        if (face) FT_Done_Face(face);
        std::fprintf(stderr, "fonts: cannot open \"%s\"\n", r.path.c_str());
    }
    // Failures are stored too, so a broken file is not reopened or reported for each new size.
    reg.files.emplace(key, file);
    return file;
}

// Rounds to the nearest integer, halves away from zero: 7 / 2 gives 4 and -7 / 2 gives -4. A
// denominator of zero or less yields 0.
int roundDiv(long long num, long long den) {
    if (den <= 0) return 0;
    return static_cast<int>((num >= 0 ? num + den / 2 : num - den / 2) / den);
}

}  // namespace

namespace detail {

void FontInstance::setUp(int height) {
    FT_Face face = file_ ? file_->face : nullptr;
    // Without a face, an em of 2048 units and typical proportions stand in, so layout code still
    // gets plausible line heights.
    long long unitsPerEm = face ? face->units_per_EM : 2048;
    if (unitsPerEm <= 0) unitsPerEm = 2048;
    // Windows-style cell metrics come from the OS/2 table; faces without one
    // use the horizontal header.
    long long winAscent = unitsPerEm * 905 / 1000;
    long long winDescent = unitsPerEm * 212 / 1000;
    long long avgWidth = unitsPerEm / 2;
    if (face) {
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
            winAscent = os2->usWinAscent;
            winDescent = os2->usWinDescent;
            if (os2->xAvgCharWidth > 0) avgWidth = os2->xAvgCharWidth;
        } else if (face->ascender - face->descender > 0) {
            winAscent = face->ascender;
            // FreeType's descender is negative below the baseline, while the metrics here count
            // descent as positive.
            winDescent = -face->descender;
        }
    }
    int ppem = 0;
    if (height > 0) {
        // Cell height: the em is scaled so ascent + descent fill it.
        ppem = std::max(1, roundDiv(height * unitsPerEm, winAscent + winDescent));
        metrics_.height = height;
        metrics_.ascent = roundDiv(height * winAscent, winAscent + winDescent);
        // Taken as the remainder, not rounded separately, so that ascent and descent always add up
        // to the requested height.
        metrics_.descent = height - metrics_.ascent;
    } else {
        // The height is negative here and gives the em size directly. With the built-in values,
        // -13 becomes 13 pixels per em, ascent 12, descent 3 and a line height of 15.
        ppem = -height;
        metrics_.ascent = roundDiv(ppem * winAscent, unitsPerEm);
        metrics_.descent = roundDiv(ppem * winDescent, unitsPerEm);
        metrics_.height = metrics_.ascent + metrics_.descent;
    }
    metrics_.avgCharWidth = std::max(1, roundDiv(ppem * avgWidth, unitsPerEm));
    metrics_.maxCharWidth = face ? roundDiv(ppem * static_cast<long long>(face->max_advance_width), unitsPerEm) : ppem;
    // The face gives the underline position as negative below the baseline, hence the sign change;
    // the result is at least one pixel down.
    metrics_.underlineOffset = face ? std::max(1, roundDiv(-ppem * static_cast<long long>(face->underline_position), unitsPerEm)) : 1;
    metrics_.underlineThickness = face ? std::max(1, roundDiv(ppem * static_cast<long long>(face->underline_thickness), unitsPerEm)) : 1;
    // Pulls the underline up so it stays inside the cell: with descent 3, offset 3 and thickness 1
    // the offset becomes 2.
    if (metrics_.underlineOffset + metrics_.underlineThickness > metrics_.descent)
        metrics_.underlineOffset = std::max(0, metrics_.descent - metrics_.underlineThickness);

    if (face && FT_New_Size(face, &size_) == 0) {
        // FT_Set_Pixel_Sizes changes the face's active size, so the new one must be activated
        // first or another instance's size would be altered.
        FT_Activate_Size(size_);
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)) != 0) {
            FT_Done_Size(size_);
            size_ = nullptr;
        }
    } else {
        size_ = nullptr;
    }
}

const Glyph& FontInstance::glyph(char32_t c) {
    if (auto it = glyphs_.find(c); it != glyphs_.end()) return it->second;
    // Chat and names may bring any characters; keep the cache bounded.
    if (glyphs_.size() >= kMaxGlyphsPerInstance) glyphs_.clear();
    // render() finishes before the insertion, so its nested lookup of the blank for a tab cannot
    // disturb the new entry.
    return glyphs_.emplace(c, render(c)).first->second;
}

Glyph FontInstance::render(char32_t c) {
    Glyph g;
    // Must come before the control character test, which would otherwise give a tab no advance.
    if (c == U'\t') {
        g.advance = glyph(U' ').advance;
        return g;
    }
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return g;
    if (!size_) return g;
    FT_Face face = file_->face;
    // Another instance may have used the shared face since the last call, so the size is selected
    // again for each glyph.
    FT_Activate_Size(size_);
    // A character the face lacks gives index 0, and the face's own missing-glyph shape is then
    // rendered.
    const FT_UInt index = FT_Get_Char_Index(face, c);
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) return g;
    FT_GlyphSlot slot = face->glyph;
    if (synthItalic_) FT_GlyphSlot_Oblique(slot);
    if (synthBold_) FT_GlyphSlot_Embolden(slot);
    // Advances are in 1/64 pixel, so adding 32 rounds to the nearest: 608 (9.5 pixels) becomes 10.
    // It is read after emboldening, which can widen it, and before rendering, so a failed render
    // still moves the pen.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.rows = static_cast<int>(bm.rows);
    g.coverage.assign(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.rows), 0);
    for (int y = 0; y < g.rows; ++y) {
        // Rows in FreeType's bitmap are pitch bytes apart, which can differ from the width; the
        // copy packs them tightly.
        const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        std::uint8_t* dst = g.coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width);
        for (int x = 0; x < g.width; ++x) {
            // One-bit rows store the leftmost pixel in the highest bit: x = 10 reads byte 1 with
            // mask 0x20. Grey bitmaps with fewer than 256 levels are stretched to 0..255, so level
            // 8 of 17 levels becomes 127.
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                dst[x] = static_cast<std::uint8_t>(bm.num_grays == 256 ? src[x] : src[x] * 255 / std::max(1, bm.num_grays - 1));
        }
    }
    return g;
}

}  // namespace detail

const Font& defaultFont() {
    static const Font* f = new Font;
    return *f;
}

Font::Font() : Font(kDefaultFace, kDefaultHeight, kNormal, false) {}

Font::Font(std::string_view face, int height, int weight, bool italic)
    : face_(face), height_(height), weight_(weight), italic_(italic) {
    // Only the local value is replaced; height_ keeps what the caller asked for, so
    // requestedHeight() can return 0 or a value beyond the limit.
    if (height == 0) height = kDefaultHeight;
    height = std::clamp(height, -kMaxHeight, kMaxHeight);
    const bool bold = weight >= 600;
    // Weights are reduced to two before the lookup, so 600 and 900 share one resolved entry and
    // one instance.
    const Resolved r = resolve(face, bold ? kBold : kNormal, italic);
    Registry& reg = registry();
    // The key uses the resolved file, not the requested name, so different names served by the
    // same file share an instance.
    const auto key = std::make_tuple(r.path, r.index, height, bold, italic);
    if (auto it = reg.instances.find(key); it != reg.instances.end()) {
        inst_ = it->second;
        return;
    }
    // Bold or italic is synthesised only when it was asked for and the chosen file does not
    // already provide it.
    inst_ = std::make_shared<detail::FontInstance>(openFile(r), r.family, height, bold && !r.faceBold, italic && !r.faceItalic);
    reg.instances.emplace(key, inst_);
}

const std::string& Font::family() const { return inst_->family(); }
const std::string& Font::file() const { return inst_->file(); }
const FontMetrics& Font::metrics() const { return inst_->metrics(); }

int Font::advance(char32_t c) const { return inst_->glyph(c).advance; }

int Font::width(std::u32string_view text) const {
    int w = 0;
    for (char32_t c : text) w += inst_->glyph(c).advance;
    return w;
}

// The pen moves on even for glyphs outside the clip, so the result equals topLeft.x plus
// width(text) however much is visible.
int Font::draw(Surface& target, const Rect& clip, Point topLeft, std::u32string_view text, ColorRef color) const {
    const Rect box = clip.intersect(target.bounds());
    const int baseline = topLeft.y + inst_->metrics().ascent;
    const int cr = redOf(color), cg = greenOf(color), cb = blueOf(color);
    const Pixel555 solid = toPixel555(color);
    int pen = topLeft.x;
    for (char32_t c : text) {
        const Glyph& g = inst_->glyph(c);
        const int x0 = pen + g.left;
        const int y0 = baseline - g.top;
        pen += g.advance;
        if (g.coverage.empty() || box.empty()) continue;
        // Limits the loops to the visible part of the glyph: with x0 = -2 and a box starting at 0,
        // drawing begins at coverage column 2.
        const int xs = std::max(x0, box.left), xe = std::min(x0 + g.width, box.right);
        const int ys = std::max(y0, box.top), ye = std::min(y0 + g.rows, box.bottom);
        for (int y = ys; y < ye; ++y) {
            const std::uint8_t* cov = g.coverage.data() + static_cast<std::size_t>(y - y0) * static_cast<std::size_t>(g.width);
            Pixel555* row = target.row(y);
            for (int x = xs; x < xe; ++x) {
                const int a = cov[x - x0];
                if (a == 0) continue;
                if (a == 255) {
                    row[x] = solid;
                    continue;
                }
                const Pixel555 d = row[x];
                // Weights old and new component by coverage; adding 127 rounds to the nearest. An
                // old value of 200, a new one of 0 and coverage 128 give (200 * 127 + 127) / 255 =
                // 100.
                const int r = (red555(d) * (255 - a) + cr * a + 127) / 255;
                const int gg = (green555(d) * (255 - a) + cg * a + 127) / 255;
                const int b = (blue555(d) * (255 - a) + cb * a + 127) / 255;
                row[x] = toPixel555(r, gg, b);
            }
        }
    }
    return pen;
}

}  // namespace plat
