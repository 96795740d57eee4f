// Structure cards that change income, offers, rates and the recruits made on their square,
// and the effects they give recruits.
#include "game/cards/structure_cards.h"

#include "game/rules/creature.h"
#include "game/rules/duel_services.h"
#include "game/rules/player.h"
#include "game/rules/square.h"
#include "game/rules/structure.h"

namespace {

// Does nothing for a null player or a zero power bit, so callers can pass the result of a lookup
// unchecked. The mana display is refreshed only after a real change to the pool.
void AddToPool(CPlayer* player, int powerBit, int amount) {
    if (!player || powerBit == 0) return;
    player->GetPool().AddPower(powerBit, amount);
    GetDuelServices().UpdateManaDisplay();
}

}  // namespace

// ---- Bases ----

CStructure* CStructureCard::Structure() const {
    // Looked up afresh on each call and never cached; the result is null when the card has no
    // target square or no structure stands there, so callers test it before use.
    CSquare* square = GetTargetSquare();
    return square && square->HasStructureObject() ? square->GetStructure() : nullptr;
}

// Null covers two cases, no structure at all and a structure without an owner, and callers treat
// both alike. This can differ from GetOwner(), which is the player the card belongs to.
CPlayer* CStructureCard::StructureOwner() const {
    CStructure* structure = Structure();
    return structure ? structure->GetOwner() : nullptr;
}

CStructureIncomeCard::CStructureIncomeCard(int id, CPlayer* owner, int amount, int powerBit,
                                           int otherBit)
    : CStructureCard(id, kKindAlteration, owner),
      m_amount(amount),
      m_powerBit(powerBit),
      m_otherBit(otherBit) {}

// Only the structure's present owner gains. With amount 1 on MANA_ORDER and MANA_MYSTERY, an Order
// income of 3 becomes 4 and a Will income stays as it is. The m_otherBit != 0 test keeps a
// one-power card from matching a powerBit of 0.
void CStructureIncomeCard::PlayerIncomeChange(CPlayer* player, int& income, int& powerBit) {
    if (!player || player != StructureOwner()) return;
    if (powerBit == m_powerBit || (m_otherBit != 0 && powerBit == m_otherBit)) income += m_amount;
}

// The single amount of 2 drives both the immediate gain in Cast() and the income bonus inherited
// from the base, so changing it here changes both.
CShrineCard::CShrineCard(int id, CPlayer* owner, int powerBit)
    : CStructureIncomeCard(id, owner, 2, powerBit) {}

RuleAnswer CShrineCard::CheckTargetSquare(CSpellHost* square) { return CastleSquare(square); }

void CShrineCard::Cast() { AddToPool(StructureOwner(), m_powerBit, m_amount); }

// Repeats the immediate gain for the new holder. Cast() asks StructureOwner() at that moment, so
// the structure must already carry its new owner when this hook runs.
void CShrineCard::OnStructureOwnerChanged() { Cast(); }

CRecruitOfferCard::CRecruitOfferCard(int id, CPlayer* owner, int nation)
    : CStructureCard(id, kKindManifestation, owner), m_nation(nation) {}

void CRecruitOfferCard::Cast() {
    CStructure* structure = Structure();
    if (!structure) return;
    // With one slot left (kMaxRecruits - 1 on offer) a single recruit fills the list; asking for 2
    // there would be one more than fits.
    const int count = structure->GetOfferCount() == CStructure::kMaxRecruits - 1 ? 1 : 2;
    structure->AddRecruits(count, true, m_nation);
}

CBattleStandCard::CBattleStandCard(int id, CPlayer* owner, int handBonus, int armorBonus)
    : CStructureCard(id, kKindConjuration, owner), m_handBonus(handBonus), m_armorBonus(armorBonus) {}

// m_armed is a one-time latch: the first round asked about clears it and shows the card, and later
// rounds skip the showing. It affects the display only, since the bonuses below don't read it, and
// the answer never holds up the battle.
RuleAnswer CBattleStandCard::AllowBattleRound() {
    if (m_armed) {
        m_armed = 0;
        ShowCard(*this);
    }
    return kRuleNoObjection;
}

// The creature is ignored, so attackers and defenders on the square gain alike. A card built with
// a bonus of 0 leaves the value unchanged, which lets one class serve both the hand and the armor
// variant.
void CBattleStandCard::HandDamageArea(CCreature* /*creature*/, int& value) { value += m_handBonus; }

void CBattleStandCard::ArmorArea(CCreature* /*creature*/, int& value) { value += m_armorBonus; }

void CBattleStandCard::OnBattleEnd() { RemoveFromPlay(); }

void CBattleStandCard::OnStructureOwnerChanged() { RemoveFromPlay(); }

std::string CBattleStandCard::DescribeState() { return "armed=" + std::to_string(m_armed); }

RuleAnswer CNewRecruitCard::CheckTargetSquare(CSpellHost* square) {
    return NewRecruitSquare(*this, square);
}

// ---- Allies, Fortify, False Prophet ----

