/*
 * Carries out summoning cards and the abilities their monsters bring along. A cast reads the
 * card's row, puts a new group on the target square, fills it with monsters and hands each its
 * gifts, which are spells cast at once on the monster or the square. Those gifts stay behind as
 * hooks: the rules later ask them about a battle round, a death or hand damage, and they answer by
 * striking or rewarding the group that the carrier's group is fighting. One seed, the card's own,
 * feeds the group and the gifts with dice. Hooks that start something check first that the duel is
 * not ending.
 */
#include "game/cards/summon_cards.h"

#include <array>

#include "common/spell_cost.h"
#include "game/rules/creature.h"
#include "game/rules/duel_services.h"
#include "game/rules/engine_effects.h"
#include "game/rules/monster_group.h"
#include "game/rules/player.h"
#include "game/rules/square.h"
#include "game/rules/structure.h"

namespace {

// Card ids for CreateSpell. The first three are made as gifts in Give, the last three are cast by
// abilities on the opponent group.
constexpr int kSkirmishId = 344;
constexpr int kMountainClimbId = 356;
constexpr int kRedeemersSwordId = 213;
constexpr int kPlagueId = 176;
constexpr int kCleansingLightId = 148;
constexpr int kFireballId = 76;

// Diagonal neighbours do not count, nor does a town on the square itself. The town must belong to
// this very owner.
bool BesideOwnTown(CSquare* square, CPlayer* owner) {
    bool found = false;
    square->ForEachOrthogonalNeighbour([&](CSquare* n) {
        CStructure* town = n->GetStructure();
        if (n->GetStructureKind() == kStructureTown && town && town->GetOwner() == owner) {
            found = true;
        }
    });
    return found;
}

RuleAnswer Allow(bool allowed) { return allowed ? kRuleNoObjection : kRuleVeto; }

// A group that no monster joined leaves the board and is retired.
void DropEmptyGroup(CMonsterGroup* group, CSquare* square, CPlayer* owner) {
    // One member is enough to keep the group. Otherwise it is taken off the square and from its
    // owner before it is retired; with no owner it only leaves the square.
    if (group->CountMembers() != 0) return;
    square->RemoveGroup(group);
    if (owner) {
        owner->RemoveGroup(group);
        owner->RetireGroup(group);
    }
}

}  // namespace

// ---- The summoning card ----

CSummonCard::CSummonCard(int id, CPlayer* owner)
    : CCard(id, kKindSummoning, kTargetSquare, owner), m_row(FindSummonRow(id)) {}

// Applies the row's square rule. It restricts squares only: a host of another type fails the
// dynamic_cast and meets no objection here.
RuleAnswer CSummonCard::CheckTargetSquare(CSpellHost* host) {
    CSquare* square = dynamic_cast<CSquare*>(host);
    if (!square) return kRuleNoObjection;
    const TerrainType terrain = square->GetTerrainType();
    switch (m_row->square) {
        case SummonSquare::Any:
            return kRuleNoObjection;
        case SummonSquare::Forest:
            return Allow(terrain == kTerrainForest);
        case SummonSquare::Mountain:
            return Allow(terrain == kTerrainMountain);
        case SummonSquare::MountainOrVolcano:
            return Allow(terrain == kTerrainMountain || terrain == kTerrainVolcano);
        case SummonSquare::BesideOwnTown:
            return Allow(BesideOwnTown(square, GetOwner()));
        // Terrain is ignored when ForestExempt says so. A Wolf Pack from MakeWolfPack is exempt
        // and may land on a mountain, while one built with the default arguments needs a forest.
        case SummonSquare::ForestUnlessExempt:
            return Allow(ForestExempt() || terrain == kTerrainForest);
    }
    // Reached only when the row holds a value outside the listed cases, so an unknown square rule
    // forbids the cast.
    return kRuleVeto;
}

