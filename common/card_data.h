#pragma once
// Card data shared by both programs: the mana kinds, the twelve houses with their two mana
// kinds each, the per-card information records, and the duel window's holder of the
// current and the pending card.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>

// Mana kinds, one bit each.
enum ManaKind : int {
    MANA_ORDER = 1,
    MANA_STRIFE = 2,
    MANA_CLARITY = 4,
    MANA_MYSTERY = 8,
    MANA_WILL = 16,
    MANA_WORLD = 32,
};

// Card ids name tables of this many entries (0..713); the cards themselves are 4..713.
constexpr int kCardIdCount = 714;
constexpr int kLowestCardId = 4;
constexpr bool IsCardIdInTable(int id) { return id >= 0 && id < kCardIdCount; }
constexpr bool IsCardId(int id) { return id >= kLowestCardId && id < kCardIdCount; }

// Houses are numbered 1..12.
constexpr int kHouseCount = 12;
constexpr bool IsHouse(int house) { return house >= 1 && house <= kHouseCount; }

// "Making" .. "Mind"; empty for a number that is no house.
std::string GetHouseName(int house);
// The house's first and second mana kind; for a number that is no house both are left as
// they were.
void GetHousePowers(int house, int& first, int& second);

// What every card tells about itself: the records of the card information table.
class CSpellHelpEntry {
public:
    CSpellHelpEntry() = default;
    CSpellHelpEntry(int id, std::string name, int kind, int targetKind);
    virtual ~CSpellHelpEntry() = default;

    std::string name;
    std::string picture;  // "<id>.bmp"
    int kind = 0;         // spell kind 1..5
    int targetKind = 0;   // target kind bits
    int id = 0;
};

// 714 owned records indexed by card id.
class CSpellHelpTable {
public:
    // The record of the id, or nullptr (also for an id outside 0..713).
    CSpellHelpEntry* GetAt(int id) const;
    // Replaces (and deletes) the id's record. False for an id outside 0..713: the table
    // then does not take the record and it is deleted here, so it can never leak.
    bool SetAt(int id, std::unique_ptr<CSpellHelpEntry> record);
    // Deletes every record.
    void Clear();

    // The deck editor builds its catalogue into the table once.
    bool IsBuilt() const { return m_built; }
    void SetBuilt(bool built) { m_built = built; }

private:
    std::array<std::unique_ptr<CSpellHelpEntry>, kCardIdCount> m_records;
    bool m_built = false;
};

// The process-wide table, and the record of an id in it (nullptr when none).
CSpellHelpTable& GetSpellHelpTable();
CSpellHelpEntry* GetSpellHelp(int id);

class CSpell;

// The duel window's holder of the local player's current card (chosen from a spell button)
// and of the pending card (one waiting to be dropped from the hand). It holds, never owns.
class CSpellSelection {
public:
    // How the holder reaches the rest of the duel: taking a card out of its owner's hand,
    // and freeing the small pictures of the local hand (with an immediate repaint).
    struct Hooks {
        std::function<void(CSpell*)> removeFromOwnerHand;
        std::function<void()> freeLocalSpellPictures;
    };

    CSpellSelection() = default;
    explicit CSpellSelection(Hooks hooks) : m_hooks(std::move(hooks)) {}
    virtual ~CSpellSelection() = default;

    void SetCurrent(CSpell* spell) { m_current = spell; }
    CSpell* GetCurrent() const { return m_current; }
    void SetPending(CSpell* spell) { m_pending = spell; }
    CSpell* GetPending() const { return m_pending; }

    // Takes a held pending card out of its owner's hand and forgets it.
    void RemovePending();
    void FreeLocalSpellPictures();

private:
    Hooks m_hooks;
    CSpell* m_current = nullptr;
    CSpell* m_pending = nullptr;
};
