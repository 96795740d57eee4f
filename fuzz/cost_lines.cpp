// Spell cost lines as downloaded or cached: any bytes, cut into lines as a download is. The
// costs taken, written again in the server's form (a comment, then FormatCostLine lines in
// card id order), must load to the same table and checksum, and every cost line must
// format back to a line that parses to the same fields.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "common/log.h"
#include "common/spell_cost.h"
#include "download_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QM_Misc::SetLogLevel(-1);  // nothing to the log file
    const std::string body(reinterpret_cast<const char*>(data), size);
    const unsigned pattern = PatternOf(body);
    const std::vector<std::string> lines = DownloadLines(body, pattern);
    // Cached copies are read with the whole-text splitter: the same lines.
    if (plat::splitLines(body) != lines) __builtin_trap();

    CSpellCostTable table;
    const CostLoadResult r = LoadSpellCostLines(LineSource(lines), table);

    // The lines the loader took, the last one of an id winning, up to an error line.
    std::map<int, CostLine> taken;
    int applied = 0, refused = 0;
    bool error = false;
    for (const std::string& line : lines) {
        const CostLine l = ParseCostLine(line);
        if (l.kind == CostLine::Error) {
            error = true;
            if (l.text != r.serverError) __builtin_trap();
            break;
        }
        if (l.kind == CostLine::Bad) ++refused;
        if (l.kind != CostLine::Cost) continue;
        ++applied;
        taken[l.id] = l;
        const CostLine again = ParseCostLine(FormatCostLine(l.id, l.first, l.second, l.house));
        if (again.kind != CostLine::Cost || again.id != l.id || again.first != l.first || again.second != l.second ||
            again.house != l.house)
            __builtin_trap();
    }
    if (r.ok == error || r.applied != applied || r.refused != refused) __builtin_trap();

    // Only the ids of cost lines are set, each within range. (Walking all 714 ids here would
    // spend most of each run on compare tracing; the checksums below cover the rest.)
    for (const auto& [id, l] : taken) {
        const CSpellCost c = table.Get(id);
        for (int f = 0; f < 6; ++f)
            if (c.GetAmount(f) < 0 || c.GetAmount(f) > kMaxCostAmount) __builtin_trap();
        if (c.GetHouse() != l.house) __builtin_trap();
    }

    std::string text = "* Spell costs: card id:first amount:second amount:house\n";
    for (const auto& [id, l] : taken) text += FormatCostLine(id, l.first, l.second, l.house) + "\n";
    const std::vector<std::string> served = DownloadLines(text, pattern >> 8);
    CSpellCostTable reread;
    const CostLoadResult r2 = LoadSpellCostLines(LineSource(served), reread);
    if (!r2.ok || r2.refused != 0 || r2.applied != static_cast<int>(taken.size())) __builtin_trap();
    for (const auto& [id, l] : taken)
        if (!(reread.Get(id) == table.Get(id))) __builtin_trap();
    if (reread.Checksum() != table.Checksum()) __builtin_trap();
    return 0;
}