// Builds the group first and the monsters after it, because each monster is constructed with its
// group and must then be accepted by it. An empty group is cleaned up at the end, so no step in
// between has to care whether anyone joined.
void CSummonCard::Cast() {
    CSquare* square = GetTargetSquare();
    CPlayer* owner = GetOwner();
    if (!square || GetDuelServices().IsDuelEnding()) return;
    const CSummonRow& row = *m_row;
    // Held to the end of the cast, since the seed, the name, the gifts and Speak are still needed
    // from this card after other spells have been cast.
    const CSpellRef keep = CSpellRef::WhileHeld(this);

    CMonsterGroupWords words;
    // Home and spare go together: row 32 gets the target square and 2, row 15 gets no home and -1.
    words.home = row.home ? square : nullptr;
    words.spare = row.home ? 2 : -1;
    words.movesPerTurn = row.movesPerTurn;
    words.preyKinds = row.preyKinds;
    words.preySide = row.preySide;
    words.largestPrey = row.largestPrey;
    words.preyChoice = row.preyChoice;
    words.searchDepth = row.searchDepth;
    words.goal = row.goal;
    auto* group = new CMonsterGroup(owner, nullptr, words, GetSeed());
    square->AddGroup(group);
    // Separate from the home flag: row 327 claims territory without having a home. The target
    // square goes in first, then its neighbours.
    if (row.territory) {
        group->AddTerritorySquare(square);
        // Canonical order, so both computers walk the territory alike.
        square->ForEachNeighbour([group](CSquare* n) { group->AddTerritorySquare(n); }, false,
                                 owner);
    }

    // The house from the card's own cost record: cost changes in force do not touch it.
    const int house = GetSpellCost(GetId()).GetHouse();
    // A picture id of -1 means the card has none of its own, and the card id stands in.
    const int picture = GetPictureId() == -1 ? GetId() : GetPictureId();
    const std::string name = GetName();
    // MonsterCount is virtual: most cards take the row's count, so row 15 makes eight monsters,
    // but a Wolf Pack uses its own. Each monster gets its own set of gifts.
    for (int i = 0; i < MonsterCount(); ++i) {
        auto* monster = new CMonster(owner, group, row.hand, row.missile, row.hitPoints,
                                     row.armor, row.strikes, row.level, 0, house, name.c_str(),
                                     picture, GetId());
        // Passes over the two group cards, which have their own loop below. Row 109 shows both:
        // Missile Immunity is given here, before joining, and Mountain Climb only once the monster
        // is a member.
        auto giveMonsterGifts = [&] {
            for (SummonGift gift : row.gifts) {
                if (gift != SummonGift::Skirmish && gift != SummonGift::MountainClimb) {
                    Give(gift, monster, square);
                }
            }
        };
        // With this flag the monster already carries its gifts when AddMember looks at it; the
        // other rows give them only to a monster that was accepted.
        if (row.giftsBeforeJoining) giveMonsterGifts();
        if (!group->AddMember(monster, -1)) {
            // Nobody holds a monster its group refused: it becomes its owner's creature
            // holder and its gifts leave play.
            HoldRefusedCreature(owner, monster);
            // Skips the remaining gift steps, so a refused monster brings no Skirmish or Mountain
            // Climb to the square.
            continue;
        }
        if (!row.giftsBeforeJoining) giveMonsterGifts();
        // Group cards need a member to land on, so they go out after the monster joined.
        for (SummonGift gift : row.gifts) {
            // Runs once per joined monster, so a row with several monsters would cast the group
            // card several times. The rows with these gifts all have a count of 1.
            if (gift == SummonGift::Skirmish || gift == SummonGift::MountainClimb) {
                Give(gift, monster, square);
            }
        }
    }
    // Covers both a count of zero and a group that refused everyone. The group pointer must not be
    // used after this.
    DropEmptyGroup(group, square, owner);
    GetDuelServices().RedrawSquare(square);
    Speak();
}

