/*
 * Checks how monster groups choose their next step. A test fills in the words that describe the
 * group's behaviour, places the group and its surroundings, and calls MoveTowardTarget, which
 * searches the board and on success leaves a motion destination for one step. Results are read in
 * canonical coordinates, so one expected point serves for both seats. The choice among equal
 * targets draws on the group's own seeded generator, whose state must advance identically
 * whichever seat is local.
 */
#include <gtest/gtest.h>

#include "tests/game/rules/pieces_fixture.h"

namespace pieces_test {
namespace {

class MonsterGroupTest : public PiecesTest {
protected:
    // A hunting pack: attacks other sides' recruit groups of up to 8.
    static CMonsterGroupWords Hunters(int preyChoice, int depth) {
        CMonsterGroupWords words;
        words.movesPerTurn = 1;
        words.preyKinds = 1;
        words.preySide = 1;
        words.largestPrey = 8;
        words.preyChoice = preyChoice;
        words.searchDepth = depth;
        return words;
    }

    CMonsterGroup* Monsters(CPlayer* owner, CSquare* square, const CMonsterGroupWords& words,
                            int seed, int count = 2) {
        auto* group = new CMonsterGroup(owner, square, words, seed);
        // The square keeps its own list of groups, so the pack is entered there as well as being
        // given the square in its constructor.
        square->AddGroup(group);
        for (int i = 0; i < count; ++i) {
            group->AddMember(
                new CMonster(owner, group, 3, 0, 10, 1, 1, 2, 0, 1, "Wolf", 61, 61), -1);
        }
        return group;
    }

