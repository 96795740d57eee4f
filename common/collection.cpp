/*
 * Keeps a player's cards as entries rebuilt from a tab-separated text, which comes from a
 * download, an archive or a caller. Each rebuild drops the old entries, checks the pairs, looks up
 * the card information and sorts by name; the filtered list then holds indices into that sorted
 * order, so it is emptied whenever the entries are dropped or sorted. Use counts sit in the
 * entries and start at 0 after a rebuild. Building a deck automatically only reads the entries: it
 * ranks the houses by owned copies and adds whole houses in order of kinship.
 */
#include "common/collection.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

#include "common/card_data.h"
#include "common/deck.h"
#include "common/directories.h"
#include "common/log.h"
#include "common/resources.h"
#include "common/server_config.h"
#include "common/spell_cost.h"
#include "common/url_file.h"
#include "platform/sys/paths.h"
#include "platform/ui/message_box.h"

namespace {

// The whole token must be a number that fits an int: "12x", an empty token, a leading blank and an
// overflowing value all give nullopt. A minus sign is accepted, so callers test the range
// themselves.
std::optional<int> Number(std::string_view token) {
    int value = 0;
    const auto r = std::from_chars(token.data(), token.data() + token.size(), value);
    if (r.ec != std::errc() || r.ptr != token.data() + token.size()) return std::nullopt;
    return value;
}

// Patterns may use up to three %d; arguments the pattern does not name are ignored. The result is
// cut at 255 characters.
std::string Format(const char* pattern, int a, int b = 0, int c = 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf, pattern, a, b, c);
    return buf;
}

// Whether a card passes the four filters.
bool Passes(const CCollectionEntry& e, const std::array<bool, 6>& mana, const std::array<bool, 12>& houses,
            const std::array<bool, 4>& kinds, const std::array<bool, 3>& costs) {
    // The entry must have its info, which CalculateFilters tests first.
    const CSpellCost cost = GetSpellCost(e.cardId);
    for (int f = 0; f < 6; ++f) {
        // Each mana kind the card costs must be switched on; a kind it does not cost has no say. A
        // card costing two kinds fails when either flag is off.
        if (cost.GetAmount(f) > 0 && !mana[static_cast<std::size_t>(f)]) return false;
    }
    if (!IsHouse(cost.GetHouse()) || !houses[static_cast<std::size_t>(cost.GetHouse() - 1)]) return false;
    const int kind = e.info->kind == 5 ? 4 : e.info->kind;
    if (kind < 1 || kind > 4 || !kinds[static_cast<std::size_t>(kind - 1)]) return false;
    const int total = cost.Total();
    // Totals 3, 6 and 7 fall in bands 0, 1 and 2.
    const std::size_t band = total <= 3 ? 0 : total <= 6 ? 1 : 2;
    return costs[band];
}

}  // namespace

std::string UnsupportedCardText(int cardId) {
    return Format("Unable to create spell for %d", cardId) +
           "\n\nThere is a spell in your collection that is not supported by the current version of the "
           "application client on your hard disk. You may need to download a new client version to play "
           "with your full collection.";
}

CQmCollection::CQmCollection(bool makePictures) : m_makePictures(makePictures) {}

CQmCollection::~CQmCollection() { Clear(); }

void CQmCollection::DropEntries() {
    // The filtered list points into the entries: it goes with them.
    m_filtered.clear();
    m_entries.clear();
}

// The player and pairText stay, but with the count at 0 a rebuild finds nothing until a new count
// is set.
void CQmCollection::Clear() {
    DropEntries();
    m_entryCount = 0;
}

void CQmCollection::Serialize(orv::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteString(m_player);
        ar.WriteInt32(m_reserved);
        ar.WriteInt32(m_entryCount);
        ar.WriteString(m_pairText);
        return;
    }
    // All four values are read into locals first, so an archive that ends early throws before the
    // collection has changed.
    std::string player = ar.ReadString();
    const std::int32_t reserved = ar.ReadInt32();
    const std::int32_t count = ar.ReadInt32();
    std::string pairText = ar.ReadString();
    Clear();
    m_player = std::move(player);
    m_reserved = reserved;
    // Must follow Clear, which sets the count to 0; ResetToCollection takes its limit from it.
    m_entryCount = count;
    m_pairText = std::move(pairText);
    ResetToCollection();
}

