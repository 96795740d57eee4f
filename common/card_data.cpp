/*
 * Looks up houses and card records by number, and passes a selection's requests on through its
 * hooks. Numbers are range-checked before they index a table. GetSpellHelp reads the same
 * process-wide table that SetAt and Clear change, so a record pointer is good only until its id is
 * set again or the table is cleared.
 */
#include "common/card_data.h"

#include <utility>

namespace {

struct HouseRow {
    const char* name;
    int first;
    int second;
};

// The row's place is the house number less one, so the order must not change: house 3 is the row
// "Hope", with Clarity and Order.
constexpr HouseRow kHouses[kHouseCount] = {
    {"Making", MANA_ORDER, MANA_WILL},       {"Life", MANA_CLARITY, MANA_WORLD},
    {"Hope", MANA_CLARITY, MANA_ORDER},      {"Nature", MANA_WORLD, MANA_ORDER},
    {"Justice", MANA_ORDER, MANA_MYSTERY},   {"Body", MANA_WORLD, MANA_MYSTERY},
    {"Unmaking", MANA_STRIFE, MANA_WORLD},   {"Death", MANA_MYSTERY, MANA_WILL},
    {"Despair", MANA_MYSTERY, MANA_STRIFE},  {"Abomination", MANA_WILL, MANA_STRIFE},
    {"War", MANA_STRIFE, MANA_CLARITY},      {"Mind", MANA_WILL, MANA_CLARITY},
};

}  // namespace

std::string GetHouseName(int house) { return IsHouse(house) ? kHouses[house - 1].name : std::string(); }

void GetHousePowers(int house, int& first, int& second) {
    if (!IsHouse(house)) return;
    first = kHouses[house - 1].first;
    second = kHouses[house - 1].second;
}

// Members are initialised in the order the class declares them, with id last, so the picture name
// is made from the parameter id_. Id 25 gives "25.bmp".
CSpellHelpEntry::CSpellHelpEntry(int id_, std::string name_, int kind_, int targetKind_)
    : name(std::move(name_)), picture(std::to_string(id_) + ".bmp"), kind(kind_), targetKind(targetKind_), id(id_) {}

CSpellHelpEntry* CSpellHelpTable::GetAt(int id) const {
    return IsCardIdInTable(id) ? m_records[static_cast<std::size_t>(id)].get() : nullptr;
}

bool CSpellHelpTable::SetAt(int id, std::unique_ptr<CSpellHelpEntry> record) {
    if (!IsCardIdInTable(id)) return false;
    m_records[static_cast<std::size_t>(id)] = std::move(record);
    return true;
}

void CSpellHelpTable::Clear() {
    for (auto& r : m_records) r.reset();
    // Reset with the records, so that IsBuilt does not report a catalogue in an empty table.
    m_built = false;
}

CSpellHelpTable& GetSpellHelpTable() {
    static CSpellHelpTable table;
    return table;
}

CSpellHelpEntry* GetSpellHelp(int id) { return GetSpellHelpTable().GetAt(id); }

void CSpellSelection::RemovePending() {
    if (!m_pending) return;
    CSpell* spell = m_pending;
    // Forgotten before the hook runs, so a hook that calls RemovePending again finds nothing to
    // do. Without a hook the card is still forgotten.
    m_pending = nullptr;
    if (m_hooks.removeFromOwnerHand) m_hooks.removeFromOwnerHand(spell);
}

void CSpellSelection::FreeLocalSpellPictures() {
    if (m_hooks.freeLocalSpellPictures) m_hooks.freeLocalSpellPictures();
}
