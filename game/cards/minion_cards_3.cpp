/*
 * Builds minion cards from small rule tables and adds hook code where the effect depends on play.
 * The helpers at the top fill the CMinionRules that a constructor hands to CMinionCard. Cards with
 * a running bonus keep it in m_bonus, and their RaiseByBonus entry counts it into hand damage.
 * Cards that act through other spells create them, aim them and cast them at once, or let them
 * ride on the group. Random picks make a bounded number of tries, so a cast cannot loop forever.
 */
#include "game/cards/minion_cards_3.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>

#include "common/card_data.h"
#include "common/spell_cost.h"
#include "game/rules/board_types.h"
#include "game/rules/creature.h"
#include "game/rules/engine_effects.h"
#include "game/rules/group.h"
#include "game/rules/piece_services.h"
#include "game/rules/spell_list.h"
#include "game/rules/square.h"

namespace {

bool Ending() { return GetDuelServices().IsDuelEnding(); }

// A sum that stays inside the 32-bit range, so both computers agree however long it grows.
int SaturatingAdd(int a, int b) {
    // Added in 64 bits because signed 32-bit overflow is undefined; 2147483647 + 1 is clamped back
    // to 2147483647.
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<int>(std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// The base for cards that only change values; by default they take any target the card's kind
// allows and do not stack.
CMinionRules ValuesOnly(CValueChanges values, MinionTarget target = MinionTarget::Any,
                        bool stack = false) {
    CMinionRules rules;
    rules.values = values;
    rules.target = target;
    rules.stack = stack;
    return rules;
}

// With true the creature is also healed in full at the cast, as well as losing its minion spells.
CMinionRules Dispels(bool fullHealFirst) {
    CMinionRules rules;
    rules.castFullHeal = fullHealFirst;
    rules.castDispel = MinionDispel::MinionSpells;
    return rules;
}

// Healing by the same n as the raise keeps the creature's wounds as they were: with n = 3, a
// creature at 5 of 8 goes to 8 of 11.
CMinionRules HealsAndRaises(int n, bool bounce) {
    CMinionRules rules;
    rules.values = {Raise(MinionValue::MaxHitPoints, n)};
    rules.castHeal = n;
    rules.bouncePlainRecruits = bounce;
    return rules;
}

CMinionRules BounceOnly() {
    CMinionRules rules;
    rules.bouncePlainRecruits = true;
    return rules;
}

CMinionRules DamageEachTurn(int n) {
    CMinionRules rules;
    rules.damageEachTurn = n;
    return rules;
}

// The amount is not fixed here: it is the card's current bonus, so the card's hooks change hand
// damage just by changing m_bonus.
CMinionRules WithBonus(MinionTarget target) {
    return ValuesOnly({RaiseByBonus(MinionValue::Hand)}, target);
}

// For cards whose effects ride on the group; the flag makes those riders go when the card's
// creature dies.
CMinionRules Riders(CValueChanges values) {
    CMinionRules rules = ValuesOnly(values);
    rules.dropsRidersOnDeath = true;
    return rules;
}

// The spell is aimed at the creature where it stands.
CSpell* AimAt(CSpell* spell, CCreature* creature) {
    // Creature and square are set together so they agree. The spell is returned so the call can
    // sit inside a cast.
    spell->SetTarget(creature);
    spell->SetTargetSquare(creature->GetSquare());
    return spell;
}

}  // namespace

// ---- Cards that are their rules alone ----

CCarapace::CCarapace(CPlayer* owner)
    : CMinionCard(293, kKindAlteration, owner, kTargetMinion,
                  ValuesOnly({Raise(MinionValue::Armor, 1)})) {}

CJaguarsBlood::CJaguarsBlood(CPlayer* owner)
    : CMinionCard(294, kKindAlteration, owner, kTargetMinion, HealsAndRaises(3, false)) {}

CShellOfGold::CShellOfGold(CPlayer* owner)
    : CMinionCard(295, kKindManifestation, owner, kTargetMinion, Dispels(false)) {}

CTrueAim::CTrueAim(CPlayer* owner)
    : CMinionCard(
          296, kKindAlteration, owner, kTargetRecruit,
          ValuesOnly({Raise(MinionValue::Missile, 1)}, MinionTarget::ArcherRecruits, true)) {}

CPantogarsCurse::CPantogarsCurse(CPlayer* owner)
    : CMinionCard(297, kKindAlteration, owner, kTargetMinion,
                  ValuesOnly({Lower(MinionValue::Hand, 1)}, MinionTarget::NonArchers)) {}

CWinnowingSigil::CWinnowingSigil(CPlayer* owner)
    : CMinionCard(692, kKindManifestation, owner, kTargetMinion, Dispels(false)) {}

CPower::CPower(CPlayer* owner)
    : CMinionCard(694, kKindAlteration, owner, kTargetMinion,
                  ValuesOnly({Raise(MinionValue::Hand, 1)}, MinionTarget::NonArchers)) {}

CHypnoticTrance::CHypnoticTrance(CPlayer* owner)
    : CMinionCard(697, kKindAlteration, owner, kTargetMonster,
                  ValuesOnly({Lower(MinionValue::Level, 1)})) {}

CVenomdBlade::CVenomdBlade(CPlayer* owner)
    : CMinionCard(701, kKindAlteration, owner, kTargetRecruit,
                  ValuesOnly({Raise(MinionValue::Hand, 2)}, MinionTarget::NonArchers)) {}

CSecondChance::CSecondChance(CPlayer* owner)
    : CMinionCard(702, kKindManifestation, owner, kTargetRecruit, Dispels(true)) {}

CUnholyAura::CUnholyAura(CPlayer* owner)
    : CMinionCard(707, kKindAlteration, owner, kTargetMinion, BounceOnly()) {}

CSpectresCurse::CSpectresCurse(CPlayer* owner)
    : CMinionCard(712, kKindAlteration, owner, kTargetMinion, DamageEachTurn(1)) {}

// The values then read as 0 (a creature's damage is never below 0).
CPacifism::CPacifism(CPlayer* owner)
    : CMinionCard(713, kKindAlteration, owner, kTargetRecruit,
                  ValuesOnly({Lower(MinionValue::Hand, 1000), Lower(MinionValue::Missile, 1000)})) {
}

// ---- Fairie Knight ----

CFairieKnight::CFairieKnight(CPlayer* owner)
    : CMinionCard(708, kKindAlteration, owner, kTargetRecruit, HealsAndRaises(2, true)) {}

// Losing the card can only lower hit points: a creature already at or below the cap keeps what it
// has, and a dead one is left alone.
void CFairieKnight::ClearAttached() {
    CMinionCard::ClearAttached();
    if (Ending()) return;
    CCreature* creature = GetTarget();
    if (!creature || !creature->IsAlive()) return;
    // The maximum is read after the card stopped counting, as it stands at this moment.
    const int cap = creature->GetMaxHitPoints() - 2;
    if (creature->GetHitPoints() > cap) creature->SetHitPoints(cap);
}

// ---- Demon's Tongue ----

CDemonsTongue::CDemonsTongue(CPlayer* owner)
    : CMinionCard(171, kKindAlteration, owner, kTargetRecruit,
                  WithBonus(MinionTarget::NonArchers)) {}

// One more hand damage for each kill reported. Nothing in this class's code here sets the bonus
// back, so it carries over from battle to battle.
void CDemonsTongue::OnKill() { m_bonus = SaturatingAdd(m_bonus, 1); }

// ---- Berserker Blade ----

CBerserkerBlade::CBerserkerBlade(CPlayer* owner)
    : CMinionCard(222, kKindAlteration, owner, kTargetRecruit,
                  WithBonus(MinionTarget::NonArchers)) {}

RuleAnswer CBerserkerBlade::AllowBattleRound() {
    // Cleared here as well as at battle end, so a bonus left from earlier does not enter this
    // battle.
    m_bonus = 0;
    return kRuleNoObjection;
}

void CBerserkerBlade::OnBattleEnd() { m_bonus = 0; }

void CBerserkerBlade::DamageChange(int& damage, int& damageMode) {
    // The base goes first and may change the damage, so the bonus counts what it leaves. Blows of
    // 3 and then 2 in one battle give a bonus of 5.
    CMinionCard::DamageChange(damage, damageMode);
    // Only blows taken while the battle is shown count; spells between battles do not.
    if (GetDuelServices().IsCombatPanelActive()) m_bonus = SaturatingAdd(m_bonus, damage);
}

// ---- Redeemer's Sword ----

namespace {

// The same house numbers as in HouseOfNation below, where 8 belongs to the Keeper and 9 to the
// Shadow.
constexpr int kHouseDeath = 8;
constexpr int kHouseDespair = 9;

bool IsDarkHouse(int house) { return house == kHouseDeath || house == kHouseDespair; }

}  // namespace

CRedeemersSword::CRedeemersSword(CPlayer* owner)
    : CMinionCard(213, kKindAlteration, owner, kTargetRecruit,
                  ValuesOnly({}, MinionTarget::NonArchers)) {}

int CRedeemersSword::HouseOf(CSpell* spell) {
    // The cost table's own record: cost changes of the owner's cards never move the house.
    return spell ? GetSpellCost(spell->GetId()).GetHouse() : 0;
}

// Vetoes spells aimed at minions that come from the two dark houses. Other spells get the base
// answer, so the ordinary target rules still hold.
RuleAnswer CRedeemersSword::AllowTarget(CSpell* spell) {
    if (spell && IsMinionTargetKind(spell->GetTargetKind()) && IsDarkHouse(HouseOf(spell))) {
        return kRuleVeto;
    }
    return CMinionCard::AllowTarget(spell);
}

// Worked out at each call rather than put in the value list, because it depends on the opponent of
// the moment.
void CRedeemersSword::HandDamage(int& value) {
    CCreature* creature = GetTarget();
    CCreature* opponent = creature ? creature->GetOpponent() : nullptr;
    auto* monster = opponent && opponent->IsMonster() ? dynamic_cast<CMonster*>(opponent) : nullptr;
    // 4 against a monster of house 8 or 9, otherwise 2, also with no opponent. The house is read
    // through CMonster, so a recruit opponent gives 2.
    value += monster && IsDarkHouse(monster->GetHouse()) ? 4 : 2;
}

// ---- Prophet ----

CProphet::CProphet(CPlayer* owner)
    : CMinionCard(190, kKindAlteration, owner, kTargetRecruit, CMinionRules{}) {}

int CProphet::HouseOfNation(int nation) {
    // Each of the twelve houses appears once. A nation not in the table gives 0, which the caller
    // takes as no house.
    static constexpr std::pair<int, int> kHouses[] = {
        {kNationCyclops, 6},  {kNationDjinn, 12}, {kNationDwarf, 1},  {kNationElf, 2},
        {kNationGargoyle, 5}, {kNationHuman, 11}, {kNationImp, 10},   {kNationKeeper, 8},
        {kNationMisfit, 7},   {kNationSatyr, 4},  {kNationShadow, 9}, {kNationVision, 3},
    };
    for (const auto& [n, house] : kHouses) {
        if (n == nation) return house;
    }
    return 0;
}

void CProphet::PlayerIncomeChange(CPlayer* player, int& income, int& powerBit) {
    CCreature* creature = GetTarget();
    if (!creature || !player || player != GetOwner()) return;
    // Read from the creature at each call, so if its nation changes, as Forbidden Ichor does, the
    // extra income moves to the new nation's house.
    const int house = HouseOfNation(creature->GetNation());
    if (house == 0) return;
    int firstPower = 0;
    int secondPower = 0;
    GetHousePowers(house, firstPower, secondPower);
    // One test for both powers, so a call adds at most 1: an income of 2 in either of the house's
    // powers becomes 3, and other powers stay as they are.
    if (powerBit == firstPower || powerBit == secondPower) income += 1;
}

// ---- Leadership ----

CLeadership::CLeadership(CPlayer* owner)
    : CMinionCard(214, kKindAlteration, owner, kTargetRecruit,
                  Riders({Raise(MinionValue::Level, 1)})) {}

// The level is the card's own value on its target, while the hand damage needs a rider to reach
// the rest of the group.
void CLeadership::Cast() {
    CMinionCard::Cast();
    // The group's hand damage goes with the leader; its effect minds no creature of its own.
    RideOnCard(*this, new CEffect20(this, GetOwner(), nullptr));
}

CEffect20::CEffect20(CSpell* carrier, CPlayer* owner, CCreature* cardCreature)
    : CRider(kId, carrier, owner, cardCreature, {Raise(MinionValue::Hand, 1)}) {}

// ---- Shaman's Walk ----

CShamansWalk::CShamansWalk(CPlayer* owner)
    : CMinionCard(187, kKindAlteration, owner, kTargetRecruit, Riders({})) {}

void CShamansWalk::Cast() {
    CMinionCard::Cast();
    // The rider is tied to this creature, so without a target there is nothing to attach and the
    // cast ends with the base part.
    if (CCreature* creature = GetTarget()) {
        RideOnCard(*this, new CEffect26(this, GetOwner(), creature));
    }
}

// The values are set to 1, not raised by 1, so a second source of the same ability does not push
// them to 2.
CEffect26::CEffect26(CSpell* carrier, CPlayer* owner, CCreature* cardCreature)
    : CRider(kId, carrier, owner, cardCreature,
             {SetTo(MinionValue::WaterCrossing, 1), SetTo(MinionValue::DesertImmunity, 1),
              SetTo(MinionValue::Flight, 1), SetTo(MinionValue::MountainCrossing, 1),
              SetTo(MinionValue::SwampExit, 1)}) {}

// ---- Reanimate ----

CReanimate::CReanimate(CPlayer* owner)
    : CMinionCard(167, kKindConjuration, owner, kTargetMinion, CMinionRules{}) {}

// Turns the death into a full heal and a lost level. The card then leaves play, so it cannot stop
// a later death.
RuleAnswer CReanimate::AllowDeath() {
    CCreature* creature = GetTarget();
    if (!creature || Ending()) return kRuleNoObjection;
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    {
        CBattlePause pause("Reanimate Pause Combat", "Reanimate Restart Combat", true);
        auto* effect = new CEffect55(GetOwner());
        effect->SetName("Reanimated");
        effect->SetDescription("Minion is -1 level because it was Reanimated.");
        AimAt(effect, creature);
        // Filled up before the cast below, so the effect lands on a creature that already has its
        // hit points back.
        creature->SetHitPoints(creature->GetMaxHitPoints());
        GetDuelServices().RedrawCreature(creature);
        // The dying creature stays a target while its death is decided, so the level loss
        // lands.
        CastAtOnce(*this, effect);
        ShowCard(*this);
    }
    // Outside the block on purpose: the battle pause ends first, then the card leaves, while the
    // held reference keeps it valid to the end.
    RemoveFromPlay();
    return kRuleVeto;
}

CEffect55::CEffect55(CPlayer* owner) : CMinionSpell(kKindAlteration, owner, kTargetMinion) {}

// ---- Hero's Legacy ----

CHerosLegacy::CHerosLegacy(CPlayer* owner)
    : CMinionCard(300, kKindConjuration, owner, kTargetRecruit, CMinionRules{}) {}

// The death is not stopped; it only triggers the legacy. The dying creature is still in its group
// here, so the loop must skip it.
RuleAnswer CHerosLegacy::AllowDeath() {
    CCreature* creature = GetTarget();
    if (!creature || Ending()) return kRuleNoObjection;
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    {
        CBattlePause pause("Hero's Legacy Pause Combat", "Hero's Legacy Combat");
        bool others = false;
        ForEachMember(creature->GetGroup(), [this, creature, &others](CCreature* member) {
            if (member == creature) return;
            others = true;
            // A new effect for each member, since a spell holds a single target: in a group of
            // three, the death hands out two.
            auto* effect = new CEffect40(GetOwner());
            effect->SetName("Effect: Legacy");
            effect->SetDescription("Recruit is +1 level from a Hero's Legacy.");
            CastAtOnce(*this, AimAt(effect, member));
            GetDuelServices().RedrawCreature(member);
        });
        // A creature that dies alone leaves no legacy, so the card is not shown, but it is still
        // used up below.
        if (others) ShowCard(*this);
    }
    RemoveFromPlay();
    return kRuleNoObjection;
}

// ---- Forbidden Ichor ----

namespace {

// Nations whose recruits are trained to 2 more hit points.
bool IsSturdyNation(int nation) {
    // These three nations have no training effect. Their 2 hit points sit in the base maximum, so
    // Forbidden Ichor must undo them by arithmetic.
    return nation == kNationMisfit || nation == kNationCyclops || nation == kNationGargoyle;
}

// The id of the training effect that recruits of the nation carry (0: none).
int TrainingEffectId(int nation) {
    // Covers the nine nations that IsSturdyNation does not; the three sturdy ones fall to the
    // default and give 0.
    switch (nation) {
        case kNationDwarf:
        case kNationShadow:
            return CEffect04::kId;
        case kNationDjinn:
        case kNationVision:
            return CEffect27::kId;
        case kNationImp:
        case kNationKeeper:
        case kNationHuman:
        case kNationElf:
        case kNationSatyr:
            return CEffect43::kId;
        default:
            return 0;
    }
}

// A nation is one bit, 1 << 0 to 1 << 11, so a draw from 0 to 11 names one of them.
constexpr int kNationKinds = 12;

}  // namespace

CForbiddenIchor::CForbiddenIchor(CPlayer* owner)
    : CMinionCard(706, kKindManifestation, owner, kTargetRecruit, CMinionRules{}) {}

// Gives the recruit a different nation in three steps: draw the nation, take away the old
// training, add the new. The old nation is kept in a local because both the draw and the undoing
// need it.
void CForbiddenIchor::Cast() {
    CCreature* recruit = GetTarget();
    if (!recruit) return;
    const int oldNation = recruit->GetNation();
    CPlayer* owner = recruit->GetOwner();
    // The clamp keeps the shift count within the twelve nations whatever the dice return.
    auto draw = [this] { return std::clamp(Dice().Random(kNationKinds - 1), 0, kNationKinds - 1); };
    int r = draw();
    // A bounded number of draws; after that the next nation in turn, alike on both computers.
    for (int draws = 1; (1 << r) == oldNation && draws < kMaxDraws; ++draws) r = draw();
    // Reached with the old nation still drawn only when the tries ran out. Bit 3 then becomes bit
    // 4, and bit 11 wraps round to bit 0, so the nation does change.
    if ((1 << r) == oldNation) r = (r + 1) % kNationKinds;
    const int newNation = 1 << r;

    // The old training is undone: on the base maximum, so other cards' changes stay theirs.
    if (IsSturdyNation(oldNation)) {
        recruit->SetBaseMaxHitPoints(recruit->GetBaseMaxHitPoints() - 2);
    } else if (const int id = TrainingEffectId(oldNation)) {
        CSpellList* attached = recruit->GetAttachedSpells();
        // A recruit may have lost its training, for example to a dispel; then there is nothing to
        // undo.
        if (CSpell* training = attached ? attached->FindById(id) : nullptr) {
            // Out of play, so its owner's list lets it go as well.
            const CSpellRef keep = CSpellRef::WhileHeld(training);
            training->RemoveFromPlay();
        }
    }

    if (IsSturdyNation(newNation)) {
        // Current hit points rise along with the maximum, so the new training does not show up as
        // a wound: 6 of 8 becomes 8 of 10.
        recruit->SetHitPoints(recruit->GetHitPoints() + 2);
        recruit->SetBaseMaxHitPoints(recruit->GetBaseMaxHitPoints() + 2);
    } else if (CSpell* training = MakeTrainingEffect(newNation, owner)) {
        // Hidden, so the training does not show as a card on the recruit.
        training->SetVisible(false);
        AimAt(training, recruit);
        // A refused training effect has no holder, so it is discarded here; the nation changes all
        // the same.
        if (!GetDuelServices().CastHelperSpell(nullptr, training, false, false, false, true)) {
            DiscardSpell(training);
        }
    }
    // Set last, after the training has been swapped, and followed by a redraw so the picture shows
    // the new nation.
    recruit->SetNation(newNation);
    GetDuelServices().RedrawCreature(recruit);
}

// ---- Chaos Feature ----

CChaosFeature::CChaosFeature(CPlayer* owner)
    : CMinionCard(710, kKindManifestation, owner, kTargetMinion, CMinionRules{}) {}

// Puts one random card from kCards on the target. A draw that cannot be created or cast uses up a
// try, and if all tries fail the cast ends with no effect.
void CChaosFeature::Cast() {
    CCreature* target = GetTarget();
    if (!target) return;
    // The highest index into kCards, taken from the array's size so the draw follows the list when
    // cards are added or removed.
    constexpr int kLast = static_cast<int>(std::size(kCards)) - 1;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int r = std::clamp(Dice().Random(kLast), 0, kLast);
        // The new card belongs to this card's owner, whoever owns the target.
        CSpell* card = GetPieceServices().CreateSpell(kCards[r], GetOwner());
        if (!card) continue;
        card->SetVisible(true);
        // A refused card is dropped by the cast.
        const CSpellRef cast = CastAtOnce(*this, AimAt(card, target));
        if (!cast) continue;
        // Shows the drawn card, not this one, so the players see what the target received. The
        // return keeps it to one card.
        ShowCard(*card);
        return;
    }
}

// ---- The factory's table ----

std::span<const CCardClass> MinionCardClasses3() {
    // The span points into this array, which is static so that it outlives the call. A new card
    // needs its line here, with the same id as in its constructor.
    static const CCardClass classes[] = {
        {167, MakeCard<CReanimate>},      {171, MakeCard<CDemonsTongue>},
        {187, MakeCard<CShamansWalk>},    {190, MakeCard<CProphet>},
        {213, MakeCard<CRedeemersSword>}, {214, MakeCard<CLeadership>},
        {222, MakeCard<CBerserkerBlade>}, {293, MakeCard<CCarapace>},
        {294, MakeCard<CJaguarsBlood>},   {295, MakeCard<CShellOfGold>},
        {296, MakeCard<CTrueAim>},        {297, MakeCard<CPantogarsCurse>},
        {300, MakeCard<CHerosLegacy>},    {692, MakeCard<CWinnowingSigil>},
        {694, MakeCard<CPower>},          {697, MakeCard<CHypnoticTrance>},
        {701, MakeCard<CVenomdBlade>},    {702, MakeCard<CSecondChance>},
        {706, MakeCard<CForbiddenIchor>}, {707, MakeCard<CUnholyAura>},
        {708, MakeCard<CFairieKnight>},   {710, MakeCard<CChaosFeature>},
        {712, MakeCard<CSpectresCurse>},  {713, MakeCard<CPacifism>},
    };
    return classes;
}
