// Spell cost lines as downloaded or cached: any bytes, split into lines.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "common/log.h"
#include "common/spell_cost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QM_Misc::SetLogLevel(-1);  // nothing to the log file
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    CSpellCostTable table;
    LoadSpellCostLines([&](std::string& line) { return static_cast<bool>(std::getline(in, line)); }, table);
    for (int id = 0; id < kCardIdCount; ++id) {
        const CSpellCost c = table.Get(id);
        for (int f = 0; f < 6; ++f)
            if (c.GetAmount(f) < 0 || c.GetAmount(f) > kMaxCostAmount) __builtin_trap();
        if (c.GetHouse() < 0 || c.GetHouse() > kHouseCount) __builtin_trap();
    }
    (void)table.Checksum();
    return 0;
}
