#pragma once
// What the group cards share. A group card resolves as one copy per member of the target
// group; each copy is the member's own spell. The kit gives the copies their common moves:
// finding the copies on the other members, taking them off, showing the group again, one
// more step for the movement cards, and casting a spell a card made while holding it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/cards/card_kit.h"
#include "game/rules/spell_list.h"

class CCreature;
class CGroup;
class CPlayer;
class CSquare;

class CGroupCard : public CCard<CGroupSpell> {
public:
    CGroupCard(int id, std::int32_t kind, CPlayer* owner, std::int32_t targetKind,
               bool oneMember)
        : CCard(id, kind, owner, targetKind, oneMember) {}

protected:
    // The group of the copy's creature, and its square (null without).
    CGroup* TargetGroup() const;
    CSquare* GroupSquare() const;
    // The copies of this card on the other members of the target's group, in member order,
    // each held for the length of the walk.
    std::vector<CSpellRef> OtherCopies() const;
    template <class Card, class F>
    void ForEachOtherCopy(F&& visit) const {
        for (const CSpellRef& ref : OtherCopies()) {
            if (auto* copy = dynamic_cast<Card*>(ref.Get())) visit(*copy);
        }
    }
    // The copies on the other members leave play.
    void RemoveOtherCopies();
    // The copies on the other members leave play, then this one.
    void TakeCopiesOff();
    // The creature bar shows the group's square again when it shows the group; otherwise
    // (or also, with `combatToo`) the combat bar does.
    void ShowGroupAgain();
    // A duel being torn down: no card's game logic runs.
    static bool Ending();
    // A copy made by the factory that takes over the fields `take` copies.
    template <class Card, class F>
    CSpell* CloneTaking(F&& take) {
        CSpell* copy = CCard::Clone();
        if (auto* typed = dynamic_cast<Card*>(copy)) take(*typed);
        return copy;
    }
};

// Target tests of the group cards (answers of CheckTarget).
// A monster passes, and so does no target yet; a recruit is vetoed.
RuleAnswer MonstersOnly(const CSpell& card);
// A group card is cast before it has a member to test, so no target yet passes the member
// tests below; each member's copy is tested when the card resolves.
// The target belongs to the card's owner.
RuleAnswer OwnCreaturesOnly(const CSpell& card);
// The target is an archer.
RuleAnswer ArcherMembersOnly(const CSpell& card);
// Every other unmarked visible spell on the card's creature leaves play.
void DispelAll(CSpell& card);
// Every member of the group dies, with or without the death check; the next member is
// taken first.
void KillMembers(CGroup* group, bool checkRules);
// The group changes sides: off its owner's groups, into the new owner's, and the group with
// its members belongs to the new owner (null: no side takes it).
void ChangeGroupSide(CGroup* group, CPlayer* owner);
// The side word of rule code 32 for a player: 0 first seat, 1 second seat, 2 anyone else.
int SideOf(CPlayer* player);

// Casts a spell that a card made (CastHelperSpell) while holding it, so that a group spell
// whose members took copies goes when the cast is over and a refused spell is dropped. True
// when it was cast.
bool CastHeld(CSpell& creator, CSpell* spell, bool allowOccupied, bool allowStructure,
              bool shown, bool animate);

// One more step: a card that lets its group step once more in the direction of its last
// step. How the extra step is given differs by card.
class COneMoreStepCard : public CGroupCard {
public:
    enum class Extra {
        kRestart,   // the motion stops, a new one heads for the continuation
        kRedirect,  // the running motion heads for the continuation
    };
    COneMoreStepCard(int id, std::int32_t kind, CPlayer* owner, bool oneMember, Extra extra)
        : CGroupCard(id, kind, owner, kTargetRecruitGroup, oneMember), m_extra(extra) {}

    RuleAnswer AllowStep(CSquare* square) override;
    RuleAnswer HasExtraMove() override;
    CSpell* Clone() override;
    std::string DescribeState() override;

    // The continuation square of `step` from `origin`, `times` steps further (null when
    // it is off the grid or off the board).
    static CSquare* Continuation(CSquare* origin, CSquare* step, int times);

protected:
    // A manifestation that stays on its member, unseen, until its turn start.
    void StayHidden();
    void ResetSteps();

    CSquare* m_stepInto = nullptr;
    CSquare* m_next = nullptr;
    std::int32_t m_stepped = 0;
    std::int32_t m_done = 0;

private:
    Extra m_extra;
};

// Forced March and Fleetness: for one turn, a step once more after the group stepped.
class CMarchCard : public COneMoreStepCard {
public:
    CMarchCard(int id, CPlayer* owner)
        : COneMoreStepCard(id, kKindManifestation, owner, false, Extra::kRestart) {}
    void Cast() override { StayHidden(); }
    void OnTurnStart() override;
};

// Binding Cube and Complacency: the group stays where it is for two turn starts and is
// freed at the third (the turn counter starts where the factory puts it).
class CHoldCard : public CGroupCard {
public:
    CHoldCard(int id, CPlayer* owner, int turns)
        : CGroupCard(id, kKindConjuration, owner, kTargetGroup, false), m_turns(turns) {}
    RuleAnswer CheckTargetSquare(CSpellHost* square) override { return NoStructureSquare(square); }
    RuleAnswer AllowEnter(CSquare* /*square*/) override { return kRuleVeto; }
    void OnTurnStart() override;
    CSpell* Clone() override;
    std::string DescribeState() override { return "turns=" + std::to_string(m_turns); }

private:
    std::int32_t m_turns;
};

// A group card whose only action is one crossing value set (water, mountains, ...).
class CCrossingCard : public CGroupCard {
public:
    CCrossingCard(int id, CPlayer* owner, std::int32_t targetKind, RuleCode code, int value)
        : CGroupCard(id, kKindAlteration, owner, targetKind, false), m_code(code), m_value(value) {}
    void WaterCrossing(int& value) override { Set(kCodeWaterCrossing, value); }
    void MountainCrossing(int& value) override { Set(kCodeMountainCrossing, value); }
    void DesertImmunity(int& value) override { Set(kCodeDesertImmunity, value); }

private:
    void Set(RuleCode code, int& value) const {
        if (code == m_code) value = m_value;
    }
    RuleCode m_code;
    std::int32_t m_value;
};
