/*
 * Finds out which web and lobby servers to use and keeps the answer in one process-wide state.
 * EnsureConfig() asks the hosts in turn; ReadConfigFile() fetches and parses one answer into the
 * two lists and the flags, and the first conclusive answer ends the search. The getters and the
 * two move calls run EnsureConfig() first, so a simple count can start a download and show message
 * boxes. Entries stay as text and are split into host and port when one is asked for.
 */
#include "common/config_download.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "common/current_player.h"
#include "common/log.h"
#include "common/random.h"
#include "common/registry.h"
#include "common/resources.h"
#include "common/web_pages.h"
#include "platform/net/http.h"
#include "platform/ui/control.h"
#include "platform/ui/message_box.h"

namespace QM_Misc {
namespace {

constexpr const char* kMaintenanceText = "The game server is currently off-line for maintenance.";
constexpr const char* kTroubleText = "Having trouble connecting to that server. Do you want to try another server?";

struct ConfigState {
    std::vector<std::string> www;
    std::vector<std::string> lobby;
    // Set once a search has ended, even one that fell back to the built-in addresses; heldUntilMs
    // then says how long that result counts.
    bool configured = false;
    std::int64_t heldUntilMs = -1;  // -1: held for good
    bool lobbyDown = false;
    bool obsolete = false;
    // True for the whole of EnsureConfig(), whose message boxes can run handlers that call back
    // into these functions.
    bool reading = false;
};

ConfigState& State() {
    static ConfigState* state = new ConfigState;  // also used by exit-time code
    return *state;
}

// The steady clock never jumps, so a change of the system time neither stretches nor cuts short a
// hold.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// "http://host:port/" and a trailing "/" are taken off, so a setting may hold a base URL.
std::string EntryOfSetting(std::string_view value) {
    if (value.starts_with("http://")) value.remove_prefix(7);
    while (!value.empty() && value.back() == '/') value.remove_suffix(1);
    return std::string(value);
}

std::string CheckedEntry(const std::string& name, const std::string& setting, const std::string& def) {
    const std::string value = EntryOfSetting(setting);
    // An unset optional host ends here without a log line, since having none is a normal setup.
    if (value.empty() && def.empty()) return {};
    if (IsValidServerEntry(value)) return value;
    Log("****GLITCH: Server address setting " + name + " is not a host[:port], using " +
            (def.empty() ? std::string("none") : def),
        2);
    return def;
}

bool AskTryAnotherServer() {
    return plat::messageBox(nullptr, kTroubleText, GetProductName(), plat::mb::YesNo | plat::mb::IconQuestion) ==
           plat::id::Yes;
}

// Parsing and formatting again puts the default port on an entry that has none, so the URL names a
// port in either case.
std::string HostForUrl(const std::string& entry) { return FormatHostPort(ParseServerEntry(entry, kDefaultWwwPort)); }

void OfferUpdate(const std::optional<std::string>& lineHost, const std::string& configHost) {
    const std::string question = "The version of " + GetProductName() +
                                 " which you are running is obsolete. Would you like to download an updated version?";
    if (plat::messageBox(nullptr, question, GetProductName(), plat::mb::YesNo | plat::mb::IconQuestion) !=
        plat::id::Yes)
        return;
    // A line whose host could not be used sends the user to the server that gave the file.
    const std::string host = HostForUrl(lineHost ? *lineHost : configHost);
    if (!ShowURL("http://" + host + "/" + BuildPagePath("Download", false)))
        plat::messageBox(nullptr, BrowserFailedText(), GetProductName(), plat::mb::Ok);
}

CServerEntry EntryAt(const std::vector<std::string>& list, int i, const std::string& builtIn, int defaultPort) {
    // The lists can be shorter than a caller expects, or empty during maintenance, so a bad index
    // gives the built-in address instead of reading outside the list.
    if (i < 0 || i >= static_cast<int>(list.size())) return ParseServerEntry(builtIn, defaultPort);
    return ParseServerEntry(list[static_cast<std::size_t>(i)], defaultPort);
}

// The other entries keep their order: moving index 2 of a, b, c gives c, a, b. The entry is moved
// out before the erase, which would destroy it.
void MoveToFront(std::vector<std::string>& list, int i) {
    if (i < 0 || i >= static_cast<int>(list.size())) return;
    std::string entry = std::move(list[static_cast<std::size_t>(i)]);
    list.erase(list.begin() + i);
    list.insert(list.begin(), std::move(entry));
}

}  // namespace

BuiltInServers GetBuiltInServers() {
    const CRegistryKey key(GetMachineKeyPath(GetProductName()));
    BuiltInServers s;
    std::string config = key.ReadString("ConfigServer", kDefaultConfigServer);
    // An environment variable that is set but empty does not count, and the machine setting stays
    // in force.
    if (const char* env = std::getenv("ORVALIS_WEB_SERVER"); env && *env) config = env;
    s.config = CheckedEntry("ConfigServer", config, kDefaultConfigServer);
    s.lobby = CheckedEntry("LobbyServer", key.ReadString("LobbyServer", kDefaultLobbyServer), kDefaultLobbyServer);
    for (std::size_t i = 0; i < s.configHosts.size(); ++i) {
        // The setting names count from 1, so index 0 reads "ConfigHost1".
        const std::string name = "ConfigHost" + std::to_string(i + 1);
        s.configHosts[i] = CheckedEntry(name, key.ReadString(name, ""), "");
    }
    return s;
}

bool ReadConfigFile(const std::string& host, int timeoutMs, int retries) {
    ConfigState& s = State();
    // Results of the previous host go first, so a request that fails early leaves empty lists and
    // cleared flags. The hold (configured, heldUntilMs) is left to EnsureConfig().
    s.www.clear();
    s.lobby.clear();
    s.lobbyDown = false;
    s.obsolete = false;
    if (!IsValidServerEntry(host)) {
        Log("****GLITCH: Not a config host: " + host.substr(0, 80), 2);
        return false;
    }

    // Each optional part brings its own "&" and randSeed ends the query. With DevServer 2 and the
    // player "Al B" it starts "?dev=2&login=Al%20B&randSeed=".
    std::string query = "?";
    if (const int dev = GetProfileInt("", "DevServer", 0); dev != 0) query += "dev=" + std::to_string(dev) + "&";
    if (const std::string login = GetCurrentPlayerName(); !login.empty()) query += "login=" + UrlEncode(login) + "&";
    query += "randSeed=" + std::to_string(LocalRandom());
    const std::string url = "http://" + HostForUrl(host) + "/config/servers" + query;
    Log("Trying to read config file from " + url, 6);

    plat::HttpRequest request;
    if (!request.open(url, MakeSessionOptions(timeoutMs, retries))) {
        Log("OpenURL to " + url + " returned NULL: " + request.error(), 3);
        return false;
    }
    if (!request.succeeded()) {
        Log("Config file request to " + url + " was answered with status " + std::to_string(request.status()), 3);
        return false;
    }
    bool broken = false;
    // The parser pulls lines until the callback returns false, which both the end of the data and
    // an error cause; `broken` tells the two apart afterwards.
    const ConfigFile cfg = ParseConfigLines([&](std::string& line) {
        const auto r = request.readLine(line);
        broken = r == plat::HttpRequest::Read::Error;
        return r == plat::HttpRequest::Read::Line;
    });
    // Closed before the boxes below, so the connection is not held open while the user decides.
    request.close();
    // Entries read before a broken transfer stay, as the lines came.
    s.www = cfg.www;
    s.lobby = cfg.lobby;
    // Leaves before the flags are set: a "lobby down" or "obsolete" in a broken transfer does not
    // end the search.
    if (broken) {
        LogException(CInternetException("Config file transfer from " + url + " broke: " + request.error()), 2);
        Log("Error in QM_Misc::ReadConfigFile", 5);
        return false;
    }
    // Lobby down wins over obsolete when an answer holds both. Lobby lines that came with it are
    // dropped. A www count of -1 marks the obsolete answer.
    if (cfg.lobbyDown) {
        s.lobbyDown = true;
        s.lobby.clear();
        plat::messageBox(nullptr, kMaintenanceText, GetProductName(), plat::mb::Ok);
    } else if (cfg.wwwCount == -1) {
        s.obsolete = true;
        OfferUpdate(cfg.obsoleteHost, host);
    }

    // This can be false although lobbyDown was set, when no www line came, so a caller has to look
    // at the flags as well.
    const bool ok = cfg.Succeeded();
    std::string text = "Got " + std::to_string(cfg.lobbyCount) + " lobby lines and " + std::to_string(cfg.wwwCount) +
                       " www lines from URL: " + url;
    if (ok)
        Log(text, 5);
    else
        Log(text + "  -- Bad or no config file.", 3);
    return ok;
}

void EnsureConfig() {
    ConfigState& s = State();
    // Without this check a handler run by a message box would start a second read and clear the
    // lists under the first one.
    if (s.reading) return;
    if (s.configured && (s.heldUntilMs < 0 || NowMs() < s.heldUntilMs)) return;
    s.reading = true;

    const BuiltInServers servers = GetBuiltInServers();
    // A read that gave servers, and a "lobby down" or "obsolete" answer, end the search.
    auto read = [&s](const std::string& host, int timeoutMs) {
        return ReadConfigFile(host, timeoutMs, 1) || s.lobbyDown || s.obsolete;
    };
    bool answered = read(servers.config, 12000);
    std::vector<std::string> hosts;
    for (const auto& h : servers.configHosts)
        if (!h.empty()) hosts.push_back(h);
    // The time-out doubles over five rounds: 6, 12, 24, 48 and 96 seconds. Without config hosts
    // the loop is skipped.
    for (int t = 6; !answered && !hosts.empty() && t <= 96; t *= 2) {
        bool stop = false;
        for (std::size_t k = 0; k < hosts.size() && !answered; ++k) {
            // The first two rounds try their first host without asking; after that each try needs
            // a Yes. A single host is thus tried at 6 and 12 seconds silently, and a question
            // comes before 24, 48 and 96.
            if ((k > 0 || t > 12) && !AskTryAnotherServer()) {
                // The break leaves only the inner loop; the flag carries the No to the outer one.
                stop = true;
                break;
            }
            answered = read(hosts[k], t * 1000);
        }
        if (stop) break;
    }

    bool fallback = false;
    if (!answered) {
        Log("Couldn't read any config site, using hardwired server addresses", 2);
        // Appended, not assigned: entries kept from a broken last transfer stay ahead of the
        // built-in address.
        s.www.push_back(servers.config);
        s.lobby.push_back(servers.lobby);
        fallback = true;
    } else if (s.www.empty()) {
        // "lobby down" or "obsolete" before any www line: downloads still have a server.
        s.www.push_back(servers.config);
    }

    // Done after the fallback, so the order applies to whichever list came out. Port 0 means no
    // preference.
    if (const int port = GetProfileInt("", "VMPort", 0); port != 0) MoveEntriesWithPortToFront(s.lobby, port);

    s.configured = true;
    // A fallback or a lobby in maintenance holds only for a while: a later attempt asks again.
    s.heldUntilMs = (fallback || s.lobbyDown) ? NowMs() + kConfigRetryAfterMs : -1;
    s.reading = false;
}

void ResetConfig() {
    ConfigState& s = State();
    // Clearing during a read would empty the lists that the read is filling.
    if (s.reading) return;
    s.www.clear();
    s.lobby.clear();
    s.configured = false;
    s.heldUntilMs = -1;
    s.lobbyDown = false;
    s.obsolete = false;
}

void RecheckLobbyServers() {
    ConfigState& s = State();
    // After a fallback the lobby list holds the built-in address, so that case is left to its
    // timed hold.
    if (s.reading || !s.configured || !s.lobby.empty()) return;
    // EnsureConfig() tests this flag before the time, so clearing it ends even a hold for good.
    // The www list stays usable until the next read.
    s.configured = false;
}

bool IsLobbyDown() {
    EnsureConfig();
    return State().lobbyDown;
}

int GetLobbyServerCount() {
    EnsureConfig();
    return static_cast<int>(State().lobby.size());
}

int GetWwwServerCount() {
    EnsureConfig();
    return static_cast<int>(State().www.size());
}

// With an empty list, index 0 still gives the built-in lobby address; IsLobbyDown() is what tells
// maintenance apart.
CServerEntry GetLobbyServer(int i) {
    EnsureConfig();
    return EntryAt(State().lobby, i, GetBuiltInServers().lobby, kDefaultLobbyPort);
}

CServerEntry GetWwwServer(int i) {
    EnsureConfig();
    return EntryAt(State().www, i, GetBuiltInServers().config, kDefaultWwwPort);
}

void MoveLobbyServerToFront(int i) {
    EnsureConfig();
    auto& list = State().lobby;
    if (i < 0 || i >= static_cast<int>(list.size())) return;
    // Stored before the move, after which index i names another entry. The next read uses the port
    // to put this server first again.
    WriteProfileInt("", "VMPort", EntryPort(list[static_cast<std::size_t>(i)]));
    MoveToFront(list, i);
}

void MoveWwwServerToFront(int i) {
    EnsureConfig();
    MoveToFront(State().www, i);
}

std::string FormatHostPort(const CServerEntry& server) { return server.host + ":" + std::to_string(server.port); }

bool SetSessionOption(plat::HttpOptions& session, SessionOption option, int value, const char* optionName) {
    // Zero keeps the default that the options already have and counts as success.
    if (value == 0) return true;
    if (value < 0) {
        Log(std::string("****GLITCH: Failed to set CInternetSession ") + optionName + " to " + std::to_string(value) +
                ": error 22",
            2);
        return false;
    }
    switch (option) {
    case SessionOption::ConnectTimeout: session.connectTimeoutMs = value; break;
    case SessionOption::ReceiveTimeout: session.receiveTimeoutMs = value; break;
    case SessionOption::ConnectRetries: session.retries = value; break;
    }
    Log(std::string("Set CInternetSession ") + optionName + " to " + std::to_string(value), 6);
    return true;
}

plat::HttpOptions MakeSessionOptions(int timeoutMs, int retries) {
    plat::HttpOptions options;
    options.userAgent = GetUserAgent();
    // Connecting and receiving get the same limit but are timed separately. A refused value is
    // logged and leaves the default in place.
    SetSessionOption(options, SessionOption::ConnectTimeout, timeoutMs, "connect timeout");
    SetSessionOption(options, SessionOption::ReceiveTimeout, timeoutMs, "receive timeout");
    SetSessionOption(options, SessionOption::ConnectRetries, retries, "retries");
    return options;
}

std::string UrlEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        // A plain char may be negative, which would make the table index below negative. As
        // unsigned, byte 0xE9 gives index 14 and 9, so "%E9".
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace QM_Misc
