// Square drawing and the squares' animation channels: the channel state table, one timer
// after a restart, ticks held only while a panel opens or closes, board edges on tiny
// pictures, outlines and arrows for both seats, and pixel checks on a set-up board seen from
// either seat (one square at mirrored places, the castle pieces, the highlight), with PNG
// snapshots of both boards.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/random.h"
#include "game/duel/board_piece_view.h"
#include "game/duel/mage_dlg.h"
#include "game/duel/square_animator.h"
#include "game/duel/square_painter.h"
#include "game/rules/duel_services.h"
#include "game/rules/monster_group.h"
#include "game/rules/player.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "game/rules/structure.h"
#include "game/rules/terrain.h"
#include "game/rules/terrain_chance.h"
#include "platform/core/clock.h"
#include "platform/core/event_loop.h"
#include "platform/gfx/png.h"

namespace {

constexpr plat::Pixel555 kKey = plat::toPixel555(255, 0, 255);
const char* const kPine = "squares\\animate\\ani_pine.bmp";

// A strip of n 80-pixel frames, frame k filled with colour k + 1 below a key pixel.
plat::Surface Strip(int frames, int height) {
    plat::Surface s(80 * frames, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < s.width(); ++x) s.set(x, y, static_cast<plat::Pixel555>(x / 80 + 1));
    s.set(0, 0, kKey);
    return s;
}

// Timers that tests fire by hand.
struct FakeTimers {
    std::map<std::uintptr_t, std::function<void()>> live;
    std::vector<std::uintptr_t> killed;
    CSquareAnimator::StartTimer Start() {
        return [this](std::uintptr_t id, unsigned, std::function<void()> tick) {
            live[id] = std::move(tick);
            return true;
        };
    }
    CSquareAnimator::KillTimer Kill() {
        return [this](std::uintptr_t id) {
            killed.push_back(id);
            return live.erase(id) > 0;
        };
    }
};

// ---- Channels ----

class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        art.SetPicture(kPine, Strip(6, 40));
        square = grid.GetSquare(5, 5);
    }
    // Fires the square's terrain timer and returns the frame shown.
    int Tick() {
        const std::intptr_t id = square->TerrainChannel().timerId;
        if (id != -1) animator.OnTimer(static_cast<std::uintptr_t>(id));
        return square->TerrainChannel().frame;
    }

    CBoardArt art;
    FakeTimers timers;
    CSquareAnimator animator{art, timers.Start(), timers.Kill()};
    CSquareGrid grid;
    CSquare* square = nullptr;
};

TEST_F(ChannelTest, StateTable) {
    struct Row {
        const char* name;
        bool once;
        bool thenLoop;
        bool reverse;
        std::vector<int> frames;  // after each tick
        std::vector<int> states;
        int timersAfter;
    };
    const Row rows[] = {
        {"forward once", true, false, false, {0, 1, 2, 3, 4, 5, 5, 5}, {1, 1, 1, 1, 1, 1, 0, 0}, 0},
        {"reverse", true, false, true, {5, 4, 3, 2, 1, 1, 1}, {1, 1, 1, 1, 1, 0, 0}, 0},
        {"looping", false, false, false, {0, 1, 2, 3, 4, 5, 0, 1}, {2, 2, 2, 2, 2, 2, 2, 2}, 1},
        {"loop after one pass", true, true, false, {0, 1, 2, 3, 4, 5, 0, 1}, {1, 1, 1, 1, 1, 1, 2, 2}, 1},
    };
    int column = 3;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        square = grid.GetSquare(++column, 5);
        if (row.reverse) {
            // The forest already stands; it plays backwards before being replaced.
            auto* forest = new CForestTerrain(nullptr);
            forest->SetTargetSquare(square);
            ASSERT_TRUE(square->CastSpellHere(forest));
            animator.StartTerrainAnimation(square, {});
        } else {
            animator.PlayCastAnimation(square, 1, 100, 0, row.once, row.thenLoop);
        }
        ASSERT_EQ(animator.RunningTimers(), 1);
        for (std::size_t i = 0; i < row.frames.size(); ++i) {
            EXPECT_EQ(Tick(), row.frames[i]) << "tick " << i;
            EXPECT_EQ(square->AnimationState(), row.states[i]) << "tick " << i;
        }
        EXPECT_EQ(animator.RunningTimers(), row.timersAfter);
        EXPECT_EQ(static_cast<int>(timers.live.size()), row.timersAfter);
        animator.StopChannel(square, kTerrainChannel);
        EXPECT_TRUE(timers.live.empty());
    }
}