// Makes the spell for one gift, aims it and casts it on behalf of this card. Two flags steer the
// aim: onSquare leaves the monster out as target, and seeded passes on the card's seed for gifts
// derived from CDiceAbility.
void CSummonCard::Give(SummonGift gift, CMonster* monster, CSquare* square) {
    CPlayer* owner = GetOwner();
    CSpell* spell = nullptr;
    bool onSquare = false;
    bool seeded = false;
    switch (gift) {
        case SummonGift::None:
            return;
        case SummonGift::Skirmish:
            spell = CreateSpell(kSkirmishId, owner);
            if (auto* skirmish = dynamic_cast<CLeavesAfterBattle*>(spell)) {
                skirmish->SetLeaveAfterBattle(false);
            }
            onSquare = true;
            break;
        case SummonGift::MountainClimb:
            spell = CreateSpell(kMountainClimbId, owner);
            onSquare = true;
            break;
        case SummonGift::MissileImmunity:
            spell = new CEffect36(owner);
            break;
        case SummonGift::DragonHide:
            spell = new CObsidianDragonAbility(owner);
            break;
        case SummonGift::BansheeWail:
            spell = new CBansheeEffect(owner);
            seeded = true;
            break;
        case SummonGift::PlagueBreath:
            spell = new CEffect48(owner);
            break;
        case SummonGift::PegasusWings:
            spell = new CPegasusAbility(owner);
            break;
        case SummonGift::SphereFlight:
            spell = new CEffect57(owner);
            break;
        case SummonGift::BrimstoneBreath:
            spell = new CEffect47(owner);
            break;
        case SummonGift::MinotaursAxe:
            spell = new CMinotaursAxe(owner);
            break;
        case SummonGift::GiantStomp:
            spell = new CEffect52(owner);
            seeded = true;
            break;
        case SummonGift::YfreetLight:
            spell = new CEffect53(owner);
            seeded = true;
            break;
        case SummonGift::SylphGrace:
            spell = new CEffect56(owner);
            break;
        case SummonGift::Bow:
            spell = new CBowAbility(owner, false);
            break;
        case SummonGift::RedeemersSword:
            spell = CreateSpell(kRedeemersSwordId, owner);
            // Made for recruits; retargeted so that it attaches to the monster.
            if (spell) spell->SetTargetKind(kTargetMinion);
            break;
        case SummonGift::HunterOfBeasts:
            spell = new CEffect59(owner);
            break;
    }
    // CreateSpell may have returned null, in which case the monster simply goes without this gift.
    if (!spell) return;
    spell->SetVisible(false);
    // A square gift gets only the square; a monster's gift gets both the monster and the square it
    // stands on.
    if (!onSquare) spell->SetTarget(monster);
    spell->SetTargetSquare(square);
    // Must come before the cast, so that the first draw already follows from the card's seed.
    if (seeded) spell->SetSeed(GetSeed());
    CastAtOnce(*this, spell, false, false, false, true);
}

// ---- Cards with more ----

const char* CYfreet::LineFor(int draw) {
    // Random includes its upper bound, so Speak draws 0 to 8 and each line gets three of the nine
    // values: 0 to 2, 3 to 5 and 6 to 8.
    if (draw < 3) return "From all bonds ye shall be freed, of all gifts robbed!";
    if (draw <= 5) return "Shalaballa, shalaboo!";
    return "As the Merciful is my shield, your enchantments shall not stand!";
}

void CYfreet::Speak() { GetDuelServices().AddToChatter("Yfreet", LineFor(Dice().Random(8)), 1, 1, 1); }

void CGiant::Speak() { GetDuelServices().AddToChatter("Giant", "Me grind you to dust!", 1, 1, 1); }

// Count and exemption have to be passed on: with the constructor's defaults, a copy of an exempt
// pack of five would become three wolves bound to a forest.
CSpell* CWolfPack::Clone() {
    auto* copy = new CWolfPack(GetOwner(), m_count, m_forestExempt != 0);
    // A seed of 0 is not passed on; the copy then keeps the one it was constructed with.
    if (GetSeed() != 0) copy->SetSeed(GetSeed());
    return copy;
}

CSpell* MakeWolfPack(CPlayer* owner, int count) { return new CWolfPack(owner, count, true); }

// ---- Abilities ----

const CValueChanges kAllCrossings{SetTo(MV::WaterCrossing, 1), SetTo(MV::DesertImmunity, 1),
                                  SetTo(MV::Flight, 1), SetTo(MV::MountainCrossing, 1),
                                  SetTo(MV::SwampExit, 1)};

