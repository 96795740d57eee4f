// The structure cards: every card played from both seats on a structure it takes and on a
// square it refuses, and tables of the cards whose numbers matter (offers, lifetimes, dice,
// income, the recruits made on a structure's square).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "card_harness.h"
#include "common/card_data.h"
#include "common/log.h"
#include "duel_fixture.h"
#include "game/cards/structure_cards.h"
#include "game/rules/engine_effects.h"
#include "game/rules/structure.h"
#include "glitch_log.h"

namespace cards_test {
namespace {

using card_harness::CardCase;
using card_harness::CardDuel;
using card_harness::Seat;
using card_harness::Warrior;
using card_harness::Archer;

// Whether an unmarked spell with the id is on the creature.
bool Carries(CCreature* creature, int id) {
    CSpellList* head = creature->GetAttachedSpells();
    return head && head->FindById(id) != nullptr;
}

// The structure card ids.
const int kStructureCards[] = {12,  14,  17,  18,  26,  28,  42,  72,  116, 122, 133, 134,
                               139, 145, 151, 152, 154, 172, 209, 210, 221, 279, 280, 281,
                               282, 283, 284, 302, 303, 306, 681, 691, 705, 711};

// Where each seat aims a card: its castle, its town, or (Change of Heart) a neutral town;
// and a structure of its own kind that the card refuses (or none: the plain square).
struct Aim {
    int cx, cy;
};
struct Targets {
    Aim take;
    Aim refuse;
};
Targets TargetsFor(int id, Seat seat) {
    const bool first = seat == Seat::First;
    const Aim castle = first ? Aim{8, 9} : Aim{3, 2};
    const Aim town = first ? Aim{6, 7} : Aim{5, 3};
    const Aim enemyTown = first ? Aim{5, 3} : Aim{6, 7};
    const Aim plain{4, 5};
    switch (id) {
        case 279: case 280: case 281: case 282: case 283: case 284: case 711:
            return {castle, town};  // castles only
        case 18:
            return {first ? Aim{2, 8} : Aim{9, 3}, town};  // neutral towns only
        case 12: case 681: case 42: case 705: case 116:
            return {town, enemyTown};  // own structures only
        case 14: case 172: case 210: case 221: case 306:
            return {town, castle};  // towns only
        default:
            return {town, plain};
    }
}

CardCase TableCase(int id) {
    CardCase c("structure card " + std::to_string(id));
    c.Step("board", [](CardDuel& d) {
        d.Castle(8, 9, Seat::First);
        d.Castle(3, 2, Seat::Second);
        d.Town(6, 7, Seat::First);
        d.Town(5, 3, Seat::Second);
        d.Town(2, 8, Seat::Neutral);
        d.Town(9, 3, Seat::Neutral);
        d.Group(Seat::First, 6, 7, {Warrior(), Archer()});
        d.Group(Seat::Second, 5, 3, {Warrior(), Archer()});
        d.Group(Seat::Second, 4, 4, {Warrior()});
    });
    c.Step("both seats cast the card on a structure it refuses", [id](CardDuel& d) {
        for (Seat seat : {Seat::First, Seat::Second}) {
            const Aim at = TargetsFor(id, seat).refuse;
            d.Cast(seat, id, at.cx, at.cy);
            if (static_cast<int>(seat) == d.LocalSeat()) {
                d.Check(d.LastLocalCast() == 0, "the refused target took the card");
            }
        }
        d.EndTurn();
    });
    c.Step("both seats cast the card on a structure it takes", [id](CardDuel& d) {
        for (Seat seat : {Seat::First, Seat::Second}) {
            const Aim at = TargetsFor(id, seat).take;
            d.Cast(seat, id, at.cx, at.cy, -1, 1000000226);
            if (static_cast<int>(seat) == d.LocalSeat()) {
                d.Check(d.LastLocalCast() == 1, "the target refused the card");
            }
        }
        d.EndTurn();
        // A card that stays in play is on its square now (the first seat's card, which
        // resolved first).
        CSpell* probe = CreateSpell(id, d.Player(Seat::First));
        const bool stays = probe && probe->GetKind() != kKindManifestation;
        DiscardSpell(probe);
        const Aim at = TargetsFor(id, Seat::First).take;
        CSpellList* held = d.At(at.cx, at.cy)->GetAttachedSpells();
        if (stays) d.Check(held && held->FindById(id), "the card is in play on its square");
    });
    for (int turn = 1; turn <= 4; ++turn) {
        c.Step("turn " + std::to_string(turn), [](CardDuel& d) { d.EndTurn(); });
    }
    return c;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each card from both seats, on a target it refuses and one it takes, four turns on: the
// dumps agree after every step, nothing is logged as a glitch and nothing is left alive.
TEST(StructureCardTable, EveryCardFromBothSeats) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("structure_cards_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    QM_Misc::SetLogFolder(folder);
    QM_Misc::OpenLog("cards");
    const int level = QM_Misc::GetLogLevel();
    QM_Misc::SetLogLevel(2);
    for (int id : kStructureCards) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(IsCardClassBuilt(id));
        const card_harness::CaseReport report = card_harness::RunBothSeats(TableCase(id));
        EXPECT_TRUE(report.ok()) << report.Text();
        ASSERT_EQ(report.runs.size(), 2u);
        EXPECT_EQ(report.runs[0].hashes, report.runs[1].hashes);
        for (const card_harness::SeatRun& run : report.runs) {
            EXPECT_EQ(run.leftSpells + run.leftGroups + run.leftCreatures + run.leftStructures, 0);
        }
    }
    QM_Misc::SetLogLevel(level);
    const std::string log = ReadFile(QM_Misc::GetLogName());
    EXPECT_EQ(log.find("GLITCH"), std::string::npos) << log.substr(0, 2000);
    QM_Misc::OpenLog("cards_done");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// ---- Tables on the duel object ----

class StructureCardsTest : public DuelTest {
protected:
    CSquare* TownFor(CPlayer* owner, int x, int y) {
        dlg->PlaceTown(At(x, y), owner);
        return At(x, y);
    }
    CSquare* CastleFor(CPlayer* owner, int x, int y) {
        At(x, y)->AddStructure(kStructureCastle, owner);
        return At(x, y);
    }
    // The card of the owner resolved on the square as a cast card is; null when refused.
    CSpell* ResolveOn(int id, CPlayer* owner, CSquare* square, int seed = 1) {
        CSpell* card = CreateSpell(id, owner);
        EXPECT_NE(card, nullptr) << id;
        if (!card) return nullptr;
        card->SetSeed(seed);
        card->SetTargetSquare(square);
        const CSpellRef keep(card);
        return dlg->ExecuteSpell(card, true) ? card : nullptr;
    }
    bool OnSquare(CSpell* card, CSquare* square) {
        for (CSpellList* n = square->GetAttachedSpells(); n; n = n->Next(true)) {
            if (n->GetSpell() == card) return true;
        }
        return false;
    }
    std::vector<int> Nations(CStructure* structure) {
        std::vector<int> out;
        for (const auto& offer : structure->GetOffers()) out.push_back(offer->GetNation());
        return out;
    }
};

// Spawn of Toganni, Army of Light and Allies with 6, 7 and 8 offers: two of their nation,
// one when seven are held, none when eight are.
TEST_F(StructureCardsTest, OffersOfOneNation) {
    struct Row {
        int id;
        int nation;
    };
    for (Row row : {Row{122, 16}, Row{154, 2048}, Row{681, 8}}) {
        for (int held : {6, 7, 8}) {
            SCOPED_TRACE(testing::Message() << row.id << " with " << held);
            MakeDuel(true);
            CSquare* square = TownFor(first, 6, 7);
            CStructure* town = square->GetStructure();
            town->AddRecruits(held, false, 1);
            ASSERT_EQ(town->GetOfferCount(), held);
            ASSERT_NE(ResolveOn(row.id, first, square), nullptr);
            const std::vector<int> nations = Nations(town);
            ASSERT_EQ(nations.size(), 8u);
            for (std::size_t i = 0; i < nations.size(); ++i) {
                EXPECT_EQ(nations[i], static_cast<int>(i) < held ? 1 : row.nation);
            }
        }
    }
    // Allies only on the caster's own structure.
    MakeDuel(true);
    EXPECT_EQ(ResolveOn(681, first, TownFor(second, 5, 3)), nullptr);
}

// City-State keeps groups in and out for three turn starts and leaves at the fourth;
// Fertility makes a recruit offer due every turn until its seventh.
TEST_F(StructureCardsTest, TimedStructures) {
    CSquare* square = TownFor(first, 6, 7);
    CGroup* inside = Warriors(first, 6, 7, 1);
    CGroup* outside = Warriors(second, 6, 6, 1);
    CSpell* state = ResolveOn(152, first, square);
    ASSERT_NE(state, nullptr);
    auto closed = [&] {
        return !RulePasses(square->QueryAB2(kCodeAllowEnterFrom, outside, At(6, 6))) &&
               !RulePasses(square->QueryAB2(kCodeAllowExitTo, inside, At(6, 6)));
    };
    EXPECT_TRUE(closed());
    for (int turn = 1; turn <= 5; ++turn) {
        SCOPED_TRACE(turn);
        TurnStart();
        EXPECT_EQ(OnSquare(state, square), turn < 4);
        EXPECT_EQ(closed(), turn < 4);
    }

    CSpell* fertility = ResolveOn(302, first, square);
    ASSERT_NE(fertility, nullptr);
    EXPECT_EQ(square->GetStructure()->GetRecruitRate(), 1);
    for (int turn = 1; turn <= 8; ++turn) {
        SCOPED_TRACE(turn);
        TurnStart();
        EXPECT_EQ(OnSquare(fertility, square), turn < 7);
        EXPECT_EQ(square->GetStructure()->GetRecruitRate(), turn < 7 ? 1 : 2);
    }
}

// Dragon's Teeth with the seed whose draws are 0 and 11: a cyclops and a vision warrior; one
// when the group holds 7, and the card is refused on a full group or another's structure.
TEST_F(StructureCardsTest, DragonsTeethFromAKnownSeed) {
    constexpr int kSeed = 1000000226;
    for (int held : {0, 7}) {
        SCOPED_TRACE(held);
        MakeDuel(true);
        CSquare* square = TownFor(first, 6, 7);
        if (held) Warriors(first, 6, 7, held);
        ASSERT_NE(ResolveOn(116, first, square, kSeed), nullptr);
        CGroup* group = square->GetGroup();
        ASSERT_NE(group, nullptr);
        std::vector<int> made;
        for (CCreature* member : group->GetMembers()) {
            if (member->GetNation() != 32) made.push_back(member->GetNation());
        }
        const std::vector<int> want = held ? std::vector<int>{1} : std::vector<int>{1, 2048};
        EXPECT_EQ(made, want);
    }
    MakeDuel(true);
    Warriors(first, 6, 7, 8);
    EXPECT_EQ(ResolveOn(116, first, TownFor(first, 6, 7), kSeed), nullptr);
    EXPECT_EQ(ResolveOn(116, first, TownFor(second, 5, 3), kSeed), nullptr);
}

// Income: shrines pay 2 at once and 2 per income to whoever holds the castle, the clock and
// the chamber their powers, False Prophet stops the town's own income.
TEST_F(StructureCardsTest, IncomeOfTheStructure) {
    struct Row {
        int id;
        int bit;
        int now;   // paid at once
        int each;  // added to each income of the bit
    };
    const Row rows[] = {{279, MANA_STRIFE, 2, 2}, {280, MANA_ORDER, 2, 2},
                        {281, MANA_CLARITY, 2, 2}, {282, MANA_MYSTERY, 2, 2},
                        {283, MANA_WILL, 2, 2},   {284, MANA_WORLD, 2, 2},
                        {139, MANA_WILL, 0, 1},   {145, MANA_ORDER, 0, 1},
                        {145, MANA_MYSTERY, 0, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        MakeDuel(true);
        CSquare* castle = CastleFor(first, 8, 9);
        const int before = first->GetPool().GetPower(row.bit);
        const int income = first->GetManaIncome(row.bit);
        ASSERT_NE(ResolveOn(row.id, second, castle), nullptr);
        EXPECT_EQ(first->GetPool().GetPower(row.bit), before + row.now);
        EXPECT_EQ(first->GetManaIncome(row.bit), income + row.each);
        EXPECT_EQ(second->GetManaIncome(row.bit), 0);
    }
    MakeDuel(true);
    CSquare* town = TownFor(first, 6, 7);
    town->GetStructure()->SetHouse(MANA_ORDER);
    ASSERT_EQ(first->GetManaIncome(MANA_ORDER), 1);
    ASSERT_NE(ResolveOn(172, second, town), nullptr);
    EXPECT_EQ(first->GetManaIncome(MANA_ORDER), 0);
}

// The recruits made on a structure's square: Master Smith arms warriors only, Master Bowyer
// archers only; Changelings, Runts, Farm-Boys and Bleak Isle mark every recruit.
TEST_F(StructureCardsTest, EffectsOnEachNewRecruit) {
    CSquare* square = TownFor(first, 6, 7);
    for (int id : {133, 134}) ASSERT_NE(ResolveOn(id, first, square), nullptr);
    CCreature* warrior = CreateRecruit(first, square, kProfessionWarrior, 32, nullptr, -1);
    CCreature* archer = CreateRecruit(first, square, kProfessionArcher, 32, nullptr, -1);
    ASSERT_TRUE(warrior && archer);
    EXPECT_TRUE(Carries(warrior, CDwarvenBlade::kId));
    EXPECT_FALSE(Carries(warrior, CDjinniBow::kId));
    EXPECT_TRUE(Carries(archer, CDjinniBow::kId));
    EXPECT_FALSE(Carries(archer, CDwarvenBlade::kId));
    EXPECT_EQ(warrior->GetHandDamage(), 3);
    EXPECT_EQ(archer->GetMissileDamage(), 3);

    struct Row {
        int id;
        int hand, hitPoints, level;
        bool water;
    };
    const Row rows[] = {{72, 1, 4, 1, false},
                        {303, 1, 7, 1, false},
                        {306, 2, 7, 0, false},
                        {210, 2, 7, 0, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        MakeDuel(true);
        CSquare* at = TownFor(first, 6, 7);
        const int spells = CSpell::GetLiveCount();
        ASSERT_NE(ResolveOn(row.id, first, at), nullptr);
        const int cardSpells = CSpell::GetLiveCount();
        CCreature* recruit = CreateRecruit(first, at, kProfessionWarrior, 32, nullptr, -1);
        ASSERT_NE(recruit, nullptr);
        EXPECT_EQ(recruit->GetHandDamage(), row.hand);
        EXPECT_EQ(recruit->GetHitPoints(), row.hitPoints);
        EXPECT_EQ(recruit->GetLevel(), row.level);
        EXPECT_EQ(recruit->CanCrossWater(), row.water);
        // Runts casts its one effect and makes no other (the training of humans is one more).
        if (row.id == 72) {
            // The changeling's hit points come back when its mark goes.
            CSpell* mark = recruit->GetAttachedSpells()->FindById(CChangelingTown::kId);
            ASSERT_NE(mark, nullptr);
            mark->RemoveFromPlay();
            EXPECT_EQ(recruit->GetHitPoints(), 7);
            EXPECT_EQ(recruit->GetHandDamage(), 2);
        }
        if (row.id == 303) {
            EXPECT_EQ(CSpell::GetLiveCount(), cardSpells + 2);
        }
        EXPECT_GT(cardSpells, spells);
    }
}

// Altar of Blood takes the offers at once; Insurrection too, until a group enters.
TEST_F(StructureCardsTest, OffersTakenAway) {
    CSquare* square = TownFor(first, 6, 7);
    CStructure* town = square->GetStructure();
    town->AddRecruits(2, false, 1);
    ASSERT_NE(ResolveOn(12, first, square), nullptr);
    EXPECT_EQ(town->GetOfferCount(), 0);
    town->AddRecruits(2, false, 1);
    EXPECT_EQ(town->GetOfferCount(), 0);

    MakeDuel(true);
    square = TownFor(first, 6, 7);
    town = square->GetStructure();
    town->AddRecruits(2, false, 1);
    CSpell* insurrection = ResolveOn(14, second, square);
    ASSERT_NE(insurrection, nullptr);
    EXPECT_EQ(town->GetOfferCount(), 0);
    town->AddRecruits(2, false, 1);
    EXPECT_EQ(town->GetOfferCount(), 0);
    square->QueryAB2(kCodeGroupEnter, Warriors(first, 6, 6, 1), At(6, 6));
    EXPECT_FALSE(OnSquare(insurrection, square));
}

// Citizens' Militia: four level-0 human warriors after the moves when an enemy stands next
// to the empty town, none without one; they die at the next turn start.
TEST_F(StructureCardsTest, CitizensMilitia) {
    CSquare* square = TownFor(first, 6, 7);
    ASSERT_NE(ResolveOn(151, first, square), nullptr);
    first->BroadcastHook(kCodeAfterMoves);
    EXPECT_FALSE(square->HasGroup());
    Warriors(first, 6, 6, 1);  // a friend raises nobody
    first->BroadcastHook(kCodeAfterMoves);
    EXPECT_FALSE(square->HasGroup());
    Warriors(second, 5, 7, 1);
    first->BroadcastHook(kCodeAfterMoves);
    CGroup* militia = square->GetGroup();
    ASSERT_NE(militia, nullptr);
    EXPECT_EQ(militia->GetOwner(), first);
    ASSERT_EQ(militia->CountMembers(), 4);
    for (CCreature* member : militia->GetMembers()) {
        EXPECT_EQ(member->GetNation(), 32);
        EXPECT_EQ(member->GetRawValues().level, 0);
    }
    TurnStart();
    EXPECT_FALSE(square->HasGroup());
    EXPECT_EQ(first->GetGroups().size(), 1u);
}

// Change of Heart takes a neutral town for the caster and kills the group there; Ill Winds
// keeps only the effects its neighbours took and takes them along when it goes.
TEST_F(StructureCardsTest, ChangeOfHeartAndIllWinds) {
    CSquare* square = TownFor(nullptr, 2, 8);
    Monsters(2, 8, 3);
    ASSERT_NE(ResolveOn(18, second, square), nullptr);
    EXPECT_EQ(square->GetStructure()->GetOwner(), second);
    EXPECT_FALSE(square->HasGroup());
    EXPECT_EQ(ResolveOn(18, first, square), nullptr);

    MakeDuel(true);
    CastleFor(first, 8, 9);
    CSquare* town = TownFor(first, 8, 7);  // the castle's picture part refuses the effect
    auto* winds = dynamic_cast<CIllWinds*>(ResolveOn(209, first, town));
    ASSERT_NE(winds, nullptr);
    const std::vector<CSpell*> effects = winds->GetEffects();
    ASSERT_EQ(effects.size(), 3u);
    for (CSpell* effect : effects) EXPECT_TRUE(OnSquare(effect, effect->GetTargetSquare()));
    winds->RemoveFromPlay();
    for (CSpell* effect : effects) EXPECT_FALSE(OnSquare(effect, effect->GetTargetSquare()));
}

// Two Ill Winds share a square: when the first card goes, the second one's effect there
// stays, from both seats.
TEST(IllWinds, LeavesAnotherCardsEffectOnASharedSquare) {
    ExpectCaseHoldsOnBothSeats("ill_winds_shared_square");
}

// Valiant Stand and Bolstering Spirit show themselves once, at the first battle opening,
// strengthen the creatures on the square and leave when that battle ends.
TEST_F(StructureCardsTest, ArmedOncePerBattle) {
    struct Row {
        int id;
        int hand, armor;
    };
    for (Row row : {Row{28, 4, 1}, Row{691, 2, 2}}) {
        SCOPED_TRACE(row.id);
        MakeDuel(true);
        CSquare* square = TownFor(first, 6, 7);
        CGroup* group = Warriors(first, 6, 7, 2);
        CSpell* card = ResolveOn(row.id, first, square);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->DescribeState(), "armed=1");
        EXPECT_EQ(group->GetFirstMember()->GetHandDamage(), row.hand);
        EXPECT_EQ(group->GetFirstMember()->GetArmor(), row.armor);
        EXPECT_TRUE(RulePasses(group->Query(kCodeAllowBattleRound)));
        EXPECT_EQ(card->DescribeState(), "armed=0");
        EXPECT_TRUE(RulePasses(group->Query(kCodeAllowBattleRound)));
        square->Query(kCodeBattleEnd);
        EXPECT_FALSE(OnSquare(card, square));
        EXPECT_EQ(group->GetFirstMember()->GetHandDamage(), 2);
    }
}

// Gogar's Wrath closes the town's open side panel and forgets it, destroys the town, and
// the town's structure cards leave play once it is gone.
TEST_F(StructureCardsTest, GogarsWrathForgetsThePanel) {
    CSquare* square = TownFor(second, 5, 3);
    CSpell* fortify = ResolveOn(17, second, square);
    ASSERT_NE(fortify, nullptr);
    dlg->SetOpenStructurePanel(square->GetStructure());
    ASSERT_NE(ResolveOn(221, first, square), nullptr);
    EXPECT_EQ(dlg->GetOpenStructurePanel(), nullptr);
    EXPECT_FALSE(square->HasStructureObject());
    EXPECT_FALSE(OnSquare(fortify, square));
    EXPECT_EQ(square->GetTerrainType(), kTerrainPlain);
    EXPECT_EQ(ResolveOn(221, first, CastleFor(second, 3, 2)), nullptr);
}

// A duel window whose side panel never reports closed.
class StuckPanelDlg : public CMageDlg {
protected:
    void CloseSidePanels() override {}
};

// The wait for a panel that never closes ends after its bound, and at once on a quit (which
// stays pending for the outer loop); the town goes all the same and the panel is forgotten.
TEST(GogarsWrathPanel, TheWaitIsBoundedAndEndsOnQuit) {
    plat::setClockMode(plat::ClockMode::Virtual);
    ReleaseMageDlg();
    for (bool quit : {false, true}) {
        SCOPED_TRACE(quit);
        StuckPanelDlg dlg;
        SetDuelServices(&dlg);
        InstallCardPieces();
        dlg.SetLocalIsFirstSeat(true);
        dlg.CreatePlayers();
        dlg.SetEdgePlayer(dlg.GetFirstSeat());
        dlg.CreateBoard();
        Global::CreateGameRandom(4321);
        CSquare* square = dlg.GetGrid()->GetCanonicalSquare(5, 3);
        dlg.PlaceTown(square, dlg.GetSecondSeat());
        dlg.SetOpenStructurePanel(square->GetStructure());
        CSpell* wrath = CreateSpell(221, dlg.GetFirstSeat());
        wrath->SetTargetSquare(square);
        const CSpellRef keep(wrath);
        if (quit) plat::postQuitMessage(0);
        const std::int64_t start = plat::nowMs();
        EXPECT_EQ(dlg.ExecuteSpell(wrath, true), 1);
        const std::int64_t waited = plat::nowMs() - start;
        EXPECT_LE(waited, CGogarsWrath::kPanelWaitMs + 100);
        if (!quit) {
            EXPECT_GE(waited, CGogarsWrath::kPanelWaitMs);
        } else {
            EXPECT_LT(waited, 100);
            EXPECT_TRUE(plat::quitPending());
            plat::runMessageLoop();
        }
        EXPECT_EQ(dlg.GetOpenStructurePanel(), nullptr);
        EXPECT_FALSE(square->HasStructureObject());
        dlg.DestroyDuel();
        SetDuelServices(nullptr);
        Global::DeleteGameRandom();
    }
    SetPieceServices(nullptr);
    plat::pumpPending();
    plat::setClockMode(plat::ClockMode::Real);
}

}  // namespace
}  // namespace cards_test
