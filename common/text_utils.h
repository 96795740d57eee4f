#pragma once
// Text helpers shared by the line formats, the chat and the lists: the tokenizer, the
// table-driven escaping, the chat word filter and emotes, the font face and the stream
// reader that feeds a memory buffer to a rich edit control.
#include <cstdint>
#include <string>

// Splits a text into tokens: maximal runs of characters that are not separators.
class CTokenizer {
public:
    CTokenizer(std::string text, std::string separators)
        : m_text(std::move(text)), m_separators(std::move(separators)) {}

    bool IsSeparator(char c) const;
    // Token n counted from 0; empty when there are fewer.
    std::string GetToken(int n) const { return GetTokens(n, n); }
    // The text from the start of token `first` to the end of token `last` (-1: the last
    // one), separators between them kept; empty when there is no token `first`.
    std::string GetTokens(int first, int last) const;
    // Token 0; the text becomes the rest from token 1 on.
    std::string NextToken();

    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
    std::string m_separators;
};

// The separators of configuration and server entries: " \r\n\t" and ":".
inline constexpr const char* kLineSeparators = " \r\n\t:";

namespace QM_Misc {

// One escaping: each blank becomes `blank`; the character at position i of `plain`
// becomes "/" and the character at position i of `code`.
struct EscapeTable {
    const char* plain;
    const char* code;
    char blank;
};

// Lobby user record texts. "+" is escaped too, so a plus sign survives the round trip.
inline constexpr EscapeTable kUserRecordEscape{"/:\r\n+", "/CRNP", '+'};
// Lobby keyword arguments.
inline constexpr EscapeTable kKeywordEscape{"_/", "U/", '_'};
// Server line parameters.
inline constexpr EscapeTable kServerLineEscape{"/_\r\n", "/URN", '_'};
// Realm texts. "+" is escaped too, as in the user records.
inline constexpr EscapeTable kRealmEscape{"/+", "/P", '+'};

std::string Escape(const std::string& text, const std::string& plain, const std::string& code, char blank);
// Each `blank` becomes a blank; "/" and the character at position i of `code` become the
// character at position i of `plain`; "/" before any other character drops both; a
// trailing "/" is dropped.
std::string Unescape(const std::string& text, const std::string& plain, const std::string& code, char blank);
std::string Escape(const std::string& text, const EscapeTable& table);
std::string Unescape(const std::string& text, const EscapeTable& table);

// Replaces the words of the chat filter, in any letter case, by their replacements.
std::string FilterWords(const std::string& text);

// Splits a chat line into what is shown for the sender and the text:
//  - whispered: prefix "<sender> whispers: ", rest the text;
//  - "/e<action>": one complete line "<sender><action>\r\n", with a blank before an action
//    that begins with a letter, digit, "_" or "-", so the line never reads as another nick's;
//  - "/<letter>" of the emote table: "<sender> <action>", complete with "\r\n" when that is
//    all, else followed by ": " with the rest of the text after the two characters;
//  - "//...": the bare sender and the whole text;
//  - anything else: "<sender>: " and the text.
void ApplyEmote(bool whisper, const std::string& sender, const std::string& text, bool& complete,
                std::string& prefix, std::string& rest);

// The face of the programs' text ("Arial" until the installation names one).
void SetFontName(const std::string& face);
std::string GetFontName();

// Feeds a memory buffer to a rich edit control in pieces.
struct StreamCookie {
    const std::uint8_t* buffer = nullptr;
    long position = 0;
    long size = 0;
};
// Copies up to `wanted` bytes from the cookie's position to `destination`, advances the
// position and reports the count in `copied` (0 at the end, which ends the stream).
// Returns 0: no error.
int StreamFromBuffer(StreamCookie* cookie, std::uint8_t* destination, long wanted, long* copied);

}  // namespace QM_Misc