CMonsterAbility::CMonsterAbility(int id, CPlayer* owner, CValueChanges values)
    : CValueHooks(values, kKindAlteration, owner, kTargetMinion), m_id(id) {
    SetVisible(false);
}

bool CMonsterAbility::Ending() { return GetDuelServices().IsDuelEnding(); }

// Null both when the carrier has no group and when that group has no partner, so callers need a
// single check.
CGroup* CMonsterAbility::OpponentGroup() const {
    CGroup* group = GetTargetGroup();
    return group ? group->GetPartner() : nullptr;
}

CCreature* CMonsterAbility::RandomOpponent(CCardRandom& dice) const {
    CGroup* opponent = OpponentGroup();
    const int count = opponent ? opponent->CountMembers(7) : 0;
    // An opponent emptied by another opening effect offers nobody (and draws nothing).
    if (count < 1) return nullptr;
    // The upper bound is included, hence count - 1: three members give an index from 0 to 2, a
    // single member always index 0.
    return opponent->GetMemberAt(dice.Random(count - 1));
}

// Does nothing without an opponent square or while the duel ends. The card belongs to the
// ability's owner, even though it lands on the other group.
void CMonsterAbility::CastOnOpponent(int cardId, bool visible, bool showFirst) {
    CGroup* opponent = OpponentGroup();
    CSquare* square = opponent ? opponent->GetSquare() : nullptr;
    if (!square || Ending()) return;
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    CSpell* spell = CreateSpell(cardId, GetOwner());
    if (!spell) return;
    // Keeps the new spell alive past its own cast, because ShowCard may still need it afterwards.
    const CSpellRef held(spell);
    spell->SetVisible(visible);
    spell->SetTargetSquare(square);
    if (showFirst) ShowCard(*spell);
    // A card shown beforehand is cast with this ability as the source, otherwise with the spell
    // itself. In the second case it is shown only if the cast gave back a spell.
    if (const CSpellRef cast = CastAtOnce(showFirst ? *this : *spell, spell); cast && !showFirst) {
        ShowCard(*spell);
    }
}

// Uses the question about the carrier's death as a trigger and never prevents it: every path
// answers with no objection. Only the first member decides whether the group is led by a monster,
// and a death outside battle leaves no armor.
RuleAnswer CObsidianDragonAbility::AllowDeath() {
    CGroup* opponent = OpponentGroup();
    CSquare* square = opponent ? opponent->GetSquare() : nullptr;
    CCreature* leader = opponent ? opponent->GetFirstMember() : nullptr;
    if (!square || !leader || leader->IsMonster() || Ending()) return kRuleNoObjection;
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    // Made for the dragon's owner, not for the player whose group receives it.
    auto* armor = new CObsidianArmor(GetOwner());
    armor->SetTargetSquare(square);
    armor->SetVisible(true);
    CastAtOnce(*this, armor);
    return kRuleNoObjection;
}

CObsidianArmor::CObsidianArmor(CPlayer* owner)
    : CGroupSpell(kKindAlteration, owner, kTargetRecruitGroup, false) {
    // The same number as the Obsidian Dragon's card id.
    SetPictureId(67);
    SetName("Obsidian Armor");
    SetDescription("+1 armor for slayers of the Obsidian Dragon.");
}

// The dice advance with each draw, and a clone takes over their current state, so it continues the
// same sequence. Nothing is drawn while the duel ends.
RuleAnswer CBansheeEffect::AllowBattleRound() {
    if (Ending()) return kRuleNoObjection;
    KillCreature(RandomOpponent(m_dice));
    return kRuleNoObjection;
}

RuleAnswer CEffect48::AllowBattleRound() {
    CastOnOpponent(kPlagueId, true, false);
    return kRuleNoObjection;
}

RuleAnswer CEffect47::AllowBattleRound() {
    // The fireball stays invisible as a spell, so it is shown before the cast; the plague above is
    // visible and shown after it.
    CastOnOpponent(kFireballId, false, true);
    return kRuleNoObjection;
}

RuleAnswer CEffect53::AllowBattleRound() {
    CastOnOpponent(kCleansingLightId, false, true);
    return kRuleNoObjection;
}

