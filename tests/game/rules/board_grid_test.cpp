// The board grid: its shape, the two seats' views and the neighbour walks.
#include <set>
#include <utility>

#include "board_fixture.h"

namespace board_test {
namespace {

using Points = std::vector<std::pair<int, int>>;

// Checks the 12 by 12 array of cells behind the board from both computers. Cells carry local
// coordinates, while expectations are mostly canonical ones, which name the same physical square
// on either seat; Canonical turns the result of a walk back into such points so that the seats can
// be compared. ToLocalView follows the seat chosen by Start, so squares are fetched again after a
// change of seat. Results are compared as vectors, so the visiting order counts as much as the
// content.
class BoardGridTest : public BoardTest {
protected:
    // Canonical coordinates of squares seen on this computer.
    Points Canonical(const std::vector<CSquare*>& squares) {
        Points out;
        for (CSquare* s : squares) {
            // The mirror is its own inverse, so the call that takes canonical to local also takes
            // local back to canonical.
            const plat::Point p = CSquareGrid::ToLocalView(s->GetX(), s->GetY());
            out.emplace_back(p.x, p.y);
        }
        return out;
    }
};

TEST_F(BoardGridTest, ShapeHas94SquaresSymmetricUnderTheMirror) {
    // First and last x of each row. The widths 3, 5, 7, 9, 11, 12, 12, 11, 9, 7, 5 and 3 add up to
    // 94. Row y and row 11 - y must stay mirrored: 4 to 6 in row 0 becomes 5 to 7 in row 11.
    const int rows[12][2] = {{4, 6}, {3, 7}, {2, 8}, {1, 9}, {0, 10}, {0, 11},
                             {0, 11}, {1, 11}, {2, 10}, {3, 9}, {4, 8}, {5, 7}};
    int onBoard = 0;
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
            const bool expected = x >= rows[y][0] && x <= rows[y][1];
            EXPECT_EQ(CSquareGrid::IsBoardCell(x, y), expected);
            const plat::Point m = CSquareGrid::Mirror(x, y);
            EXPECT_EQ(CSquareGrid::IsBoardCell(m.x, m.y), expected);
            CSquare* cell = Grid().GetSquare(x, y);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->IsOnBoard(), expected);
            // Cells in the cut-off corners exist as objects but report -1 twice, so a non-null
            // pointer does not prove that a square is on the board.
            EXPECT_EQ(cell->GetX(), expected ? x : -1);
            EXPECT_EQ(cell->GetY(), expected ? y : -1);
            onBoard += expected;
        }
    }
    EXPECT_EQ(onBoard, CSquareGrid::kBoardSquares);
}

TEST_F(BoardGridTest, GetSquareOutsideTheGridIsNull) {
    const std::pair<int, int> outside[] = {{12, 0}, {-1, 5}, {0, 12}, {5, -1}, {12, 12}};
    for (auto [x, y] : outside) EXPECT_EQ(Grid().GetSquare(x, y), nullptr) << x << "," << y;
    // Unlike the indices above, (0, 0) lies inside the array, so it yields a cell and not null.
    CSquare* corner = Grid().GetSquare(0, 0);
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->GetX(), -1);
    EXPECT_EQ(corner->GetY(), -1);
    // An off-board cell has no neighbours at all.
    EXPECT_TRUE(corner->CollectOrthogonalNeighbours().empty());
    // Asking for the square itself to be included adds nothing when that square is off the board.
    EXPECT_TRUE(corner->CollectNeighbours(true, First()).empty());
}

TEST_F(BoardGridTest, LocalViewIsTheMirrorOnTheSecondSeat) {
    EXPECT_EQ(CSquareGrid::ToLocalView(8, 9), (plat::Point{8, 9}));
    Start(false);
    // Both axes turn: 11 - 8 = 3 and 11 - 9 = 2.
    EXPECT_EQ(CSquareGrid::ToLocalView(8, 9), (plat::Point{3, 2}));
    EXPECT_EQ(CSquareGrid::ToLocalView(CSquareGrid::ToLocalView(4, 7)), (plat::Point{4, 7}));
}

TEST_F(BoardGridTest, OrthogonalNeighboursInCanonicalOrder) {
    struct Case {
        std::pair<int, int> square;
        Points neighbours;  // canonical, in visiting order
    };
    // The order is y + 1, y - 1, x - 1, x + 1, with squares off the board left out. For (4, 0)
    // there is no row -1 and row 0 starts at x = 4, which leaves (4, 1) and (5, 0).
    const Case cases[] = {
        {{4, 0}, {{4, 1}, {5, 0}}},
        {{5, 5}, {{5, 6}, {5, 4}, {4, 5}, {6, 5}}},
        {{0, 5}, {{0, 6}, {0, 4}, {1, 5}}},
        {{11, 6}, {{11, 7}, {11, 5}, {10, 6}}},
        {{7, 11}, {{7, 10}, {6, 11}}},
    };
    for (bool localFirst : {true, false}) {
        Start(localFirst);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "seat " << (localFirst ? 1 : 2) << " square ("
                                            << c.square.first << ", " << c.square.second << ")");
            CSquare* square = At(c.square.first, c.square.second);
            EXPECT_EQ(Canonical(square->CollectOrthogonalNeighbours()), c.neighbours);
        }
    }
}

