// One step of movement on the board, the settling of groups that meet, bounces, the move
// phase of a player, and the pairing of battles.
#include "board_fixture.h"

namespace board_test {
namespace {

// Drives groups through a turn on stub pieces and checks where they end up and what the stubs
// wrote to the journal. A destination is set first, MoveGroup then takes the step, and
// HandleGroupsMerge settles a square on which groups have met, by merging them or sending one
// away. The player's methods run the same steps over a queue of moving groups, and ResolveCombat
// afterwards pairs neighbours for battle. Expected squares are canonical, and the cases where the
// seat could matter run on both seats.
class MovesTest : public BoardTest {
protected:
    // The group is ordered from its square to the square at canonical (x, y).
    void Order(StubGroup* g, int x, int y) { pieces.SetDestination(g->Id(), At(x, y)); }
    std::pair<int, int> Canonical(CSquare* s) {
        // No board square has these coordinates, so a missing square fails the comparison instead
        // of being dereferenced.
        if (!s) return {-1, -1};
        const plat::Point p = CSquareGrid::ToLocalView(s->GetX(), s->GetY());
        return {p.x, p.y};
    }
    // The whole line must match, including the group names given to Place.
    bool Journal(const std::string& line) {
        return std::find(pieces.journal.begin(), pieces.journal.end(), line) !=
               pieces.journal.end();
    }
};

// A refused step counts as a bounce, but a group without a step does not: it stays where it is and
// nothing is logged for it. The three refusals come from different places: the square being left,
// the square being entered, and the group itself.
TEST_F(MovesTest, OneStepOutcomes) {
    enum Setup { Empty, OwnGroup, EnemyGroup, Town, ExitVetoed, EntryVetoed, GroupRefuses, Still };
    struct Case {
        const char* what;
        Setup setup;
        bool monster;
        bool moved;
        bool bounced;
    };
    const Case cases[] = {
        {"empty square", Empty, false, true, false},
        {"own group there", OwnGroup, false, true, false},
        {"another owner's group", EnemyGroup, false, false, true},
        {"a town for a player group", Town, false, true, false},
        {"a town for a monster", Town, true, false, true},
        {"leaving refused (25)", ExitVetoed, false, false, true},
        {"entering refused (26)", EntryVetoed, false, false, true},
        {"the group refuses (24)", GroupRefuses, false, false, true},
        {"no step", Still, false, false, false},
    };
    for (bool localFirst : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "seat " << (localFirst ? 1 : 2) << ": " << c.what);
            Start(localFirst);
            CSquare* from = At(5, 5);
            CSquare* to = At(5, 4);
            StubGroup* g = Place("mover", First(), from, 3);
            // One monster member is enough to keep the group out of a town; the group's own
            // monsterGroup flag is not set here.
            g->members[0]->monster = c.monster;
            if (c.setup != Still) Order(g, 5, 4);
            if (c.setup == OwnGroup) Place("friends", First(), to);
            if (c.setup == EnemyGroup) Place("foes", Second(), to);
            if (c.setup == Town) dlg->PlaceTown(to, nullptr);
            if (c.setup == ExitVetoed) Attach(from, "swamp", 990)->allowExit = kRuleDeny;
            if (c.setup == EntryVetoed) Attach(to, "wall", 991)->allowEnterFrom = kRuleVeto;
            if (c.setup == GroupRefuses) g->enter = kRuleDeny;
            EXPECT_EQ(from->MoveGroup(g->Id()), c.moved);
            EXPECT_EQ(Journal("bounce mover"), c.bounced);
            if (c.moved) {
                EXPECT_FALSE(from->HasGroup());
                // The newcomer goes to the end of the list, behind a friend who already stands
                // there. The settling tests rely on this order to tell stander from mover.
                EXPECT_EQ(to->GetGroups().back(), g->Id());
                EXPECT_EQ(g->square, to);
                // The motion still records the step; its animation follows.
                EXPECT_EQ(pieces.GetMotionOrigin(g->Id()), from);
            } else {
                EXPECT_EQ(from->GetGroup(), g->Id());
                // After a refusal the destination is the group's own square again, so no step is
                // left over to be tried a second time.
                EXPECT_EQ(pieces.GetMotionDestination(g->Id()), from);  // motion ended
            }
        }
    }
}

