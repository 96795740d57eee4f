/*
 * Reads the server configuration line by line into lists of www and lobby servers, and supplies
 * the helpers that split, check and reorder such entries. ParseConfigLines stores only entries
 * that pass IsValidServerEntry; ParseServerEntry and EntryPort then take host and port from an
 * entry without checking them again. A count of -1 in the result marks a service as unavailable,
 * whatever its list holds.
 */
#include "common/server_config.h"

#include <algorithm>
#include <charconv>

#include "common/log.h"
#include "common/text_utils.h"

namespace QM_Misc {

std::string GetProductName() { return "Orvalis"; }
int GetClientVersion() { return 1020; }
std::string GetUserAgent() { return GetProductName() + "/" + std::to_string(GetClientVersion()); }

}  // namespace QM_Misc

namespace {

// A line for the log: at most 80 characters, control characters shown as "?".
std::string Printable(std::string_view s) {
    std::string out;
    // The cast keeps bytes from 0x80 up as they are; where char is signed they would be negative
    // and turn into "?".
    for (char c : s.substr(0, 80)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    if (s.size() > 80) out += "...";
    return out;
}

bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

// Reads leading digits only, so "80x" gives 80 and an empty token gives 0.
int NumberOf(std::string_view token) {
    int v = 0;
    std::size_t i = 0;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') {
        v = v * 10 + (token[i] - '0');
        if (v > 1000000) return 1000000;  // no port is this large; keeps the value bounded
        ++i;
    }
    return v;
}

}  // namespace

int EntryPort(std::string_view entry) { return NumberOf(CTokenizer(std::string(entry), kLineSeparators).GetToken(1)); }

// No range check on the port here: 0 means none was given and takes the default.
CServerEntry ParseServerEntry(std::string_view entry, int defaultPort) {
    const CTokenizer t(std::string(entry), kLineSeparators);
    CServerEntry e{t.GetToken(0), NumberOf(t.GetToken(1))};
    if (e.port == 0) e.port = defaultPort;
    return e;
}

bool IsValidServerEntry(std::string_view entry) {
    const CTokenizer t(std::string(entry), kLineSeparators);
    const std::string host = t.GetToken(0), port = t.GetToken(1);
    if (host.empty() || host.size() > 253 || !t.GetToken(2).empty()) return false;
    if (!std::all_of(host.begin(), host.end(), IsHostChar)) return false;
    if (!port.empty()) {
        // The digit test has to come before NumberOf, which would accept "80x". Five digits still
        // allow 99999, hence the range test after it.
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        const int n = NumberOf(port);
        if (n < 1 || n > 65535) return false;
    }
    return true;
}

void MoveEntriesWithPortToFront(std::vector<std::string>& entries, int port) {
    // Entries without a port also read as 0, so a search for 0 would move those forward.
    if (port == 0) return;
    // Stable, so each group keeps its order: ports 80, 443, 80, 443 with 443 wanted put the second
    // and fourth entries first, in that order.
    std::stable_partition(entries.begin(), entries.end(), [port](const std::string& e) { return EntryPort(e) == port; });
}

ConfigFile ParseConfigLines(const std::function<bool(std::string&)>& nextLine) {
    ConfigFile cfg;
    std::string line;
    while (nextLine(line)) {
        const CTokenizer t(line, kLineSeparators);
        const std::string keyword = t.GetToken(0);
        const std::string value = t.GetTokens(1, -1);
        if (keyword == "www" || keyword == "lobby") {
            const bool www = keyword == "www";
            // Ends the reading at once. Servers listed earlier stay in their lists, and the www
            // count is left alone, so callers must look at lobbyCount before using the lobby list.
            if (!www && value == "down") {
                QM_Misc::Log("Got lobby down line from config: " + value, 6);
                cfg.lobbyDown = true;
                cfg.lobbyCount = -1;
                break;
            }
            auto& list = www ? cfg.www : cfg.lobby;
            if (!IsValidServerEntry(value)) {
                QM_Misc::Log("****GLITCH: Bad server entry in config: " + Printable(line), 2);
                continue;
            }
            // The limit holds for each list separately; reading goes on, so a later "obsolete" or
            // "lobby down" line still counts.
            if (list.size() >= kMaxConfigEntries) {
                QM_Misc::Log("****GLITCH: Too many server entries in config, ignored: " + Printable(line), 2);
                continue;
            }
            list.push_back(value);
            ++(www ? cfg.wwwCount : cfg.lobbyCount);
            QM_Misc::Log(std::string(www ? "Got www line from config: " : "Got lobby line from config: ") + value, 6);
        } else if (keyword == "obsolete") {
            QM_Misc::Log("Got client-obsolete line from config: " + Printable(value), 6);
            // The update page is opened in the browser, so only a plain host is taken.
            if (IsValidServerEntry(value))
                cfg.obsoleteHost = value;
            else
                QM_Misc::Log("****GLITCH: Bad host in client-obsolete line", 2);
            // Both services are marked unavailable even when the host was rejected; obsoleteHost
            // then keeps its initial value.
            cfg.wwwCount = -1;
            cfg.lobbyCount = -1;
            break;
        } else {
            QM_Misc::Log("Got strange line from config: " + Printable(value), 6);
        }
    }
    return cfg;
}
