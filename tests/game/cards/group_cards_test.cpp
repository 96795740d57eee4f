// The group cards through the turn resolution from both seats: every card on a target it
// takes and on one it refuses, four turns on; the one-more-step table; a duel ended with
// the cards whose leaving play does something still in force.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "card_harness.h"
#include "common/card_names.h"
#include "game/cards/card_factory.h"
#include "game/duel/mage_dlg.h"
#include "game/rules/creature.h"
#include "game/rules/group.h"
#include "game/rules/monster_group.h"
#include "game/rules/player.h"
#include "game/rules/spell.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "glitch_log.h"

namespace card_harness {
namespace {

// A neutral monster group that stays where it stands.
CGroup* Monsters(CardDuel& d, int cx, int cy, int count) {
    CSquare* square = d.At(cx, cy);
    CPlayer* neutral = d.Player(Seat::Neutral);
    auto* group = new CMonsterGroup(neutral, square, CMonsterGroupWords{}, 17);
    square->AddGroup(group);
    for (int i = 0; i < count; ++i) {
        auto* monster =
            new CMonster(neutral, group, 3, 0, 8, 1, 1, 1, 0, 1, "Troll", 60, 60);
        if (!group->AddMember(monster, -1)) delete monster;
    }
    return group;
}

std::vector<int> GroupCardIds() {
    std::vector<int> ids;
    for (const CCardListEntry& card : GetCardList()) {
        if (card.category == kCardGroup && IsCardClassBuilt(card.id)) ids.push_back(card.id);
    }
    return ids;
}

// Runs the case from both seats with the log on standard error, and fails on any
// GLITCH line.
CaseReport RunWatchingLog(const CardCase& c, std::string& glitches) {
    ::setenv("ORVALIS_DEBUG_OUTPUT", "1", 1);
    ::testing::internal::CaptureStderr();
    CaseReport report = RunBothSeats(c);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ::unsetenv("ORVALIS_DEBUG_OUTPUT");
    glitches.clear();
    for (std::size_t at = err.find("****GLITCH"); at != std::string::npos;
         at = err.find("****GLITCH", at + 1)) {
        glitches += err.substr(at, err.find('\n', at) - at) + "\n";
    }
    return report;
}

// The board of the table: the first seat's recruits at (5,6), the second seat's at (5,4)
// with a town at (7,6), neutral monsters at (2,7); the first seat casts the card on a group
// it takes (its own for recruit and any-group cards, the monsters for monster cards) and
// on one it refuses, then the groups walk and fight for four turns.
CardCase TableCase(int id) {
    const CCardListEntry* card = FindCardListEntry(id);
    const int kind = card->targetKind;
    CardCase c("table " + std::to_string(id) + " " + card->name);
    c.Step("board", [](CardDuel& d) {
        d.Town(7, 6, Seat::Second);
        d.Group(Seat::First, 5, 6, {Archer(), Warrior(), Archer()});
        d.Group(Seat::Second, 5, 4, {Warrior(3, 12), Archer(), Warrior()});
        d.Group(Seat::First, 7, 7, {Warrior()});
        Monsters(d, 2, 7, 2);
    });
    c.Step("the card on a target it takes and on one it refuses", [id, kind](CardDuel& d) {
        const bool monsters = kind == kTargetMonsterGroup;
        d.Cast(Seat::First, id, monsters ? 2 : 5, monsters ? 7 : 6, -1, 1234567);
        if (d.LocalSeat() == 1) d.Check(d.LastLocalCast() == 1, "admitted");
        // A recruit card refuses monsters, a monster card recruits, and any group card an
        // empty square.
        const int rx = kind == kTargetRecruitGroup ? 2 : monsters ? 5 : 9;
        const int ry = kind == kTargetRecruitGroup ? 7 : monsters ? 6 : 9;
        d.Cast(Seat::First, id, rx, ry, -1, 7654321);
        d.EndTurn();
        // Refused when cast or when it resolved: no member of that group took a copy.
        if (CGroup* refused = d.GroupAt(rx, ry)) {
            for (CCreature* member : refused->GetMembers()) {
                CSpellList* head = member->GetAttachedHead();
                d.Check(!head || !head->FindById(id), "refused");
            }
        }
    });
    c.Step("walk and fight", [](CardDuel& d) {
        if (CGroup* g = d.GroupAt(5, 6); g && g->GetOwner() == d.Player(Seat::First)) {
            d.Move(Seat::First, 5, 6, 5, 5);
        }
        if (CGroup* g = d.GroupAt(7, 7); g && g->GetOwner() == d.Player(Seat::First)) {
            d.Move(Seat::First, 7, 7, 7, 6);
        }
        d.EndTurn();
    });
    c.Step("three more turns", [](CardDuel& d) { d.EndTurns(3); });
    return c;
}

// The log watch sees a GLITCH line: an order whose target kind is not the card's.
TEST(GroupCards, LogWatchSeesGlitchLines) {
    CardCase c("glitch");
    c.Step("a bad order", [](CardDuel& d) {
        d.CastRaw(Seat::Second, 5, 16, 5, 5, -1, 1);
        d.EndTurn();
    });
    std::string glitches;
    RunWatchingLog(c, glitches);
    EXPECT_NE(glitches, "");
}

TEST(GroupCards, TableFromBothSeats) {
    const std::vector<int> ids = GroupCardIds();
    ASSERT_GE(ids.size(), 50u);
    for (int id : ids) {
        SCOPED_TRACE(id);
        std::string glitches;
        const CaseReport report = RunWatchingLog(TableCase(id), glitches);
        EXPECT_TRUE(report.ok()) << report.Text();
        EXPECT_EQ(glitches, "");
    }
}

// One more step: from O into S the group goes on to S + (S - O), Lienna's Steed to
// S + 2 (S - O) when that is on the board; beyond the grid or on a cell off the board it
// stays on S.
TEST(GroupCards, OneMoreStepTable) {
    struct Row {
        int card;
        int ox, oy, sx, sy;
        int ex, ey;
        const char* what;
    };
    const Row rows[] = {
        {5, 5, 7, 5, 6, 5, 5, "Forced March, interior"},
        {687, 5, 7, 5, 6, 5, 5, "Fleetness, interior"},
        {158, 5, 7, 5, 6, 5, 5, "Flying Carpet, interior"},
        {157, 5, 7, 5, 6, 5, 4, "Lienna's Steed, interior: two beyond"},
        {157, 3, 3, 3, 2, 3, 1, "Lienna's Steed: only one beyond is on the board"},
        {5, 1, 5, 0, 5, 0, 5, "Forced March at the grid's edge"},
        {157, 1, 5, 0, 5, 0, 5, "Lienna's Steed at the grid's edge"},
        {5, 2, 3, 2, 2, 2, 2, "Forced March toward a cell off the board"},
        {158, 2, 3, 2, 2, 2, 2, "Flying Carpet toward a cell off the board"},
        {157, 2, 3, 2, 2, 2, 2, "Lienna's Steed toward cells off the board"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (Seat caster : {Seat::First, Seat::Second}) {
            CardCase c(row.what);
            c.Step("board", [row, caster](CardDuel& d) {
                d.Group(caster, row.ox, row.oy, {Warrior(), Warrior()});
            });
            c.Step("cast and one step in the same turn", [row, caster](CardDuel& d) {
                d.Cast(caster, row.card, row.ox, row.oy);
                d.Move(caster, row.ox, row.oy, row.sx, row.sy);
                d.EndTurn();
                CGroup* group = d.GroupAt(row.ex, row.ey);
                d.Check(group && group->GetOwner() == d.Player(caster),
                        "the group ends on the expected square");
                d.Check(d.Player(caster)->GetGroups().size() == 1, "one group");
            });
            std::string glitches;
            const CaseReport report = RunWatchingLog(c, glitches);
            EXPECT_TRUE(report.ok()) << report.Text();
            EXPECT_EQ(glitches, "");
        }
    }
}

// Domesticate round trip: the wild group becomes the caster's plain group; dispelled, the
// whole group turns wild again, neutral, with a territory around the square it stands on.
TEST(GroupCards, DomesticateRoundTrip) {
    CardCase c("domesticate");
    c.Step("board", [](CardDuel& d) {
        auto* wild = static_cast<CMonsterGroup*>(Monsters(d, 2, 7, 3));
        wild->AddTerritorySquare(d.At(2, 7));
        d.Group(Seat::First, 5, 6, {Warrior()});
    });
    c.Step("domesticated", [](CardDuel& d) {
        d.Cast(Seat::First, 19, 2, 7, -1, 31337);
        d.EndTurn();
        CGroup* group = d.GroupAt(2, 7);
        d.Check(group && !group->IsMonsterGroup(), "a plain group");
        d.Check(group && group->GetOwner() == d.Player(Seat::First), "the caster's");
        d.Check(group && group->CountMembers() == 3, "with every member");
        d.Check(group && group->GetFirstMember()->GetOwner() == d.Player(Seat::First),
                "its members answer as the caster's");
    });
    c.Step("dispelled by the other seat", [](CardDuel& d) {
        d.Cast(Seat::Second, 148, 2, 7);
        d.EndTurn();
        auto* group = dynamic_cast<CMonsterGroup*>(d.GroupAt(2, 7));
        d.Check(group != nullptr, "wild again");
        d.Check(group && group->GetOwner() == d.Player(Seat::Neutral), "neutral again");
        d.Check(group && group->GetFirstMember()->GetOwner() == d.Player(Seat::Neutral),
                "its members too");
        d.Check(group && group->GetTerritory().size() > 1, "a territory around its square");
        d.Check(d.Player(Seat::First)->GetGroups().size() == 1, "the caster keeps its own group");
    });
    std::string glitches;
    const CaseReport report = RunWatchingLog(c, glitches);
    EXPECT_TRUE(report.ok()) << report.Text();
    EXPECT_EQ(glitches, "");
}

// Outlaws: a recruit group turns into a neutral roaming group; when the mark leaves play it
// is a plain neutral group again.
TEST(GroupCards, OutlawsAndBack) {
    CardCase c("outlaws");
    c.Step("board", [](CardDuel& d) { d.Group(Seat::Second, 5, 4, {Warrior(), Archer()}); });
    c.Step("outlawed", [](CardDuel& d) {
        d.Cast(Seat::First, 57, 5, 4, -1, 4242);
        d.EndTurn();
        CGroup* group = nullptr;
        for (CGroup* g : d.Player(Seat::Neutral)->GetGroups()) group = g;
        d.Check(group && group->IsMonsterGroup(), "a roaming group");
        d.Check(d.Player(Seat::Second)->GetGroups().empty(), "no longer the seat's");
    });
    c.Step("cleansed", [](CardDuel& d) {
        CGroup* group = nullptr;
        for (CGroup* g : d.Player(Seat::Neutral)->GetGroups()) group = g;
        CSquare* square = group ? group->GetSquare() : nullptr;
        const plat::Point at = square ? CSquareGrid::ToLocalView(square->GetX(), square->GetY())
                                      : plat::Point{5, 4};
        d.Cast(Seat::Second, 148, at.x, at.y);
        d.EndTurn();
        CGroup* now = d.GroupAt(at.x, at.y);
        d.Check(now && !now->IsMonsterGroup(), "a plain group");
        d.Check(now && now->GetOwner() == d.Player(Seat::Neutral), "still neutral");
    });
    std::string glitches;
    const CaseReport report = RunWatchingLog(c, glitches);
    EXPECT_TRUE(report.ok()) << report.Text();
    EXPECT_EQ(glitches, "");
}

// Crossings set or cleared on every member: each row casts the card on the first seat's
// group (a warrior and an archer; for Flying Carpet after Flight, so the carpet's later
// answers win) and reads the five crossing values of both members.
TEST(GroupCards, CrossingsSetOrCleared) {
    struct Row {
        std::vector<int> cards;
        int water, mountains, desert, flight, swamp;
    };
    const Row rows[] = {
        {{43}, 1, 0, 0, 0, 0},      {{83}, 1, 0, 0, 0, 0},  {{356}, 0, 1, 0, 0, 0},
        {{199}, 0, 0, 1, 0, 0},     {{371}, 1, 1, 1, 1, 1}, {{131}, 1, 1, 1, 1, 1},
        {{371, 158}, 0, 0, 0, 0, 1}, {{353}, 1, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cards.back());
        CardCase c("crossings");
        c.Step("board", [](CardDuel& d) { d.Group(Seat::First, 5, 6, {Warrior(), Archer()}); });
        c.Step("cast", [row](CardDuel& d) {
            for (int id : row.cards) {
                d.Cast(Seat::Second, id, 5, 6);
                d.EndTurn();
            }
            for (int i = 0; i < 2; ++i) {
                CCreature* m = d.Member(5, 6, i);
                if (!m) {
                    d.Check(false, "member " + std::to_string(i));
                    continue;
                }
                d.Check(m->CanCrossWater() == (row.water != 0), "water");
                d.Check(m->CanCrossMountains() == (row.mountains != 0), "mountains");
                d.Check(m->IsDesertImmune() == (row.desert != 0), "desert");
                d.Check(m->CanFly() == (row.flight != 0), "flight");
                d.Check(m->CanExitSwamp() == (row.swamp != 0), "swamp");
            }
        });
        std::string glitches;
        const CaseReport report = RunWatchingLog(c, glitches);
        EXPECT_TRUE(report.ok()) << report.Text();
        EXPECT_EQ(glitches, "");
    }
}

// Lienna's Sigil: a battle between the sigil's group and monsters ends before any strike;
// without the sigil the same meeting is fought.
TEST(GroupCards, LiennasSigilKeepsMonstersOff) {
    for (bool sigil : {true, false}) {
        SCOPED_TRACE(sigil);
        CardCase c("liennas_sigil_monsters");
        c.Step("board", [](CardDuel& d) {
            Monsters(d, 2, 7, 2);
            d.Group(Seat::First, 2, 5, {Warrior(2, 20, 0)});
        });
        c.Step("the group walks up to the monsters", [sigil](CardDuel& d) {
            if (sigil) d.Cast(Seat::First, 159, 2, 5);
            d.Move(Seat::First, 2, 5, 2, 6);
            d.EndTurn();
            CCreature* member = d.Member(2, 6, 0);
            const bool untouched = member && member->GetRawValues().hitPoints == 20;
            d.Check(untouched == sigil, sigil ? "no strike" : "a battle");
        });
        std::string glitches;
        const CaseReport report = RunWatchingLog(c, glitches);
        EXPECT_TRUE(report.ok()) << report.Text();
        EXPECT_EQ(glitches, "");
    }
}

// Zana's Blessing: every copy knows the recruits, so they die after the battle also when the
// member whose copy made them fell in it.
TEST(GroupCards, ZanasRecruitsDieAfterTheBattleWhoeverFell) {
    cards_test::ExpectCaseHoldsOnBothSeats("zanas_blessing_first_member_shot");
}

// Dracha's Sphere: arrows bounce off its members without arming them against the blows
// that follow.
TEST(GroupCards, DrachasSphereBouncesArrowsWithoutArmingTheMember) {
    cards_test::ExpectCaseHoldsOnBothSeats("drachas_sphere_arrows");
}

// Looping sounds still sounding: a loop sounds from its first looping play until its sound
// is freed.
int g_loopsSounding = 0;
int g_loopsStarted = 0;

class CLoopCountingSound final : public CGameSound {
public:
    ~CLoopCountingSound() override {
        if (m_looping) --g_loopsSounding;
    }
    bool Play(int /*pan*/, int flags) override {
        if ((flags & 1) && !m_looping) {
            m_looping = true;
            ++g_loopsSounding;
            ++g_loopsStarted;
        }
        return true;
    }

private:
    bool m_looping = false;
};

// A mark whose creature's battle opens after the pipes began: it reads how many loops
// still sound then.
int g_loopsAtProbe = -1;
constexpr int kLoopProbe = 900301;
class CLoopProbe final : public CMinionSpell {
public:
    explicit CLoopProbe(CPlayer* owner) : CMinionSpell(kKindAlteration, owner, kTargetMinion) {
        SetName("Loop Probe");
    }
    int GetId() override { return kLoopProbe; }
    RuleAnswer AllowBattleRound() override {
        if (g_loopsStarted > 0) g_loopsAtProbe = std::max(g_loopsAtProbe, g_loopsSounding);
        return kRuleNoObjection;
    }
};

// The duel object with sounds that count their loops.
class CLoopCountingDlg final : public CMageDlg {
public:
    std::unique_ptr<CGameSound> LoadSound(const std::string& /*name*/, int /*voices*/,
                                          int /*flags*/) override {
        return std::make_unique<CLoopCountingSound>();
    }
};

// The harness's duel objects count their loops for the length of the scope.
class CountLoops {
public:
    CountLoops() {
        ReleaseMageDlg();
        SetMageDlgMaker(
            [] {
                Dlg() = std::make_unique<CLoopCountingDlg>();
                AnnounceMageDlg(Dlg().get());
            },
            [] {
                if (!Dlg()) return;
                Dlg()->DestroyDuel();
                WithdrawMageDlg(Dlg().get());
                Dlg().reset();
            });
    }
    ~CountLoops() {
        ReleaseMageDlg();
        SetMageDlgMaker(nullptr, nullptr);
    }

private:
    static std::unique_ptr<CLoopCountingDlg>& Dlg() {
        static std::unique_ptr<CLoopCountingDlg> dlg;
        return dlg;
    }
};

// Elven Piper: the pipes loop (on the computer that does not own the pipers) while the
// battle runs, and stop when it ends, also when the piper that started them fell in it, and
// when every piper fell. Nothing waits for the next turn's sweep.
TEST(GroupCards, ElvenPiperStopsAtTheBattlesEndAndTheLastPipersDeath) {
    const CountLoops counting;
    struct Row {
        const char* what;
        std::vector<MemberSpec> pipers;
        std::vector<MemberSpec> enemies;
        int survivors;
    };
    const Row rows[] = {
        {"the first piper falls to the opening volley",
         {Warrior(1, 1, 0), Warrior(2, 20, 1)},
         {Archer(2, 3, 0)},
         1},
        {"every piper falls", {Warrior(1, 1, 0), Warrior(1, 2, 0)}, {Warrior(9, 30, 5)}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CardCase c(row.what);
        c.cards = [](int id, CPlayer* owner) -> CSpell* {
            return id == kLoopProbe ? new CLoopProbe(owner) : nullptr;
        };
        c.Step("board", [row](CardDuel& d) {
            g_loopsSounding = 0;
            g_loopsStarted = 0;
            g_loopsAtProbe = -1;
            d.Group(Seat::First, 5, 6, row.pipers);
            d.Group(Seat::Second, 5, 4, row.enemies);
            // A second battle of the same turn, after the pipers'.
            d.Group(Seat::First, 8, 6, {Warrior(2, 20, 1)});
            d.Group(Seat::Second, 8, 4, {Warrior(1, 2, 0)});
        });
        c.Step("piped", [](CardDuel& d) {
            d.Cast(Seat::First, 672, 5, 6);
            d.Cast(Seat::First, kLoopProbe, 8, 6, 0);
            d.EndTurn();
        });
        c.Step("into battle", [row](CardDuel& d) {
            d.Move(Seat::First, 5, 6, 5, 5);
            d.Move(Seat::First, 8, 6, 8, 5);
            d.EndTurn();
            CGroup* group = d.GroupAt(5, 5);
            d.Check((group ? group->CountMembers() : 0) == row.survivors, "the pipers that fell");
            d.Check(g_loopsSounding == 0, "the pipes stopped with the battle");
            // Only the computer that does not own the pipers loops them.
            if (d.LocalSeat() == 2) {
                d.Check(g_loopsStarted > 0, "the pipes looped");
                d.Check(g_loopsAtProbe == 0, "no pipes in the turn's next battle");
            }
        });
        c.Step("one more turn", [](CardDuel& d) { d.EndTurn(); });
        std::string glitches;
        const CaseReport report = RunWatchingLog(c, glitches);
        EXPECT_TRUE(report.ok()) << report.Text();
        EXPECT_EQ(glitches, "");
        EXPECT_EQ(g_loopsSounding, 0);
    }
}

// A duel released with each card in force whose leaving play or whose end does something:
// nothing of its game logic runs and nothing is left alive (the runner checks the counts).
TEST(GroupCards, DuelEndsWithCardsInForce) {
    const int ids[] = {155, 342, 150, 672, 136, 27, 141, 344, 33, 686, 688, 5, 157, 158, 57};
    for (int id : ids) {
        SCOPED_TRACE(id);
        CardCase c("tear-down " + std::to_string(id));
        c.Step("board", [](CardDuel& d) {
            d.Town(5, 6, Seat::Second);
            d.Group(Seat::First, 5, 6, {Warrior(), Archer()});
            d.Group(Seat::Second, 5, 4, {Warrior(), Warrior()});
        });
        c.Step("in force", [id](CardDuel& d) {
            d.Cast(Seat::First, id, 5, 4);
            d.Cast(Seat::Second, id, 5, 6);
            d.EndTurn();
        });
        std::string glitches;
        const CaseReport report = RunWatchingLog(c, glitches);
        EXPECT_TRUE(report.ok()) << report.Text();
        EXPECT_EQ(glitches, "");
    }
}

}  // namespace
}  // namespace card_harness
