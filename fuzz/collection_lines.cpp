// Collection lines as downloaded or cached: any bytes, split into lines.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "common/card_data.h"
#include "common/log.h"
#include "common/url_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QM_Misc::SetLogLevel(-1);  // nothing to the log file
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const CollectionText c =
        ReadCollectionLines([&](std::string& line) { return static_cast<bool>(std::getline(in, line)); });
    if (c.entryCount < 0 || c.entryCount > kMaxCollectionEntries) __builtin_trap();
    // The pair text holds exactly two checked numbers per entry.
    std::istringstream pairs(c.pairText);
    int id = 0, copies = 0, n = 0;
    while (pairs >> id >> copies) {
        if (!IsCardIdInTable(id) || copies < 1 || copies > kMaxCollectionCopies) __builtin_trap();
        ++n;
    }
    if (n != c.entryCount) __builtin_trap();
    return 0;
}