TEST_F(ChannelTest, RestartLeavesOneTimerAndStopsByMaskOrId) {
    animator.PlayCastAnimation(square, 1, 100, 0, true, false);
    const std::intptr_t first = square->TerrainChannel().timerId;
    Tick();
    animator.PlayCastAnimation(square, 1, 100, 0, true, false);
    EXPECT_EQ(animator.RunningTimers(), 1);
    ASSERT_EQ(timers.live.size(), 1u);
    EXPECT_NE(timers.live.begin()->first, static_cast<std::uintptr_t>(first));
    EXPECT_EQ(square->TerrainChannel().frame, -1);
    // An unknown kind starts nothing and leaves nothing to wait for.
    animator.PlayCastAnimation(square, 5, 100, 0, true, false);
    EXPECT_EQ(animator.RunningTimers(), 0);
    EXPECT_EQ(square->AnimationState(), 0);

    // Stopping by timer id finds the channel that runs under it, whatever the id's value.
    art.SetPicture("fx.bmp", Strip(3, 20));
    animator.PlayAnimation(square, "fx.bmp", kChannelA, 50, 0, false);
    animator.PlayAnimation(square, "fx.bmp", kChannelB, 50, 0, false);
    const std::intptr_t a = square->ChannelA().timerId;
    animator.StopTimer(square, a);
    EXPECT_EQ(square->ChannelA().timerId, -1);
    EXPECT_NE(square->ChannelB().timerId, -1);
    animator.StopChannel(square, kChannelB);
    EXPECT_EQ(animator.RunningTimers(), 0);
    EXPECT_TRUE(timers.live.empty());
}

TEST_F(ChannelTest, TicksHeldOnlyWhilePanelChanges) {
    animator.PlayCastAnimation(square, 1, 100, 0, true, false);
    animator.SetPanelChanging(true);
    EXPECT_EQ(Tick(), -1);
    animator.SetPanelChanging(false);  // the panel is open now
    EXPECT_EQ(Tick(), 0);
}

// ---- A wait on a terrain cast with a side panel open ----

class WaitServices : public CDuelServices {
public:
    CBoardPieceView* view = nullptr;
    CSquareGrid* grid = nullptr;
    int pumps = 0;
    bool PumpForWait() override {
        ++pumps;
        return pumps < 10000 && view->PumpForWait();
    }
    CSquareGrid* GetGrid() override { return grid; }
};

TEST(SquareWaitTest, TerrainCastWaitedForUnderAnOpenPanelEnds) {
    plat::setClockMode(plat::ClockMode::Virtual);
    {
        CBoardArt art;
        art.SetPicture(kPine, Strip(6, 40));
        CDIB board;
        ASSERT_TRUE(board.CreateImage(800, 600));
        CBoardPieceView view(board, art);
        CSquareGrid grid;
        WaitServices services;
        services.view = &view;
        services.grid = &grid;
        SetDuelServices(&services);
        SetPieceView(&view);
        // The combat panel opened: its opening is over, it stays open during the cast.
        view.SetPanelChanging(true);
        view.SetPanelChanging(false);
        CSquare* square = grid.GetSquare(6, 6);
        auto* forest = new CForestTerrain(nullptr);
        forest->SetTargetSquare(square);
        ASSERT_TRUE(square->CastSpellHere(forest));
        forest->Cast();
        EXPECT_EQ(square->AnimationState(), 0);
        EXPECT_EQ(square->TerrainChannel().frame, 5);
        EXPECT_EQ(view.Animator().RunningTimers(), 0);
        EXPECT_GT(services.pumps, 0);
        EXPECT_LT(services.pumps, 10000);
        SetPieceView(nullptr);
        SetDuelServices(nullptr);
    }
    plat::pumpPending();
    plat::setClockMode(plat::ClockMode::Real);
}