void CQmCollection::SetPairText(std::string pairText, int entryCount) {
    m_pairText = std::move(pairText);
    m_entryCount = entryCount;
}

bool CQmCollection::Download(const std::string& password, const std::string& player, bool allowCache, bool download) {
    // Set before the download because the request is made for m_player. The pair text and the
    // entries change only once a complete text has arrived.
    if (!player.empty()) m_player = player;
    const CollectionText text = DownloadCollection(m_player, password, allowCache, download);
    if (!text.ok) {
        if (!text.serverError.empty())
            QM_Misc::Log("Collection server refused the collection of " + m_player, 3);
        return false;
    }
    SetPairText(text.pairText, text.entryCount);
    ResetToCollection();
    return true;
}

// Works through pairText from the front, two tabs to a pair. Bad pairs and unsupported cards are
// passed over and the rest are kept, so false can still leave a usable collection. Pointers to
// earlier entries are invalid afterwards.
bool CQmCollection::ResetToCollection() {
    DropEntries();
    const int limit = std::min<int>(m_entryCount, kMaxCollectionEntries);
    if (limit <= 0) {
        m_entryCount = 0;
        return false;
    }
    m_entries.reserve(static_cast<std::size_t>(limit));

    std::string smallCards;
    if (m_makePictures) {
        smallCards = plat::resolvePath(QM_Misc::GetDirectory(QM_Misc::kBinDir),
                                       LoadResourceString(IDS_SMALL_CARDS_FOLDER))
                         .string();
        if (!smallCards.empty() && smallCards.back() != '/') smallCards += '/';
    }

    int firstUnsupported = -1, unsupported = 0, refused = 0, pairs = 0;
    std::string_view rest = m_pairText;
    // The walk takes at most the announced number of pairs, whatever the text holds.
    while (pairs < limit) {
        const auto tab1 = rest.find('\t');
        // Both numbers need a closing tab: "12\t3\t40\t1" yields card 12 with 3 copies and then
        // stops, as the 1 has no tab after it.
        if (tab1 == std::string_view::npos) break;
        const auto tab2 = rest.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos) break;
        const auto id = Number(rest.substr(0, tab1));
        const auto owned = Number(rest.substr(tab1 + 1, tab2 - tab1 - 1));
        rest.remove_prefix(tab2 + 1);
        // Counted before the checks, so a skipped pair also uses up one of the announced pairs.
        ++pairs;
        if (!id || !owned || *owned < 1 || *owned > kMaxCollectionCopies) {
            ++refused;
            continue;
        }
        CSpellHelpEntry* info = GetSpellHelp(*id);
        if (!info) {
            QM_Misc::Log(Format("Unable to create spell for %d", *id) + " in ResetToCollection", 2);
            // Only the first unsupported id is remembered, for the single message after the walk;
            // the log gets each one.
            if (unsupported++ == 0) firstUnsupported = *id;
            continue;
        }
        CCollectionEntry& e = m_entries.emplace_back();
        e.cardId = *id;
        e.owned = *owned;
        e.info = info;
        if (m_makePictures) {
            auto sprite = std::make_unique<CSprite>(kSmallCardWidth, kSmallCardHeight, smallCards + info->picture, false);
            // A picture that did not load is dropped and the entry stays, so readers of `picture`
            // must expect null.
            if (sprite->GetWidth() > 0) e.picture = std::move(sprite);
        }
    }
    if (refused > 0) QM_Misc::Log(Format("****GLITCH: %d bad collection pairs skipped", refused), 2);
    m_entryCount = static_cast<std::int32_t>(m_entries.size());
    SortByName();
    if (unsupported > 0) {
        if (unsupported > 1) QM_Misc::Log(Format("%d cards of the collection are not supported", unsupported), 2);
        // Shown last, when the entries are sorted and the count is set.
        plat::messageBox(nullptr, UnsupportedCardText(firstUnsupported), QM_Misc::GetProductName(), plat::mb::Ok);
    }
    return unsupported == 0 && refused == 0 && !m_entries.empty();
}

