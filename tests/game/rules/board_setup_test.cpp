// The board's set-up: start-terrain weights and draws, towns, castles, and golden boards.
#include <fstream>
#include <map>
#include <sstream>

#include "board_dump.h"
#include "board_fixture.h"
#include "game/rules/creature.h"
#include "game/rules/group.h"

namespace board_test {
namespace {

using Weights = CTerrainChance::Weights;

// Weights are added up in the order of the kinds, and the first sum that is at least the draw
// wins. The default sums are 80, 95, 95 and 100: 80 is still no terrain, 81 is forest, and 96 is
// water because the mountain's weight of 0 leaves it no draw of its own.
TEST(TerrainChanceTest, PickFindsTheFirstKindWhoseRunningSumReachesTheDraw) {
    struct Case {
        Weights weights;
        int r;
        TerrainChanceKind expected;
    };
    const Weights start = CTerrainChance::kDefaultWeights;  // 80 15 0 5
    // Running sums 52, 83, 93, 98, 99, 100: forest ends at 83, mountain at 93, water at 98, and
    // desert and swamp have one draw each.
    const Weights setB{52, 31, 10, 5, 1, 1, 0};
    const Case cases[] = {
        {start, 1, kChanceNone},       {start, 80, kChanceNone},    {start, 81, kChanceForest},
        {start, 95, kChanceForest},    {start, 96, kChanceWater},   {start, 100, kChanceWater},
        {setB, 83, kChanceForest},     {setB, 84, kChanceMountain}, {setB, 93, kChanceMountain},
        {setB, 98, kChanceWater},      {setB, 99, kChanceDesert},   {setB, 100, kChanceSwamp},
    };
    for (const Case& c : cases) {
        // The last argument is the choice so far; -1 is no kind at all, so a row that matched
        // nothing would stand out.
        EXPECT_EQ(CTerrainChance::Pick(c.weights, c.r, -1), c.expected) << "r = " << c.r;
    }
    // Weights that never reach the draw leave the choice as it was.
    EXPECT_EQ(CTerrainChance::Pick({10, 10, 0, 0, 0, 0, 0}, 50, kChanceIce), kChanceIce);
    // The weights add up to 20 only, so a draw of 50 runs past them all and the former choice
    // comes back, even when it is no valid kind.
    EXPECT_EQ(CTerrainChance::Pick({10, 10, 0, 0, 0, 0, 0}, 50, -1), -1);
}

class BoardSetupTest : public BoardTest {};

TEST_F(BoardSetupTest, WeightSetsLandOnTheirCanonicalSquaresOnBothSeats) {
    struct Case {
        std::pair<int, int> square;
        Weights weights;
    };
    // The pattern is not symmetrical: (5, 6) and (6, 5) mirror each other but carry different
    // weights. A seat that used its own view instead of the common coordinates would therefore
    // swap them.
    const Case cases[] = {
        {{2, 5}, {68, 25, 0, 5, 1, 1, 0}},  {{10, 5}, {68, 25, 0, 5, 1, 1, 0}},
        {{3, 5}, {52, 31, 10, 5, 1, 1, 0}}, {{9, 5}, {52, 31, 10, 5, 1, 1, 0}},
        {{5, 5}, {59, 40, 0, 0, 1, 0, 0}},  {{5, 6}, {59, 40, 0, 0, 1, 0, 0}},
        {{6, 5}, {68, 25, 0, 5, 1, 1, 0}},  {{6, 6}, {59, 40, 0, 0, 1, 0, 0}},
        {{4, 0}, CTerrainChance::kDefaultWeights},
        {{8, 9}, CTerrainChance::kDefaultWeights},
    };
    for (bool localFirst : {true, false}) {
        Start(localFirst);
        Grid().SetupTerrainChances();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "seat " << (localFirst ? 1 : 2) << " ("
                                            << c.square.first << ", " << c.square.second << ")");
            EXPECT_EQ(At(c.square.first, c.square.second)->GetTerrainChance().GetWeights(),
                      c.weights);
        }
    }
}

TEST_F(BoardSetupTest, TrainingGamesKeepTheDefaultWeights) {
    // The mode has to be set before the weights are handed out. In a normal game (5, 5) would get
    // the set that starts with 59 and 40.
    dlg->SetMode(CMageDlg::kModeTraining);
    Grid().SetupTerrainChances();
    EXPECT_EQ(At(5, 5)->GetTerrainChance().GetWeights(), CTerrainChance::kDefaultWeights);
}

