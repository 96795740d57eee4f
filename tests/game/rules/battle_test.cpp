#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/duel/duel_state.h"
#include "tests/game/rules/pieces_fixture.h"

namespace pieces_test {
namespace {

class BattleTest : public PiecesTest {
protected:
    // What a battle left: each group's members' hit points in member order ("-" when the
    // group is gone), the shared generator's state and the rounds fought.
    struct Outcome {
        std::string first;
        std::string second;
        int generator = 0;
        int rounds = 0;
        // Battle links left on the board: "p" a group's partner, "o" a member's opponent.
        std::string links;
        bool operator==(const Outcome& o) const {
            return first == o.first && second == o.second && generator == o.generator &&
                   rounds == o.rounds && links == o.links;
        }
    };

    static std::string Links(CSquare* square) {
        std::string text;
        for (CGroup* group : square->GetGroups()) {
            if (group->GetPartner()) text += "p";
            for (CCreature* m : group->GetMembers()) {
                if (m->GetOpponent()) text += "o";
            }
        }
        return text;
    }

    static std::string HitPoints(CSquare* square) {
        if (!square->HasGroup()) return "-";
        std::string text;
        for (CCreature* m : square->GetGroup()->GetMembers()) {
            text += std::to_string(m->GetHitPoints()) + " ";
        }
        return text;
    }

