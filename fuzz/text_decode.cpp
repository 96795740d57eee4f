// Texts from files, the server and the opponent are drawn as they come: decoding any bytes
// (UTF-8, with other bytes as Windows Latin 1) must give valid characters, one or more bytes
// each; valid UTF-8 must come back unchanged through encoding; and laying out and drawing
// the text with any flags must stay inside the surface.
// Input: two bytes of flags, one of width, then the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gfx/font.h"
#include "platform/gfx/text.h"

namespace {

bool ValidScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// The bytes form UTF-8 that a strict reader takes whole (no overlong forms, no surrogates).
bool StrictUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        const char32_t least = n == 2 ? 0x80 : n == 3 ? 0x800 : n == 4 ? 0x10000 : 0;
        if (cp < least || !ValidScalar(cp)) return false;
        i += n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const unsigned flags = static_cast<unsigned>(data[0]) | (static_cast<unsigned>(data[1]) << 8);
    const int width = data[2];
    const std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);

    const std::u32string decoded = plat::decodeText(text);
    if (decoded.size() > text.size()) __builtin_trap();
    if (text.empty() != decoded.empty()) __builtin_trap();
    for (char32_t c : decoded)
        if (!ValidScalar(c)) __builtin_trap();
    const std::string encoded = plat::encodeText(decoded);
    if (StrictUtf8(text) && encoded != text) __builtin_trap();
    // What decoding made of any bytes is kept through encoding.
    if (plat::decodeText(encoded) != decoded) __builtin_trap();

    static const plat::Font font;
    const plat::Rect rect{3, 2, 3 + width, 2 + (width >> 1)};
    const plat::TextLayout lay = plat::layoutText(font, text, rect, flags);
    if ((flags & plat::DT_SINGLELINE) && lay.lines.size() > 1) __builtin_trap();
    for (const plat::TextLine& l : lay.lines) {
        if (l.width < 0) __builtin_trap();
        for (std::size_t u : l.underlined)
            if (u >= l.text.size()) __builtin_trap();
    }
    plat::Surface target(48, 24);
    plat::paintText(target, font, lay, {static_cast<int>(data[2] % 7) - 3, -2}, {-5, -5, 60, 30}, {});
    return 0;
}