TEST_F(BoardSetupTest, StartTerrainRefusalRules) {
    // Structures: a castle at (3, 2) and towns at (6, 5) and (7, 7).
    At(3, 2)->AddStructure(kStructureCastle, Second());
    dlg->PlaceTown(At(6, 5), nullptr);
    dlg->PlaceTown(At(7, 7), nullptr);
    // Puts a terrain spell of the given type on a square. The id is built from x * 12 + y, so no
    // two squares share one. At() is called anew each time, so the helper also works after Start
    // has replaced the board.
    auto wall = [&](int x, int y, int type) {
        BoardSpell* terrain = Attach(At(x, y), "wall", 900 + x * 12 + y, Neutral(), kTargetTerrain);
        terrain->terrainType = type;
    };
    struct Case {
        const char* what;
        std::pair<int, int> square;
        bool refused;
    };
    // The town at (7, 7) gets two walls first: water at (7, 8) and a mountain at (8, 7).
    wall(7, 8, kTerrainWater);
    wall(8, 7, kTerrainMountain);
    // The town at (6, 5) has one wall: forest does not count, water does.
    wall(6, 4, kTerrainForest);
    wall(5, 5, kTerrainWater);
    // A castle refuses start terrain beside it without further conditions, a town only once two
    // walls stand around it. Thus (7, 6) is refused for the town at (7, 7), while (6, 6) and (7,
    // 5) touch only the town at (6, 5) with its single wall.
    const Case cases[] = {
        {"a structure square", {6, 5}, true},
        {"next to a castle", {3, 3}, true},
        {"castle part beside", {2, 2}, true},
        {"next to a walled town", {7, 6}, true},
        {"next to a town with one wall", {6, 6}, false},
        {"first structure neighbour is a town with one wall", {7, 5}, false},
        {"no structure around", {9, 9}, false},
        {"off the board", {0, 0}, false},
    };
    for (bool localFirst : {true, false}) {
        if (!localFirst) {
            // The same board seen from the other seat.
            Start(false);
            At(3, 2)->AddStructure(kStructureCastle, Second());
            dlg->PlaceTown(At(6, 5), nullptr);
            dlg->PlaceTown(At(7, 7), nullptr);
            wall(7, 8, kTerrainWater);
            wall(8, 7, kTerrainMountain);
            wall(6, 4, kTerrainForest);
            wall(5, 5, kTerrainWater);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "seat " << (localFirst ? 1 : 2) << ": " << c.what);
            // The corner is no part of the board, so it is taken straight from the grid; the other
            // squares go through the common coordinates.
            CSquare* square = c.square == std::pair{0, 0} ? Grid().GetSquare(0, 0)
                                                          : At(c.square.first, c.square.second);
            EXPECT_EQ(CTerrainChance::IsRefused(square), c.refused);
        }
    }
}

// The search stops at the first neighbour with a structure and lets that one decide, whatever
// stands on the others. The two halves swap castle and town around (5, 7) and expect opposite
// answers.
TEST_F(BoardSetupTest, FirstStructureNeighbourDecides) {
    // (5, 7): the town at (5, 8) comes first (y + 1) and has no walls, so the castle-side
    // rule of a later neighbour does not apply; with the castle first it does.
    dlg->PlaceTown(At(5, 8), nullptr);
    At(6, 7)->AddStructure(kStructureCastle, First());
    EXPECT_FALSE(CTerrainChance::IsRefused(At(5, 7)));
    // A fresh board is needed, or the structures of the first half would still stand.
    Start(true);
    At(5, 8)->AddStructure(kStructureCastle, First());
    dlg->PlaceTown(At(6, 7), nullptr);
    EXPECT_TRUE(CTerrainChance::IsRefused(At(5, 7)));
}

