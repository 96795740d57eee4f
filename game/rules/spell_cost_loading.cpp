/*
 * Turns the yes or no answer of the cost load into 1 or 0.
 */
#include "game/rules/spell_cost_loading.h"

#include "common/url_file.h"

int LoadSpellCostTable(const std::string& player, const std::string& password, bool allowCache, bool download) {
    return LoadSpellCosts(player, password, allowCache, download) ? 1 : 0;
}