// Entries without info count as having an empty name and so end up last. Sorting moves entries
// within the vector, so the indices in m_filtered, and entry pointers handed out earlier, would
// mean other cards; the list is emptied for that reason.
void CQmCollection::SortByName() {
    std::sort(m_entries.begin(), m_entries.end(), [](const CCollectionEntry& a, const CCollectionEntry& b) {
        const std::string_view na = a.info ? std::string_view(a.info->name) : std::string_view();
        const std::string_view nb = b.info ? std::string_view(b.info->name) : std::string_view();
        if (na != nb) return na > nb;
        return a.cardId > b.cardId;
    });
    m_filtered.clear();
}

int CQmCollection::GetTotalCards() const {
    int total = 0;
    for (const auto& e : m_entries) total += e.owned;
    return total;
}

// If the text named an id twice there are two entries for it, and this gives the first in sorted
// order.
CCollectionEntry* CQmCollection::FindEntry(int cardId) {
    for (auto& e : m_entries)
        if (e.cardId == cardId) return &e;
    return nullptr;
}

// The pointer holds only until the entries are next rebuilt, cleared or sorted.
CCollectionEntry* CQmCollection::GetEntry(int index) {
    if (index < 0 || index >= GetEntryCount()) return nullptr;
    return &m_entries[static_cast<std::size_t>(index)];
}

void CQmCollection::CalculateFilters(const std::array<bool, 6>& mana, const std::array<bool, 12>& houses,
                                     const std::array<bool, 4>& kinds, const std::array<bool, 3>& costs) {
    m_manaFilter = mana;
    m_houseFilter = houses;
    m_kindFilter = kinds;
    m_costFilter = costs;
    m_filtered.clear();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const CCollectionEntry& e = m_entries[i];
        if (!e.info) {
            QM_Misc::Log(Format("****GLITCH: No spell of id %d in CalculateFilters", e.cardId), 2);
            continue;
        }
        // Tested against the use counts of this moment. UseEntry, UseCard and UnuseCard do not
        // touch the list, so it must be calculated again before a used-up card leaves it or a
        // returned one comes back.
        if (e.used < e.owned && Passes(e, mana, houses, kinds, costs)) m_filtered.push_back(static_cast<int>(i));
    }
    // Each passing entry goes in front: the list runs against the entry order.
    std::reverse(m_filtered.begin(), m_filtered.end());
}

CCollectionEntry* CQmCollection::GetFiltered(int index) {
    if (index < 0 || index >= GetFilteredCount()) return nullptr;
    return &m_entries[static_cast<std::size_t>(m_filtered[static_cast<std::size_t>(index)])];
}

void CQmCollection::ResetUsed() {
    for (auto& e : m_entries) e.used = 0;
}

// Counts on the very entry passed in, where UseCard searches by id. Null and an entry with no copy
// left both give false.
bool CQmCollection::UseEntry(CCollectionEntry* entry) {
    if (!entry || entry->used >= entry->owned) return false;
    ++entry->used;
    QM_Misc::Log(Format(">> Removing type %d : count %d num used %d", entry->cardId, entry->owned, entry->used), 8);
    return true;
}

// An entry that is used up is passed over, so with two entries for one id the second serves once
// the first has run out.
bool CQmCollection::UseCard(int cardId) {
    for (auto& e : m_entries) {
        if (e.cardId == cardId && e.used < e.owned) {
            ++e.used;
            return true;
        }
    }
    return false;
}

bool CQmCollection::UnuseCard(int cardId) {
    for (auto& e : m_entries) {
        if (e.cardId == cardId && e.used > 0) {
            --e.used;
            return true;
        }
    }
    return false;
}

