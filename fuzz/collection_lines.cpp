// Collection lines as downloaded or cached: any bytes, cut into lines as a download is.
// The entries taken, written again in the server's form ("* Collection of <player>", then
// "id:copies" lines), must read back to the same text; and every line the server's seed
// reader takes must reach the program with the same id and copies.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "common/card_data.h"
#include "common/log.h"
#include "common/url_file.h"
#include "download_lines.h"
#include "server/seed.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QM_Misc::SetLogLevel(-1);  // nothing to the log file
    const std::string body(reinterpret_cast<const char*>(data), size);
    const unsigned pattern = PatternOf(body);
    const std::vector<std::string> lines = DownloadLines(body, pattern);
    if (plat::splitLines(body) != lines) __builtin_trap();

    const CollectionText c = ReadCollectionLines(LineSource(lines));
    if (c.entryCount < 0 || c.entryCount > kMaxCollectionEntries) __builtin_trap();
    // The pair text holds exactly two checked numbers per entry.
    std::istringstream pairs(c.pairText);
    std::vector<std::pair<int, int>> entries;
    int id = 0, copies = 0;
    while (pairs >> id >> copies) {
        if (!IsCardIdInTable(id) || copies < 1 || copies > kMaxCollectionCopies) __builtin_trap();
        entries.emplace_back(id, copies);
    }
    if (static_cast<int>(entries.size()) != c.entryCount) __builtin_trap();

    for (const std::string& line : lines) {
        if (const auto seed = orv_server::ParseCollectionLine(line)) {
            const std::string served = std::to_string(seed->first) + ":" + std::to_string(seed->second);
            if (ParseCollectionEntry(served) != seed) __builtin_trap();
        }
    }

    if (!c.ok) return 0;
    std::string text = "* Collection of Player1\n";
    for (const auto& [i, n] : entries) text += std::to_string(i) + ":" + std::to_string(n) + "\n";
    const std::vector<std::string> served = DownloadLines(text, pattern >> 8);
    const CollectionText again = ReadCollectionLines(LineSource(served));
    if (!again.ok || again.entryCount != c.entryCount || again.pairText != c.pairText) __builtin_trap();
    return 0;
}
