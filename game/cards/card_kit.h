#pragma once
// The card kit: what many cards share. A card class's id and name, copies that keep the
// card's seed, income cards (steady and burst), turn counters, walks over the board and over
// a group's members that stay safe when a visit kills, and the common target tests.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "common/card_names.h"
#include "game/cards/card_factory.h"
#include "game/rules/spell.h"

class CCreature;
class CGroup;
class CSquare;

// One card class on one of the spell bases: the id and the name from the card list, the
// seed from the cast time, copies of the same card and owner that keep the seed.
template <class Base>
class CCard : public Base {
public:
    template <class... Args>
    explicit CCard(int id, Args&&... args) : Base(std::forward<Args>(args)...), m_id(id) {}

    int GetId() override { return m_id; }
    std::string GetName() override { return GetCardName(m_id); }
    void SetSeed(int seed) override {
        m_seed = seed;
        m_seeded = 1;
        m_dice.Seed(seed);
    }
    CSpell* Clone() override {
        CSpell* copy = CreateSpell(m_id, this->GetOwner());
        if (copy && m_seeded) copy->SetSeed(m_seed);
        return copy;
    }

    // The cast time the card was seeded with (0 before).
    int GetSeed() const { return m_seed; }

protected:
    // The card's own dice, seeded with the cast time that both computers hold.
    CCardRandom& Dice() { return m_dice; }

private:
    std::int32_t m_id;
    std::int32_t m_seed = 0;
    std::int32_t m_seeded = 0;
    CCardRandom m_dice;
};

// A card that leaves play when a battle of its group ends unless it is told to stay (a
// summoned monster's Skirmish stays with it).
class CLeavesAfterBattle {
public:
    virtual void SetLeaveAfterBattle(bool leave) = 0;

protected:
    ~CLeavesAfterBattle() = default;
};

// A card that adds to its owner's income of one power every time that income is computed;
// several copies may be in force at once.
class CSteadyIncomeCard : public CCard<CSpell> {
public:
    CSteadyIncomeCard(int id, CPlayer* owner, int powerBit, int amount = 1);
    void PlayerIncomeChange(CPlayer* player, int& income, int& powerBit) override;

private:
    std::int32_t m_powerBit;
    std::int32_t m_amount;
};

// A card that adds to its owner's next income of one power and then leaves play. Its cast
// hides it and keeps it in play until that income.
class CBurstIncomeCard : public CCard<CSpell> {
public:
    CBurstIncomeCard(int id, CPlayer* owner, int powerBit, int amount = 2);
    void Cast() override;
    void PlayerIncomeChange(CPlayer* player, int& income, int& powerBit) override;

private:
    std::int32_t m_powerBit;
    std::int32_t m_amount;
};

// The card help dialog shows the card as a card effect.
void ShowCard(CSpell& card);
// A turn counter of a card that ends by itself: once `turns` has reached `limit`, the card
// shows itself and leaves play; in every case the counter then goes up by 1. True when the
// card left play.
bool ExpireAfterTurns(CSpell& card, std::int32_t& turns, int limit);

// Every board square in canonical order (rows y = 0..11, x = 0..11 within a row), whichever
// seat this computer holds, so both computers visit the squares alike.
void ForEachBoardSquare(const std::function<void(CSquare*)>& visit);
// The group's members in member order. The next member is taken before each visit, so a
// visit may kill the member it is given; the walk ends when the member taken next has left
// the group meanwhile.
void ForEachMember(CGroup* group, const std::function<void(CCreature*)>& visit);
// The creature dies unless a spell keeps it alive (rule code 9); true when it died.
bool KillCreature(CCreature* creature);
// Every member dies without a spell being asked (the next member is taken before each death,
// and the group is not touched after its last member died).
void KillEveryMember(CGroup* group);
// Whether an unmarked spell with the id is attached to the square (a spell that has left
// play no longer counts).
bool HoldsSpellInForce(CSquare* square, int id);
// Whether this very spell is attached to the square and has not left play.
bool HoldsThisSpellInForce(CSquare* square, const CSpell* spell);
// Casts a spell that a card made (CastHelperSpell with the card as creator); a refused spell
// is dropped. True when it was cast.
bool CastOrDrop(CSpell& creator, CSpell* spell, bool allowOccupied, bool allowStructure,
                bool shown, bool animate);

// Casts an effect that a card made on one creature (its target and target square set here),
// shown or not; a refused effect is dropped. True when it was cast.
bool CastOnCreature(CSpell& creator, CSpell* effect, CCreature* creature, bool visible);
// Takes every visible spell on the square but `except` out of play (marked nodes skipped).
void RemoveVisibleSpells(CSquare* square, const CSpell* except);
// Plays the sound the card loaded, if any.
void PlayCardSound(CSpell& card);

// Target tests (answers of CheckTarget / CheckTargetSquare).
// Veto on a square with a structure.
RuleAnswer NoStructureSquare(CSpellHost* square);
// A town (kind 1) passes; other squares are vetoed, no square answers `withoutSquare`.
RuleAnswer TownSquare(CSpellHost* square, RuleAnswer withoutSquare);
// A castle (kind 2) passes, anything else is vetoed.
RuleAnswer CastleSquare(CSpellHost* square);
// No structure object, or one that belongs to the card's owner, passes.
RuleAnswer OwnStructureSquare(const CSpell& card, CSpellHost* square);
// Room for a new recruit of the card's owner: a group of more than 7 living members is
// vetoed, else the own-structure test.
RuleAnswer NewRecruitSquare(const CSpell& card, CSpellHost* square);
// The card's target creature belongs to the card's owner.
RuleAnswer OwnCreatureOnly(const CSpell& card);
// Archers only: no target yet is vetoed. Non-archers only: no target yet passes.
RuleAnswer ArchersOnly(const CSpell& card);
RuleAnswer NonArchersOnly(const CSpell& card);
