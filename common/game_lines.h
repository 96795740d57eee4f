#pragma once
// The framing of messages on the game channel, shared by both programs' dispatchers and the
// reference server: a message's tokens cut into lines "<type>_<left>__tok_tok_" (the "G_"
// tag is the caller's), the lines of each sender reassembled into messages, and which
// sender may send which message type.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/msg.h"

namespace GameLines {
// The longest line text without a connection.
constexpr int kLineLength = 499;
// A message of more tokens, or more token bytes, is refused by sender and receiver alike.
constexpr int kMaxParts = 2048;
constexpr std::size_t kMaxMessageBytes = 64 * 1024;

// The room for tokens in one line: the channel's name and what the server adds to a relayed
// line (the sender's user and host names) come off the line length.
int LineBudget(bool connected, std::size_t channelLength, int relayAllowance);

// The line texts (without tag) of the message. A token that does not fit an empty line, an
// empty token or one holding "_" or a blank, or a message beyond the limits throws
// DispatcherException: the receiver could never complete it.
std::vector<std::string> FormatBodies(CMsg& msg, int budget);

// Reads a line text: type, count of tokens left, and the tokens of this line. False for a
// broken header (not two numbers, a count below 0 or beyond kMaxParts).
bool ParseBody(std::string_view body, int& type, int& count, std::vector<std::string>& parts);

// Nicks are equal without regard to letter case.
bool SameNick(const std::string& a, const std::string& b);
// Types the opponent's program sends; types only the server's service sends.
bool IsPeerType(int type);
bool IsServiceType(int type);
// Whether a message of the type is taken from the sender: peer types only from the opponent,
// service types only from the service; nicks compared without case.
bool AcceptsSender(int type, const std::string& sender, const std::string& opponent,
                   const std::string& service);
}  // namespace GameLines

// Reassembles one sender's lines into the tokens of a message.
class CLineAssembler {
public:
    enum Result {
        kPending,   // more lines expected
        kComplete,  // the message's type and tokens are in the list given
        kDropped,   // the line was refused (logged); the sender's partial message is gone
    };
    // A line that does not continue the message in progress (another type, another count)
    // drops the partial message and starts a new one, so one broken message never silences
    // a sender.
    Result Feed(int type, int count, const std::vector<std::string>& parts, CTokenList& done);
    // Forgets a partial message.
    void Reset();
    bool IsIdle() const { return m_expected == 0; }

private:
    CTokenList m_tokens{CTokenList::kRead};
    int m_type = -1;
    int m_expected = 0;
    std::size_t m_bytes = 0;
};

// One assembler per sender nick.
class CLineAssemblers {
public:
    CLineAssembler& For(const std::string& nick) { return m_bySender[nick]; }
    void Clear() { m_bySender.clear(); }
    std::size_t Count() const { return m_bySender.size(); }

private:
    std::map<std::string, CLineAssembler> m_bySender;
};
