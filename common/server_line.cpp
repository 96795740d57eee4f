/*
 * Splits one server line into prefix, command, target and parameters, and builds game lines for
 * the other direction. The base constructor does the common splitting first; the game and notice
 * constructors then check their own command and take the parameter text further apart, so on a
 * line of another kind their own fields keep their defaults. Enciphered text is cut from the raw
 * line, because rebuilding it from tokens would lose blanks at its end.
 */
#include "common/server_line.h"

#include <cstdlib>

#include "common/cipher.h"
#include "common/log.h"

namespace {

bool IsLineSeparator(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

void TrimBlanks(std::string& s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) {
        s.clear();
        return;
    }
    s = s.substr(first, s.find_last_not_of(' ') - first + 1);
}

void DropLeadingColon(std::string& s) {
    if (!s.empty() && s.front() == ':') s.erase(0, 1);
}

}  // namespace

std::string_view TextFromToken(std::string_view text, int n) {
    // Counts tokens from 0: " a b  c " with n = 1 gives "b  c ", end blank included. A negative n
    // skips the loop and gives an empty view. The result points into the caller's text and must
    // not outlive it.
    std::size_t pos = 0;
    for (int index = 0; n >= 0; ++index) {
        while (pos < text.size() && IsLineSeparator(text[pos])) ++pos;
        if (pos >= text.size()) return {};
        if (index == n) return text.substr(pos);
        while (pos < text.size() && !IsLineSeparator(text[pos])) ++pos;
    }
    return {};
}

void CLinePrefix::Parse() {
    kind = kNone;
    nick.clear();
    user.clear();
    host.clear();
    TrimBlanks(text);
    if (text.empty() || text.front() != ':') return;
    // ":bob!u@h" gives nick "bob", user "u" and host "h". Without "@", as in ":bob!h", the part
    // after "!" is the host and the user stays empty.
    const std::size_t bang = text.find('!');
    if (bang == std::string::npos) {
        kind = kServer;
        host = text.substr(1);
        return;
    }
    kind = kUser;
    nick = text.substr(1, bang - 1);
    const std::size_t at = text.find('@', bang);
    if (at == std::string::npos) {
        host = text.substr(bang + 1);
    } else {
        user = text.substr(bang + 1, at - bang - 1);
        host = text.substr(at + 1);
    }
}

CServerLine::CServerLine(std::string line) : m_line(std::move(line)) {
    const CTokenizer tokens(m_line, kServerLineSeparators);
    m_prefix = CLinePrefix(tokens.GetToken(0));
    if (m_prefix.kind == CLinePrefix::kNone) return;
    m_command = tokens.GetToken(1);
    if (m_prefix.kind == CLinePrefix::kServer) {
        m_target = tokens.GetToken(2);
        m_firstParamToken = 3;
    } else {
        m_firstParamToken = 2;
    }
    m_params = CTokenizer(tokens.GetTokens(m_firstParamToken, -1), kServerLineSeparators);
}

CGameLine::CGameLine(std::string line, const std::string* sessionKey) : CServerLine(std::move(line)) {
    // The base part is complete here, and a virtual call inside a constructor runs this class's
    // own IsValid.
    if (!IsValid()) return;
    const CTokenizer params = GetParams();
    m_channel = params.GetToken(0);
    const bool enciphered = sessionKey && GetCommand() == "GMSG";
    std::string text;
    if (enciphered) {
        // Enciphered text may end in blanks, which are part of it: only the line end goes.
        text = std::string(TextFromToken(m_line, m_firstParamToken + 1));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // The colon was put in front after enciphering, so it has to go before deciphering.
        DropLeadingColon(text);
        DecipherText(*sessionKey, text, 0);
    } else {
        text = params.GetTokens(1, -1);
        DropLeadingColon(text);
    }
    const CTokenizer message(text, "_ ");
    m_tag = message.GetToken(0);
    m_body = CTokenizer(message.GetTokens(1, -1), "_ ");
}

bool CGameLine::IsValid() const {
    return GetPrefix().kind == CLinePrefix::kUser && (GetCommand() == "PRIVMSG" || GetCommand() == "GMSG");
}

CNoticeLine::CNoticeLine(std::string line) : CServerLine(std::move(line)) {
    if (!IsValid()) return;
    const CTokenizer params = GetParams();
    m_noticeTarget = params.GetToken(0);
    std::string text = params.GetTokens(1, -1);
    DropLeadingColon(text);
    // The last star marks the kind: "hi**3" gives kind 3 and text "hi", the whole run of stars
    // cut. This comes before Unescape, so a star that only unescaping brings back is not taken for
    // the mark.
    const std::size_t star = text.rfind('*');
    if (star != std::string::npos) {
        m_kind = std::atoi(text.c_str() + star + 1);
        std::size_t runStart = star;
        while (runStart > 0 && text[runStart - 1] == '*') --runStart;
        text.resize(runStart);
    }
    m_text = QM_Misc::Unescape(text, QM_Misc::kServerLineEscape);
}

bool CNoticeLine::IsValid() const {
    return GetPrefix().kind == CLinePrefix::kUser && GetCommand() == "NOTICE" && IsFromUser();
}

std::string BuildGameLine(const std::string& target, const std::string& tag, const std::string& text,
                          const std::string* sessionKey) {
    if (!sessionKey) return "PRIVMSG " + target + " :" + tag + "_" + text;
    if (!IsCipherSafe(text)) QM_Misc::Log("Trying to encrypt bad chars, data will be lost!", 1);
    // The tag is enciphered together with the text; only the target stays readable.
    std::string joined = tag + "_" + text;
    EncipherText(*sessionKey, joined, 0);
    return "GMSG " + target + " :" + joined;
}
