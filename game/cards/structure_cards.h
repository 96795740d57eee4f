#pragma once
// The structure cards: cast on a town or a castle, they change what it produces (mana,
// recruit offers, income), what happens to the recruits made there, who may enter, or they
// place recruits and terrain around it. Each stays on the structure's square once it
// resolves, so its hooks are asked through that square.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/card_data.h"
#include "game/cards/card_factory.h"
#include "game/cards/card_kit.h"
#include "game/rules/board_types.h"
#include "game/rules/spell_list.h"

class CStructure;

// A card aimed at a structure (target kind 64): the structure and its owner are read at the
// moment a hook asks, so a town that changed hands answers for its new owner.
class CStructureCard : public CCard<CSpell> {
public:
    CStructureCard(int id, int kind, CPlayer* owner) : CCard(id, kind, kTargetStructure, owner) {}

protected:
    CStructure* Structure() const;
    CPlayer* StructureOwner() const;
};

// Adds to the structure owner's income of one or two powers.
class CStructureIncomeCard : public CStructureCard {
public:
    CStructureIncomeCard(int id, CPlayer* owner, int amount, int powerBit, int otherBit = 0);
    void PlayerIncomeChange(CPlayer* player, int& income, int& powerBit) override;

protected:
    std::int32_t m_amount;
    std::int32_t m_powerBit;
    std::int32_t m_otherBit;
};

// A shrine on a castle: 2 of its power at once and 2 more with every income, for whoever
// holds the castle.
class CShrineCard : public CStructureIncomeCard {
public:
    CShrineCard(int id, CPlayer* owner, int powerBit);
    RuleAnswer CheckTargetSquare(CSpellHost* square) override;
    void Cast() override;
    void OnStructureOwnerChanged() override;
};

// Offers recruits of one nation at once: two, or one when seven are on offer already.
class CRecruitOfferCard : public CStructureCard {
public:
    CRecruitOfferCard(int id, CPlayer* owner, int nation);
    void Cast() override;

private:
    std::int32_t m_nation;
};

// Shows itself when the first battle on its square opens, strengthens the creatures there
// and leaves play when that battle ends or the structure changes hands.
class CBattleStandCard : public CStructureCard {
public:
    CBattleStandCard(int id, CPlayer* owner, int handBonus, int armorBonus);
    RuleAnswer AllowBattleRound() override;
    void HandDamageArea(CCreature* creature, int& value) override;
    void ArmorArea(CCreature* creature, int& value) override;
    void OnBattleEnd() override;
    void OnStructureOwnerChanged() override;
    std::string DescribeState() override;

private:
    std::int32_t m_handBonus;
    std::int32_t m_armorBonus;
    std::int32_t m_armed = 1;
};

// A card that places a new recruit on the structure's square: refused on a square whose
// group is full or whose structure belongs to another player.
class CNewRecruitCard : public CStructureCard {
public:
    CNewRecruitCard(int id, CPlayer* owner) : CStructureCard(id, kKindManifestation, owner) {}
    RuleAnswer CheckTargetSquare(CSpellHost* square) override;
};

// ---- The cards ----

class CAltarOfBlood final : public CStructureCard {
public:
    explicit CAltarOfBlood(CPlayer* owner);
    RuleAnswer CheckTargetSquare(CSpellHost* square) override;
    void Cast() override;
    void OnTurnStart() override;
    RuleAnswer AllowRecruiting() override;
    std::string DescribeState() override;

private:
    std::int32_t m_sacrificePending = 0;
    std::int32_t m_recruitBlocked = 0;
    std::int32_t m_turnStarts = 0;
    std::int32_t m_refusedAt = -1;
};

class CInsurrection final : public CStructureCard {
public:
    explicit CInsurrection(CPlayer* owner);
    RuleAnswer CheckTargetSquare(CSpellHost* square) override;
    void Cast() override;
    RuleAnswer AllowRecruiting() override;
    void OnGroupEnter(CGroup* group, CSquare* from) override;
};

class CFortify final : public CStructureCard {
public:
    explicit CFortify(CPlayer* owner);
    void ArmorArea(CCreature* creature, int& value) override;
};

class CChangeOfHeart final : public CStructureCard {
public:
    explicit CChangeOfHeart(CPlayer* owner);
    RuleAnswer CheckTargetSquare(CSpellHost* square) override;
    void Cast() override;
};