TEST_F(MovesTest, TheCreatureBarFollowsAStep) {
    StubGroup* g = Place("mover", First(), At(5, 5));
    Order(g, 5, 4);
    // The bar is tied to the square that the group is about to leave, so the step has to clear it.
    dlg->barSquare = At(5, 5);
    ASSERT_TRUE(At(5, 5)->MoveGroup(g->Id()));
    EXPECT_EQ(dlg->barSquare, nullptr);
}

TEST_F(MovesTest, SharingATargetSquare) {
    struct Case {
        const char* what;
        int mine, theirs;  // members; theirs -1: no group there
        bool monsterThere;
        RuleAnswer share;
        bool town;
        bool monsterHere;
        bool shares;
    };
    // Up to eight members may stand together: 5 + 3 = 8 is allowed, 5 + 4 = 9 is not. Both groups
    // belong to the same player, so ownership plays no part in the result.
    const Case cases[] = {
        {"empty", 3, -1, false, 2, false, false, true},
        {"room for both", 5, 3, false, 2, false, false, true},
        {"nine is too many", 5, 4, false, 2, false, false, false},
        {"a monster there", 1, 1, true, 2, false, false, false},
        {"sharing refused", 1, 1, false, 1, false, false, false},
        {"monster onto a town", 1, -1, false, 2, true, true, false},
        {"player group onto a town", 1, -1, false, 2, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(true);
        StubGroup* g = Place("g", First(), At(5, 5), c.mine);
        g->members[0]->monster = c.monsterHere;
        if (c.town) dlg->PlaceTown(At(5, 4), nullptr);
        if (c.theirs >= 0) {
            StubGroup* h = Place("h", First(), At(5, 4), c.theirs);
            h->members[0]->monster = c.monsterThere;
            // The answer is set on the group already standing there, so a refusal by the occupant
            // is enough to prevent sharing.
            h->share = c.share;
        }
        EXPECT_EQ(At(5, 5)->CanGroupsShare(At(5, 4)), c.shares);
        // A square can be shared with itself in each case, even when its group could not move on
        // to the target.
        EXPECT_TRUE(At(5, 5)->CanGroupsShare(At(5, 5)));
        EXPECT_FALSE(At(5, 3)->CanGroupsShare(At(5, 4)));  // nobody there to move
    }
}

TEST_F(MovesTest, OwnGroupsThatMeetMergeWhenTheyFit) {
    CSquare* square = At(5, 5);
    StubGroup* stander = Place("stander", First(), square, 4);
    StubGroup* mover = Place("mover", First(), At(5, 6), 4);
    // Queued so that the check for an empty moving list further down has something to prove.
    First()->QueueMove(mover->Id());
    Order(mover, 5, 5);
    ASSERT_TRUE(At(5, 6)->MoveGroup(mover->Id()));
    // The result is true after a merge as well as after a bounce: the board has changed and the
    // caller has to look again.
    EXPECT_TRUE(square->HandleGroupsMerge());
    EXPECT_TRUE(Journal("merge mover into stander"));
    ASSERT_EQ(square->GetGroups().size(), 1u);
    EXPECT_EQ(square->GetGroup(), stander->Id());
    // 4 + 4 = 8 just fits. The group that stood there first survives and takes in the newcomer's
    // members.
    EXPECT_EQ(stander->Living(), 8);
    // The emptied group leaves its owner's lists and waits in the retired list.
    const auto& retired = First()->GetRetiredGroups();
    EXPECT_NE(std::find(retired.begin(), retired.end(), mover->Id()), retired.end());
    const auto& groups = First()->GetGroups();
    EXPECT_EQ(std::find(groups.begin(), groups.end(), mover->Id()), groups.end());
    EXPECT_TRUE(First()->GetMovingGroups().empty());
    // A merged group is not deleted at once but kept until this call, which deletes it and empties
    // the retired list.
    First()->ClearCreatureHolders();
    EXPECT_TRUE(Journal("delete mover"));
    EXPECT_TRUE(First()->GetRetiredGroups().empty());
}

TEST_F(MovesTest, GroupsThatDoNotMergeSendTheNewcomerBack) {
    struct Case {
        const char* what;
        int stander, mover;
        bool monsterGroup;
        bool otherOwner;
    };
    // The first case fails on size, 5 + 4 = 9. The other two would fit with 4 members, so the
    // monster flag or the owner alone must prevent the merge.
    const Case cases[] = {
        {"five and four", 5, 4, false, false},
        {"a monster group", 2, 2, true, false},
        {"different owners", 2, 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(true);
        CSquare* square = At(5, 5);
        StubGroup* stander = Place("stander", First(), square, c.stander);
        StubGroup* mover =
            Place("mover", c.otherOwner ? Second() : First(), At(5, 6), c.mover);
        mover->monsterGroup = c.monsterGroup;
        // The order gives the mover a motion that starts at (5, 6), and that is the square it is
        // sent back to.
        Order(mover, 5, 5);
        // Into the list as a step does it (bypassing the owner test of a real step).
        At(5, 6)->RemoveGroup(mover->Id());
        square->AddGroup(mover->Id());
        EXPECT_TRUE(square->HandleGroupsMerge());
        EXPECT_FALSE(Journal("merge mover into stander"));
        EXPECT_TRUE(Journal("bounce mover"));
        EXPECT_EQ(At(5, 6)->GetGroup(), mover->Id());
        ASSERT_EQ(square->GetGroups().size(), 1u);
        // A bounce moves no members from one group to the other.
        EXPECT_EQ(stander->Living(), c.stander);
        EXPECT_EQ(mover->Living(), c.mover);
    }
}

TEST_F(MovesTest, NothingToSettleOnAnEmptySquare) {
    // An empty square gives false, so a caller that repeats until nothing is due will stop.
    EXPECT_FALSE(At(5, 5)->HandleGroupsMerge());
    StubGroup* alone = Place("alone", First(), At(5, 5));
    Order(alone, 5, 4);
    // A lone group with a step is animated and nothing more is due.
    At(5, 5)->RemoveGroup(alone->Id());
    At(5, 4)->AddGroup(alone->Id());
    EXPECT_FALSE(At(5, 4)->HandleGroupsMerge());
    EXPECT_TRUE(Journal("animate alone"));
}

// Two standing groups that cannot merge: the loser goes to the nearest free square, and
// both computers choose the same one.
TEST_F(MovesTest, BounceSquareIsTheSameOnBothSeats) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> foes;     // other owner's groups
        std::vector<std::pair<int, int>> friends;  // own groups of 3
        std::pair<int, int> expected;
    };
    // With equal distance the smaller y wins, then the smaller x: (5, 4) comes before (4, 5). In
    // the last case foes hold the four orthogonal neighbours and (5, 3), so the friend on (4, 4)
    // is joined, as 3 + 4 = 7 members fit.
    const Case cases[] = {
        {"four free neighbours", {}, {}, {5, 4}},
        {"the first one taken by a foe", {{5, 4}}, {}, {4, 5}},
        {"foes around, a friend with room", {{5, 4}, {4, 5}, {6, 5}, {5, 6}, {5, 3}}, {{4, 4}}, {4, 4}},
    };
    for (const Case& c : cases) {
        std::pair<int, int> chosen[2];
        for (bool localFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << ", seat " << (localFirst ? 1 : 2));
            Start(localFirst);
            CSquare* square = At(5, 5);
            Place("keeper", First(), square, 5);
            // Placed second and without a motion, so there is no square of origin to return to and
            // a free one has to be searched for. 5 + 4 = 9 rules out a merge.
            StubGroup* loser = Place("loser", First(), square, 4);
            for (auto [x, y] : c.foes) Place("foe", Second(), At(x, y), 1);
            for (auto [x, y] : c.friends) Place("friend", First(), At(x, y), 3);
            // The search is asked before the settling, which moves the loser; both must arrive at
            // the same square.
            EXPECT_EQ(Canonical(square->FindBounceSquare(loser->Id())), c.expected);
            const bool again = square->HandleGroupsMerge();
            // Stored in canonical form, since the raw local coordinates of one physical square
            // differ between the seats.
            chosen[localFirst ? 0 : 1] = Canonical(loser->square);
            EXPECT_EQ(chosen[localFirst ? 0 : 1], c.expected);
            // A further settling is due only where the loser joined another group.
            EXPECT_EQ(again, !c.friends.empty());
        }
        EXPECT_EQ(chosen[0], chosen[1]);
    }
}

