#pragma once
// The configuration file that lists the web and lobby servers, read line by line, and the
// server entries taken from it. Downloading it (QM_Misc::ReadConfigFile, EnsureConfig)
// sits on top of this.
//
// Lines: "www host[:port]", "lobby host[:port]", "lobby down", "obsolete host"; fields are
// separated by blanks, tabs, CR, LF or ":" (CTokenizer with kLineSeparators); keywords are
// compared exactly, and a line's value is the text from its second token on.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace QM_Misc {

std::string GetProductName();  // "Orvalis"
int GetClientVersion();        // 1020
std::string GetUserAgent();    // "Orvalis/1020"

}  // namespace QM_Misc

struct CServerEntry {
    std::string host;
    int port = 0;
    friend bool operator==(const CServerEntry&, const CServerEntry&) = default;
};

constexpr int kDefaultLobbyPort = 8061;
constexpr int kDefaultWwwPort = 80;

// An entry's host (first token) and port (second token; the default when missing or 0).
CServerEntry ParseServerEntry(std::string_view entry, int defaultPort);
// The port of an entry as the lists store it: the second token as a number, 0 when missing.
int EntryPort(std::string_view entry);
// True for "host" or "host:port" (or "host port") with a plain host name or address and a
// port 1..65535: what may go into a URL or a connection.
bool IsValidServerEntry(std::string_view entry);

// Moves the entries whose port equals `port` to the head, keeping their order among
// themselves and the order of the rest. Nothing happens for port 0.
void MoveEntriesWithPortToFront(std::vector<std::string>& entries, int port);

struct ConfigFile {
    std::vector<std::string> www;
    std::vector<std::string> lobby;
    int wwwCount = 0;    // -1 after "obsolete"
    int lobbyCount = 0;  // -1 after "lobby down" or "obsolete"
    bool lobbyDown = false;
    std::optional<std::string> obsoleteHost;
    // A read counts when both counts are not 0.
    bool Succeeded() const { return wwwCount != 0 && lobbyCount != 0; }
};

// At most this many entries per list are kept from one file.
constexpr std::size_t kMaxConfigEntries = 64;

// Reads lines until `nextLine` gives false or a "lobby down" or "obsolete" line. Entries
// that are not valid server entries, and other keywords, are logged and skipped.
ConfigFile ParseConfigLines(const std::function<bool(std::string&)>& nextLine);
