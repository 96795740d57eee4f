// The server-list configuration file as downloaded: any bytes, split into lines.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "common/log.h"
#include "common/server_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QM_Misc::SetLogLevel(-1);  // nothing to the log file
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const ConfigFile cfg = ParseConfigLines([&](std::string& line) { return static_cast<bool>(std::getline(in, line)); });
    if (cfg.www.size() > kMaxConfigEntries || cfg.lobby.size() > kMaxConfigEntries) __builtin_trap();
    for (const auto& e : cfg.www) {
        if (!IsValidServerEntry(e)) __builtin_trap();
        const CServerEntry s = ParseServerEntry(e, kDefaultWwwPort);
        if (s.port < 1 || s.port > 65535 || s.host.empty()) __builtin_trap();
    }
    std::vector<std::string> lobby = cfg.lobby;
    MoveEntriesWithPortToFront(lobby, EntryPort(lobby.empty() ? std::string() : lobby.back()));
    return 0;
}
