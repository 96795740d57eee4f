#pragma once
// Lines of the lobby and game servers, read and built the same way by the game program
// and the reference server: the prefix, a server line (command or numeric, target,
// parameters), a game line (PRIVMSG or the enciphered GMSG) and a notice.
#include <optional>
#include <string>
#include <string_view>

#include "common/text_utils.h"

// The separators of server lines.
inline constexpr const char* kServerLineSeparators = " \r\n\t";

// The first token of a line: ":nick!user@host" (user), ":server" (server) or none.
struct CLinePrefix {
    enum Kind { kUser = 0, kServer = 1, kNone = 2 };

    std::string text;
    int kind = kNone;
    std::string nick;
    std::string user;
    std::string host;

    CLinePrefix() = default;
    explicit CLinePrefix(std::string prefixText) : text(std::move(prefixText)) { Parse(); }
    // Fills kind, nick, user and host from the text.
    void Parse();
    const std::string& GetNick() const { return nick; }
};

class CServerLine {
public:
    explicit CServerLine(std::string line);
    virtual ~CServerLine() = default;

    CLinePrefix GetPrefix() const { return m_prefix; }
    const std::string& GetCommand() const { return m_command; }
    const std::string& GetTarget() const { return m_target; }
    // The parameter text: from token 3 (server prefix) or token 2 (user prefix) to the
    // end, trailing separators removed.
    CTokenizer GetParams() const { return m_params; }
    const std::string& GetSenderNick() const { return m_prefix.nick; }
    const std::string& GetLine() const { return m_line; }

    // The line has a prefix.
    virtual bool IsValid() const { return m_prefix.kind != CLinePrefix::kNone; }
    // The prefix is not a server prefix.
    virtual bool IsFromUser() const { return m_prefix.kind != CLinePrefix::kServer; }

protected:
    // Index (in the whole line's tokens) of the first parameter token; -1 without one.
    int m_firstParamToken = -1;
    std::string m_line;

private:
    CLinePrefix m_prefix;
    std::string m_command;
    std::string m_target;
    CTokenizer m_params{"", kServerLineSeparators};
};

// PRIVMSG or GMSG from a user: "<channel> :<tag>_<body>", GMSG enciphered with the
// session key.
class CGameLine : public CServerLine {
public:
    // Without a key a GMSG is read as a PRIVMSG (its tag is then meaningless).
    CGameLine(std::string line, const std::string* sessionKey);

    const std::string& GetTag() const { return m_tag; }
    const std::string& GetChannel() const { return m_channel; }
    CTokenizer GetBody() const { return m_body; }

    bool IsValid() const override;

private:
    std::string m_tag;
    std::string m_channel;
    CTokenizer m_body{"", "_ "};
};

// NOTICE from a user: "<target> :<escaped text>[*<kind>]".
class CNoticeLine : public CServerLine {
public:
    explicit CNoticeLine(std::string line);

    const std::string& GetNoticeTarget() const { return m_noticeTarget; }
    const std::string& GetText() const { return m_text; }
    int GetKind() const { return m_kind; }

    bool IsValid() const override;

private:
    std::string m_noticeTarget;
    std::string m_text;
    int m_kind = 0;
};

// "PRIVMSG <target> :<tag>_<text>", or with a key "GMSG <target> :<enciphered tag_text>";
// no line end.
std::string BuildGameLine(const std::string& target, const std::string& tag, const std::string& text,
                          const std::string* sessionKey);

// The text from token `n` of `text` (separators " \r\n\t") to the end of the text,
// nothing removed; empty when there is no token n.
std::string_view TextFromToken(std::string_view text, int n);
