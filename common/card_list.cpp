/*
 * Keeps a deck's card ids in a fixed array of which the first m_count slots are in use, possibly
 * with empty ones among them. Sort packs the cards to the front and puts copies of a card side by
 * side, which GetRow relies on to number the rows. FromDeck and ToDeck carry the ids from and to a
 * deck. Names, kinds and costs are looked up by id at each use and are not stored here.
 */
#include "common/card_list.h"

#include <algorithm>
#include <vector>

#include "common/card_data.h"
#include "common/deck.h"
#include "common/spell_cost.h"

// Shared by all lists: each Sort, on whichever list, stores its order here.
int CCardList::s_order = CCardList::kNameOrder;

namespace {

// Larger numbers count as empty too, so Add refuses them and a sort by number puts them last.
bool IsEmptySlot(int id) { return id >= CCardList::kEmpty; }

bool IsPowerKind(int kind) {
    // Takes single kinds only: a combination such as MANA_ORDER | MANA_WILL fails, and the power
    // figures are then 0.
    return kind == MANA_ORDER || kind == MANA_STRIFE || kind == MANA_CLARITY || kind == MANA_MYSTERY ||
           kind == MANA_WILL || kind == MANA_WORLD;
}

// Whether a sorts before b in the order; ties are left to the caller.
// Returns -1, 0 or 1.
int CompareBy(int order, int a, int b) {
    const CSpellHelpEntry* ha = GetSpellHelp(a);
    const CSpellHelpEntry* hb = GetSpellHelp(b);
    // With neither record present this gives 0, and the caller then decides by id. It also keeps
    // null records out of the cases below.
    if (!ha || !hb) return (ha ? 1 : 0) - (hb ? 1 : 0);  // no record first
    auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (order) {
        case 1:
            return cmp(GetSpellCost(a).GetHouse(), GetSpellCost(b).GetHouse());
        case 2:
        case 3:
            return cmp(GetSpellCost(a).Total(), GetSpellCost(b).Total());
        case 4:
            return cmp(ha->kind, hb->kind);
        case 5:
            return cmp(ha->targetKind, hb->targetKind);
        case 6: {
            const CSpellCost ca = GetSpellCost(a), cb = GetSpellCost(b);
            // The first amount that differs decides: 0, 2 comes after 0, 1 whatever follows.
            for (int f = 0; f < 6; ++f) {
                if (int c = cmp(ca.GetAmount(f), cb.GetAmount(f))) return c;
            }
            return 0;
        }
        default:
            return cmp(ha->name, hb->name);
    }
}

}  // namespace

void CCardList::Init() {
    m_ids.fill(kEmpty);
    m_count = 0;
}

int CCardList::CountOf(int id) const {
    return static_cast<int>(std::count(m_ids.begin(), m_ids.begin() + m_count, id));
}

bool CCardList::Add(int id) {
    if (IsEmptySlot(id) || CountOf(id) >= kMaxCopies) return false;
    auto used = m_ids.begin() + m_count;
    // An empty slot within the used part is filled first, so the count grows only when there is
    // none.
    auto hole = std::find(m_ids.begin(), used, kEmpty);
    if (hole != used) {
        *hole = id;
    } else {
        if (m_count >= kSlots) return false;  // full: never write past the last slot
        m_ids[static_cast<std::size_t>(m_count++)] = id;
    }
    Resort();
    return true;
}

bool CCardList::Remove(int id) {
    auto used = m_ids.begin() + m_count;
    auto it = std::find(m_ids.begin(), used, id);
    const bool found = it != used;
    // Takes out one copy, the first found; the others stay.
    if (found) *it = kEmpty;
    Resort();
    return found;
}

bool CCardList::FromDeck(CDeck& deck) {
    Init();
    // Drawing must start at the deck's first card. Cards that Add refuses, such as copies beyond
    // kMaxCopies, are left out and the result is still true.
    deck.Rewind();
    const int n = deck.GetCardCount();
    for (int i = 0; i < n; ++i) Add(deck.DrawNext());
    return true;
}

bool CCardList::ToDeck(CDeck& deck) const {
    std::vector<int> ids;
    for (int i = 0; i < m_count; ++i) {
        if (!IsEmptySlot(m_ids[static_cast<std::size_t>(i)])) ids.push_back(m_ids[static_cast<std::size_t>(i)]);
    }
    deck.SetCardIds(std::move(ids));
    return true;
}

void CCardList::Sort(int order) {
    auto used = m_ids.begin() + m_count;
    // Sorting by number first moves the empty slots behind the cards, so the count can be cut to
    // the cards alone: 9, empty, 4 becomes 4, 9 with a count of 2. The second sort then sees no
    // empty slot.
    std::sort(m_ids.begin(), used);
    m_count = static_cast<int>(std::find_if(m_ids.begin(), used, IsEmptySlot) - m_ids.begin());
    used = m_ids.begin() + m_count;
    std::sort(m_ids.begin(), used, [order](int a, int b) {
        const int c = CompareBy(order, a, b);
        // Ties go by id, so copies of one card stay together even among cards of equal cost or
        // kind.
        return c != 0 ? c < 0 : a < b;
    });
    s_order = order;
}

int CCardList::GetRow(int id) const {
    int row = -1;
    for (int i = 0; i < m_count; ++i) {
        const int v = m_ids[static_cast<std::size_t>(i)];
        // A row starts wherever the id differs from the slot before: in 4, 4, 9 the card 9 is in
        // row 1.
        if (i == 0 || v != m_ids[static_cast<std::size_t>(i - 1)]) ++row;
        if (v == id) return row;
    }
    return -1;
}

int CCardList::TotalOfPower(int kind) const {
    if (!IsPowerKind(kind)) return 0;
    int total = 0;
    for (int i = 0; i < m_count; ++i) {
        const int id = m_ids[static_cast<std::size_t>(i)];
        // Each copy counts: two copies of a card with power 3 add 6 here, while MaxOfPower gives
        // 3. Ids without a record are skipped.
        if (GetSpellHelp(id)) total += GetSpellCost(id).GetPower(kind);
    }
    return total;
}

int CCardList::MaxOfPower(int kind) const {
    if (!IsPowerKind(kind)) return 0;
    // Starting from 0 makes an empty list give 0.
    int most = 0;
    for (int i = 0; i < m_count; ++i) {
        const int id = m_ids[static_cast<std::size_t>(i)];
        if (GetSpellHelp(id)) most = std::max(most, GetSpellCost(id).GetPower(kind));
    }
    return most;
}
