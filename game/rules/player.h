#pragma once
// One side of a duel: the first seat, the second seat or the neutral side (which owns the
// unowned towns and the start terrain). A player holds its hand, mana pool, spells in force,
// groups and structures, and runs its steps of a turn in the order the turn resolution calls
// them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/spell_cost.h"
#include "game/rules/rule_codes.h"
#include "game/rules/square.h"

class CCreature;
class CGroup;
class CSpell;
class CSpellList;
class CStructure;

// The off-board square of a player, on which its creature holders stand: it vetoes entry,
// targeting and joining, and asks nothing of the game-wide spells in its value forms.
class CPlayerSquare : public CSquare {
public:
    CPlayerSquare() = default;

    RuleAnswer QueryA(RuleCode code, CCreature* a) override;
    RuleAnswer QueryA2(RuleCode code, CSpell* a) override;
    RuleAnswer QueryA3(RuleCode code, CSpellHost* a) override;
    RuleAnswer QueryA2B0(RuleCode code, CGroup* a) override;
    void QueryAXZ(CPlayer* player, CCreature* creature, RuleCode code, int& value) override;
    void QueryXOut(CCreature* creature, RuleCode code, int& value) override;
    void QueryAB3(RuleCode code, int& a, int& b) override;
    void QueryOut(RuleCode code, int& value) override;
    bool OwnsTimer(std::intptr_t timerId) const override;
};

// What a house gives its side: the structure picture, the recruits' nation and the folder
// of their pictures.
struct CHouseNation {
    const char* structurePicture;
    int nation;
    const char* folder;
};
// The house's entry; any number that is no house gives the body entry.
const CHouseNation& HouseNation(int house);

class CPlayer {
public:
    static constexpr int kHandSize = 5;
    static constexpr int kPictureCount = 19;
    // Hand row: first place and distance of the card places.
    static constexpr int kHandLeft = 233;
    static constexpr int kHandStep = 114;
    static constexpr int kHandTop = 6;

    // Movement states.
    enum : std::int32_t { kIdle = 0, kWalking = 1, kFighting = 3 };

    // firstSeatFlag: 1 for the first seat, 0 for the second seat and the neutral side.
    explicit CPlayer(int firstSeatFlag);
    virtual ~CPlayer();
    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;

    // ---- Seat and house ----
    bool IsFirstSeat() const { return m_firstSeat != 0; }
    int GetFirstSeatFlag() const { return m_firstSeat; }
    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    // Stores the house; a seat takes the house's nation, picture name and picture files,
    // the neutral side only its colour block.
    void LoadGroupSprites(int house);
    int GetHouse() const { return m_house; }
    int GetNation() const { return m_nation; }
    std::string GetHousePictureName() const { return m_housePicture; }
    // The file of picture 0, 1, 2 or 15..18 (bitmaps folder); empty for the others, which
    // are cut from those.
    const std::string& GetPictureFile(int index) const;
    // The picture of a group's look: kind 0 standing, 1 walking strip, 2 standing shaded,
    // 3 attack strip, by facing 1..4 and whether the group has a battle partner; -1 for
    // any other facing or kind.
    static int GroupSpriteIndex(int facing, bool hasPartner, int kind);
    // Whose pictures the player's groups show: the neutral side uses the first seat's.
    CPlayer* GetSpriteOwner();
    // Holds the edge: it is the seat the duel window names as the edge player. The neutral
    // side never holds it, so both computers agree.
    bool HasEdge();
    std::int32_t GetMovementState() const { return m_movementState; }
    void SetMovementState(std::int32_t state) { m_movementState = state; }
    CPlayerSquare* GetOffBoardSquare() { return &m_offBoard; }