// ---- Board edges ----

TEST(SquareEdgeTest, BranchesAndTinyEdgePictures) {
    struct Row {
        int x, y, branch;
    };
    // Local squares near each edge of the board and one in the middle.
    const Row rows[] = {{0, 4, 1}, {0, 5, 1}, {6, 0, 1}, {0, 6, 2}, {11, 5, 3}, {10, 4, 3}, {5, 5, 0}};
    CSquareGrid grid;
    for (const Row& row : rows) {
        const plat::Point p = CSquarePainter::ScreenPoint(grid.GetSquare(row.x, row.y), false);
        EXPECT_EQ(CSquarePainter::EdgeBranch(p.x + 232, p.y + 202), row.branch) << row.x << "," << row.y;
    }
    EXPECT_EQ(CSquarePainter::ScreenPoint(grid.GetSquare(0, 0), false), (plat::Point{-1, -1}));
    EXPECT_EQ(CSquarePainter::ScreenPoint(grid.GetSquare(5, 5), true).x,
              CSquarePainter::ScreenPoint(grid.GetSquare(5, 5), false).x - 226);

    // Edge pictures far smaller than the rows and columns asked for: clipped, no stray write.
    CBoardArt art;
    const plat::Pixel555 band = plat::toPixel555(200, 100, 0);
    for (const char* file : {"intrface\\game\\topboard.bmp", "intrface\\game\\leftboard.bmp",
                             "intrface\\game\\rightboard.bmp"}) {
        plat::Surface tiny(3, 2, band);
        tiny.set(0, 0, kKey);
        art.SetPicture(file, tiny);
    }
    FakeTimers timers;
    CSquareAnimator animator(art, timers.Start(), timers.Kill());
    CDIB board;
    ASSERT_TRUE(board.CreateImage(800, 600));
    CSquarePainter painter(board, art, animator);
    for (const Row& row : rows) painter.DrawBoardEdges(grid.GetSquare(row.x, row.y));
    // Only the parts of the left and right edges that exist land, at their columns.
    int written = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            if (board.GetPixels()->at(x, y) != band) continue;
            ++written;
            EXPECT_TRUE((x >= 232 && x < 235) || (x >= 752 && x < 755)) << x << "," << y;
        }
    EXPECT_LE(written, 3 * 6);
    // A wide top edge lands at (X, 162) from column X - 224.
    plat::Surface top(700, 10, band);
    top.set(0, 0, kKey);
    art.SetPicture("intrface\\game\\topboard.bmp", top);
    painter.DrawBoardEdges(grid.GetSquare(0, 4));
    EXPECT_EQ(board.GetPixels()->at(312, 162), band);
    EXPECT_EQ(board.GetPixels()->at(391, 171), band);
    EXPECT_EQ(board.GetPixels()->at(392, 162), 0);
}

// ---- A set-up duel drawn from either seat ----

class BoardPictureTest : public ::testing::Test {
protected:
    void TearDown() override {
        SetPieceView(nullptr);
        ReleaseMageDlg();
        Global::DeleteGameRandom();
    }

    // A duel from seed 2024 seen from a seat, with the whole board drawn.
    void Build(bool firstSeat) {
        SetPieceView(nullptr);
        view.reset();
        ReleaseMageDlg();
        dlg = GetMageDlg();
        dlg->SetLocalIsFirstSeat(firstSeat);
        dlg->CreatePlayers();
        dlg->GetFirstSeat()->LoadGroupSprites(1);
        dlg->GetSecondSeat()->LoadGroupSprites(11);
        dlg->GetNeutralPlayer()->LoadGroupSprites(0);
        dlg->GetDuelDeck().SetHouse(firstSeat ? 1 : 11);
        dlg->SetEdgePlayer(dlg->GetFirstSeat());
        dlg->CreateBoard();
        CreateTerrainRandom(2024);
        dlg->GetGrid()->SetupTerrainChances();
        dlg->GetGrid()->SetupStructures();
        board = std::make_unique<CDIB>();
        ASSERT_TRUE(board->CopyFrom(art.Picture("intrface\\game\\mainboard.bmp")));
        view = std::make_unique<CBoardPieceView>(*board, art);
        SetPieceView(view.get());
        view->Painter().DrawBoard(*dlg->GetGrid());
    }
    CSquare* At(int cx, int cy) { return dlg->GetGrid()->GetCanonicalSquare(cx, cy); }
    // The square's layers alone.
    plat::Surface Layers(CSquare* square, int flags = 0) {
        CDIB picture;
        picture.CreateImage(80, 90);
        view->Painter().Compose(square, flags, picture);
        return picture.ToSurface();
    }

