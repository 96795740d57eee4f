#include "game/duel/card_face.h"

#include <array>

#include "common/card_data.h"
#include "common/spell_cost.h"
#include "game/cards/card_factory.h"
#include "game/rules/spell.h"

namespace {

std::array<int, kCardIdCount>& NameRows() {
    static std::array<int, kCardIdCount> rows{};
    return rows;
}

}  // namespace

void BuildCardNameRows() {
    int row = 0;
    for (int id = 0; id < kCardIdCount; ++id) {
        CSpell* card = CreateSpell(id, nullptr);
        if (!card) continue;
        DiscardSpell(card);
        NameRows()[static_cast<std::size_t>(id)] = row++;
    }
}

int GetCardNameRow(int cardId) {
    return IsCardIdInTable(cardId) ? NameRows()[static_cast<std::size_t>(cardId)] : 0;
}

std::vector<CostIcon> CostIconColumn(const CSpellCost& cost, int iconHeight, int x, int y) {
    struct Kind {
        int kind;
        int step;
    };
    const Kind kinds[] = {{MANA_ORDER, iconHeight - 1}, {MANA_WILL, iconHeight + 2},    {MANA_WORLD, iconHeight + 2},
                          {MANA_STRIFE, iconHeight + 2}, {MANA_CLARITY, iconHeight + 2}, {MANA_MYSTERY, iconHeight + 2}};
    std::vector<CostIcon> icons;
    for (const Kind& k : kinds) {
        for (int i = 0; i < cost.GetPower(k.kind); ++i) {
            icons.push_back({k.kind, {x, y}});
            y += k.step;
        }
    }
    return icons;
}