TEST_F(MovesTest, BounceSquaresAGroupMayNotUse) {
    // Something on (5, 4), the first of the nearest squares, and whether the loser may go
    // there; when not, the next one, (4, 5), is taken.
    enum What { Town, FullFriend, FriendWithRoom, Foe, Wall, MonsterGroup };
    struct Case {
        const char* what;
        What onSquare;
        bool monsterLoser;
        bool takesIt;
    };
    // The loser has 4 members, so a friend with 4 makes 8 and is joined, while a friend with 5
    // makes 9 and is passed over.
    const Case cases[] = {
        {"a town for a monster", Town, true, false},
        {"a town for a player group", Town, false, true},
        {"a friend with five", FullFriend, false, false},
        {"a friend with four", FriendWithRoom, false, true},
        {"a friend for a monster", FriendWithRoom, true, false},
        {"another owner's group", Foe, false, false},
        {"a square that refuses entry", Wall, false, false},
        {"a monster group", MonsterGroup, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(true);
        CSquare* square = At(5, 5);
        Place("keeper", First(), square, 5);
        StubGroup* loser = Place("loser", First(), square, 4);
        // The flag sits on a member of the loser, and it closes both towns and friendly groups to
        // it.
        loser->members[0]->monster = c.monsterLoser;
        CSquare* first = At(5, 4);
        switch (c.onSquare) {
            case Town: dlg->PlaceTown(first, nullptr); break;
            case FullFriend: Place("friend", First(), first, 5); break;
            case FriendWithRoom: Place("friend", First(), first, 4); break;
            case Foe: Place("foe", Second(), first, 1); break;
            case Wall: Attach(first, "wall", 992)->allowEnterFrom = kRuleVeto; break;
            // With 1 + 4 = 5 members there would be room, so the refusal comes from the
            // monsterGroup flag.
            case MonsterGroup: Place("monsters", First(), first, 1)->monsterGroup = true; break;
        }
        const std::pair<int, int> expected = c.takesIt ? std::pair{5, 4} : std::pair{4, 5};
        EXPECT_EQ(Canonical(square->FindBounceSquare(loser->Id())), expected);
    }
}

TEST_F(MovesTest, MovePhaseOfAPlayer) {
    StubGroup* walker = Place("walker", First(), At(5, 5), 2);
    StubGroup* monster = Place("monster", First(), At(7, 7), 1);
    monster->monsterGroup = true;
    // The monster is never passed to QueueMove; CalculateMovement adds it by itself when the group
    // has a monster step.
    monster->monsterStep = true;
    StubGroup* idle = Place("idle", First(), At(2, 5), 1);
    Order(walker, 5, 4);
    First()->QueueMove(walker->Id());
    First()->QueueMove(idle->Id());  // no step: not queued
    First()->CalculateMovement();
    EXPECT_EQ(First()->GetMovingGroups(),
              (std::vector<CGroup*>{walker->Id(), monster->Id()}));
    // The walker already stands on the new square before DoBounces, which adds the animation and
    // leaves the position as it is.
    EXPECT_EQ(walker->square, At(5, 4));
    First()->DoBounces();
    EXPECT_TRUE(Journal("animate walker"));
    EXPECT_EQ(walker->square, At(5, 4));

    // A group with an extra move steps once more.
    pieces.journal.clear();
    walker->extraMove = true;
    Order(walker, 5, 3);
    // The flag needs a fresh destination to go with it, because the first step has been used up.
    First()->ContinueMoves();
    EXPECT_EQ(walker->square, At(5, 3));
    First()->RefreshGroups();
    EXPECT_TRUE(Journal("effects walker"));
    // Refreshing is not limited to groups that moved: idle was never in the moving list.
    EXPECT_TRUE(Journal("effects idle"));
    First()->ClearMovingGroups();
    EXPECT_TRUE(First()->GetMovingGroups().empty());
}

TEST_F(MovesTest, TheBounceWalkRestartsAfterEachSettling) {
    // Two own groups step onto one square; the second is too big to merge and goes back;
    // the walk starts again and ends.
    StubGroup* a = Place("a", First(), At(5, 6), 5);
    StubGroup* b = Place("b", First(), At(4, 5), 4);
    Order(a, 5, 5);
    Order(b, 5, 5);
    // The queue order decides who arrives first. a takes the square and keeps it, and b, as the
    // newcomer, returns to (4, 5).
    First()->QueueMove(a->Id());
    First()->QueueMove(b->Id());
    First()->CalculateMovement();
    First()->DoBounces();
    EXPECT_EQ(a->square, At(5, 5));
    EXPECT_EQ(b->square, At(4, 5));
    EXPECT_EQ(At(5, 5)->GetGroups().size(), 1u);
}

TEST_F(MovesTest, TakingOverGroups) {
    StubGroup* g = Place("g", First(), At(5, 5));
    // Only the owner field changes; the group stays in the first player's list. TakeOverGroups
    // goes by that list and sets the owner back.
    g->owner = Second();
    First()->TakeOverGroups();
    EXPECT_EQ(g->owner, First());
}

class CombatTest : public MovesTest {};

// An enemy is fought in the edge pass only, a neutral neighbour in both passes, and an own group
// only in the other pass and only if bit 2 is set in a combat word. Without bit 1 even an enemy is
// left alone.
TEST_F(CombatTest, WhoFightsWhomInWhichPass) {
    enum Side { Enemy, Own, NeutralSide };
    struct Case {
        const char* what;
        bool edgePass;
        Side partner;
        int word, partnerWord;
        bool battle;
    };
    const Case cases[] = {
        {"enemy, edge pass", true, Enemy, 1, 1, true},
        {"enemy, other pass", false, Enemy, 1, 1, false},
        {"neutral, edge pass", true, NeutralSide, 1, 1, true},
        {"neutral, other pass", false, NeutralSide, 1, 1, true},
        {"own with bit 2, other pass", false, Own, 1, 2, true},
        {"own with bit 2, edge pass", true, Own, 1, 2, false},
        {"own plain groups", false, Own, 1, 1, false},
        {"enemy without bit 1", true, Enemy, 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an empty board and journal, or a battle line from the case before would
        // be found again.
        Start(true);
        StubGroup* g = Place("g", First(), At(5, 5));
        CPlayer* owner = c.partner == Enemy ? Second() : c.partner == Own ? First() : Neutral();
        StubGroup* p = Place("p", owner, At(5, 6));
        g->combatWord = c.word;
        p->combatWord = c.partnerWord;
        EXPECT_EQ(First()->ResolveCombat(c.edgePass), c.battle);
        // The group of the player who resolves combat is named first, its neighbour second.
        EXPECT_EQ(Journal("battle g p"), c.battle);
        if (c.battle) {
            // Both sides' groups are stepped: both owners fight.
            EXPECT_EQ(First()->GetMovementState(), CPlayer::kFighting);
            EXPECT_EQ(owner->GetMovementState(), CPlayer::kFighting);
        }
    }
}

TEST_F(CombatTest, NeighboursInCanonicalOrderAndADeadGroupFightsNoMore) {
    for (bool localFirst : {true, false}) {
        for (bool dies : {false, true}) {
            SCOPED_TRACE(testing::Message() << "seat " << (localFirst ? 1 : 2) << " dies " << dies);
            Start(localFirst);
            StubGroup* g = Place("g", First(), At(5, 5));
            // Placed in the opposite order to the expected battles, so the result cannot come from
            // the order of placing. The walk visits y + 1 before x + 1, hence yplus first.
            Place("xplus", Neutral(), At(6, 5));
            Place("yplus", Second(), At(5, 6));
            if (dies) {
                // Simulates the death of g inside its first battle by taking it off the square and
                // out of its player's list while ResolveCombat is still running. The loop over
                // neighbours must notice this and not start the battle with xplus.
                pieces.onBattle = [&](CGroup* a, CGroup*) {
                    At(5, 5)->RemoveGroup(a);
                    First()->RemoveGroup(a);
                };
            }
            EXPECT_TRUE(First()->ResolveCombat(true));
            std::vector<std::string> battles;
            for (const std::string& line : pieces.journal) {
                // Searching backwards from position 0 can only match at the start of the line, so
                // this is a prefix test; other journal lines are ignored.
                if (line.rfind("battle", 0) == 0) battles.push_back(line);
            }
            if (dies) {
                EXPECT_EQ(battles, (std::vector<std::string>{"battle g yplus"}));
            } else {
                EXPECT_EQ(battles, (std::vector<std::string>{"battle g yplus", "battle g xplus"}));
            }
            (void)g;
        }
    }
}

TEST_F(CombatTest, FrameTicksOfMovesAndBattles) {
    StubGroup* walker = Place("walker", First(), At(5, 5));
    Place("idle", First(), At(2, 5));
    Order(walker, 5, 4);
    First()->QueueMove(walker->Id());
    // The movement state decides which groups a frame steps: the moving list while walking, the
    // two groups of the battle while fighting.
    First()->SetMovementState(CPlayer::kWalking);
    First()->NextGroupSpriteFrame();
    // The whole journal is compared, so a tick for the idle group would fail the test as well.
    EXPECT_EQ(pieces.journal, (std::vector<std::string>{"tick walker 1"}));

    // In a battle only the battle's groups of this player are stepped, the one with the
    // smaller y first (the battle's second group on equal y).
    struct Case {
        std::pair<int, int> a, b;  // canonical squares on the first seat's computer
        bool bMine;
        std::vector<std::string> ticks;
    };
    // For (5, 5) against (5, 4) the second group has the smaller y and is stepped first. For (4,
    // 5) against (5, 5) the y values are equal and the second group again leads. When b belongs to
    // the other player, that player has to step it.
    const Case cases[] = {
        {{5, 5}, {5, 4}, true, {"tick b 3", "tick a 3"}},
        {{5, 3}, {5, 4}, true, {"tick a 3", "tick b 3"}},
        {{4, 5}, {5, 5}, true, {"tick b 3", "tick a 3"}},
        {{5, 5}, {5, 4}, false, {"tick a 3"}},
    };
    for (const Case& c : cases) {
        Start(true);
        StubGroup* a = Place("a", First(), At(c.a.first, c.a.second));
        StubGroup* b = Place("b", c.bMine ? First() : Second(), At(c.b.first, c.b.second));
        pieces.battleA = a->Id();
        pieces.battleB = b->Id();
        // Drops whatever the setup has logged, because the comparison below expects ticks and
        // nothing else.
        pieces.journal.clear();
        First()->SetMovementState(CPlayer::kFighting);
        First()->NextGroupSpriteFrame();
        EXPECT_EQ(pieces.journal, c.ticks);
    }
    // No battle runs: nothing is stepped.
    pieces.battleA = pieces.battleB = nullptr;
    pieces.journal.clear();
    // The player is still in the fighting state from the last case, so the missing battle groups
    // alone must stop the stepping.
    First()->NextGroupSpriteFrame();
    EXPECT_TRUE(pieces.journal.empty());
}

}  // namespace
}  // namespace board_test