    CBoardArt art;
    CMageDlg* dlg = nullptr;
    std::unique_ptr<CDIB> board;
    std::unique_ptr<CBoardPieceView> view;
};

// Pixels of the square's own layers (not 0, the fresh picture's colour).
int Opaque(const plat::Surface& picture) {
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) n += picture.at(x, y) != 0;
    return n;
}

TEST_F(BoardPictureTest, OneSquareAtMirroredPlacesAndSnapshots) {
    // A square in the board's middle with plain squares in front on both seats.
    int cx = -1, cy = -1;
    std::vector<plat::Surface> layers;
    std::vector<plat::Surface> boards;
    for (bool firstSeat : {true, false}) {
        ASSERT_NO_FATAL_FAILURE(Build(firstSeat));
        if (cx < 0) {
            for (int y = 2; y <= 9 && cx < 0; ++y)
                for (int x = 2; x <= 9 && cx < 0; ++x) {
                    CSquare* s = At(x, y);
                    bool quiet = s->IsOnBoard() && !s->GetStructure() && !s->GetCastlePart() && !s->HasGroup();
                    for (auto [dx, dy] : {std::pair{1, 0}, {0, 1}, {1, 1}, {-1, 0}, {0, -1}, {-1, -1}}) {
                        CSquare* n = At(x + dx, y + dy);
                        quiet = quiet && n && !CSquarePainter::DrawsOverNeighbours(n, true) && !n->HasGroup();
                    }
                    if (quiet) cx = x, cy = y;
                }
            ASSERT_GE(cx, 0) << "no quiet square on this seed";
        }
        layers.push_back(Layers(At(cx, cy)));
        boards.push_back(board->ToSurface());
        const std::string png = (std::filesystem::temp_directory_path() /
                                 (std::string("orvalis_board_seat") + (firstSeat ? "1" : "2") + ".png"))
                                    .string();
        EXPECT_TRUE(plat::savePng(boards.back(), png));
    }
    ASSERT_GT(Opaque(layers[0]), 1000);
    for (int i = 0; i < 2; ++i) {
        const plat::Point at = CSquarePainter::CanonicalPicturePlace(cx, cy, i == 0, false);
        int same = 0;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 80; ++x) {
                const plat::Pixel555 p = layers[0].at(x, y);
                if (p == 0) continue;
                EXPECT_EQ(layers[static_cast<std::size_t>(i)].at(x, y), p);
                same += boards[static_cast<std::size_t>(i)].at(at.x + x, at.y + y) == p;
            }
        EXPECT_EQ(same, Opaque(layers[0])) << "seat " << i + 1;
    }
    // The two places are point mirrors on the screen too.
    const plat::Point a = CSquarePainter::CanonicalPicturePlace(cx, cy, true, false);
    const plat::Point b = CSquarePainter::CanonicalPicturePlace(cx, cy, false, false);
    EXPECT_EQ(a.x + b.x, 2 * (6 * 40 + 232));
}

