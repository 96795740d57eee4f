#pragma once
// Minion cards, third part: cards 167 to 713 cast on one creature, and the effects they make.
#include <span>

#include "game/cards/card_factory.h"
#include "game/cards/minion_kit.h"

// ---- Cards that are their rules alone ----

// Armor + 1.
class CCarapace final : public CMinionCard {
public:
    explicit CCarapace(CPlayer* owner);
};
// Heals 3; maximum hit points + 3.
class CJaguarsBlood final : public CMinionCard {
public:
    explicit CJaguarsBlood(CPlayer* owner);
};
// Takes the creature's other visible minion spells out of play.
class CShellOfGold final : public CMinionCard {
public:
    explicit CShellOfGold(CPlayer* owner);
};
// Archer recruits only; missile damage + 1; stacks.
class CTrueAim final : public CMinionCard {
public:
    explicit CTrueAim(CPlayer* owner);
};
// Non-archers only; hand damage - 1.
class CPantogarsCurse final : public CMinionCard {
public:
    explicit CPantogarsCurse(CPlayer* owner);
};
// Takes the creature's other visible minion spells out of play.
class CWinnowingSigil final : public CMinionCard {
public:
    explicit CWinnowingSigil(CPlayer* owner);
};
// Non-archers only; hand damage + 1.
class CPower final : public CMinionCard {
public:
    explicit CPower(CPlayer* owner);
};
// A monster's level - 1.
class CHypnoticTrance final : public CMinionCard {
public:
    explicit CHypnoticTrance(CPlayer* owner);
};
// Non-archers only; hand damage + 2.
class CVenomdBlade final : public CMinionCard {
public:
    explicit CVenomdBlade(CPlayer* owner);
};
// Back to full health, then the other visible minion spells leave play.
class CSecondChance final : public CMinionCard {
public:
    explicit CSecondChance(CPlayer* owner);
};
// Strikes of plain recruits bounce off.
class CUnholyAura final : public CMinionCard {
public:
    explicit CUnholyAura(CPlayer* owner);
};
// 1 damage, armor ignored, at every turn start.
class CSpectresCurse final : public CMinionCard {
public:
    explicit CSpectresCurse(CPlayer* owner);
};
// Hand and missile damage read 0.
class CPacifism final : public CMinionCard {
public:
    explicit CPacifism(CPlayer* owner);
};

// ---- Cards with rules of their own ----

// Heals 2, maximum hit points + 2, strikes of plain recruits bounce; leaving play, it takes
// the hit points down to 2 below the maximum as it stands then.
class CFairieKnight final : public CMinionCard {
public:
    explicit CFairieKnight(CPlayer* owner);
    void ClearAttached() override;
};

// Non-archers only; every kill adds 1 to the hand damage.
class CDemonsTongue final : public CMinionCard {
public:
    explicit CDemonsTongue(CPlayer* owner);
    void OnKill() override;
};

// Non-archers only; in a battle the hand damage grows by the damage the creature is about to
// take, from 0 at the battle's opening and again after its end.
class CBerserkerBlade final : public CMinionCard {
public:
    explicit CBerserkerBlade(CPlayer* owner);
    RuleAnswer AllowBattleRound() override;
    void OnBattleEnd() override;
    void DamageChange(int& damage, int& damageMode) override;
};

// Non-archers only; refuses minion spells of the houses of Death and Despair; hand damage
// + 4 against a monster of those houses, + 2 otherwise.
class CRedeemersSword final : public CMinionCard {
public:
    explicit CRedeemersSword(CPlayer* owner);
    RuleAnswer AllowTarget(CSpell* spell) override;
    void HandDamage(int& value) override;
    // The house of a spell's card (0 for effects and ids without a cost).
    static int HouseOf(CSpell* spell);
};

// The owner earns one more of each of the two powers of the house of the creature's nation.
class CProphet final : public CMinionCard {
public:
    explicit CProphet(CPlayer* owner);
    void PlayerIncomeChange(CPlayer* player, int& income, int& powerBit) override;
    // The house of a recruit nation (0: none).
    static int HouseOfNation(int nation);
};

// Level + 1; every member of the group gets 1 more hand damage while the leader lives.
class CLeadership final : public CMinionCard {
public:
    explicit CLeadership(CPlayer* owner);
    void Cast() override;
};
class CEffect20 final : public CRider<CEffect20> {
public:
    static constexpr int kId = 2000000020;
    CEffect20(CSpell* carrier, CPlayer* owner, CCreature* cardCreature);
};

// Every member of the group crosses water, mountains, swamps and deserts and flies while the
// card's creature lives.
class CShamansWalk final : public CMinionCard {
public:
    explicit CShamansWalk(CPlayer* owner);
    void Cast() override;
};
class CEffect26 final : public CRider<CEffect26> {
public:
    static constexpr int kId = 2000000026;
    CEffect26(CSpell* carrier, CPlayer* owner, CCreature* cardCreature);
};

// The creature's first death is undone: back to full health with one level less.
class CReanimate final : public CMinionCard {
public:
    explicit CReanimate(CPlayer* owner);
    RuleAnswer AllowDeath() override;
};
class CEffect55 final : public CMinionSpell {
public:
    static constexpr int kId = 2000000055;
    explicit CEffect55(CPlayer* owner);
    int GetId() override { return kId; }
    void Level(int& value) override { value -= 1; }
};

// When the creature dies every other member of its group gains a level.
class CHerosLegacy final : public CMinionCard {
public:
    explicit CHerosLegacy(CPlayer* owner);
    RuleAnswer AllowDeath() override;
};
class CEffect40 final : public CEffect17 {
public:
    static constexpr int kId = 2000000040;
    explicit CEffect40(CPlayer* owner) : CEffect17(owner, 1) {}
    int GetId() override { return kId; }
};

// The recruit becomes one of another nation and trades its nation's training for the new
// one's, on the card's own dice.
class CForbiddenIchor final : public CMinionCard {
public:
    explicit CForbiddenIchor(CPlayer* owner);
    void Cast() override;
    // The draws before a nation equal to the old one is given up and the next one taken.
    static constexpr int kMaxDraws = 64;
};

// One of thirteen cards, drawn on the card's own dice, is cast on the creature: the first
// of at most ten draws that can be cast.
class CChaosFeature final : public CMinionCard {
public:
    explicit CChaosFeature(CPlayer* owner);
    void Cast() override;
    static constexpr int kAttempts = 10;
    static constexpr int kCards[13] = {79, 6, 115, 82, 100, 712, 96, 132, 297, 97, 117, 707, 11};
};

// The card classes of this part for the factory.
std::span<const CCardClass> MinionCardClasses3();
