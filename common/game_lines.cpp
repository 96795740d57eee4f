/*
 * Cuts a message into game channel lines and puts received lines together again. FormatBodies
 * writes lines whose header counts the tokens still to come, this line's included; ParseBody takes
 * such a line apart, and CLineAssembler::Feed uses the count to tell whether a line continues the
 * message in progress and when it is complete. AcceptsSender decides separately whether a message
 * type may come from a given nick. Both directions apply the same limits on parts and bytes.
 */
#include "common/game_lines.h"

#include <algorithm>
#include <cctype>
#include <deque>

#include "common/log.h"

namespace {

void Glitch(const std::string& text) { QM_Misc::Log("****GLITCH: " + text, 2); }

}  // namespace

namespace GameLines {

// The size test comes first because std::equal reads as many characters from b as a has. The casts
// keep negative char values out of tolower, where they are undefined.
bool SameNick(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// With a channel name of 11 characters and an allowance of 60, the budget is 499 - 11 - 9 - 60 =
// 419. A negative allowance counts as 0, and a budget below 0 becomes 0, at which FormatBodies
// refuses every token.
int LineBudget(bool connected, std::size_t channelLength, int relayAllowance) {
    if (!connected) return kLineLength;
    const long budget = static_cast<long>(kLineLength) - static_cast<long>(channelLength) - 9 -
                        std::max(relayAllowance, 0);
    return static_cast<int>(std::max(budget, 0L));
}

std::vector<std::string> FormatBodies(CMsg& msg, int budget) {
    CTokenList list(CTokenList::kWrite, budget - 1);
    msg.Tokens(&list);
    if (list.GetCount() > kMaxParts)
        throw DispatcherException("Message of " + std::to_string(list.GetCount()) + " parts is too long", 4);
    std::size_t bytes = 0;
    for (const std::string& token : list) {
        // ParseBody splits at "_" and skips empty stretches, so an empty token would vanish and
        // one with "_" would arrive as several; the receiver's count would then be wrong.
        if (token.empty() || token.find_first_of("_ \r\n") != std::string::npos)
            throw DispatcherException("Message part cannot travel in a game line", 4);
        // The extra 1 is the "_" after the token. This test also guarantees that the loop below
        // takes at least one token per line; without it an oversized token would keep that loop
        // running forever.
        if (static_cast<int>(token.size()) + 1 > budget)
            throw DispatcherException("Message part longer than a game line", 4);
        bytes += token.size();
    }
    if (bytes > kMaxMessageBytes) throw DispatcherException("Message too long for the game channel", 4);

    std::deque<std::string> tokens(list.begin(), list.end());
    std::vector<std::string> bodies;
    while (!tokens.empty()) {
        // The count is taken before tokens leave the queue. With type 7, budget 10 and tokens abc,
        // defg, hi, the first line uses 4 + 5 = 9 and becomes "7_3__abc_defg_"; hi would need 12,
        // so it follows in "7_1__hi_". The budget covers tokens and their separators, not this
        // header.
        std::string body = std::to_string(msg.GetType()) + "_" + std::to_string(tokens.size()) + "__";
        int used = 0;
        while (!tokens.empty()) {
            const int size = static_cast<int>(tokens.front().size()) + 1;
            if (used + size > budget) break;
            body += tokens.front() + "_";
            used += size;
            tokens.pop_front();
        }
        bodies.push_back(std::move(body));
    }
    return bodies;
}

bool ParseBody(std::string_view body, int& type, int& count, std::vector<std::string>& parts) {
    parts.clear();
    std::size_t start = 0;
    // Empty stretches are skipped, so the double "_" after the header adds no part. A missing "_"
    // at the end is accepted, as the end of the text closes the last part.
    while (start <= body.size()) {
        const std::size_t end = std::min(body.find('_', start), body.size());
        if (end > start) parts.emplace_back(body.substr(start, end - start));
        start = end + 1;
    }
    int t = 0;
    int c = 0;
    // On failure type and count keep the caller's values, but parts holds whatever was split off.
    if (parts.size() < 2 || !TokenToInt(parts[0], t) || !TokenToInt(parts[1], c) || c < 0 || c > kMaxParts)
        return false;
    parts.erase(parts.begin(), parts.begin() + 2);
    type = t;
    count = c;
    return true;
}

bool IsPeerType(int type) {
    switch (type) {
        case MsgType::Chat:
        case MsgType::Peep:
        case MsgType::Init:
        case MsgType::GamePack:
        case MsgType::GameAck:
        case MsgType::Win:
        case MsgType::Loss:
        case MsgType::Concede:
        case MsgType::Draw: return true;
        default: return false;
    }
}

bool IsServiceType(int type) {
    return type == MsgType::Ready || type == MsgType::Inconsistent || type == MsgType::LostConnection ||
           type == MsgType::CardNotOwned;
}

bool AcceptsSender(int type, const std::string& sender, const std::string& opponent,
                   const std::string& service) {
    // An unset opponent or service nick is refused outright, since it would otherwise equal an
    // empty sender.
    if (IsPeerType(type)) return !opponent.empty() && SameNick(sender, opponent);
    if (IsServiceType(type)) return !service.empty() && SameNick(sender, service);
    return false;
}

}  // namespace GameLines

void CLineAssembler::Reset() {
    m_tokens.RemoveAll();
    m_type = -1;
    m_expected = 0;
    m_bytes = 0;
}

CLineAssembler::Result CLineAssembler::Feed(int type, int count, const std::vector<std::string>& parts,
                                            CTokenList& done) {
    // After "7_3__abc_defg_" one part is expected, so the next line must carry type 7 and count 1.
    if (m_expected != 0 && (type != m_type || count != m_expected)) {
        Glitch("game line does not continue the message of type " + std::to_string(m_type) + " (" +
               std::to_string(m_expected) + " parts left); the partial message is dropped");
        Reset();
    }
    if (m_expected == 0) {
        Reset();
        m_type = type;
        m_expected = count;
    }
    if (static_cast<int>(parts.size()) > m_expected) {
        Glitch("game line of type " + std::to_string(type) + " holds more parts than its header counts");
        Reset();
        return kDropped;
    }
    for (const std::string& part : parts) {
        m_bytes += part.size();
        m_tokens.AddToken(part);
    }
    m_expected -= static_cast<int>(parts.size());
    if (m_bytes > GameLines::kMaxMessageBytes) {
        Glitch("message of type " + std::to_string(type) + " too long; dropped");
        Reset();
        return kDropped;
    }
    // A header count of 0 without parts gets past this at once and completes as an empty message.
    if (m_expected != 0) return kPending;
    // The assembler is free again before the message is read or delivered.
    done.RemoveAll();
    done.SetMode(CTokenList::kRead);
    for (const std::string& token : m_tokens) done.AddToken(token);
    done.SetMsgType(m_type);
    Reset();
    return kComplete;
}