RuleAnswer CAllies::CheckTargetSquare(CSpellHost* square) {
    return OwnStructureSquare(*this, square);
}

CFortify::CFortify(CPlayer* owner) : CStructureCard(17, kKindAlteration, owner) {}

void CFortify::ArmorArea(CCreature* /*creature*/, int& value) { value += 1; }

CFalseProphet::CFalseProphet(CPlayer* owner) : CStructureCard(172, kKindAlteration, owner) {}

RuleAnswer CFalseProphet::CheckTargetSquare(CSpellHost* square) {
    return TownSquare(square, kRuleNoObjection);
}

// Vetoes without looking at who owns the town, so a change of owner doesn't lift it.
RuleAnswer CFalseProphet::AllowIncome() { return kRuleVeto; }

// ---- Timed structures ----

CCityState::CCityState(CPlayer* owner) : CStructureCard(152, kKindConjuration, owner) {}

// Together with AllowExitTo this seals the square both ways for every group, the owner's included,
// until the turn count in OnTurnStart() runs out.
RuleAnswer CCityState::AllowEnterFrom(CGroup* /*group*/, CSquare* /*from*/) { return kRuleVeto; }

RuleAnswer CCityState::AllowExitTo(CGroup* /*group*/, CSquare* /*to*/) { return kRuleVeto; }

void CCityState::OnTurnStart() { ExpireAfterTurns(*this, m_turns, 3); }

std::string CCityState::DescribeState() { return "turns=" + std::to_string(m_turns); }

CFertility::CFertility(CPlayer* owner) : CStructureCard(302, kKindConjuration, owner) {}

// Assigns instead of subtracting, so a rate of 3 or 2 left by earlier hooks becomes 0. An
// adjustment made afterwards, such as the -1 of CRunts, still applies on top, so the order of the
// hooks matters.
void CFertility::RecruitRate(int& value) { value = 0; }

void CFertility::OnTurnStart() { ExpireAfterTurns(*this, m_turns, 6); }

std::string CFertility::DescribeState() { return "turns=" + std::to_string(m_turns); }

// ---- Dracha's Trade ----

CDrachasTrade::CDrachasTrade(CPlayer* owner) : CStructureCard(711, kKindAlteration, owner) {}

RuleAnswer CDrachasTrade::CheckTargetSquare(CSpellHost* square) { return CastleSquare(square); }

// Pays once, at the first turn start after the card is in place. m_paid is set before the owner is
// looked up, so a castle with no owner at that moment uses up the payment.
void CDrachasTrade::OnTurnStart() {
    if (m_paid) return;
    m_paid = 1;
    CPlayer* owner = StructureOwner();
    if (!owner) return;
    int first = 0;
    int second = 0;
    // The powers follow the house of the player, not of the castle. Both start at 0, so one that
    // isn't filled in is skipped by AddToPool.
    GetHousePowers(owner->GetHouse(), first, second);
    AddToPool(owner, first, 6);
    AddToPool(owner, second, 3);
}

// The lasting price of the payment: the castle owner's income in the castle's own house power
// drops by 1, for example from 2 to 1. There is no floor here, so 0 becomes -1.
void CDrachasTrade::PlayerIncomeChange(CPlayer* player, int& income, int& powerBit) {
    CStructure* castle = Structure();
    if (!castle || !player || player != castle->GetOwner()) return;
    if (powerBit == castle->GetHouse()) income -= 1;
}

std::string CDrachasTrade::DescribeState() { return "paid=" + std::to_string(m_paid); }

// ---- Cards that act on every new recruit ----

CChangelings::CChangelings(CPlayer* owner) : CStructureCard(72, kKindAlteration, owner) {}

// The effect belongs to the card's owner, which need not be the player who holds the town when the
// recruit is made.
void CChangelings::OnRecruitCreated(CCreature* creature) {
    CastOnCreature(*this, new CChangelingTown(GetOwner()), creature, true);
}

CMasterSmith::CMasterSmith(CPlayer* owner) : CStructureCard(133, kKindAlteration, owner) {}

void CMasterSmith::OnRecruitCreated(CCreature* creature) {
    // The kind is tested before the effect is created, so other recruits cause no allocation.
    if (creature && creature->GetKind() == kCreatureWarrior) {
        CastOnCreature(*this, new CDwarvenBlade(GetOwner()), creature, true);
    }
}

CMasterBowyer::CMasterBowyer(CPlayer* owner) : CStructureCard(134, kKindAlteration, owner) {}

void CMasterBowyer::OnRecruitCreated(CCreature* creature) {
    if (creature && creature->GetKind() == kCreatureArcher) {
        CastOnCreature(*this, new CDjinniBow(GetOwner()), creature, true);
    }
}

CRunts::CRunts(CPlayer* owner) : CStructureCard(303, kKindAlteration, owner) {}

void CRunts::RecruitRate(int& value) { value -= 1; }

void CRunts::OnRecruitCreated(CCreature* creature) {
    // The same effect class as the Dwarven Blade, with -1 in place of +1; the final false keeps it
    // from being shown on the recruit.
    CastOnCreature(*this, new CEffect21(GetOwner(), -1), creature, false);
}

