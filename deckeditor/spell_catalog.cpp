#include "deckeditor/spell_catalog.h"

#include <memory>
#include <vector>

#include "common/card_data.h"
#include "common/card_names.h"

namespace {

// The editor lists two structure cards under the kind its filters and type lines have
// always shown for them, where the duel makes them as conjurations.
int EditorKind(const CCardListEntry& card) {
    if (card.id == 152) return 2;  // City-State
    if (card.id == 302) return 3;  // Fertility
    return CatalogKind(card.kind);
}

const std::vector<SpellCatalogCard>& Catalog() {
    static const std::vector<SpellCatalogCard> catalog = [] {
        std::vector<SpellCatalogCard> out;
        for (const CCardListEntry& card : GetCardList())
            out.push_back({card.id, card.name, EditorKind(card), card.targetKind});
        return out;
    }();
    return catalog;
}

}  // namespace

std::span<const SpellCatalogCard> SpellCatalog() { return Catalog(); }

void BuildSpellCatalog(CSpellHelpTable& table) {
    if (table.IsBuilt()) return;
    for (const SpellCatalogCard& c : Catalog())
        table.SetAt(c.id, std::make_unique<CSpellHelpEntry>(c.id, c.name, c.kind, c.targetKind));
    table.SetBuilt(true);
}