TEST_F(BoardGridTest, BothSeatsWalkTheSamePhysicalSquares) {
    // For every square, the canonical sequences of both walks (the full one with a seat
    // given) must agree between the two computers; without a seat the walk is local.
    std::vector<std::pair<Points, Points>> seat1;
    std::vector<Points> seat1Local;
    // The first seat must run first, because its pass fills the lists that the second pass reads.
    for (bool localFirst : {true, false}) {
        Start(localFirst);
        int i = 0;
        // The canonical walk meets the physical squares in the same order on both seats, so the
        // counter i pairs up the two passes.
        Grid().ForEachCanonical([&](CSquare* square, int, int) {
            Points orthogonal = Canonical(square->CollectOrthogonalNeighbours());
            Points all = Canonical(square->CollectNeighbours(true, First()));
            Points local = Canonical(square->CollectNeighbours(false, nullptr));
            if (localFirst) {
                seat1.emplace_back(orthogonal, all);
                seat1Local.push_back(local);
            } else {
                EXPECT_EQ(orthogonal, seat1[i].first) << i;
                EXPECT_EQ(all, seat1[i].second) << i;
                // Local order runs the other way round on the mirrored board.
                std::reverse(local.begin(), local.end());
                EXPECT_EQ(local, seat1Local[i]) << i;
            }
            ++i;
        });
        EXPECT_EQ(i, CSquareGrid::kBoardSquares);
    }
}

TEST_F(BoardGridTest, FullNeighbourOrderAroundASquare) {
    CSquare* centre = At(5, 5);
    // The order goes by rising x + y, and by rising x within one sum: (4, 4) has 8, (4, 5) and (5,
    // 4) have 9, and so on to (6, 6) with 12. That puts the centre at index 4, which is the entry
    // erased below.
    const Points expected = {{4, 4}, {4, 5}, {5, 4}, {4, 6}, {5, 5},
                             {6, 4}, {5, 6}, {6, 5}, {6, 6}};
    EXPECT_EQ(Canonical(centre->CollectNeighbours(true, First())), expected);
    Points withoutSelf = expected;
    withoutSelf.erase(withoutSelf.begin() + 4);
    EXPECT_EQ(Canonical(centre->CollectNeighbours(false, First())), withoutSelf);
}

TEST_F(BoardGridTest, DirectionalNeighboursWithAndWithoutTheCanonicalFlag) {
    struct Case {
        // The pickers search a list that the caller has already collected; the flag says whether
        // the direction is meant in canonical or in local terms.
        CSquare* (CSquare::*pick)(const std::vector<CSquare*>&, bool);
        std::pair<int, int> local;      // from (5, 5), local flag off
        std::pair<int, int> canonical;  // from canonical (5, 5), canonical flag on
    };
    const Case cases[] = {
        {&CSquare::GetForwardNeighbour, {5, 4}, {5, 4}},
        {&CSquare::GetRightNeighbour, {6, 5}, {6, 5}},
        {&CSquare::GetBackNeighbour, {5, 6}, {5, 6}},
        {&CSquare::GetLeftNeighbour, {4, 5}, {4, 5}},
    };
    for (bool localFirst : {true, false}) {
        Start(localFirst);
        for (const Case& c : cases) {
            CSquare* local = Grid().GetSquare(5, 5);
            std::vector<CSquare*> around = local->CollectOrthogonalNeighbours();
            // With the flag off, forward is y - 1 as seen on this computer, so the expected local
            // square is the same on both seats.
            CSquare* got = (local->*c.pick)(around, false);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ((std::pair{got->GetX(), got->GetY()}), c.local);

            CSquare* canonical = At(5, 5);
            around = canonical->CollectOrthogonalNeighbours();
            got = (canonical->*c.pick)(around, true);
            ASSERT_NE(got, nullptr);
            const plat::Point p = CSquareGrid::ToLocalView(got->GetX(), got->GetY());
            EXPECT_EQ((std::pair{p.x, p.y}), c.canonical);
        }
    }
    // Off the board, and not among the collected ones: none.
    CSquare* corner = Grid().GetSquare(4, 0);
    EXPECT_EQ(corner->GetForwardNeighbour(corner->CollectOrthogonalNeighbours(), false), nullptr);
    // (5, 0) is on the board, but the picker finds it only if the list passed in contains it.
    EXPECT_EQ(corner->GetRightNeighbour({}, false), nullptr);
}

TEST_F(BoardGridTest, Adjacency) {
    EXPECT_TRUE(At(4, 0)->IsAdjacent(At(5, 0)));
    EXPECT_TRUE(At(4, 0)->IsAdjacent(At(4, 1)));
    EXPECT_FALSE(At(4, 0)->IsAdjacent(At(5, 1)));
    EXPECT_FALSE(At(4, 0)->IsAdjacent(At(4, 0)));
    // Row 0 starts at x = 4, so (3, 0) is a cell without a place on the board, although its index
    // is next to 4.
    EXPECT_FALSE(At(4, 0)->IsAdjacent(Grid().GetSquare(3, 0)));  // off the board
    EXPECT_FALSE(At(4, 0)->IsAdjacent(nullptr));
}

TEST_F(BoardGridTest, CanonicalWalkVisitsEachCellOnceInRowOrder) {
    for (bool localFirst : {true, false}) {
        Start(localFirst);
        std::vector<std::pair<int, int>> order;
        std::set<CSquare*> seen;
        Grid().ForEachCanonical(
            [&](CSquare* square, int cx, int cy) {
                // With y first in the pair, the ordinary pair comparison gives row order.
                order.emplace_back(cy, cx);
                seen.insert(square);
            },
            true);
        ASSERT_EQ(order.size(), 144u);
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
        // Sorting alone would let a repeated cell pass; the set of pointers shows that all 144 are
        // distinct.
        EXPECT_EQ(seen.size(), 144u);
    }
}

}  // namespace
}  // namespace board_test