    // Two mixed groups side by side at canonical (5, 5) and (5, 6), fought out; sturdy ones
    // (more hit points) both outlast the ten rounds.
    Outcome FightFrom(bool localFirst, int seed, bool sturdy = false) {
        MakeBoard(localFirst, seed);
        const int more = sturdy ? 40 : 0;
        CGroup* mine = Warriors(first, At(5, 5), 3, 2, 9 + more, 1);
        AddArcher(mine, 2, 7 + more);
        CGroup* theirs = Warriors(second, At(5, 6), 2, 3, 8 + more, 0);
        AddArcher(theirs, 3, 7 + more);
        AddArcher(theirs, 2, 6 + more);
        view.attacks.clear();
        CBattle::Fight(mine, theirs);
        Outcome outcome;
        outcome.first = HitPoints(At(5, 5));
        outcome.second = HitPoints(At(5, 6));
        outcome.generator = Global::GetGameRandom()->GetState();
        outcome.rounds = view.battleRounds;
        outcome.links = Links(At(5, 5)) + "|" + Links(At(5, 6));
        EXPECT_EQ(view.RunningAnimations(), 0);
        EXPECT_FALSE(view.HasGameTimer(CBattle::kStrikeTimer));
        EXPECT_EQ(CBattle::GetCurrent(), nullptr);
        return outcome;
    }
};

TEST_F(BattleTest, BothSeatsComputeTheSameBattle) {
    for (int seed : {1, 777, 424242}) {
        const Outcome fromFirst = FightFrom(true, seed);
        const Outcome fromSecond = FightFrom(false, seed);
        EXPECT_EQ(fromFirst, fromSecond) << seed << ": " << fromFirst.first << "| "
                                         << fromFirst.second << " vs " << fromSecond.first
                                         << "| " << fromSecond.second;
        // Something was drawn and fought.
        EXPECT_NE(fromFirst.generator, seed);
        EXPECT_GE(fromFirst.rounds, 2);
        EXPECT_LE(fromFirst.rounds, CBattle::kMaxRounds);
    }
}

// Frame ticks only draw and the waits' time-outs only pace: a computer that misses every
// frame, or on which a card left the battle paused, ends with the state the others hold.
TEST_F(BattleTest, MissedFramesAndAStalledPauseChangeNothing) {
    for (const bool sturdy : {false, true}) {
        for (int seed : {5, 31337}) {
            const Outcome plain = FightFrom(true, seed, sturdy);
            EXPECT_EQ(plain.links, "|") << seed;
            if (sturdy) {
                EXPECT_EQ(plain.rounds, CBattle::kMaxRounds) << seed;
            }
            view.dropFrames = true;
            const Outcome noFrames = FightFrom(true, seed, sturdy);
            view.dropFrames = false;
            EXPECT_EQ(noFrames, plain) << seed << ": " << noFrames.links;
            view.pauseAtAttack = 3;
            const Outcome paused = FightFrom(true, seed, sturdy);
            view.pauseAtAttack = -1;
            EXPECT_EQ(paused, plain) << seed << ": " << paused.first << "| " << paused.second
                                     << " vs " << plain.first << "| " << plain.second;
        }
    }
}

TEST_F(BattleTest, VirtualTimeGivesTheRealTimeOutcome) {
    const Outcome virtualRun = FightFrom(true, 2024);
    plat::setClockMode(plat::ClockMode::Scaled, 200.0);
    const Outcome scaledRun = FightFrom(true, 2024);
    plat::setClockMode(plat::ClockMode::Virtual);
    EXPECT_EQ(virtualRun, scaledRun);
}

TEST_F(BattleTest, OpeningVolleyIsTheArchersAlone) {
    FightFrom(true, 99);
    ASSERT_FALSE(view.attacks.empty());
    bool sawOpening = false;
    bool sawWarrior = false;
    for (const auto& attack : view.attacks) {
        if (attack.opening) {
            sawOpening = true;
            EXPECT_EQ(attack.round, 1);
            EXPECT_TRUE(attack.archer);
        } else if (!attack.archer) {
            sawWarrior = true;
            EXPECT_GE(attack.round, 2);
        }
    }
    EXPECT_TRUE(sawOpening);
    EXPECT_TRUE(sawWarrior);
}

TEST_F(BattleTest, DeniedBattleRoundEndsAtOnce) {
    for (bool denyFirst : {true, false}) {
        MakeBoard(true);
        CGroup* mine = Warriors(first, At(5, 5), 2);
        CGroup* theirs = Warriors(second, At(5, 6), 2);
        Give((denyFirst ? mine : theirs)->GetFirstMember(), kCodeAllowBattleRound, kRuleVeto);
        const int state = Global::GetGameRandom()->GetState();
        view.attacks.clear();
        CBattle::Fight(mine, theirs);
        EXPECT_TRUE(view.attacks.empty());
        EXPECT_EQ(Global::GetGameRandom()->GetState(), state);
        EXPECT_EQ(HitPoints(At(5, 5)), "9 9 ");
        EXPECT_EQ(HitPoints(At(5, 6)), "9 9 ");
    }
}

TEST_F(BattleTest, TenRoundsAtMost) {
    // Nobody can get through the other side's armor.
    CGroup* mine = Warriors(first, At(5, 5), 2, 1, 9, 5);
    CGroup* theirs = Warriors(second, At(5, 6), 2, 1, 9, 5);
    CBattle::Fight(mine, theirs);
    EXPECT_EQ(view.battleRounds, CBattle::kMaxRounds);
    EXPECT_EQ(mine->GetSquare(), At(5, 5));
    EXPECT_EQ(theirs->GetSquare(), At(5, 6));
    EXPECT_EQ(HitPoints(At(5, 5)), "9 9 ");
    EXPECT_EQ(mine->GetPartner(), nullptr);
    EXPECT_TRUE(mine->IsDone());
}

// A higher level is missed in a fixed rhythm: after the first strike of a battle, which always
// lands, two misses for every hit against a target two levels up.
TEST_F(BattleTest, MissesFollowTheLevelGap) {
    CGroup* mine = Warriors(first, At(5, 5), 1, 1, 30, 0, 1);
    CGroup* theirs = Warriors(second, At(5, 6), 1, 0, 30, 0, 3);
    CBattle::Fight(mine, theirs);
    // Ten rounds, nine with a melee strike each: hit, miss, miss, hit, miss, miss, hit,...
    EXPECT_EQ(view.battleRounds, CBattle::kMaxRounds);
    EXPECT_EQ(theirs->GetFirstMember()->GetHitPoints(), 30 - 3);
}

TEST_F(BattleTest, ACreatureWithoutStrikesNeverStrikes) {
    CGroup* mine = Warriors(first, At(5, 5), 1, 4, 40, 0);
    CGroup* theirs = Warriors(second, At(5, 6), 1, 4, 9, 0);
    Give(mine->GetFirstMember(), kCodeAttacks, 0);
    CBattle::Fight(mine, theirs);
    EXPECT_EQ(view.battleRounds, CBattle::kMaxRounds);
    EXPECT_EQ(theirs->GetFirstMember()->GetHitPoints(), 9);
    // Nine rounds of the other side's strikes.
    EXPECT_EQ(mine->GetFirstMember()->GetHitPoints(), 40 - 9 * 4);
    for (const auto& attack : view.attacks) EXPECT_NE(attack.attacker, mine->GetFirstMember());
}

// The combat step of the turn: a group that loses its last member is gone, and the step goes
// on with the next group without reading it again.
TEST_F(BattleTest, CombatStepSurvivesADeletedGroup) {
    CGroup* strong = Warriors(first, At(5, 5), 4, 9, 20, 2);
    Warriors(second, At(5, 6), 1, 1, 3, 0);
    Warriors(second, At(5, 4), 1, 1, 3, 0);
    EXPECT_TRUE(first->ResolveCombat(true));
    EXPECT_FALSE(At(5, 6)->HasGroup());
    EXPECT_FALSE(At(5, 4)->HasGroup());
    EXPECT_TRUE(second->GetGroups().empty());
    EXPECT_EQ(strong->CountMembers(), 4);
    EXPECT_EQ(view.RunningAnimations(), 0);
}

// A neutral group fought in the other seat's pass: its fight frames run like any other, so
// the wait for the animations returns.
TEST_F(BattleTest, NeutralGroupsFightInTheOtherPass) {
    CGroup* raiders = Warriors(second, At(5, 5), 2, 3, 9, 0);
    CGroup* locals = Warriors(neutral, At(6, 5), 1, 1, 2, 0);
    neutral->SetMovementState(CPlayer::kIdle);
    EXPECT_TRUE(second->ResolveCombat(false));
    EXPECT_EQ(view.RunningAnimations(), 0);
    EXPECT_FALSE(At(6, 5)->HasGroup());
    EXPECT_EQ(raiders->CountMembers(), 2);
    (void)locals;
}

// Combat passes with several battles, one after the other in the same pass: each battle's
// waits end, the next battle starts from a quiet board, and both seats end with one state.
// "Sturdy" groups (40 hit points, armor 2) outlive every battle they are in, so the count of
// battles is fixed whatever the dice.
TEST_F(BattleTest, CombatPassesWithSeveralBattlesFinishAlikeOnBothSeats) {
    enum Side { kPasser, kOther, kNeutral };
    struct Placed {
        Side side;
        int x, y;
        bool sturdy;
    };
    struct Case {
        const char* name;
        std::vector<Placed> groups;
        bool edgePass;
        int battles;
    };
    const Case cases[] = {
        {"one battle", {{kPasser, 5, 5, false}, {kOther, 6, 5, false}}, true, 1},
        {"two pairs side by side",
         {{kPasser, 5, 5, false}, {kPasser, 5, 6, false}, {kOther, 6, 5, false},
          {kOther, 6, 6, false}},
         true, 2},
        {"three pairs side by side",
         {{kPasser, 5, 5, false}, {kPasser, 5, 6, false}, {kPasser, 5, 7, false},
          {kOther, 6, 5, false}, {kOther, 6, 6, false}, {kOther, 6, 7, false}},
         true, 3},
        {"a group between two enemies, and a third battle",
         {{kPasser, 5, 5, true}, {kOther, 6, 5, false}, {kOther, 4, 5, false},
          {kPasser, 5, 7, false}, {kOther, 6, 7, false}},
         true, 3},
        {"an enemy between two of the passer's groups",
         {{kOther, 6, 5, true}, {kPasser, 5, 5, false}, {kPasser, 7, 5, false}},
         true, 2},
        {"the other pass: a group between two neutral groups",
         {{kPasser, 5, 5, true}, {kNeutral, 6, 5, false}, {kNeutral, 5, 4, false}},
         false, 2},
    };
    // Ten rounds of strikes and the fight animations take about 11 s of the clock; without
    // frames, each of a battle's two animation waits gives up after 30 s.
    constexpr std::int64_t kPerBattleMs = 30000;
    constexpr std::int64_t kGivenUpWaitsMs = 2 * 30000;
    for (const Case& c : cases) {
        for (const bool edgeFirst : {true, false}) {
            std::vector<std::uint64_t> hashes;
            for (const bool dropFrames : {false, true}) {
                for (const bool localFirst : {true, false}) {
                    SCOPED_TRACE(std::string(c.name) +
                                 (edgeFirst ? ", edge first" : ", edge second") +
                                 (localFirst ? ", local first" : ", local second") +
                                 (dropFrames ? ", frames dropped" : ""));
                    MakeBoard(localFirst, 2718);
                    CPlayer* edge = edgeFirst ? first : second;
                    SetEdge(edge);
                    CPlayer* passer = c.edgePass ? edge : (edgeFirst ? second : first);
                    CPlayer* other = passer == first ? second : first;
                    neutral->SetMovementState(CPlayer::kIdle);
                    for (const Placed& g : c.groups) {
                        CPlayer* owner = g.side == kPasser ? passer
                                         : g.side == kOther ? other
                                                            : neutral;
                        if (g.sturdy) {
                            Warriors(owner, At(g.x, g.y), 2, 2, 40, 2);
                        } else {
                            Warriors(owner, At(g.x, g.y), 2, 2, 9, 0);
                        }
                    }
                    view.dropFrames = dropFrames;
                    view.battlesEnded = 0;
                    const std::int64_t start = plat::nowMs();
                    EXPECT_TRUE(passer->ResolveCombat(c.edgePass));
                    const std::int64_t took = plat::nowMs() - start;
                    view.dropFrames = false;
                    EXPECT_EQ(view.battlesEnded, c.battles);
                    const std::int64_t perBattle =
                        kPerBattleMs + (dropFrames ? kGivenUpWaitsMs : 0);
                    EXPECT_LE(took, c.battles * perBattle);
                    EXPECT_EQ(view.RunningAnimations(), 0);
                    EXPECT_FALSE(view.HasGameTimer(CBattle::kStrikeTimer));
                    EXPECT_EQ(CBattle::GetCurrent(), nullptr);
                    std::string links;
                    for (const Placed& g : c.groups) links += Links(At(g.x, g.y));
                    EXPECT_EQ(links, "");
                    for (const Placed& g : c.groups) {
                        if (g.sturdy) {
                            EXPECT_TRUE(At(g.x, g.y)->HasGroup());
                        }
                    }
                    hashes.push_back(DuelStateHash(DumpDuelState(duel)));
                }
            }
            for (std::uint64_t hash : hashes) EXPECT_EQ(hash, hashes.front()) << c.name;
        }
    }
}

}  // namespace
}  // namespace pieces_test