CFarmBoys::CFarmBoys(CPlayer* owner) : CStructureCard(306, kKindAlteration, owner) {}

RuleAnswer CFarmBoys::CheckTargetSquare(CSpellHost* square) {
    return TownSquare(square, kRuleNoObjection);
}

void CFarmBoys::Cast() {
    // Loaded when cast, so that cards made only to be asked load nothing.
    if (!GetSound()) SetSound(GetDuelServices().LoadSound("WAV_HOWDY", 1, 0));
    // Asked again after loading, because the load may have yielded no sound; the cast then simply
    // goes on in silence.
    if (CGameSound* sound = GetSound()) sound->Play(0, 0);
}

void CFarmBoys::OnRecruitCreated(CCreature* creature) {
    CastOnCreature(*this, new CFarmBoy(GetOwner()), creature, true);
}

// ---- Effects ----

CChangelingTown::CChangelingTown(CPlayer* owner)
    : CMinionSpell(kKindAlteration, owner, kTargetMinion) {
    SetName("Changling");
    SetDescription("Recruit is -1 damage and -3 hit points since it comes from a Changeling town.");
}

// Gives back the 3 points that MaxHitPoints() took off: a recruit at 4 of 7 goes to 7 of 10. The
// base cleanup comes first so that it also runs when the duel is ending, where the creature is
// left alone.
void CChangelingTown::ClearAttached() {
    CMinionSpell::ClearAttached();
    if (GetDuelServices().IsDuelEnding()) return;
    if (CCreature* creature = GetTarget()) creature->SetHitPoints(creature->GetRawValues().hitPoints + 3);
}

CFarmBoy::CFarmBoy(CPlayer* owner) : CEffect17(owner, -1) {
    SetName("Farm-Boy");
    SetDescription("Recruit is a Farm-Boy and starts at level 0.");
}

CDwarvenBlade::CDwarvenBlade(CPlayer* owner) : CEffect21(owner, 1) {
    SetName("Dwarven Blade");
    SetDescription("Recruit has +1 hand damage from Dwarven Blade forged by Master Smith.");
}

CDjinniBow::CDjinniBow(CPlayer* owner) : CEffect03(owner, 1) {
    SetName("Djinni Bow");
    SetDescription("Recruit has +1 missile damage from Djinni Bow shaped by Master Bowyer.");
}

CEffect28::CEffect28(CPlayer* owner) : CSpell(kKindAlteration, kTargetSquare, owner) {}

// Overwrites the value with one so low that ordinary bonuses added later can't lift it above zero:
// +1 afterwards still leaves -999.
void CEffect28::MissileDamageArea(CCreature* /*creature*/, int& value) { value = -1000; }

void CEffect28::DamageChangeArea(CCreature* /*creature*/, int& damage, int& damageMode) {
    // damageMode is a set of flags, so damage that combines the missile flag with others is
    // cancelled too, while damage without it passes unchanged.
    if (damageMode & kDamageMissile) damage = 0;
}

// ---- The factory's table ----

std::span<const CCardClass> StructureCardClasses() {
    // Static, because the returned span only points at the array and must outlive the call. Each
    // number has to match the id its class passes to its base constructor, as 28 does for
    // CValiantStand. The effects with their own kId aren't listed, since the cards create them
    // directly.
    static const CCardClass classes[] = {
        {12, MakeCard<CAltarOfBlood>},      {14, MakeCard<CInsurrection>},
        {17, MakeCard<CFortify>},           {18, MakeCard<CChangeOfHeart>},
        {26, MakeCard<COasis>},             {28, MakeCard<CValiantStand>},
        {42, MakeCard<CAncientKing>},       {72, MakeCard<CChangelings>},
        {116, MakeCard<CDragonsTeeth>},     {122, MakeCard<CSpawnOfToganni>},
        {133, MakeCard<CMasterSmith>},      {134, MakeCard<CMasterBowyer>},
        {139, MakeCard<CAstronomicClock>},  {145, MakeCard<CTheStarChamber>},
        {151, MakeCard<CCitizensMilitia>},  {152, MakeCard<CCityState>},
        {154, MakeCard<CArmyOfLight>},      {172, MakeCard<CFalseProphet>},
        {209, MakeCard<CIllWinds>},         {210, MakeCard<CBleakIsle>},
        {221, MakeCard<CGogarsWrath>},      {279, MakeCard<CCallToArms>},
        {280, MakeCard<CCitadel>},          {281, MakeCard<CRingOfLight>},
        {282, MakeCard<CNecropolis>},       {283, MakeCard<CWillToPower>},
        {284, MakeCard<CWorldDance>},       {302, MakeCard<CFertility>},
        {303, MakeCard<CRunts>},            {306, MakeCard<CFarmBoys>},
        {681, MakeCard<CAllies>},           {691, MakeCard<CBolsteringSpirit>},
        {705, MakeCard<CWarlord>},          {711, MakeCard<CDrachasTrade>},
    };
    return classes;
}
