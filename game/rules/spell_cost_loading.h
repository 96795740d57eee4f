#pragma once
// The duel set-up's load of the spell cost table, through the cost download with its cache.
#include <string>

// 1 when the costs were loaded (downloaded, or read from the cached copy when allowed),
// else 0.
int LoadSpellCostTable(const std::string& player, const std::string& password, bool allowCache, bool download);
