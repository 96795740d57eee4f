// Steps, merges and bounces of the board with the real groups and their animations.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pieces_fixture.h"

namespace pieces_test {
namespace {

// Plays moves with real groups, so that merging, bouncing and retiring run as they do in the game.
// Phase drives the steps, ListedGroupsFaults checks that squares and players agree about the
// groups, and MembersOn counts warriors without regard to how they are grouped.
class BoardRealGroupsTest : public PiecesTest {
protected:
    // One move phase of the first seat: every order's step in order, then the settling.
    void Phase(const std::vector<std::pair<CGroup*, CSquare*>>& orders) {
        // All orders are queued before the first step is made, so every group already has its
        // destination and its place in the queue when the squares start to change.
        for (const auto& [group, to] : orders) {
            group->GetMotion()->SetDestination(to);
            first->QueueMove(group);
        }
        // The square is asked for at the moment of the step, because each group leaves from where
        // it stands then.
        for (const auto& [group, to] : orders) group->GetSquare()->MoveGroup(group);
        first->DoBounces();
        // Empties the queue so that a second phase in the same test starts with its own orders
        // only.
        first->ClearMovingGroups();
    }

    // Every group a square lists stands on it, is still its owner's and is not waiting to be
    // deleted; the text names what does not hold.
    std::string ListedGroupsFaults() {
        // Stays empty when everything holds, so callers compare with an empty string and a failure
        // prints each fault with its square.
        std::string faults;
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 12; ++x) {
                CSquare* square = At(x, y);
                // The grid is 12 by 12, but not every cell is part of the board; missing and
                // off-board cells are skipped.
                if (!square || !square->IsOnBoard()) continue;
                for (CGroup* group : square->GetGroups()) {
                    const std::string at = std::to_string(x) + "," + std::to_string(y) + ": ";
                    CPlayer* owner = group->GetOwner();
                    const auto& retired = owner->GetRetiredGroups();
                    const auto& groups = owner->GetGroups();
                    if (std::find(retired.begin(), retired.end(), group) != retired.end()) {
                        faults += at + "a retired group; ";
                        // For a retired group the remaining checks would only repeat the same
                        // fault, so it is reported once.
                        continue;
                    }
                    if (std::find(groups.begin(), groups.end(), group) == groups.end()) {
                        faults += at + "a group its owner dropped; ";
                    }
                    if (group->GetSquare() != square) faults += at + "a group standing elsewhere; ";
                    if (group->CountMembers() == 0) faults += at + "an empty group; ";
                }
            }
        }
        return faults;
    }

    // Sums over all groups of the square, so two groups of 2 and one group of 4 give the same
    // result.
    int MembersOn(CSquare* square) {
        int count = 0;
        for (CGroup* group : square->GetGroups()) count += group->CountMembers();
        return count;
    }

    // Turns this computer's coordinates back into the common ones, using the same mirroring that
    // leads from common to local. The result depends on the current seat, so it has to be taken
    // before the next board is made.
    std::pair<int, int> Canonical(CSquare* s) {
        const plat::Point p = CSquareGrid::ToLocalView(s->GetX(), s->GetY());
        return {p.x, p.y};
    }
};

// Four and four make eight, which still fits. The group that stood there takes the members and
// keeps the square; the mover is left empty.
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
    // A merged group is only set aside at first, so pointers to it stay usable during the move;
    // this call finally lets it go.
    first->ClearCreatureHolders();
    EXPECT_TRUE(first->GetRetiredGroups().empty());
}

// Five and four make nine, one more than the eight that fit, so nobody is moved over: the whole
// newcomer returns to its origin with all four members.
TEST_F(BoardRealGroupsTest, ATooLargeNewcomerGoesBack) {
    CGroup* stander = Warriors(first, At(5, 5), 5);
    CGroup* mover = Warriors(first, At(5, 6), 4);
    Step(mover, At(5, 5));
    EXPECT_EQ(At(5, 5)->GetGroup(), stander);
    EXPECT_EQ(At(5, 5)->GetGroups().size(), 1u);
    EXPECT_EQ(At(5, 6)->GetGroup(), mover);
    EXPECT_EQ(mover->CountMembers(), 4);
}

// One and three would fit by number; it is the different owner that rules out the merge and sends
// the mover back.
TEST_F(BoardRealGroupsTest, AnotherOwnersGroupBouncesTheStep) {
    CGroup* foes = Warriors(second, At(5, 5), 1);
    CGroup* mover = Warriors(first, At(5, 6), 3);
    Step(mover, At(5, 5));
    EXPECT_EQ(At(5, 5)->GetGroup(), foes);
    EXPECT_EQ(At(5, 6)->GetGroup(), mover);
}

