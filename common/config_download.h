#pragma once
// The configuration download and the two process-wide server lists (web servers and lobby
// servers) that the lobby connection and the downloads take their servers from.
//
// The configuration is read once and kept: a read that gave servers, "lobby down" and
// "obsolete" are kept for the life of the process; after a fallback to the built-in
// addresses (nothing answered) the lists are kept for kConfigRetryAfterMs, so the calls of
// one connection attempt see one list, and the next attempt after that reads again.
// "lobby down" is a final answer: no other host is asked, the lobby list stays empty (no
// built-in lobby address is put in its place) and IsLobbyDown() tells the callers.
//
// The calls run on the user-interface thread; the reads pump the event loop and may ask
// the user questions. A call made while a read is under way (from a handler that the
// pumping runs) uses the lists as they are.
#include <array>
#include <cstdint>
#include <string>

#include "common/server_config.h"

namespace plat {
struct HttpOptions;
}

namespace QM_Misc {

// The installation's server addresses, each "host[:port]". They come from the machine
// settings under the product's key ("ConfigServer", "LobbyServer", "ConfigHost1" .. 3);
// the environment variable ORVALIS_WEB_SERVER, when set, replaces "ConfigServer" (tests,
// a local server). Defaults: the reference server on loopback; no further config hosts.
struct BuiltInServers {
    std::string config;  // read first; also the web server of last resort
    std::string lobby;   // the lobby server of last resort
    std::array<std::string, 3> configHosts;  // tried in order when `config` fails; empty: none
};
inline constexpr const char* kDefaultConfigServer = "127.0.0.1:8060";
inline constexpr const char* kDefaultLobbyServer = "127.0.0.1:8061";
BuiltInServers GetBuiltInServers();

inline constexpr std::int64_t kConfigRetryAfterMs = 60000;

// Empties both lists and reads "http://<host>/config/servers?..." into them. True when both
// the www and the lobby count are not 0 ("lobby down" after a www line and "obsolete"
// count as true). Shows the maintenance box and the update question as the lines come.
bool ReadConfigFile(const std::string& host, int timeoutMs, int retries);

// Reads the configuration unless it is held (see above): the built-in address, then the
// config hosts in rounds of growing time-outs with questions between them, then the
// built-in addresses; then lobby entries with the preferred port ("VMPort") go first.
void EnsureConfig();

// Forgets the lists, so the next call reads the configuration again.
void ResetConfig();

// A new attempt to enter the lobby: an answer that left no lobby server ("lobby down",
// "obsolete") is asked again, so a lobby back from maintenance is reached at once and a
// refusal that stands is said again.
void RecheckLobbyServers();

// The lobby answered "lobby down" at the last read.
bool IsLobbyDown();

int GetLobbyServerCount();
int GetWwwServerCount();
// Entry i as host and port (the list's default port when the entry has none); for an
// index outside the list, the built-in address.
CServerEntry GetLobbyServer(int i);
CServerEntry GetWwwServer(int i);
// Moves entry i to the head of its list; the lobby one also stores its port (0 when it
// has none) as the profile value "VMPort".
void MoveLobbyServerToFront(int i);
void MoveWwwServerToFront(int i);

// "host:port".
std::string FormatHostPort(const CServerEntry& server);

// One option of a download session, set when the value is not 0 and logged.
enum class SessionOption { ConnectTimeout, ReceiveTimeout, ConnectRetries };
bool SetSessionOption(plat::HttpOptions& session, SessionOption option, int value, const char* optionName);
// The options of every download: user agent, time-outs and retries.
plat::HttpOptions MakeSessionOptions(int timeoutMs, int retries);

// Percent-encodes everything but letters, digits and "-._~", for a query value.
std::string UrlEncode(const std::string& text);

}  // namespace QM_Misc
