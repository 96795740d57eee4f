#pragma once
// What the lobby server's parts share inside the server: the connection record and the
// line helpers.
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sodium.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>

#include "common/game_lines.h"
#include "server/lobby_server.h"

namespace orv_server {

namespace lobby_detail {

inline constexpr const char* kServerName = "orvalis";
// How long a closing connection may take to read what the peer still sends.
inline constexpr int kDrainMs = 2000;

inline std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The first word of a line and the text after it and its blanks.
inline std::pair<std::string_view, std::string_view> SplitCommand(std::string_view line) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) return {{}, {}};
    line.remove_prefix(start);
    const std::size_t end = line.find(' ');
    if (end == std::string_view::npos) return {line, {}};
    std::string_view rest = line.substr(end);
    const std::size_t restStart = rest.find_first_not_of(' ');
    rest = restStart == std::string_view::npos ? std::string_view() : rest.substr(restStart);
    return {line.substr(0, end), rest};
}

// The trailing parameter: the text after a leading ":".
inline bool TrailingParam(std::string_view params, std::string& out) {
    if (params.empty() || params.front() != ':') return false;
    out.assign(params.substr(1));
    return true;
}

// A nick that may be echoed in a reply; anything else is answered as "*".
inline std::string Echoable(std::string_view nick) {
    if (nick.empty() || nick.size() > 32) return "*";
    for (char c : nick)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return "*";
    return std::string(nick);
}

// The kinds of refused lines logged once per connection (LobbyServer::LogRefusal).
enum RefusalKind : unsigned {
    kRefusedJoin = 1u << 0,         // JOIN of a duel's channel without its seat
    kLineOutsideDuel = 1u << 1,     // a game line to another channel than its duel's
    kNotGameLine = 1u << 2,         // a line on the game channel that is no game line
    kRefusedGameType = 1u << 3,     // a game message a player may not send
    kUnheldGameLine = 1u << 4,      // a game line its message cannot hold, or a pack that cannot be read
    kServerOnlyLobbyLine = 1u << 5, // NOTICE, GMSG or a keyword only the server sends
    kUnknownKeyword = 1u << 6,      // a lobby line without a keyword a user may send
    kUnopenedAnswer = 1u << 7,      // ACPT or DCLN with no challenge open
};

inline bool IsPrintable(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// The billboard a login sent, escaped the one way the user info carries it: at most 150
// characters, no control characters.
std::string CanonicalBillboard(const std::string& realName);

}  // namespace lobby_detail

struct LobbyServer::Connection {
    enum class Stage { Nick, Pong, Pass, Checking, User, Registered };

    std::uint64_t id = 0;
    int fd = -1;
    Role role = Role::Lobby;
    std::string address;
    std::string in;
    std::string out;
    Stage stage = Stage::Nick;
    bool passwordOk = false;
    bool userSeen = false;
    std::string nick;
    std::string sessionKey;
    std::string user;
    std::string realName;
    Clock::time_point connectedAt;
    Clock::time_point lastHeard;
    bool heardLine = false;    // a whole line came
    int refusedLines = 0;      // lines dropped for their length
    bool unflushed = false;    // in the server's list of output to write
    bool checkWaiting = false;  // its password check waits in the queue
    // A password answer held back while its account is being guessed at: -1 none, 0 or 1.
    int heldAnswer = -1;
    Clock::time_point answerAt{};
    bool pingOutstanding = false;
    bool closing = false;
    Clock::time_point closeBy;
    // Its line came beyond its flood limit: not read again before this ({}: read now).
    Clock::time_point readAt{};
    LoginIndex::State indexed = LoginIndex::State::None;  // as the logins under way hold it
    // The loop's epoll set holding `fd` (-1: not in it), and the events it waits for there.
    int epoll = -1;
    std::uint32_t watched = 0;

    // In the lobby.
    std::string billboard;  // escaped, as the user info carries it
    int realm = -1;         // index of the joined realm
    bool whoDone = false;   // VERSION goes after the first WHO
    bool seated = false;    // in a duel the server announced
    bool left = false;      // its leaving was announced
    double floodTokens = 0;  // lobby lines, or game lines on the game server
    Clock::time_point floodAt;
    bool floodNoticed = false;
    Clock::time_point floodNoticeAt;
    unsigned refusalsLogged = 0;  // the RefusalKind bits already logged for it
    // The challengers whose challenges were relayed to it lately, by connection id: when the
    // last one was, and the repeats that challenger may still make sooner than the repeat
    // time (its own: no one spends another's). Pruned once both have aged out.
    struct Challenger {
        Clock::time_point heardAt;
        TokenBucket repeats;
    };
    std::map<std::uint64_t, Challenger> challengers;

    // On the game server.
    long long duel = -1;  // the duel whose channel it joined
    int seat = -1;        // 0 the challenger, 1 the challenged
    CLineAssembler assembler;  // checks the framing of what it sends
    // The lines of a game pack under way, held until the whole pack is checked: (GMSG, text).
    std::vector<std::pair<bool, std::string>> heldPack;
    int heldLeft = -1;  // the token count the pack's next line must carry

    ~Connection() {
        sodium_memzero(sessionKey.data(), sessionKey.size());
        CloseFd();
    }
    void CloseFd() {
        if (fd < 0) return;
        if (epoll >= 0) ::epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr);
        epoll = -1;
        ::close(fd);
        fd = -1;
    }
    bool Registered() const { return stage == Stage::Registered; }
    // Has not answered the PING yet.
    bool Silent() const { return !closing && (stage == Stage::Nick || stage == Stage::Pong); }
    // A login before its password check.
    bool Early() const { return !closing && (stage == Stage::Nick || stage == Stage::Pong || stage == Stage::Pass); }
};

}  // namespace orv_server
