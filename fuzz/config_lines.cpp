// The server-list configuration file as downloaded: any bytes, cut into lines as a download
// is. The lists taken, written again in the server's form ("www <entry>", "lobby <entry>",
// then "lobby down" or "obsolete <host>" where the file ended so), must read back the same;
// and each entry's host and port, written as the server announces them ("host:port"),
// must parse to the same host and port.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/server_config.h"
#include "download_lines.h"

namespace {

bool SameConfig(const ConfigFile& a, const ConfigFile& b) {
    return a.www == b.www && a.lobby == b.lobby && a.wwwCount == b.wwwCount && a.lobbyCount == b.lobbyCount &&
           a.lobbyDown == b.lobbyDown && a.obsoleteHost == b.obsoleteHost;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QM_Misc::SetLogLevel(-1);  // nothing to the log file
    const std::string body(reinterpret_cast<const char*>(data), size);
    const unsigned pattern = PatternOf(body);
    const std::vector<std::string> lines = DownloadLines(body, pattern);
    if (plat::splitLines(body) != lines) __builtin_trap();

    const ConfigFile cfg = ParseConfigLines(LineSource(lines));
    if (cfg.www.size() > kMaxConfigEntries || cfg.lobby.size() > kMaxConfigEntries) __builtin_trap();
    for (const auto* list : {&cfg.www, &cfg.lobby}) {
        for (const auto& e : *list) {
            if (!IsValidServerEntry(e)) __builtin_trap();
            const CServerEntry s = ParseServerEntry(e, kDefaultWwwPort);
            if (s.port < 1 || s.port > 65535 || s.host.empty()) __builtin_trap();
            const std::string announced = s.host + ":" + std::to_string(s.port);
            if (!IsValidServerEntry(announced) || ParseServerEntry(announced, kDefaultLobbyPort) != s) __builtin_trap();
        }
    }

    // A read ended early by "lobby down" or "obsolete" keeps what came before; write that.
    std::string text;
    for (const auto& e : cfg.www) text += "www " + e + "\n";
    for (const auto& e : cfg.lobby) text += "lobby " + e + "\n";
    if (cfg.lobbyDown) text += "lobby down\n";
    if (cfg.obsoleteHost) text += "obsolete " + *cfg.obsoleteHost + "\n";
    else if (cfg.wwwCount == -1) text += "obsolete\n";
    const std::vector<std::string> served = DownloadLines(text, pattern >> 8);
    if (!SameConfig(ParseConfigLines(LineSource(served)), cfg)) __builtin_trap();

    std::vector<std::string> lobby = cfg.lobby;
    MoveEntriesWithPortToFront(lobby, EntryPort(lobby.empty() ? std::string() : lobby.back()));
    return 0;
}
