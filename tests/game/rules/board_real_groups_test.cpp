// Steps, merges and bounces of the board with the real groups and their animations.
#include "pieces_fixture.h"

namespace pieces_test {
namespace {

class BoardRealGroupsTest : public PiecesTest {
protected:
    std::pair<int, int> Canonical(CSquare* s) {
        const plat::Point p = CSquareGrid::ToLocalView(s->GetX(), s->GetY());
        return {p.x, p.y};
    }
};

TEST_F(BoardRealGroupsTest, OwnGroupsThatFitMergeAndTheEmptyOneIsRetired) {
    CGroup* stander = Warriors(first, At(5, 5), 4);
    CGroup* mover = Warriors(first, At(5, 6), 4);
    Step(mover, At(5, 5));
    ASSERT_EQ(At(5, 5)->GetGroups().size(), 1u);
    EXPECT_EQ(At(5, 5)->GetGroup(), stander);
    EXPECT_EQ(stander->CountMembers(), 8);
    EXPECT_FALSE(At(5, 6)->HasGroup());
    const auto& retired = first->GetRetiredGroups();
    EXPECT_NE(std::find(retired.begin(), retired.end(), mover), retired.end());
    first->ClearCreatureHolders();
    EXPECT_TRUE(first->GetRetiredGroups().empty());
}

TEST_F(BoardRealGroupsTest, ATooLargeNewcomerGoesBack) {
    CGroup* stander = Warriors(first, At(5, 5), 5);
    CGroup* mover = Warriors(first, At(5, 6), 4);
    Step(mover, At(5, 5));
    EXPECT_EQ(At(5, 5)->GetGroup(), stander);
    EXPECT_EQ(At(5, 5)->GetGroups().size(), 1u);
    EXPECT_EQ(At(5, 6)->GetGroup(), mover);
    EXPECT_EQ(mover->CountMembers(), 4);
}

TEST_F(BoardRealGroupsTest, AnotherOwnersGroupBouncesTheStep) {
    CGroup* foes = Warriors(second, At(5, 5), 1);
    CGroup* mover = Warriors(first, At(5, 6), 3);
    Step(mover, At(5, 5));
    EXPECT_EQ(At(5, 5)->GetGroup(), foes);
    EXPECT_EQ(At(5, 6)->GetGroup(), mover);
}

TEST_F(BoardRealGroupsTest, StandingGroupsThatCannotMergeSplitTheSameWayOnBothSeats) {
    std::pair<int, int> chosen[2];
    for (bool localFirst : {true, false}) {
        MakeBoard(localFirst);
        Warriors(first, At(5, 5), 5);
        CGroup* loser = Warriors(first, At(5, 5), 4);
        Warriors(second, At(5, 4), 1);
        At(5, 5)->HandleGroupsMerge();
        ASSERT_NE(loser->GetSquare(), nullptr);
        chosen[localFirst ? 0 : 1] = Canonical(loser->GetSquare());
        EXPECT_EQ(At(5, 5)->GetGroups().size(), 1u);
    }
    EXPECT_EQ(chosen[0], (std::pair{4, 5}));
    EXPECT_EQ(chosen[1], chosen[0]);
}

}  // namespace
}  // namespace pieces_test