    // The canonical point of a group's destination, or (-1, -1) when it stays.
    plat::Point Destination(CGroup* group) {
        CSquare* to = group->GetMotionDestination();
        // No destination and a destination equal to the group's own square both mean that it
        // stays.
        if (!to || to == group->GetSquare()) return {-1, -1};
        const plat::Point local{to->GetX(), to->GetY()};
        // Squares carry coordinates as the local seat sees them, so for the second seat the point
        // is mirrored back before it is compared.
        return LocalIsFirst() ? local : CSquareGrid::Mirror(local.x, local.y);
    }
};

TEST_F(MonsterGroupTest, NoGoalAndNoPreyStays) {
    CMonsterGroup* pack = Monsters(first, At(5, 5), Hunters(3, 4), 7);
    Warriors(second, At(11, 5), 2);  // beyond the search depth
    EXPECT_FALSE(pack->MoveTowardTarget());
    EXPECT_FALSE(pack->IsMoving());
    // The prey is six squares away with a search depth of 4. A search without a result must also
    // leave no nodes behind.
    EXPECT_TRUE(pack->GetNodes().empty());
}

TEST_F(MonsterGroupTest, StepsBesidePreyTwoSquaresAway) {
    CMonsterGroup* pack = Monsters(first, At(5, 5), Hunters(3, 4), 7);
    Warriors(second, At(5, 7), 2);
    EXPECT_TRUE(pack->MoveTowardTarget());
    // The order covers one step, to the square between the pack and its prey, and not the prey's
    // own square.
    EXPECT_EQ(Destination(pack), (plat::Point{5, 6}));
}

TEST_F(MonsterGroupTest, ImpassableFirstStepMeansNoMove) {
    Terrain(At(5, 6), kChanceMountain);
    // The positions are those of the test before, but a mountain lies between and the depth is 1
    // instead of 4. The refusal must leave no order behind.
    CMonsterGroup* pack = Monsters(first, At(5, 5), Hunters(3, 1), 7);
    Warriors(second, At(5, 7), 2);
    EXPECT_FALSE(pack->MoveTowardTarget());
    EXPECT_FALSE(pack->IsMoving());
}

// Two preys at the same cost: the group's own generator picks, the same way from either
// seat, and it steps exactly once per search with a target.
TEST_F(MonsterGroupTest, ChoiceAmongEqualPreyFollowsTheSeed) {
    for (int seed : {7, 12345, 99999, 31337}) {
        CRandom expected(seed);
        expected.Step();
        // Turns the generator's state into an index from 0 to 1 for the two preys. A state of
        // 40000000 gives 4000 * 2 / 10000 = 0, and one of 60000000 gives 6000 * 2 / 10000 = 1,
        // with integer division throughout.
        const int k = ((expected.GetState() / 10000) * 2) / 10000;
        plat::Point chosen[2];
        for (bool localFirst : {true, false}) {
            MakeBoard(localFirst);
            CMonsterGroup* pack = Monsters(first, At(5, 5), Hunters(3, 4), seed);
            Warriors(second, At(5, 7), 2);
            Warriors(second, At(5, 3), 2);
            ASSERT_TRUE(pack->MoveTowardTarget());
            chosen[localFirst ? 0 : 1] = Destination(pack);
            // An additional draw would leave the destination unchanged here but make later choices
            // differ, so the state itself is compared.
            EXPECT_EQ(pack->GetRandom().GetState(), expected.GetState());
        }
        EXPECT_EQ(chosen[0], chosen[1]) << seed;
        // Canonical search order visits y + 1 before y - 1.
        EXPECT_EQ(chosen[0], k == 0 ? (plat::Point{5, 6}) : (plat::Point{5, 4})) << seed;
    }
}

TEST_F(MonsterGroupTest, TerritoryGroupsWalkTheRingClockwise) {
    struct Case {
        plat::Point from;
        plat::Point to;
    };
    // The first eight rows go once round the edge of the 3 by 3 territory, each starting where the
    // one before ended. The last row starts in the middle, which is not on the ring, and joins it
    // at (5, 4).
    const Case cases[] = {
        {{4, 4}, {5, 4}}, {{5, 4}, {6, 4}}, {{6, 4}, {6, 5}}, {{6, 5}, {6, 6}},
        {{6, 6}, {5, 6}}, {{5, 6}, {4, 6}}, {{4, 6}, {4, 5}}, {{4, 5}, {4, 4}},
        {{5, 5}, {5, 4}},
    };
    for (bool localFirst : {true, false}) {
        for (const Case& c : cases) {
            MakeBoard(localFirst);
            CMonsterGroupWords words;
            words.goal = 4;
            CMonsterGroup* pack = Monsters(first, At(c.from.x, c.from.y), words, 5);
            for (int y = 4; y <= 6; ++y) {
                for (int x = 4; x <= 6; ++x) pack->AddTerritorySquare(At(x, y));
            }
            ASSERT_TRUE(pack->MoveTowardTarget()) << c.from.x << "," << c.from.y;
            EXPECT_EQ(Destination(pack), c.to)
                << c.from.x << "," << c.from.y << (localFirst ? " first" : " second");
        }
    }
}

// A group pushed out of its territory searches back into it without running past its nodes.
TEST_F(MonsterGroupTest, SearchFromOutsideTheTerritoryStaysInItsNodes) {
    CMonsterGroupWords words;
    words.goal = 3;
    CMonsterGroup* pack = Monsters(first, At(5, 7), words, 5);
    for (int y = 4; y <= 6; ++y) {
        for (int x = 4; x <= 6; ++x) pack->AddTerritorySquare(At(x, y));
    }
    EXPECT_EQ(pack->SearchTerritory(0), 1);
    const auto& nodes = pack->GetNodes();
    // Nine territory squares and the square at (5, 7), which lies outside them, make ten nodes.
    ASSERT_EQ(nodes.size(), 10u);
    // Every territory square once, and the group's own square as the root.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        ASSERT_NE(nodes[i].square, nullptr) << i;
        // Looking up each square must return its own index; a square entered twice would give one
        // answer for two indices and fail.
        EXPECT_EQ(pack->FindNode(nodes[i].square, 10), static_cast<int>(i));
    }
    EXPECT_TRUE(pack->MoveTowardTarget());
    EXPECT_EQ(Destination(pack), (plat::Point{5, 6}));
}

TEST_F(MonsterGroupTest, GoalsNextToStructures) {
    struct Case {
        int goal;
        bool ownTown;
        int preySide;
        bool moves;
    };
    // With goal 2 the side has to match the town: 1 accepts the neutral town but not the group's
    // own, and 2 the reverse. The row with goal 1 stays put, and goal 5 moves whatever the town
    // is.
    const Case cases[] = {
        {2, false, 1, true},  {2, false, 2, false}, {2, true, 2, true},
        {2, true, 1, false},  {1, false, 1, false},  {5, false, 1, true},
    };
    for (const Case& c : cases) {
        MakeBoard(true);
        At(5, 7)->AddStructure(kStructureTown, c.ownTown ? first : neutral);
        CMonsterGroupWords words;
        words.goal = c.goal;
        words.preySide = c.preySide;
        // Home is set in every row, on the opposite side from the town, so the destination shows
        // which of the two the group went for: (5, 6) is beside the town and (5, 4) is home.
        words.home = At(5, 4);
        CMonsterGroup* pack = Monsters(first, At(5, 5), words, 5);
        EXPECT_EQ(pack->MoveTowardTarget(), c.moves) << c.goal << " " << c.ownTown;
        if (c.moves && c.goal == 2) {
            EXPECT_EQ(Destination(pack), (plat::Point{5, 6}));
        }
        if (c.moves && c.goal == 5) {
            EXPECT_EQ(Destination(pack), (plat::Point{5, 4}));
        }
    }
}

}  // namespace
}  // namespace pieces_test
