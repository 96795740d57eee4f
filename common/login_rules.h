#pragma once
// What the game program's login screen lets a player type as an account name and as a
// password: the screen's edits refuse the characters below as they are typed and take at most
// kMaxLength, and CONTINUE keeps only printable ASCII. The server's account commands take
// names and passwords by the same rule, so that no account is made its player cannot type.
#include <cstddef>
#include <string_view>

namespace LoginRules {

inline constexpr std::size_t kMaxLength = 16;
// They would break the lobby's command lines or the per-player folder named after the login.
inline constexpr std::string_view kRefusedCharacters = "'\"` \t\\~!@#$%^&*()|=+{}[];:.>,<?/";
// What is left, as a message names it.
inline constexpr std::string_view kAllowedText = "letters, digits, - or _";

inline bool IsRefusedCharacter(char32_t ch) {
    return ch < 0x80 && kRefusedCharacters.find(static_cast<char>(ch)) != std::string_view::npos;
}

// A character the screen keeps: printable ASCII outside the refused set.
inline bool IsLoginCharacter(char32_t ch) { return ch > 0x20 && ch < 0x7F && !IsRefusedCharacter(ch); }

// Whether the screen takes the whole text (UTF-8) as a name or a password. Its characters are
// all ASCII, so bytes count as characters.
inline bool IsTypable(std::string_view text) {
    if (text.empty() || text.size() > kMaxLength) return false;
    for (const char c : text)
        if (!IsLoginCharacter(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace LoginRules
