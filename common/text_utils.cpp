/*
 * Cuts text into tokens, escapes and unescapes it, replaces filtered words, turns chat input into
 * the line to show and feeds a buffer to a stream reader. The groups work independently of each
 * other; apart from the font name, which the whole process shares, state lives in the tokenizer or
 * cookie the caller holds.
 */
#include "common/text_utils.h"

#include <algorithm>
#include <cctype>
#include <cstring>

bool CTokenizer::IsSeparator(char c) const { return m_separators.find(c) != std::string::npos; }

// Gives the text from token first to token last with the separators between them untouched: for
// "a, b ,c" split at comma and blank, tokens 0 to 1 are "a, b". A negative last means up to the
// final token; a first beyond the tokens gives an empty string.
std::string CTokenizer::GetTokens(int first, int last) const {
    if (first < 0) return {};
    const size_t size = m_text.size();
    size_t pos = 0;
    size_t start = std::string::npos;
    size_t end = 0;
    for (int index = 0;; ++index) {
        while (pos < size && IsSeparator(m_text[pos])) ++pos;
        if (pos >= size) break;  // no token left
        size_t tokenStart = pos;
        while (pos < size && !IsSeparator(m_text[pos])) ++pos;
        if (index == first) start = tokenStart;
        if (index >= first) end = pos;
        if (last >= 0 && index >= last) break;
    }
    if (start == std::string::npos) return {};
    return m_text.substr(start, end - start);
}

std::string CTokenizer::NextToken() {
    std::string token = GetToken(0);
    // Token 1 becomes the new token 0, so the token must be fetched before this. Once the text is
    // used up, further calls give empty strings.
    m_text = GetTokens(1, -1);
    return token;
}

namespace QM_Misc {

std::string Escape(const std::string& text, const std::string& plain, const std::string& code, char blank) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char c : text) {
        if (c == ' ') {
            out.push_back(blank);
            continue;
        }
        // Characters pair up by position: with plain "*" and code "s", "a*b" becomes "a/sb". For
        // Unescape to restore the text, plain must also hold "/" and the blank character, each
        // with its code.
        size_t i = plain.find(c);
        if (i != std::string::npos && i < code.size()) {
            out.push_back('/');
            out.push_back(code[i]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string Unescape(const std::string& text, const std::string& plain, const std::string& code, char blank) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == blank) {
            out.push_back(' ');
        } else if (c == '/') {
            // A slash at the very end has no code and is dropped.
            if (i + 1 >= text.size()) break;
            // Stepping over the code character here keeps it from being read as a blank or a new
            // slash. An unknown code vanishes together with its slash.
            size_t k = code.find(text[++i]);
            if (k != std::string::npos && k < plain.size()) out.push_back(plain[k]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string Escape(const std::string& text, const EscapeTable& table) {
    return Escape(text, table.plain, table.code, table.blank);
}

std::string Unescape(const std::string& text, const EscapeTable& table) {
    return Unescape(text, table.plain, table.code, table.blank);
}

namespace {

struct FilteredWord {
    const char* word;         // lower case
    const char* replacement;  // never contains its word
};

// Starred forms cannot form a word again with their neighbours; "darn" has no "m".
const FilteredWord kFilteredWords[] = {
    {"fuck", "f**k"},       {"shit", "s**t"},       {"cunt", "c**t"},     {"bitch", "b***h"},
    {"bastard", "b*****d"}, {"asshole", "a*****e"}, {"wanker", "w****r"}, {"twat", "t**t"},
    {"whore", "w***e"},     {"slut", "s**t"},       {"bollock", "b*****k"}, {"damn", "darn"},
};

std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::string FilterWords(const std::string& text) {
    std::string result = text;
    for (const FilteredWord& entry : kFilteredWords) {
        const size_t length = std::strlen(entry.word);
        for (;;) {
            // The lower-case copy has the same length, so the position found also fits the
            // original. Words inside longer ones match too: "DAMNation" becomes "darnation". The
            // search restarts from the beginning and ends because no replacement brings a word
            // back.
            size_t at = Lower(result).find(entry.word);
            if (at == std::string::npos) break;
            result.replace(at, length, entry.replacement);
        }
    }
    return result;
}

namespace {

struct Emote {
    char letter;
    const char* action;
};

const Emote kEmotes[] = {
    {'a', " blushes and stammers an apology"},
    {'b', " gives a blank look"},
    {'c', " cheers"},
    {'d', " does a little dance"},
    {'f', " frowns"},
    {'g', " grins"},
    {'l', " laughs"},
    {'m', " moans"},
    {'n', " nods"},
    {'p', " pouts"},
    {'s', " shakes a fist"},
    {'x', " chortles"},
    {'y', " yodels"},
    {'z', " snores"},
};

// A character that may stand in a nick.
bool IsNickCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-'; }

}  // namespace

void ApplyEmote(bool whisper, const std::string& sender, const std::string& text, bool& complete,
                std::string& prefix, std::string& rest) {
    // When complete is set, prefix is the whole line with its line end; otherwise rest belongs
    // after it. Whispers leave here early, so a slash in them stays plain text.
    complete = false;
    rest = text;
    if (whisper) {
        prefix = sender + " whispers: ";
        return;
    }
    prefix = sender;
    if (text.empty() || text[0] != '/') {
        prefix += ": ";
        return;
    }
    if (text.size() < 2) return;
    const char c = text[1];
    if (c == '/') return;
    if (c == 'e') {
        // The sender's nick must end where the action begins: "bo" acting "b: hi" would
        // otherwise read as "bob: hi".
        const std::string action = text.substr(2);
        // "/ewaves" from bob gives "bob waves", while "/e's here" gives "bob's here" because an
        // apostrophe cannot belong to a nick.
        if (!action.empty() && IsNickCharacter(action.front())) prefix += ' ';
        prefix += action;
        complete = true;
        prefix += "\r\n";
        return;
    }
    for (const Emote& emote : kEmotes) {
        if (emote.letter != c) continue;
        prefix += emote.action;
        // "/g" from bob gives the finished line "bob grins"; "/g hi" gives the prefix "bob grins:
        // " and leaves " hi" as rest.
        if (text.size() == 2) {
            complete = true;
            prefix += "\r\n";
        } else {
            rest = text.substr(2);
            prefix += ": ";
        }
        return;
    }
    // An unknown letter is no emote: rest still holds the full text, slash included.
    prefix += ": ";
}

namespace {
std::string& FontName() {
    // Never deleted, so the name can still be read during static destruction.
    static std::string* face = new std::string("Arial");
    return *face;
}
}  // namespace

void SetFontName(const std::string& face) { FontName() = face; }

std::string GetFontName() { return FontName(); }

int StreamFromBuffer(StreamCookie* cookie, std::uint8_t* destination, long wanted, long* copied) {
    long count = 0;
    // The position is checked before the subtraction, so count cannot become negative. With size
    // 10, position 8 and wanted 4, two bytes are copied; the next call copies none, which is how
    // the end shows, since the return value is 0 either way.
    if (cookie && cookie->buffer && wanted > 0 && cookie->position >= 0 && cookie->position < cookie->size) {
        count = std::min(wanted, cookie->size - cookie->position);
        std::memcpy(destination, cookie->buffer + cookie->position, static_cast<size_t>(count));
        cookie->position += count;
    }
    if (copied) *copied = count;
    return 0;
}

}  // namespace QM_Misc