// A step refused while the square settles (the group goes back to its origin) never merges
// groups that are not both on the square, and no square keeps a group that is gone.
TEST_F(BoardRealGroupsTest, RefusedStepsNeverMergeAcrossSquares) {
    struct Expect {
        int x, y, members;
    };
    // The orders are stored as functions because each case needs its own fresh board; they run
    // after MakeBoard and find the new players through the fixture.
    struct Case {
        const char* what;
        std::function<void()> play;
        std::vector<Expect> after;
    };
    const Case cases[] = {
        {"a newcomer whose step rule refuses the square of an own group",
         [this] {
             // Four and three would fit into one group, so only the veto below keeps them apart; a
             // merge across the two squares would show as 7 and 0.
             Warriors(first, At(5, 5), 4);
             CGroup* mover = Warriors(first, At(5, 6), 3);
             Give(mover->GetFirstMember(), kCodeAllowStep, kRuleVeto);
             Phase({{mover, At(5, 5)}});
         },
         {{5, 5, 4}, {5, 6, 3}}},
        {"a swamp's way in changed by an own group that entered first",
         [this] {
             Terrain(At(5, 5), kChanceSwamp);
             CGroup* leaver = Warriors(first, At(5, 6), 2);
             // A phase of its own brings the leaver into the swamp, before its old square is
             // filled again and the second phase begins.
             Phase({{leaver, At(5, 5)}});
             Warriors(first, At(5, 6), 3);
             CGroup* entrant = Warriors(first, At(4, 5), 2);
             // The entrant steps first, and that is what makes the leaver's step fail. Its 2 then
             // join the entrant's 2 in the swamp, while the 3 on (5, 6) stay alone.
             Phase({{entrant, At(5, 5)}, {leaver, At(5, 6)}});
         },
         // The leaver is refused and stays in the swamp, where it joins the entrant.
         {{5, 5, 4}, {5, 6, 3}, {4, 5, 0}}},
        {"two own groups entering one square, the stronger refused",
         [this] {
             // Five and three would just fit. As the strong group is sent back, the weak one must
             // keep the square with its own 3 and not pull the other 5 in.
             CGroup* strong = Warriors(first, At(5, 6), 5);
             Give(strong->GetFirstMember(), kCodeAllowStep, kRuleVeto);
             CGroup* weak = Warriors(first, At(4, 5), 3);
             Phase({{strong, At(5, 5)}, {weak, At(5, 5)}});
         },
         {{5, 6, 5}, {5, 5, 3}, {4, 5, 0}}},
    };
    for (const Case& c : cases) {
        MakeBoard(true);
        c.play();
        // Checked once while merged groups are still set aside and once more after they have been
        // let go, when a leftover entry in a square would point to nothing.
        EXPECT_EQ(ListedGroupsFaults(), "") << c.what;
        for (const Expect& e : c.after) {
            EXPECT_EQ(MembersOn(At(e.x, e.y)), e.members) << c.what << " at " << e.x << "," << e.y;
        }
        // The merged-away groups go; nothing on the board may still name them.
        for (CPlayer* player : {first, second, neutral}) player->ClearCreatureHolders();
        EXPECT_EQ(ListedGroupsFaults(), "") << c.what;
    }
}

// Groups of 5 and 4 share a square without having moved, so neither has an origin to go back to.
// The smaller one has to be put on a neighbouring square, and both computers must choose the same
// one or their boards drift apart.
TEST_F(BoardRealGroupsTest, StandingGroupsThatCannotMergeSplitTheSameWayOnBothSeats) {
    std::pair<int, int> chosen[2];
    for (bool localFirst : {true, false}) {
        MakeBoard(localFirst);
        Warriors(first, At(5, 5), 5);
        CGroup* loser = Warriors(first, At(5, 5), 4);
        // The enemy takes (5, 4), so that neighbour is no free way out for the smaller group.
        Warriors(second, At(5, 4), 1);
        At(5, 5)->HandleGroupsMerge();
        ASSERT_NE(loser->GetSquare(), nullptr);
        // Stored in common coordinates, since the raw ones differ between the two seats for the
        // same square.
        chosen[localFirst ? 0 : 1] = Canonical(loser->GetSquare());
        EXPECT_EQ(At(5, 5)->GetGroups().size(), 1u);
    }
    EXPECT_EQ(chosen[0], (std::pair{4, 5}));
    EXPECT_EQ(chosen[1], chosen[0]);
}

}  // namespace
}  // namespace pieces_test
