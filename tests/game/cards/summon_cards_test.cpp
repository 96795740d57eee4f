// The summoning cards: every card on the harness from both seats, and on the real duel
// object the summon table, the square tests, the speech and the abilities with rules of
// their own.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "card_harness.h"
#include "common/spell_cost.h"
#include "duel_fixture.h"
#include "game/cards/summon_cards.h"
#include "game/rules/engine_effects.h"
#include "game/rules/monster_group.h"
#include "glitch_log.h"

namespace cards_test {
namespace {

// Runs the harness cases whose names begin with "summon_". The seven-character prefix is cut off
// and the rest must be all digits for a case to count as a card, so a name such as summon_69
// raises the count while one with a further word after the number is run but not counted. Adding a
// summoning card therefore means adding its numbered case and raising the 28 below.
TEST(SummonTable, EveryCaseFromBothSeatsWithoutGlitches) {
    int cases = 0;
    for (const std::string& name : card_harness::CaseNames()) {
        if (name.rfind("summon_", 0) != 0) continue;
        if (name.find_first_not_of("0123456789", 7) == std::string::npos) ++cases;
        SCOPED_TRACE(name);
        // A new log for each case, so a glitch is reported under the case that caused it.
        GlitchLog log("summon");
        const card_harness::CaseReport report =
            card_harness::RunBothSeats((*card_harness::FindCase(name))());
        EXPECT_TRUE(report.ok()) << report.Text();
        // An assertion that ends the test, because the next line indexes both runs.
        ASSERT_EQ(report.runs.size(), 2u);
        // The two seats must produce the same sequence of hashes, so a card that treats one seat
        // differently shows up here even when each run passes by itself.
        EXPECT_EQ(report.runs[0].hashes, report.runs[1].hashes);
        const std::vector<std::string> glitches = log.Glitches();
        // The streamed message is evaluated only when the expectation fails, so front() is not
        // called on an empty vector.
        EXPECT_TRUE(glitches.empty()) << glitches.front();
    }
    EXPECT_EQ(cases, 28) << "one case per summoning card";
}

// ---- On the duel object ----

// The ids a gift leaves on its monster.
int GiftId(SummonGift gift) {
    // The switch has no default, which lets a compiler that warns about unhandled enumerators
    // point out a new gift. SummonTable translates the rows' gifts through this mapping and then
    // counts the attached spells carrying the resulting id.
    switch (gift) {
        case SummonGift::None: return 0;
        case SummonGift::Skirmish: return 344;
        case SummonGift::MountainClimb: return 356;
        case SummonGift::MissileImmunity: return CEffect36::kId;
        case SummonGift::DragonHide: return CObsidianDragonAbility::kId;
        case SummonGift::BansheeWail: return CBansheeEffect::kId;
        case SummonGift::PlagueBreath: return CEffect48::kId;
        case SummonGift::PegasusWings: return CPegasusAbility::kId;
        case SummonGift::SphereFlight: return CEffect57::kId;
        case SummonGift::BrimstoneBreath: return CEffect47::kId;
        case SummonGift::MinotaursAxe: return CMinotaursAxe::kId;
        case SummonGift::GiantStomp: return CEffect52::kId;
        case SummonGift::YfreetLight: return CEffect53::kId;
        case SummonGift::SylphGrace: return CEffect56::kId;
        case SummonGift::Bow: return CBowAbility::kId;
        case SummonGift::RedeemersSword: return 213;
        case SummonGift::HunterOfBeasts: return CEffect59::kId;
    }
    // Reached only by a value outside the cases above. Such a gift would be looked up as id 0, the
    // same answer as None.
    return 0;
}

// A volcano for the square tests.
class CTestVolcano : public CTerrainBase {
public:
    explicit CTestVolcano(CPlayer* owner) : CTerrainBase(owner, "Volcano", -1, "") {}
    int GetId() override { return 2000000099; }
    int GetTerrainType() override { return kTerrainVolcano; }
};

// Helpers for casting on a real duel. Summon casts a card that is already built, SummonAt builds
// one by id and hands back the group standing on the square, and Terrain prepares squares that the
// card's own test will accept. Recruits supplies opponents, and CountId tells how often an ability
// sits on a creature.
class SummonTest : public DuelTest {
protected:
    // The card of the owner resolved on the square as a cast card is; null when refused.
    CSpell* Summon(CSpell* card, CSquare* square, int seed) {
        if (!card) return nullptr;
        // The seed goes in before the cast, since the summoned group and abilities take their dice
        // from it; tests read that state back afterwards.
        card->SetSeed(seed);
        card->SetTargetSquare(square);
        // The card's own square test runs first, and the cast is not attempted if it refuses.
        // Either refusal discards the card, so after a null result the caller must not use its
        // pointer again.
        if (!RulePasses(card->CheckTargetSquare(square)) ||
            !dlg->CastHelperSpell(nullptr, card, false, false, true, false)) {
            DiscardSpell(card);
            return nullptr;
        }
        return card;
    }
    // Null means either that the card was refused or that the group on the square is no monster
    // group; the cast of a null group also gives null. The card itself is not returned, so tests
    // that need it call Summon directly.
    CMonsterGroup* SummonAt(int id, CPlayer* owner, int x, int y, int seed = 1) {
        if (!Summon(CreateSpell(id, owner), At(x, y), seed)) return nullptr;
        return dynamic_cast<CMonsterGroup*>(At(x, y)->GetGroup());
    }
    void Terrain(CSpell* terrain, int x, int y) {
        terrain->SetTargetSquare(At(x, y));
        // A failed assertion in this helper returns from the helper only; the calling test records
        // the failure and carries on.
        ASSERT_EQ(dlg->CastHelperSpell(nullptr, terrain, true, true, false, false), 1);
    }
    static int CountId(CCreature* creature, int id) {
        int count = 0;
        // The guard is held for the whole walk over the attached spells.
        CSpellList::WalkGuard guard;
        for (CSpellList* n = creature->GetAttachedSpells(); n; n = n->Next(true)) {
            // Marked nodes are left out of the count, whereas FindAbility below does not look at
            // the mark.
            if (n->GetSpell() && n->GetSpell()->GetId() == id && !n->IsMarked()) ++count;
        }
        return count;
    }
    // Puts a new group on the square with one member per entry of the list: true gives an archer
    // of hand damage 0, false a warrior of hand damage 2, 9 hit points and armor 1. Tests compare
    // list index i with GetMemberAt(i), so the members must stay in list order.
    CGroup* Recruits(CPlayer* owner, int x, int y, const std::vector<bool>& archers) {
        CSquare* square = At(x, y);
        auto* group = new CGroup(owner, square, 0);
        square->AddGroup(group);
        for (const bool archer : archers) {
            // The two branches have different pointer types, so one is cast to the base to give
            // the conditional a common type.
            CCreature* c = archer ? static_cast<CCreature*>(new CArcherRecruit(owner, group, 0, 2, 7, 0, 1, 1, 32))
                                  : new CWarriorRecruit(owner, group, 2, 0, 9, 1, 1, 1, 32);
            group->AddMember(c, -1);
        }
        return group;
    }
};

// Every row cast on a square it admits: the nine words, the territory, the generator, the
// monsters' values, house, picture and card id, and the gifts on each monster.
TEST_F(SummonTest, SummonTable) {
    // The cost table is shared state reached by reference. The copy is written back at the end of
    // each row, so the entry set for one card does not reach the next.
    CSpellCostTable saved = GetSpellCostTable();
    for (const CSummonRow& row : SummonRows()) {
        SCOPED_TRACE(row.id);
        MakeDuel(true);
        CSpellCost cost;
        // A house made up from the id, between 1 and 12: card 69 gets 69 % 12 + 1 = 10. Finding
        // the same number on the monster later shows that its house comes from the cost table, so
        // the entry must be set before the card is cast.
        cost.SetHouse(row.id % 12 + 1);
        GetSpellCostTable().Set(row.id, cost);
        const int x = 5, y = 5;
        // Gives the square whatever the row demands before casting; rows matching none of these
        // branches are cast on plain ground.
        if (row.square == SummonSquare::Forest || row.square == SummonSquare::ForestUnlessExempt) {
            Terrain(new CForestTerrain(neutral), x, y);
        } else if (row.square == SummonSquare::Mountain ||
                   row.square == SummonSquare::MountainOrVolcano) {
            Terrain(new CMountainTerrain(neutral), x, y);
        } else if (row.square == SummonSquare::BesideOwnTown) {
            // The town goes on the neighbouring square, (5, 4), which leaves (5, 5) free for the
            // group.
            dlg->PlaceTown(At(x, y - 1), first);
        }
        CMonsterGroup* group = SummonAt(row.id, first, x, y, -1234567);
        ASSERT_NE(group, nullptr);
        CSquare* square = At(x, y);
        const CMonsterGroupWords& w = group->GetWords();
        EXPECT_EQ(w.home, row.home ? square : nullptr);
        // The spare word follows the home word: 2 for a group with a home square, -1 for one
        // without.
        EXPECT_EQ(w.spare, row.home ? 2 : -1);
        // Compared as whole vectors, so one failure prints all seven words side by side. Both
        // lists must keep the same order.
        EXPECT_EQ(std::vector<int>({w.movesPerTurn, w.preyKinds, w.preySide, w.largestPrey,
                                    w.preyChoice, w.searchDepth, w.goal}),
                  std::vector<int>({row.movesPerTurn, row.preyKinds, row.preySide,
                                    row.largestPrey, row.preyChoice, row.searchDepth, row.goal}));
        EXPECT_EQ(group->GetOwner(), first);
        // The negative seed -1234567 turns up as the state 1234567, so the sign is dropped.
        EXPECT_EQ(group->GetRandom().GetState(), 1234567);
        // The expected territory is the group's own square followed by its neighbours in the order
        // CollectNeighbours gives them. Vector equality checks that order too, and a row without
        // territory must leave the list empty.
        std::vector<CSquare*> territory;
        if (row.territory) {
            territory.push_back(square);
            for (CSquare* n : square->CollectNeighbours(false, first)) territory.push_back(n);
        }
        EXPECT_EQ(group->GetTerritory(), territory);

        ASSERT_EQ(group->CountMembers(), row.count);
        for (CCreature* member : group->GetMembers()) {
            auto* monster = dynamic_cast<CMonster*>(member);
            ASSERT_NE(monster, nullptr);
            EXPECT_EQ(monster->GetKind(), kCreatureMonster);
            EXPECT_EQ(monster->GetNation(), 0);
            EXPECT_EQ(monster->GetHouse(), row.id % 12 + 1);
            EXPECT_EQ(monster->GetPictureId(), row.id);
            EXPECT_EQ(monster->GetCardId(), row.id);
            // Raw values are compared because gifts can change the computed ones; the Prismatic
            // Serpent has raw hand damage 0 but strikes for 4.
            const auto v = monster->GetRawValues();
            EXPECT_EQ(std::vector<int>({v.handDamage, v.missileDamage, v.hitPoints,
                                        v.maxHitPoints, v.armor, v.strikes, v.level}),
                      std::vector<int>({row.hand, row.missile, row.hitPoints, row.hitPoints,
                                        row.armor, row.strikes, row.level}));
            // Gifts are tallied by id, so a gift listed twice in a row must be attached twice.
            // Abilities that the row does not list are not checked.
            std::map<int, int> gifts;
            for (SummonGift gift : row.gifts) {
                if (gift != SummonGift::None) ++gifts[GiftId(gift)];
            }
            for (const auto& [id, count] : gifts) EXPECT_EQ(CountId(monster, id), count) << id;
        }
        GetSpellCostTable() = saved;
    }
}

// Where each card may be summoned: plain, forest, mountain, volcano, beside towns.
TEST_F(SummonTest, SquareTests) {
    Terrain(new CForestTerrain(neutral), 4, 4);
    Terrain(new CMountainTerrain(neutral), 6, 4);
    Terrain(new CTestVolcano(neutral), 8, 4);
    dlg->PlaceTown(At(5, 7), first);
    dlg->PlaceTown(At(8, 7), second);
    CSquare* plain = At(5, 5);
    CSquare* forest = At(4, 4);
    CSquare* mountain = At(6, 4);
    CSquare* volcano = At(8, 4);
    CSquare* besideOwn = At(5, 6);
    CSquare* besideTheirs = At(8, 6);
    // This square lies between the second seat's town at (8, 7) and the first seat's castle, so
    // its refusal shows that neither an enemy town nor an own castle serves as an own town.
    CSquare* besideCastle = At(8, 8);  // the first seat's castle stands at (8, 9)
    At(8, 9)->AddStructure(kStructureCastle, first);
    struct Case {
        int id;
        CSquare* square;
        bool admitted;
    };
    // Cards 321 and 318 accept the mountain but not the volcano, while 327 accepts both and still
    // refuses plain ground.
    const Case cases[] = {
        {69, forest, true},     {69, plain, false},      {15, plain, true},
        {321, mountain, true},  {321, plain, false},     {321, volcano, false},
        {318, mountain, true},  {318, volcano, false},   {327, mountain, true},
        {327, volcano, true},   {327, plain, false},     {177, besideOwn, true},
        {177, besideTheirs, false}, {177, besideCastle, false}, {676, forest, true},
        {676, plain, false},
    };
    for (const Case& c : cases) {
        // A new card for each case, tested and discarded without being cast, so the squares stay
        // unoccupied for the cases and summons that follow.
        CSpell* card = CreateSpell(c.id, first);
        EXPECT_EQ(RulePasses(card->CheckTargetSquare(c.square)), c.admitted)
            << c.id << " at " << c.square->GetX() << "," << c.square->GetY();
        DiscardSpell(card);
    }
    // Lycanthropy's pack of its own count goes anywhere.
    CSpell* pack = MakeWolfPack(first, 2);
    EXPECT_TRUE(RulePasses(pack->CheckTargetSquare(plain)));
    CMonsterGroup* wolves = nullptr;
    ASSERT_NE(Summon(pack, plain, 99), nullptr);
    wolves = dynamic_cast<CMonsterGroup*>(plain->GetGroup());
    ASSERT_NE(wolves, nullptr);
    EXPECT_EQ(wolves->CountMembers(), 2);
    EXPECT_EQ(wolves->GetRandom().GetState(), 99);
    CSpell* none = MakeWolfPack(first, 0);
    // The cast itself succeeds and returns the card even with a count of 0; what must not appear
    // is a group on the square.
    EXPECT_EQ(Summon(none, At(6, 6), 5), none);
    EXPECT_EQ(At(6, 6)->GetGroup(), nullptr) << "no pack without wolves";
}

// The Yfreet's line comes from a draw of 0..8 on its own dice after the cast.
TEST_F(SummonTest, YfreetSpeech) {
    // These locals hide the fixture's seats of the same names within this test.
    const char* first = "From all bonds ye shall be freed, of all gifts robbed!";
    const char* second = "Shalaballa, shalaboo!";
    const char* third = "As the Merciful is my shield, your enchantments shall not stand!";
    // Draws 0 to 2, 3 to 5 and 6 to 8 each share a line. The table takes both ends of each band,
    // so a boundary moved by one is caught.
    const std::pair<int, const char*> table[] = {{0, first},  {2, first},  {3, second},
                                                 {5, second}, {6, third}, {8, third}};
    for (const auto& [draw, line] : table) EXPECT_STREQ(CYfreet::LineFor(draw), line) << draw;
}

// The Minotaur's slayer takes the axe: the first member that is no archer; archers alone
// take nothing, and a monster refuses it.
TEST_F(SummonTest, MinotaursAxe) {
    struct Case {
        std::vector<bool> archers;
        int expectedIndex;  // -1 nobody
    };
    // In the first case the archer at index 0 is passed over, the warrior at 1 takes the axe and
    // the warrior at 2 gets nothing, giving hand damages 0, 3 and 2.
    const Case cases[] = {{{true, false, false}, 1}, {{true, true}, -1}, {{false}, 0}};
    for (const Case& c : cases) {
        MakeDuel(true);
        CMonsterGroup* minotaur = SummonAt(312, second, 5, 5);
        ASSERT_NE(minotaur, nullptr);
        CGroup* slayers = Recruits(first, 5, 6, c.archers);
        // The partner must be set before the kill, because the dying monster's axe goes to a
        // member of the partner group.
        minotaur->SetPartner(slayers);
        CCreature* beast = minotaur->GetFirstMember();
        ASSERT_EQ(CountId(beast, CMinotaursAxe::kId), 1);
        EXPECT_TRUE(KillCreature(beast));
        for (int i = 0; i < static_cast<int>(c.archers.size()); ++i) {
            CCreature* member = slayers->GetMemberAt(i);
            // The slayer carries the axe under a different id from the monster's own ability:
            // CMinotaursAxe on the beast, CEffect50 on the recruit.
            EXPECT_EQ(CountId(member, CEffect50::kId), i == c.expectedIndex ? 1 : 0) << i;
            EXPECT_EQ(member->GetHandDamage(),
                      (c.archers[static_cast<std::size_t>(i)] ? 0 : 2) + (i == c.expectedIndex ? 1 : 0));
        }
        minotaur->SetPartner(nullptr);
    }
    // A monster slayer refuses the axe.
    MakeDuel(true);
    CMonsterGroup* minotaur = SummonAt(312, second, 5, 5);
    CGroup* trolls = Monsters(5, 6, 1);
    minotaur->SetPartner(trolls);
    EXPECT_TRUE(KillCreature(minotaur->GetFirstMember()));
    EXPECT_EQ(CountId(trolls->GetFirstMember(), CEffect50::kId), 0);
    minotaur->SetPartner(nullptr);
}

// The Obsidian Dragon's slayers gain armor when a recruit leads them; monsters gain none.
TEST_F(SummonTest, ObsidianArmor) {
    CMonsterGroup* dragon = SummonAt(67, second, 5, 5);
    ASSERT_NE(dragon, nullptr);
    // QueryStat answers through its reference argument, so starting from 0 shows that the dragon
    // itself supplied the 1.
    int crossing = 0;
    dragon->GetFirstMember()->QueryStat(kCodeMountainCrossing, crossing);
    EXPECT_EQ(crossing, 1);
    // A warrior leads and an archer follows. Both must gain the armor, so the leader decides for
    // the whole group.
    CGroup* slayers = Recruits(first, 5, 6, {false, true});
    dragon->SetPartner(slayers);
    EXPECT_TRUE(KillCreature(dragon->GetFirstMember()));
    for (CCreature* member : slayers->GetMembers()) {
        EXPECT_EQ(CountId(member, CObsidianArmor::kId), 1);
        // The bonus is in the computed armor; the raw value stays as it was.
        EXPECT_EQ(member->GetArmor(), member->GetRawValues().armor + 1);
    }
    dragon->SetPartner(nullptr);

    // A new duel replaces the old one, so the earlier groups must not be used after this; dragon
    // is assigned again at once.
    MakeDuel(true);
    dragon = SummonAt(67, second, 5, 5);
    CGroup* trolls = Monsters(5, 6, 2);
    dragon->SetPartner(trolls);
    EXPECT_TRUE(KillCreature(dragon->GetFirstMember()));
    for (CCreature* member : trolls->GetMembers()) {
        EXPECT_EQ(CountId(member, CObsidianArmor::kId), 0);
    }
    dragon->SetPartner(nullptr);
}

// Returns the first attached spell with this id, or null if there is none. Tests use it to call an
// ability's hooks directly instead of playing a whole battle.
CSpell* FindAbility(CCreature* creature, int id) {
    CSpellList::WalkGuard guard;
    for (CSpellList* n = creature->GetAttachedSpells(); n; n = n->Next(true)) {
        if (n->GetSpell() && n->GetSpell()->GetId() == id) return n->GetSpell();
    }
    return nullptr;
}

// The Banshee's wail kills member Random(n - 1) of the opponent on its own dice; against a
// group without members or without an opponent it does nothing.
TEST_F(SummonTest, BansheeAgainstAnEmptyGroup) {
    CMonsterGroup* banshee = SummonAt(71, second, 5, 5, -777);
    ASSERT_NE(banshee, nullptr);
    CSpell* wail = FindAbility(banshee->GetFirstMember(), CBansheeEffect::kId);
    ASSERT_NE(wail, nullptr);
    EXPECT_EQ(wail->DescribeState(), "dice=777");
    EXPECT_EQ(wail->AllowBattleRound(), kRuleNoObjection) << "no opponent";

    auto* empty = new CGroup(first, At(5, 6), 0);
    At(5, 6)->AddGroup(empty);
    // A partner with no members is a separate case from no partner at all. Neither may draw from
    // the dice, since the prediction below counts on an untouched state.
    banshee->SetPartner(empty);
    EXPECT_EQ(wail->AllowBattleRound(), kRuleNoObjection);
    EXPECT_EQ(wail->DescribeState(), "dice=777") << "nothing drawn";

    CGroup* victims = Recruits(first, 6, 5, {false, false, false});
    banshee->SetPartner(victims);
    // A second set of dice with the card's seed predicts the victim. With three members the draw
    // is Random(2), an index from 0 to 2, and it matches because the two earlier rounds drew
    // nothing.
    CCardRandom dice;
    dice.Seed(-777);
    const int index = dice.Random(2);
    // The victim is fetched before the round, because the death takes it out of the group and the
    // indices may shift.
    CCreature* doomed = victims->GetMemberAt(index);
    EXPECT_EQ(wail->AllowBattleRound(), kRuleNoObjection);
    EXPECT_FALSE(doomed->IsAlive());
    EXPECT_EQ(victims->CountMembers(), 2);
    banshee->SetPartner(nullptr);
}

// The Giant's stomp: 5 damage through any armor to a random opponent.
TEST_F(SummonTest, GiantStompIgnoresArmor) {
    Terrain(new CMountainTerrain(neutral), 5, 5);
    CMonsterGroup* giant = SummonAt(321, second, 5, 5, 31);
    ASSERT_NE(giant, nullptr);
    CSquare* square = At(5, 6);
    auto* group = new CGroup(first, square, 0);
    square->AddGroup(group);
    // Built by hand because Recruits gives armor 1. With armor 8 and 9 hit points, a full 5 damage
    // leaves exactly 4, and any reduction by armor would leave more. As the sole member, the
    // knight is the only possible random target.
    auto* knight = new CWarriorRecruit(first, group, 2, 0, 9, 8, 1, 1, 32);
    group->AddMember(knight, -1);
    giant->SetPartner(group);
    CSpell* stomp = FindAbility(giant->GetFirstMember(), CEffect52::kId);
    ASSERT_NE(stomp, nullptr);
    // The damage is dealt inside this hook, so its answer is not needed here.
    stomp->AllowBattleRound();
    EXPECT_EQ(knight->GetRawValues().hitPoints, 4);
    giant->SetPartner(nullptr);
}

// Mountain Climb reaches the Skeletal Horror once it has joined; abilities given before the
// monster joins sit on it.
TEST_F(SummonTest, GiftsBeforeAndAfterJoining) {
    const std::pair<int, int> cases[] = {{109, 356},
                                         {109, CEffect36::kId},
                                         {71, CBansheeEffect::kId},
                                         {80, CEffect48::kId},
                                         {312, CMinotaursAxe::kId},
                                         {317, CEffect53::kId},
                                         {324, CEffect57::kId}};
    for (const auto& [id, gift] : cases) {
        MakeDuel(true);
        CMonsterGroup* group = SummonAt(id, first, 5, 5);
        ASSERT_NE(group, nullptr) << id;
        CCreature* monster = group->GetFirstMember();
        EXPECT_EQ(CountId(monster, gift), 1) << id << " " << gift;
        EXPECT_EQ(monster->GetSquare(), At(5, 5));
        // None of these gifts raises its bearer's hand damage; even the Minotaur's axe adds
        // nothing while the Minotaur holds it.
        EXPECT_EQ(monster->GetHandDamage(), monster->GetRawValues().handDamage);
    }
}

// A square where no creature may join a group.
class CNoJoining : public CSpell {
public:
    explicit CNoJoining(CPlayer* owner) : CSpell(kKindAlteration, kTargetSquare, owner) {}
    int GetId() override { return 2000000098; }
    // Refuses whatever creature and group are offered; neither argument is looked at.
    RuleAnswer AllowJoin(CCreature* /*creature*/, CGroup* /*group*/) override { return kRuleVeto; }
};

// Monsters their group refuses become their owner's creature holders (the duel's release
// frees them), and the cast goes on.
TEST_F(SummonTest, RefusedMonstersAreHeld) {
    auto* rule = new CNoJoining(neutral);
    rule->SetTargetSquare(At(5, 5));
    ASSERT_EQ(dlg->CastHelperSpell(nullptr, rule, true, true, false, false), 1);
    const std::size_t retired = first->GetRetiredGroups().size();
    CMonsterGroup* legion = SummonAt(15, first, 5, 5);
    ASSERT_NE(legion, nullptr);
    // One monster stands in the group despite the veto, and the other seven each end up in a
    // holder, which accounts for the eight that the release must free.
    EXPECT_EQ(legion->CountMembers(), 1);
    EXPECT_EQ(first->GetRetiredGroups().size(), retired + 7);
    // The live count is static, so it can still be read once the duel and its objects are gone.
    const int creatures = CCreature::GetLiveCount();
    ReleaseMageDlg();
    EXPECT_EQ(CCreature::GetLiveCount(), creatures - 8);
    // Gives the fixture a duel again after the release above.
    MakeDuel(true);
}

// The Prismatic Serpent's two swords, retargeted at a minion, arm a monster of hand 0.
TEST_F(SummonTest, PrismaticSerpentCarriesTwoSwords) {
    CMonsterGroup* serpent = SummonAt(223, first, 5, 5);
    ASSERT_NE(serpent, nullptr);
    CCreature* monster = serpent->GetFirstMember();
    EXPECT_EQ(CountId(monster, 213), 2);
    EXPECT_EQ(monster->GetRawValues().handDamage, 0);
    // With raw hand damage 0, the whole 4 comes from what is attached.
    EXPECT_EQ(monster->GetHandDamage(), 4);
}

// The Sylph: strikes of plain recruits bounce, a monster's land. The Huntsman strikes
// monsters 2 harder than recruits.
TEST_F(SummonTest, SylphAndHuntsman) {
    CMonsterGroup* sylph = SummonAt(276, first, 5, 5);
    ASSERT_NE(sylph, nullptr);
    CCreature* sylphMonster = sylph->GetFirstMember();
    EXPECT_TRUE(sylphMonster->IsArcher()) << "the bow";
    CSpell* grace = FindAbility(sylphMonster, CEffect56::kId);
    ASSERT_NE(grace, nullptr);
    CGroup* recruits = Recruits(second, 5, 6, {false});
    CGroup* trolls = Monsters(6, 5, 1);
    // A veto from ReflectDamage means the strike bounces, and no objection means it lands. A null
    // striker counts as the latter.
    EXPECT_EQ(grace->ReflectDamage(recruits->GetFirstMember()), kRuleVeto);
    EXPECT_EQ(grace->ReflectDamage(trolls->GetFirstMember()), kRuleNoObjection);
    EXPECT_EQ(grace->ReflectDamage(nullptr), kRuleNoObjection);

    CMonsterGroup* huntsman = SummonAt(130, first, 3, 5);
    ASSERT_NE(huntsman, nullptr);
    CCreature* hunter = huntsman->GetFirstMember();
    EXPECT_EQ(hunter->GetHandDamage(), 3);
    // Hand damage is worked out against the current opponent at each call: 3 with none, 5 facing a
    // troll, and 3 again facing a recruit, so the bonus does not linger.
    hunter->SetOpponent(trolls->GetFirstMember());
    EXPECT_EQ(hunter->GetHandDamage(), 5);
    hunter->SetOpponent(recruits->GetFirstMember());
    EXPECT_EQ(hunter->GetHandDamage(), 3);
    hunter->SetOpponent(nullptr);
}

}  // namespace
}  // namespace cards_test