TEST_F(BoardSetupTest, TownPlacementDrawsOnePictureAndLeavesPlainGround) {
    CSquare* square = At(5, 8);
    BoardSpell* visible = Attach(square, "forest", 901, Neutral(), kTargetTerrain);
    visible->terrainType = kTerrainForest;
    // The forest is now both on the square and in the neutral player's list of spells in force.
    Neutral()->AddActiveSpell(visible);
    BoardSpell* hidden = Attach(square, "hidden", 902);
    hidden->SetVisible(false);
    std::vector<std::pair<int, int>> draws;
    // Records each draw as its range and its result.
    SetGameDrawWatcher([&](int n, int v) { draws.emplace_back(n, v); });
    dlg->PlaceTown(square, nullptr);
    // The watcher refers to the local vector, so it is taken off before that vector goes out of
    // scope.
    SetGameDrawWatcher({});
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].first, 6);
    ASSERT_TRUE(square->HasStructureObject());
    EXPECT_EQ(square->GetStructureKind(), kStructureTown);
    CStructure* town = square->GetStructure();
    EXPECT_EQ(town->GetPicturePath(),
              "sidebars\\towns\\" + std::to_string(draws[0].second + 1) + ".bmp");
    EXPECT_EQ(town->GetPanelPicture(), "sidebars\\towns\\TownBar.bmp");
    EXPECT_EQ(town->GetOwner(), Neutral());
    EXPECT_EQ(town->GetPicture1(), 10);
    // The visible forest left play; the hidden spell stays; an invisible plain terrain is
    // in force on the town square, for the neutral side.
    EXPECT_EQ(square->GetTerrainType(), kTerrainPlain);
    bool plain = false;
    // Goes through the spells attached to the square and compares the forest by address only, as
    // it may no longer exist.
    for (CSpellList* n = square->GetAttachedSpells(); n; n = n->Next(true)) {
        if (n->GetSpell() == visible) ADD_FAILURE() << "the forest is still in force";
        if (n->GetSpell()->GetId() == 2000000006) {
            plain = true;
            EXPECT_FALSE(n->GetSpell()->IsVisible());
            EXPECT_EQ(n->GetSpell()->GetOwner(), Neutral());
        }
    }
    EXPECT_TRUE(plain);
    EXPECT_TRUE(square->HasSpell(902));
}

TEST_F(BoardSetupTest, CastlePartsFollowTheLocalView) {
    for (bool localFirst : {true, false}) {
        Start(localFirst);
        CSquare* castle = At(8, 9);
        castle->AddStructure(kStructureCastle, First());
        // At() takes common coordinates, while the part numbers belong to the screen. The
        // neighbours are therefore looked up from the square's own local position, so that part 4
        // is above the centre and part 3 below it for both players.
        const int x = castle->GetX();
        const int y = castle->GetY();
        EXPECT_EQ(castle->GetCastlePart(), 1);
        EXPECT_EQ(Grid().GetSquare(x, y - 1)->GetCastlePart(), 4);
        EXPECT_EQ(Grid().GetSquare(x + 1, y)->GetCastlePart(), 5);
        EXPECT_EQ(Grid().GetSquare(x - 1, y)->GetCastlePart(), 2);
        EXPECT_EQ(Grid().GetSquare(x, y + 1)->GetCastlePart(), 3);
        ASSERT_NE(castle->GetStructure(), nullptr);
        EXPECT_EQ(castle->GetStructure()->GetPicturePath(), "sidebars\\castles\\making.bmp");
        EXPECT_EQ(First()->GetCastle(), castle->GetStructure());
    }
}

// Predicts the town-point draws of a seed: A, then every draw for B.
std::vector<int> TownPointDraws(int seed) {
    // A generator of its own with the same seed repeats the game's sequence without disturbing it.
    CRandom r(seed);
    std::vector<int> out{r.RandomInt(12)};
    // Two town pictures are drawn between the two points. Their values do not matter here, but
    // leaving them out would shift every later draw.
    r.RandomInt(6);
    r.RandomInt(6);
    const plat::Point a = CSquareGrid::kTownPoints[static_cast<std::size_t>(out[0])];
    const plat::Point m = CSquareGrid::Mirror(a.x, a.y);
    // The second point may be neither the first nor its mirror image, nor share an edge with one
    // of them.
    auto bad = [&](plat::Point b) {
        auto touch = [](plat::Point p, plat::Point q) {
            // Steps along x and y are added, so only edge neighbours give 1. From (4, 9), the
            // square (5, 9) is at 1 and refused, while the diagonal (5, 8) is at 2 and allowed.
            return std::abs(p.x - q.x) + std::abs(p.y - q.y) == 1;
        };
        return b == a || b == m || touch(b, a) || touch(b, m);
    };
    for (;;) {
        // Rejected draws are kept as well, so the result is the first point, the rejects in order
        // and, last, the accepted point.
        out.push_back(r.RandomInt(12));
        if (!bad(CSquareGrid::kTownPoints[static_cast<std::size_t>(out.back())])) return out;
    }
}