// The axe goes by position in the group, not by who struck the blow: with an archer first and a
// swordsman second, the swordsman gets it. A group of archers gets nothing. The search does not
// look past a monster, which CEffect50::CheckTarget then vetoes.
RuleAnswer CMinotaursAxe::AllowDeath() {
    CGroup* opponent = OpponentGroup();
    if (!opponent || Ending()) return kRuleNoObjection;
    CCreature* slayer = nullptr;
    for (CCreature* member : opponent->GetMembers()) {
        if (!member->IsArcher()) {
            slayer = member;
            break;
        }
    }
    if (!slayer) return kRuleNoObjection;
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    auto* axe = new CEffect50(GetOwner());
    axe->SetVisible(true);
    axe->SetTarget(slayer);
    axe->SetTargetSquare(opponent->GetSquare());
    CastAtOnce(*this, axe);
    return kRuleNoObjection;
}

CEffect50::CEffect50(CPlayer* owner) : CEffect21(owner, 1) {
    SetName("Minotaur's Axe");
    SetDescription("+1 hand damage for recruit who slew the Minotaur.");
}

// A missing target is no reason to object; only a monster is turned down.
RuleAnswer CEffect50::CheckTarget() {
    CCreature* target = GetTarget();
    return target && target->IsMonster() ? kRuleVeto : kRuleNoObjection;
}

CEffect52::CEffect52(CPlayer* owner)
    : CDiceAbility(kId, owner, {SetTo(MV::MountainCrossing, 1)}) {
    // Runs for clones too, since Clone goes through this constructor.
    SetSound(GetDuelServices().LoadSound("WAV_MOUNTAIN", 1, 0));
}

RuleAnswer CEffect52::AllowBattleRound() {
    if (Ending()) return kRuleNoObjection;
    // With nobody to hit there is neither damage nor sound. The ability is held during the damage
    // because its sound is read afterwards.
    if (CCreature* victim = RandomOpponent(m_dice)) {
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        DamageTarget(5, victim, true);
        if (CGameSound* sound = GetSound()) sound->Play(0, 0);
    }
    return kRuleNoObjection;
}

// Changes the passed value in place: a hand damage of 3 becomes 5 against a monster and stays 3
// against a recruit or with no opponent.
void CEffect59::HandDamage(int& value) {
    CCreature* carrier = GetTarget();
    CCreature* opponent = carrier ? carrier->GetOpponent() : nullptr;
    if (opponent && opponent->IsMonster()) value += 2;
}

// ---- The family ----

std::span<const CCardClass> SummonCardClasses() {
    // Static, so the returned span stays valid after the call. Each id must match the one the
    // class passes to CSummonCard and must have a row in the summon table.
    static constexpr CCardClass kClasses[] = {
        {15, MakeCard<CLegionOfTheDead>},  {32, MakeCard<CWerewolf>},
        {39, MakeCard<CMechanicalMan>},    {40, MakeCard<CRevenants>},
        {41, MakeCard<CSkeleton>},         {59, MakeCard<CStalkingBlyk>},
        {60, MakeCard<CTrolls>},           {64, MakeCard<CManOfIron>},
        {67, MakeCard<CObsidianDragon>},   {68, MakeCard<CManticore>},
        {69, MakeCard<CTreeMan>},          {71, MakeCard<CBanshee>},
        {80, MakeCard<CBogHorror>},        {109, MakeCard<CSkeletalHorror>},
        {130, MakeCard<CHuntsman>},        {177, MakeCard<CGolem>},
        {223, MakeCard<CPrismaticSerpent>}, {276, MakeCard<CSylph>},
        {312, MakeCard<CMinotaur>},        {313, MakeCard<CBoggart>},
        {317, MakeCard<CYfreet>},          {318, MakeCard<CPegasus>},
        {321, MakeCard<CGiant>},           {324, MakeCard<CCelestialSphere>},
        {325, MakeCard<CMalochHorror>},    {327, MakeCard<CBrimstoneDragon>},
        {676, MakeCard<CWolfPack>},        {704, MakeCard<CHomunculi>},
    };
    return kClasses;
}