TEST_F(BoardPictureTest, CastlePartsAndHighlight) {
    ASSERT_NO_FATAL_FAILURE(Build(true));
    // The second seat's castle seen from the first seat: never the lit picture.
    CSquare* castle = At(3, 2);
    ASSERT_EQ(castle->GetCastlePart(), 1);
    CDIB c;
    ASSERT_TRUE(c.CopyFrom(art.Picture(dlg->GetSecondSeat()->GetPictureFile(0))));
    const int H = c.GetHeight();
    const plat::Pixel555 key = c.GetTransparentColor();
    struct Part {
        int part, sx, sy, row, mask;
    };
    const Part parts[] = {{1, 40, H - 60, 50, 17}, {2, 0, 0, 0, 14}, {3, 0, H - 40, 50, 13},
                          {4, 80, 0, 0, 16},      {5, 80, H - 40, 50, 15}};
    std::vector<CSquare*> squares{castle};
    for (CSquare* n : castle->CollectOrthogonalNeighbours()) squares.push_back(n);
    for (const Part& part : parts) {
        SCOPED_TRACE(part.part);
        CSquare* square = nullptr;
        for (CSquare* s : squares)
            if (s->GetCastlePart() == part.part) square = s;
        ASSERT_NE(square, nullptr);
        const CDIB& mask = art.BoardPicture(part.mask);
        const plat::Surface picture = Layers(square);
        int kept = 0;
        for (int y = part.row; y < 90; ++y)
            for (int x = 0; x < 80; ++x) {
                const int sx = part.sx + x, sy = part.sy + y - part.row;
                if (sy >= H) continue;
                const plat::Pixel555 art = c.GetPixels()->at(sx, sy);
                const bool mine = mask.GetPixels()->at(sx, sy) == mask.GetTransparentColor();
                if (art == key) continue;
                if (mine) {
                    EXPECT_EQ(picture.at(x, y), art) << x << "," << y;
                    ++kept;
                } else {
                    EXPECT_NE(picture.at(x, y), art) << x << "," << y;
                }
            }
        EXPECT_GT(kept, 200);
    }

    // The local castle offers a recruit: its pieces show the lit picture's glow over the
    // keep; the other castle never does.
    const std::string house = dlg->GetFirstSeat()->GetHousePictureName();
    const plat::Surface lit =
        art.Picture("structrs\\" + house.substr(0, house.size() - 4) + "-h.bmp").ToSurface();
    ASSERT_FALSE(lit.empty());
    ASSERT_GE(At(8, 9)->GetStructure()->CountAvailableRecruits(), 1);
    auto glow = [&](CSquare* castleSquare) {
        int n = 0;
        for (CSquare* s : castleSquare->CollectOrthogonalNeighbours()) {
            if (s->GetCastlePart() != 2 && s->GetCastlePart() != 4) continue;
            const plat::Surface picture = Layers(s);
            const int sx = s->GetCastlePart() == 2 ? 0 : 80;
            for (int y = 0; y < 90 && y < lit.height(); ++y)
                for (int x = 0; x < 80; ++x) {
                    const plat::Pixel555 p = lit.at(sx + x, y);
                    n += p != lit.at(0, 0) && picture.at(x, y) == p;
                }
        }
        return n;
    };
    EXPECT_GT(glow(At(8, 9)), 20);
    EXPECT_EQ(glow(castle), 0);

    // The highlight: the plain highlight on a flat square, the raised one on a forest.
    CSquare* flat = nullptr;
    CSquare* raised = nullptr;
    dlg->GetGrid()->ForEachCanonical([&](CSquare* s, int, int) {
        if (s->GetStructure() || s->GetCastlePart() || s->HasGroup()) return;
        if (!flat && s->GetTerrainType() == kTerrainPlain) flat = s;
        if (!raised && s->GetTerrainType() == kTerrainForest) raised = s;
    });
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(raised, nullptr);
    for (auto [square, index] : {std::pair{flat, 3}, std::pair{raised, 5}}) {
        const plat::Surface before = Layers(square);
        const plat::Surface fighting = Layers(square, kDrawFighting);
        square->HighlightNeighbours(1, true);
        const plat::Surface selected = Layers(square);
        square->HighlightNeighbours(0, true);
        const CDIB& hi = art.BoardPicture(index);
        int lit = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 80; ++x) {
                const plat::Pixel555 p = hi.GetPixels()->at(x, y);
                if (p == hi.GetTransparentColor()) continue;
                EXPECT_EQ(selected.at(x, 50 + y), p);
                EXPECT_EQ(fighting.at(x, 50 + y), p);
                lit += before.at(x, 50 + y) != p;
            }
        EXPECT_GT(lit, 50) << index;
    }
}