TEST_F(BoardSetupTest, SecondTownRedrawsNextToTheFirstPair) {
    // A seed whose first point is 0 (4, 9), then 2 (5, 9: beside it, drawn again), then
    // 1 (5, 8: diagonal, taken).
    int seed = -1;
    // Searches for a seed instead of fixing one, so the test states the draws it needs; the
    // assertion below reports when none is found.
    for (int s = 0; s < 1000000 && seed < 0; ++s) {
        if (TownPointDraws(s) == std::vector<int>{0, 2, 1}) seed = s;
    }
    ASSERT_GE(seed, 0);
    Global::CreateGameRandom(seed);
    std::vector<std::pair<int, int>> draws;
    SetGameDrawWatcher([&](int n, int v) { draws.emplace_back(n, v); });
    Grid().SetupStructures();
    SetGameDrawWatcher({});
    // Nine draws come before the start terrain here: a point, two pictures, two tries for the
    // second point, two pictures, the centre choice and its picture.
    ASSERT_GE(draws.size(), 9u);
    const std::vector<std::pair<int, int>> head(draws.begin(), draws.begin() + 9);
    EXPECT_EQ(head[0], (std::pair{12, 0}));
    EXPECT_EQ(head[3], (std::pair{12, 2}));
    EXPECT_EQ(head[4], (std::pair{12, 1}));
    // Each accepted point brings its mirror image with it: (4, 9) with (7, 2) and (5, 8) with (6,
    // 3).
    for (std::pair<int, int> square : {std::pair{4, 9}, {7, 2}, {5, 8}, {6, 3}}) {
        EXPECT_EQ(At(square.first, square.second)->GetStructureKind(), kStructureTown)
            << square.first << "," << square.second;
    }
    // The rejected point must leave no town behind.
    EXPECT_EQ(At(5, 9)->GetStructureKind(), kStructureNone);
}

// The draws of a set-up in order: the town points, the five town pictures, the centre
// choice, the 144 start-terrain draws; nothing else.
TEST_F(BoardSetupTest, DrawOrderOfTheSetUp) {
    for (int seed : {1, 77, 31415, 2000000, -5}) {
        SCOPED_TRACE(seed);
        // Seats vary with the seed, as the order of draws may not depend on them; of these seeds
        // only 2000000 plays as the first seat.
        Start(seed % 2 == 0);
        Global::CreateGameRandom(seed);
        std::vector<std::pair<int, int>> draws;
        SetGameDrawWatcher([&](int n, int v) { draws.emplace_back(n, v); });
        Grid().SetupStructures();
        SetGameDrawWatcher({});
        const std::vector<int> points = TownPointDraws(seed);
        std::vector<int> ranges{12, 6, 6};
        // Starts at 1 because the first point's range is already in the list; each rejected try
        // adds one more 12.
        for (std::size_t i = 1; i < points.size(); ++i) ranges.push_back(12);
        // The pictures of the second pair, the choice between the two centre squares and the
        // picture of the centre town.
        for (int n : {6, 6, 1, 6}) ranges.push_back(n);
        // One draw for each of the 12 by 12 cells, also those outside the board. With the second
        // point accepted at once, that makes 152 draws in all.
        ranges.insert(ranges.end(), 144, 99);
        // Stops the test on a different length, since the loop below indexes both lists.
        ASSERT_EQ(draws.size(), ranges.size());
        for (std::size_t i = 0; i < draws.size(); ++i) EXPECT_EQ(draws[i].first, ranges[i]) << i;
        EXPECT_EQ(draws[0].second, points[0]);
        EXPECT_FALSE(Grid().IsBusy());
    }
}

