#include "common/server_config.h"

#include <algorithm>
#include <charconv>

#include "common/log.h"

namespace QM_Misc {

std::string GetProductName() { return "Orvalis"; }
int GetClientVersion() { return 1020; }
std::string GetUserAgent() { return GetProductName() + "/" + std::to_string(GetClientVersion()); }

}  // namespace QM_Misc

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == ':'; }

// A line for the log: at most 80 characters, control characters shown as "?".
std::string Printable(std::string_view s) {
    std::string out;
    for (char c : s.substr(0, 80)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    if (s.size() > 80) out += "...";
    return out;
}

bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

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

std::vector<std::string_view> ConfigTokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSeparator(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !IsSeparator(line[i])) ++i;
        if (i > start) tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

std::string ConfigValue(std::string_view line) {
    const auto tokens = ConfigTokens(line);
    if (tokens.size() < 2) return {};
    const std::size_t start = static_cast<std::size_t>(tokens[1].data() - line.data());
    const std::size_t end = static_cast<std::size_t>(tokens.back().data() + tokens.back().size() - line.data());
    return std::string(line.substr(start, end - start));
}

int EntryPort(std::string_view entry) {
    const auto tokens = ConfigTokens(entry);
    return tokens.size() < 2 ? 0 : NumberOf(tokens[1]);
}

CServerEntry ParseServerEntry(std::string_view entry, int defaultPort) {
    const auto tokens = ConfigTokens(entry);
    CServerEntry e;
    if (!tokens.empty()) e.host = std::string(tokens[0]);
    e.port = EntryPort(entry);
    if (e.port == 0) e.port = defaultPort;
    return e;
}

bool IsValidServerEntry(std::string_view entry) {
    const auto tokens = ConfigTokens(entry);
    if (tokens.empty() || tokens.size() > 2 || tokens[0].size() > 253) return false;
    if (!std::all_of(tokens[0].begin(), tokens[0].end(), IsHostChar)) return false;
    if (tokens.size() == 2) {
        const auto& p = tokens[1];
        if (p.empty() || p.size() > 5 || !std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        const int port = NumberOf(p);
        if (port < 1 || port > 65535) return false;
    }
    return true;
}

void MoveEntriesWithPortToFront(std::vector<std::string>& entries, int port) {
    if (port == 0) return;
    std::stable_partition(entries.begin(), entries.end(), [port](const std::string& e) { return EntryPort(e) == port; });
}

ConfigFile ParseConfigLines(const std::function<bool(std::string&)>& nextLine) {
    ConfigFile cfg;
    std::string line;
    while (nextLine(line)) {
        const auto tokens = ConfigTokens(line);
        const std::string_view keyword = tokens.empty() ? std::string_view() : tokens[0];
        const std::string value = ConfigValue(line);
        if (keyword == "www" || keyword == "lobby") {
            const bool www = keyword == "www";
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
            cfg.wwwCount = -1;
            cfg.lobbyCount = -1;
            break;
        } else {
            QM_Misc::Log("Got strange line from config: " + Printable(value), 6);
        }
    }
    return cfg;
}