// Territory outlines for both seats around a centre on the board's edge, and the arrows
// (allowed toward an empty square, refused toward one the group may not enter).
TEST_F(BoardPictureTest, OutlinesAndArrowsForBothSeats) {
    for (bool firstSeat : {true, false}) {
        SCOPED_TRACE(firstSeat);
        ASSERT_NO_FATAL_FAILURE(Build(firstSeat));
        for (CPlayer* owner : {dlg->GetFirstSeat(), dlg->GetSecondSeat()}) {
            const bool ownerFirst = owner == dlg->GetFirstSeat();
            // Canonical (5, 11) lies on the lower edge of the board.
            CSquare* centre = At(5, 11);
            CSquare* home = At(6, 10);
            ASSERT_FALSE(home->HasGroup());
            auto* monsters = new CMonsterGroup(owner, home, CMonsterGroupWords{}, 1);
            monsters->AddTerritorySquare(centre);
            home->AddGroup(monsters);
            owner->AddGroup(monsters);
            home->HighlightNeighbours(1, true);
            const int scale = ownerFirst ? 1 : 16;
            int outlined = 0;
            for (CSquare* s : centre->CollectNeighbours(false, nullptr)) {
                if (s == home) continue;
                ASSERT_NE(s->GetHighlight(), 0);
                EXPECT_EQ(s->GetHighlight() % scale, 0);
                ++outlined;
                const plat::Surface picture = Layers(s);
                for (const auto& [bit, file] :
                     {std::pair{2, "hiTopL"}, {4, "hiBtmL"}, {8, "hiTopR"}, {16, "hiBtmR"}}) {
                    if ((s->GetHighlight() & (bit * scale)) == 0) continue;
                    const CDIB& edge =
                        art.Picture(std::string("squares\\") + file + (ownerFirst ? "1" : "2") + ".bmp");
                    int hits = 0, total = 0;
                    for (int y = 0; y < 40; ++y)
                        for (int x = 0; x < 80; ++x) {
                            const plat::Pixel555 p = edge.GetPixels()->at(x, y);
                            if (p == edge.GetTransparentColor()) continue;
                            ++total;
                            hits += picture.at(x, 50 + y) == p;
                        }
                    EXPECT_GT(total, 0);
                    EXPECT_GT(hits * 2, total) << file;
                }
            }
            // On the edge: fewer than eight neighbours exist, and all of them are outlined.
            EXPECT_LT(outlined + 1, 8);
            EXPECT_GT(outlined, 0);
            home->HighlightNeighbours(0, true);
            for (CSquare* s : centre->CollectNeighbours(false, nullptr)) EXPECT_EQ(s->GetHighlight(), 0);
            home->RemoveGroup(monsters);
            owner->RetireGroup(monsters);
        }

        // Arrows of the local player's castle group: toward an empty square the step is allowed.
        CSquare* castle = At(firstSeat ? 8 : 3, firstSeat ? 9 : 2);
        ASSERT_TRUE(castle->HasGroup());
        CSquare* target = dlg->GetGrid()->GetSquare(castle->GetX(), castle->GetY() - 1);
        castle->UpdateArrows(target);
        EXPECT_EQ(castle->GetArrows() & kArrowToYMinus, kArrowToYMinus);
        const bool allowed = castle->CanGroupsShare(target);
        const CDIB& arrow = art.Picture(allowed ? "squares\\ne_arrow.bmp" : "squares\\no_nearrow.bmp");
        const plat::Surface picture = Layers(castle);
        int hits = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 80; ++x) {
                const plat::Pixel555 p = arrow.GetPixels()->at(x, y);
                if (p != arrow.GetTransparentColor() && y + 48 >= 0) hits += picture.at(x, 48 + y) == p;
            }
        EXPECT_GT(hits, 20);
        castle->UpdateArrows(nullptr);
        EXPECT_EQ(castle->GetArrows(), 0);
    }
}

}  // namespace