TEST_F(BoardSetupTest, CastlesOfferRecruitsAndFieldTheStartingGroups) {
    dlg->GetDuelDeck().SetHouse(3);  // the local deck's nation: vision
    Grid().SetupStructures();
    for (auto [castle, owner] : {std::pair{At(8, 9), First()}, std::pair{At(3, 2), Second()}}) {
        ASSERT_EQ(castle->GetStructureKind(), kStructureCastle);
        CStructure* structure = castle->GetStructure();
        EXPECT_EQ(structure->GetOwner(), owner);
        ASSERT_EQ(structure->GetOfferCount(), 6);
        // The offers at both castles follow the local deck, unlike the starting groups below,
        // which follow the house of their own seat.
        for (const auto& offer : structure->GetOffers()) EXPECT_EQ(offer->GetNation(), kNationVision);
        ASSERT_TRUE(castle->HasGroup());
        StubGroup* group = Stub(castle->GetGroup());
        EXPECT_EQ(group->owner, owner);
        EXPECT_EQ(group->Living(), 4);
    }
    // Warriors then archers, each of the seat's own nation.
    std::vector<int> professions;
    for (const CRecruitValues& v : pieces.recruits) {
        professions.push_back(v.profession);
        EXPECT_EQ(v.nation, v.owner == First() ? kNationDwarf : kNationElf);
    }
    // The recruits of both castles are logged one after the other, so the pattern of two and two
    // appears twice.
    EXPECT_EQ(professions, (std::vector<int>{1, 1, 2, 2, 1, 1, 2, 2}));
    // The set-up is no gain of structures.
    EXPECT_EQ(dlg->GetStructureChange(true), 0);
    EXPECT_EQ(dlg->GetStructureChange(false), 0);
}

// The set-up with the real groups and creatures: each castle fields two warriors and two
// archers of its seat's nation, trained and armed, on both computers alike.
TEST(RealPiecesSetupTest, CastlesFieldTrainedStartingGroups) {
    for (bool localFirst : {true, false}) {
        SCOPED_TRACE(localFirst);
        // Drops a game left by an earlier test, so that the one built below starts from nothing.
        ReleaseMageDlg();
        CMageDlg* dlg = GetMageDlg();
        // The order matters from here on: the seat is fixed before the players exist, the houses
        // are loaded before the castles need their nations, and the weights are in place before
        // SetupStructures draws the terrain.
        dlg->SetLocalIsFirstSeat(localFirst);
        dlg->CreatePlayers();
        dlg->GetFirstSeat()->LoadGroupSprites(1);   // dwarves: mountain crossing
        dlg->GetSecondSeat()->LoadGroupSprites(11);  // humans: battle training
        dlg->GetNeutralPlayer()->LoadGroupSprites(0);
        dlg->SetEdgePlayer(dlg->GetFirstSeat());
        dlg->CreateBoard();
        CreateTerrainRandom(2024);
        dlg->GetGrid()->SetupTerrainChances();
        dlg->GetGrid()->SetupStructures();
        struct Castle {
            std::pair<int, int> square;
            CPlayer* owner;
            int hitPoints;
            int training;
        };
        const Castle castles[] = {{{8, 9}, dlg->GetFirstSeat(), 7, 2000000004},
                                  {{3, 2}, dlg->GetSecondSeat(), 7, 2000000043}};
        for (const Castle& c : castles) {
            // Looked up in common coordinates, so the same table serves both seats.
            CSquare* square = dlg->GetGrid()->GetCanonicalSquare(c.square.first, c.square.second);
            CGroup* group = square->GetGroup();
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(group->GetOwner(), c.owner);
            EXPECT_EQ(group->CountMembers(), 4);
            std::vector<int> kinds;
            for (CCreature* m : group->GetMembers()) {
                kinds.push_back(m->GetKind());
                EXPECT_EQ(m->GetHitPoints(), c.hitPoints);
                CSpellList* spells = m->GetAttachedSpells();
                ASSERT_NE(spells, nullptr);
                EXPECT_NE(spells->FindById(c.training), nullptr);
                // Compares two truths, so the spell must be on each archer and must be missing on
                // each warrior.
                EXPECT_EQ(spells->FindById(2000000002) != nullptr, m->GetKind() == kCreatureArcher);
            }
            EXPECT_EQ(kinds, (std::vector<int>{kCreatureWarrior, kCreatureWarrior,
                                               kCreatureArcher, kCreatureArcher}));
        }
        ReleaseMageDlg();
    }
    // Leaves no piece services behind for the tests that follow.
    SetPieceServices(nullptr);
}

