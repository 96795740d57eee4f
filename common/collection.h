#pragma once
// CQmCollection: the cards one player owns. For every card id the copies owned and the
// copies in use (in the deck being built or checked), filled from the collection server's
// text or its cached copy. It selects the cards that pass the deck editor's filters, keeps
// the use counts a deck is checked with, and builds the "Auto-Built Deck". Both programs
// use it; only the deck editor gives its entries card pictures.
//
// pairText is the collection as "id\tcopies\t" pairs; the entries are rebuilt from it. An
// entry is kept only for a card the card information table knows: a card this program does
// not support is skipped (the others stay), logged and reported to the user once.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "common/archive.h"
#include "common/sprite.h"

class CDeck;
class CSpellHelpEntry;

class CCollectionEntry {
public:
    int cardId = 0;
    int owned = 0;
    int used = 0;  // 0..owned
    CSpellHelpEntry* info = nullptr;  // not owned
    std::unique_ptr<CSprite> picture;  // the small card picture, when pictures are on and it loaded
};

class CQmCollection {
public:
    static constexpr int kSmallCardWidth = 88;
    static constexpr int kSmallCardHeight = 123;
    static constexpr int kAutoDeckValue = -1;
    static constexpr int kAutoDeckSize = 30;
    static constexpr int kMaxCopiesInDeck = 4;
    inline static const char* const kAutoDeckName = "Auto-Built Deck";

    explicit CQmCollection(bool makePictures = true);
    virtual ~CQmCollection();
    CQmCollection(const CQmCollection&) = delete;
    CQmCollection& operator=(const CQmCollection&) = delete;

    // Drops every entry with its picture and the filtered list.
    void Clear();

    // Storing writes player, reserved, entry count and pairText; loading clears, reads the
    // same four values and rebuilds. A short archive throws orv::ArchiveError.
    void Serialize(orv::Archive& ar);

    // Reads the player's collection (download and cache as CUrlFile does). A non-empty
    // player replaces the stored one. False when there was nothing to read or the server
    // sent an error line; the collection then stays as it was. True once a complete text
    // was read, whatever the rebuild reports.
    bool Download(const std::string& password, const std::string& player, bool allowCache, bool download);
    // Rebuilds the entries from pairText, at most entryCount of them, sorted by name. False
    // when there are none or a card was skipped.
    bool ResetToCollection();
    // Replaces pairText and the entry count (tests and callers that hold a text).
    void SetPairText(std::string pairText, int entryCount);

    // Entries in descending name order (ties by descending id); the filtered list, which
    // is what the editor shows, then runs in ascending order.
    void SortByName();

    int GetTotalCards() const;
    CCollectionEntry* FindEntry(int cardId);
    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    CCollectionEntry* GetEntry(int index);

    // Flags in the orders: mana as the cost record's fields (Clarity, Order, World, Will,
    // Strife, Mystery), houses 1..12, kinds 1..4 (kind 5 uses the fourth), cost bands low
    // (total <= 3), medium (4..6), high (>= 7). Rebuilds the filtered list: the entries that
    // pass all four and have a copy left.
    void CalculateFilters(const std::array<bool, 6>& mana, const std::array<bool, 12>& houses,
                          const std::array<bool, 4>& kinds, const std::array<bool, 3>& costs);
    CCollectionEntry* GetFiltered(int index);
    int GetFilteredCount() const { return static_cast<int>(m_filtered.size()); }

    void ResetUsed();
    // One more copy in use; false when none is left.
    bool UseEntry(CCollectionEntry* entry);
    // On the first entry of the id with a copy left / with a copy in use.
    bool UseCard(int cardId);
    bool UnuseCard(int cardId);

    // The house 1..12 with the most owned cards; ties and an empty collection give the
    // lower house.
    int MostUsedHouse() const;
    // Up to four copies of every owned card of the house.
    bool AddAllCardsOfThisHouseToDeck(int house, CDeck* deck) const;
    // The main house, then its relatives, house by house until 30 cards; none on failure.
    std::unique_ptr<CDeck> AutoBuildDeck() const;

    static bool IsFirstKindRelative(int main, int candidate);
    static bool IsSecondKindRelative(int main, int candidate);
    static bool IsUnrelatedHouse(int main, int candidate);

    const std::string& GetPlayer() const { return m_player; }
    void SetPlayer(std::string player) { m_player = std::move(player); }
    const std::string& GetPairText() const { return m_pairText; }
    bool MakesPictures() const { return m_makePictures; }

private:
    void DropEntries();

    bool m_makePictures;
    std::string m_player;
    std::int32_t m_reserved = 0;
    std::int32_t m_entryCount = 0;
    std::string m_pairText;
    std::vector<CCollectionEntry> m_entries;
    std::array<bool, 6> m_manaFilter{};
    std::array<bool, 12> m_houseFilter{};
    std::array<bool, 4> m_kindFilter{};
    std::array<bool, 3> m_costFilter{};
    std::vector<int> m_filtered;  // entry indices, in the order shown
};

// The text shown once when a rebuild met a card this program does not support.
std::string UnsupportedCardText(int cardId);