    // ---- Mana ----
    // The six pool counters in record order (powers 4, 1, 32, 16, 2, 8).
    void GetMana(int& clarity, int& order, int& world, int& will, int& strife,
                 int& mystery) const;
    CSpellCost& GetPool() { return m_pool; }
    bool CanPay(CSpell* spell);
    bool PayFor(CSpell* spell);
    bool TryPay(CSpell* spell) { return PayFor(spell); }
    // A cast taken back: the cost returns to the pool.
    void Refund(CSpell* spell);
    // The structures' income of each power, then every group's turn update.
    void CollectIncome();
    int GetManaIncome(int powerBit);
    void CostChange(RuleCode code, CSpell* spell, CSpellCost& cost);

    // ---- Hand ----
    CSpellList* GetHand() const { return m_hand; }
    // The cards in hand order with their x places.
    struct HandCard {
        CSpell* spell;
        int x;
    };
    const std::vector<HandCard>& GetHandPlaces() const { return m_handPlaces; }
    int GetHandCount() const { return static_cast<int>(m_handPlaces.size()); }
    // The local player draws until 5 cards are held or the deck is used up.
    void RefillHand();
    bool DrawCard();
    // Where a new card goes among cards at these places (in hand order): its index and x.
    static HandCard PlaceNewCard(const std::vector<int>& places, int& index);
    void RemoveFromHand(CSpellList* castList);
    void RemoveCardFromHand(CSpell* spell);

    // ---- Spells in force ----
    CSpellList* GetActiveSpells() const { return m_active; }
    void AddActiveSpell(CSpell* spell);
    void MarkSpellRemoved(CSpell* spell);
    // The marked spells leave their hosts and the list.
    void RemoveMarkedSpells();
    RuleAnswer BroadcastHook(RuleCode code);
    // The end of a game: the hand goes, every spell in force leaves its targets.
    void ClearSpells();

    // ---- Groups ----
    const std::vector<CGroup*>& GetGroups() const { return m_groups; }
    const std::vector<CGroup*>& GetMovingGroups() const { return m_moving; }
    const std::vector<CGroup*>& GetRetiredGroups() const { return m_retired; }
    void AddGroup(CGroup* group);
    void RemoveGroup(CGroup* group);
    void TakeOverGroups();
    void QueueMove(CGroup* group);
    void SetMovingGroups(std::vector<CGroup*> groups);
    void RemoveMovingGroup(CGroup* group);
    void ClearMovingGroups();
    void AddCreatureHolder(CCreature* creature);
    void RetireGroup(CGroup* group);
    void DetachFromRetiredGroups(CSpell* spell);
    void ClearCreatureHolders();
    void ClearGroups();

    // ---- Structures ----
    const std::vector<CSquare*>& GetStructures() const { return m_structures; }
    void AddStructure(CSquare* square);
    void RemoveStructure(CSquare* square);
    void ClearFactories();
    CStructure* GetCastle();

    // ---- Turn steps ----
    void CalculateMovement();
    void DoBounces();
    void ContinueMoves();
    void RefreshGroups();
    // Battles of this player's groups with their neighbours; true when one was fought.
    bool ResolveCombat(bool edgePass);
    void NextGroupSpriteFrame();

private:
    bool HasGroupListed(const CGroup* group) const;

    CSpellList* m_hand = nullptr;
    std::vector<HandCard> m_handPlaces;
    CSpellCost m_pool;
    CSpellList* m_active = nullptr;
    std::vector<CGroup*> m_groups;
    std::vector<CGroup*> m_moving;
    std::vector<CGroup*> m_combat;
    std::vector<CSquare*> m_structures;
    std::vector<CGroup*> m_retired;
    std::string m_name;
    std::string m_housePicture;
    std::int32_t m_firstSeat;
    CPlayerSquare m_offBoard;
    std::int32_t m_house = 0;
    std::int32_t m_nation = 0;
    std::int32_t m_movementState = kIdle;
    std::array<std::string, kPictureCount> m_pictureFiles;
};

// The end-turn control is enabled and no card is being dragged.
bool IsCastingAllowed();