// ---- Golden boards ----

std::vector<std::string> ReadLines(const std::string& path) {
    // A file that cannot be opened gives an empty list and no error; the caller has to check for
    // that.
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class GoldenBoardTest : public ::testing::TestWithParam<int> {};

// The first seat is held against the stored board and the second seat against the first, so a
// failure tells whether the board itself changed or only the two computers disagree.
TEST_P(GoldenBoardTest, BothSeatsBuildTheStoredBoard) {
    const int seed = GetParam();
    const std::vector<std::string> golden =
        ReadLines(std::string(ORV_BOARD_FIXTURES) + "/seed_" + std::to_string(seed) + ".txt");
    ASSERT_FALSE(golden.empty()) << "missing fixture for seed " << seed;
    const std::vector<std::string> first = DumpBoard(seed, 1);
    EXPECT_EQ(first, golden);
    EXPECT_EQ(DumpBoard(seed, 2), first);
}

// Each seed needs its own stored file, named after it. The list includes the largest int and a
// negative seed.
INSTANTIATE_TEST_SUITE_P(Seeds, GoldenBoardTest,
                         ::testing::Values(1, 12345, 99999999, 2147483647, -20240611));

// What every board has, whatever the seed.
TEST(BoardInvariantsTest, EverySeedGivesAValidBoard) {
    // Spreads forty seeds from 3 to 308844.
    for (int seed = 0; seed < 40; ++seed) {
        SCOPED_TRACE(seed);
        const std::vector<std::string> first = DumpBoard(seed * 7919 + 3, 1);
        // Once both seats agree, the checks below need to read only one of the dumps.
        ASSERT_EQ(DumpBoard(seed * 7919 + 3, 2), first);
        std::map<std::pair<int, int>, std::pair<int, int>> board;  // terrain, structure
        int terrainDraws = 0;
        for (const std::string& line : first) {
            std::istringstream in(line);
            std::string kind;
            in >> kind;
            if (kind == "square") {
                int x, y, t, s;
                in >> x >> y >> t >> s;
                board[{x, y}] = {t, s};
            } else if (kind == "draw") {
                int n, v;
                in >> n >> v;
                EXPECT_GE(v, 0);
                // The upper bound is included, so a draw with range 99 can take a hundred values.
                EXPECT_LE(v, n);
                terrainDraws += n == 99;
            }
        }
        // Has to come before the lookups: at() uses the map's brackets, which would quietly add a
        // missing square as plain zeros.
        ASSERT_EQ(board.size(), 94u);
        EXPECT_EQ(terrainDraws, 144);
        auto at = [&board](int x, int y) { return board[std::pair{x, y}]; };
        int towns = 0;
        for (const auto& [p, v] : board) {
            if (v.second == kStructureTown) {
                ++towns;
                const bool centre = p == std::pair{5, 6} || p == std::pair{6, 5};
                // The two centre squares mirror each other but only one gets a town, so the
                // symmetry rule leaves them out.
                if (!centre) {
                    EXPECT_EQ(at(11 - p.first, 11 - p.second).second, kStructureTown);
                }
            }
            if (v.second != kStructureNone) {
                EXPECT_EQ(v.first, kTerrainPlain);
            }
        }
        // Two mirrored pairs and the one in the centre.
        EXPECT_EQ(towns, 5);
        // Two truth values that differ mean exactly one of the two centre squares holds the town.
        EXPECT_NE(at(5, 6).second == kStructureTown, at(6, 5).second == kStructureTown);
        EXPECT_EQ(at(8, 9).second, kStructureCastle);
        EXPECT_EQ(at(3, 2).second, kStructureCastle);
        // Castle squares' neighbours keep plain ground: the castle is their first structure
        // neighbour.
        for (auto [dx, dy] : {std::pair{0, -1}, {1, 0}, {-1, 0}, {0, 1}}) {
            EXPECT_EQ(at(8 + dx, 9 + dy).first, kTerrainPlain);
            EXPECT_EQ(at(3 + dx, 2 + dy).first, kTerrainPlain);
        }
    }
}

}  // namespace
}  // namespace board_test