// Adds up owned copies, not different cards, and without the limit of four that applies to a deck.
// Index 0 of the sums stays unused so that a house number is its own index.
int CQmCollection::MostUsedHouse() const {
    std::array<long long, kHouseCount + 1> sums{};
    for (const auto& e : m_entries) {
        if (!e.info) {
            QM_Misc::Log(Format("****GLITCH: MostUsedHouse: No spell created for card type %d in collection", e.cardId),
                         2);
            continue;
        }
        const int house = GetSpellCost(e.cardId).GetHouse();
        if (!IsHouse(house)) {
            QM_Misc::Log(Format("****GLITCH: MostUsedHouse: Bad house %d for card type %d in collection", house,
                                e.cardId),
                         2);
            continue;
        }
        sums[static_cast<std::size_t>(house)] += e.owned;
    }
    int best = 1;
    for (int h = 2; h <= kHouseCount; ++h) {
        // Only a larger sum replaces the best: houses 3 and 7 with 20 copies each give 3.
        if (sums[static_cast<std::size_t>(h)] > sums[static_cast<std::size_t>(best)]) best = h;
    }
    return best;
}

// The three relations compare the candidate's first power with the two powers of the main house.
// With main (1, 2), a candidate (1, 4) is a first kind relative, (2, 1) a second and (4, 1)
// unrelated. As long as the main house's two powers differ, each other house fits exactly one
// relation and the main house none, so AutoBuildDeck adds no house twice.
bool CQmCollection::IsFirstKindRelative(int main, int candidate) {
    int mf = 0, ms = 0, cf = 0, cs = 0;
    GetHousePowers(main, mf, ms);
    GetHousePowers(candidate, cf, cs);
    return candidate != main && cf == mf;
}

bool CQmCollection::IsSecondKindRelative(int main, int candidate) {
    int mf = 0, ms = 0, cf = 0, cs = 0;
    GetHousePowers(main, mf, ms);
    GetHousePowers(candidate, cf, cs);
    return cf == ms;
}

bool CQmCollection::IsUnrelatedHouse(int main, int candidate) {
    int mf = 0, ms = 0, cf = 0, cs = 0;
    GetHousePowers(main, mf, ms);
    GetHousePowers(candidate, cf, cs);
    return cf != mf && cf != ms;
}

// Goes by owned copies and neither reads nor changes the use counts. True means a deck was given,
// even when no card of the house was found.
bool CQmCollection::AddAllCardsOfThisHouseToDeck(int house, CDeck* deck) const {
    if (!deck) {
        QM_Misc::Log("****GLITCH: AddAllCardsOfThisHouseToDeck: NULL deck!", 2);
        return false;
    }
    QM_Misc::Log(Format("Adding all cards of house %d to deck", house), 6);
    for (const auto& e : m_entries) {
        if (!e.info || GetSpellCost(e.cardId).GetHouse() != house) continue;
        const int copies = std::min(e.owned, kMaxCopiesInDeck);
        deck->AddCards(e.cardId, copies);
        QM_Misc::Log(Format("AddAllCardsOfThisHouseToDeck: adding %d cards of id %d", copies, e.cardId), 7);
    }
    return true;
}

// An exception on the way is logged and gives null, and the half-built deck is freed with its
// unique_ptr.
std::unique_ptr<CDeck> CQmCollection::AutoBuildDeck() const {
    try {
        auto deck = std::make_unique<CDeck>();
        const int main = MostUsedHouse();
        QM_Misc::Log(Format("House %d is most used in this collection", main), 6);
        AddAllCardsOfThisHouseToDeck(main, deck.get());
        using Relation = bool (*)(int, int);
        static constexpr Relation kRelations[] = {&IsFirstKindRelative, &IsSecondKindRelative, &IsUnrelatedHouse};
        for (Relation related : kRelations) {
            // The size is tested between houses, never within one: a deck of 28 cards still takes
            // the whole next house and may end above 30. Once the size is reached, the remaining
            // relations stop at their first test. If the houses run out earlier, the smaller deck
            // is returned.
            for (int h = 1; h <= kHouseCount && deck->GetCardCount() < kAutoDeckSize; ++h) {
                if (related(main, h)) AddAllCardsOfThisHouseToDeck(h, deck.get());
            }
        }
        deck->SetName(kAutoDeckName);
        deck->SetReserved(kAutoDeckValue);
        deck->SetHouse(main);
        return deck;
    } catch (const std::exception& e) {
        QM_Misc::Log(std::string("****GLITCH: AutoBuildDeck failed: ") + e.what(), 2);
        return nullptr;
    }
}