class COasis final : public CStructureCard {
public:
    explicit COasis(CPlayer* owner);
    void Cast() override;
    void RegenerationArea(CCreature* creature, int& value) override;
};

class CValiantStand final : public CBattleStandCard {
public:
    explicit CValiantStand(CPlayer* owner) : CBattleStandCard(28, owner, 2, 0) {}
};

class CBolsteringSpirit final : public CBattleStandCard {
public:
    explicit CBolsteringSpirit(CPlayer* owner) : CBattleStandCard(691, owner, 0, 1) {}
};

class CAncientKing final : public CNewRecruitCard {
public:
    explicit CAncientKing(CPlayer* owner) : CNewRecruitCard(42, owner) {}
    void Cast() override;
};

class CWarlord final : public CNewRecruitCard {
public:
    explicit CWarlord(CPlayer* owner) : CNewRecruitCard(705, owner) {}
    void Cast() override;
};

class CDragonsTeeth final : public CNewRecruitCard {
public:
    explicit CDragonsTeeth(CPlayer* owner) : CNewRecruitCard(116, owner) {}
    void Cast() override;
};

class CChangelings final : public CStructureCard {
public:
    explicit CChangelings(CPlayer* owner);
    void OnRecruitCreated(CCreature* creature) override;
};

class CSpawnOfToganni final : public CRecruitOfferCard {
public:
    explicit CSpawnOfToganni(CPlayer* owner) : CRecruitOfferCard(122, owner, kNationGargoyle) {}
};

class CArmyOfLight final : public CRecruitOfferCard {
public:
    explicit CArmyOfLight(CPlayer* owner) : CRecruitOfferCard(154, owner, kNationVision) {}
};

class CAllies final : public CRecruitOfferCard {
public:
    explicit CAllies(CPlayer* owner) : CRecruitOfferCard(681, owner, kNationElf) {}
    RuleAnswer CheckTargetSquare(CSpellHost* square) override;
};

class CMasterSmith final : public CStructureCard {
public:
    explicit CMasterSmith(CPlayer* owner);
    void OnRecruitCreated(CCreature* creature) override;
};

class CMasterBowyer final : public CStructureCard {
public:
    explicit CMasterBowyer(CPlayer* owner);
    void OnRecruitCreated(CCreature* creature) override;
};

class CAstronomicClock final : public CStructureIncomeCard {
public:
    explicit CAstronomicClock(CPlayer* owner) : CStructureIncomeCard(139, owner, 1, MANA_WILL) {}
};

class CTheStarChamber final : public CStructureIncomeCard {
public:
    explicit CTheStarChamber(CPlayer* owner)
        : CStructureIncomeCard(145, owner, 1, MANA_ORDER, MANA_MYSTERY) {}
};

class CCitizensMilitia final : public CStructureCard {
public:
    explicit CCitizensMilitia(CPlayer* owner);
    void Cast() override;
    void OnAfterMoves() override;
    void OnTurnStart() override;
    void OnStructureOwnerChanged() override;
    std::string DescribeState() override;

private:
    CPlayer* m_defended = nullptr;
    std::int32_t m_raised = 0;
};

class CCityState final : public CStructureCard {
public:
    explicit CCityState(CPlayer* owner);
    RuleAnswer AllowEnterFrom(CGroup* group, CSquare* from) override;
    RuleAnswer AllowExitTo(CGroup* group, CSquare* to) override;
    void OnTurnStart() override;
    std::string DescribeState() override;

private:
    std::int32_t m_turns = 0;
};

class CFalseProphet final : public CStructureCard {
public:
    explicit CFalseProphet(CPlayer* owner);
    RuleAnswer CheckTargetSquare(CSpellHost* square) override;
    RuleAnswer AllowIncome() override;
};

class CIllWinds final : public CStructureCard {
public:
    explicit CIllWinds(CPlayer* owner);
    void Cast() override;
    void ClearAttached() override;
    // The effects it placed that their squares took.
    std::vector<CSpell*> GetEffects() const;

private:
    std::vector<CSpellRef> m_effects;
};

class CBleakIsle final : public CStructureCard {
public:
    explicit CBleakIsle(CPlayer* owner);
    RuleAnswer CheckTargetSquare(CSpellHost* square) override;
    void Cast() override;
    void OnRecruitCreated(CCreature* creature) override;
};

class CGogarsWrath final : public CStructureCard {
public:
    // How long the cast waits for the structure's side panel to close.
    static constexpr int kPanelWaitMs = 2000;
    explicit CGogarsWrath(CPlayer* owner);
    RuleAnswer CheckTargetSquare(CSpellHost* square) override;
    void Cast() override;
};

class CCallToArms final : public CShrineCard {
public:
    explicit CCallToArms(CPlayer* owner) : CShrineCard(279, owner, MANA_STRIFE) {}
};
class CCitadel final : public CShrineCard {
public:
    explicit CCitadel(CPlayer* owner) : CShrineCard(280, owner, MANA_ORDER) {}
};
class CRingOfLight final : public CShrineCard {
public:
    explicit CRingOfLight(CPlayer* owner) : CShrineCard(281, owner, MANA_CLARITY) {}
};
class CNecropolis final : public CShrineCard {
public:
    explicit CNecropolis(CPlayer* owner) : CShrineCard(282, owner, MANA_MYSTERY) {}
};
class CWillToPower final : public CShrineCard {
public:
    explicit CWillToPower(CPlayer* owner) : CShrineCard(283, owner, MANA_WILL) {}
};
class CWorldDance final : public CShrineCard {
public:
    explicit CWorldDance(CPlayer* owner) : CShrineCard(284, owner, MANA_WORLD) {}
};

class CFertility final : public CStructureCard {
public:
    explicit CFertility(CPlayer* owner);
    void RecruitRate(int& value) override;
    void OnTurnStart() override;
    std::string DescribeState() override;

private:
    std::int32_t m_turns = 0;
};

class CRunts final : public CStructureCard {
public:
    explicit CRunts(CPlayer* owner);
    void RecruitRate(int& value) override;
    void OnRecruitCreated(CCreature* creature) override;
};

class CFarmBoys final : public CStructureCard {
public:
    explicit CFarmBoys(CPlayer* owner);
    RuleAnswer CheckTargetSquare(CSpellHost* square) override;
    void Cast() override;
    void OnRecruitCreated(CCreature* creature) override;
};

class CDrachasTrade final : public CStructureCard {
public:
    explicit CDrachasTrade(CPlayer* owner);
    RuleAnswer CheckTargetSquare(CSpellHost* square) override;
    void OnTurnStart() override;
    void PlayerIncomeChange(CPlayer* player, int& income, int& powerBit) override;
    std::string DescribeState() override;

private:
    std::int32_t m_paid = 0;
};

// ---- Effects the cards give recruits and squares ----

// -1 hand and missile damage and -3 hit points; the hit points come back when it goes.
class CChangelingTown final : public CMinionSpell {
public:
    static constexpr int kId = 2000000033;
    explicit CChangelingTown(CPlayer* owner);
    int GetId() override { return kId; }
    void HandDamage(int& value) override { value -= 1; }
    void MissileDamage(int& value) override { value -= 1; }
    void MaxHitPoints(int& value) override { value -= 3; }
    void ClearAttached() override;
};

// Level -1: the recruit starts at level 0.
class CFarmBoy final : public CEffect17 {
public:
    static constexpr int kId = 2000000039;
    explicit CFarmBoy(CPlayer* owner);
    int GetId() override { return kId; }
};

// +1 hand damage.
class CDwarvenBlade final : public CEffect21 {
public:
    static constexpr int kId = 2000000014;
    explicit CDwarvenBlade(CPlayer* owner);
    int GetId() override { return kId; }
};

// +1 missile damage.
class CDjinniBow final : public CEffect03 {
public:
    static constexpr int kId = 2000000037;
    explicit CDjinniBow(CPlayer* owner);
    int GetId() override { return kId; }
};

// On a square: its creatures cannot shoot and take no missile damage.
class CEffect28 final : public CSpell {
public:
    static constexpr int kId = 2000000028;
    explicit CEffect28(CPlayer* owner);
    int GetId() override { return kId; }
    void MissileDamageArea(CCreature* creature, int& value) override;
    void DamageChangeArea(CCreature* creature, int& damage, int& damageMode) override;
};

// The structure card classes for the factory.
std::span<const CCardClass> StructureCardClasses();
