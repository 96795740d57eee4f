// The whole-board repaint draws each square once and gives the picture that drawing every
// square in full, back to front (with the neighbour work a single square's redraw needs),
// gives: on training positions of a few seeds seen from either seat, with and without the side
// panel's push and while a turn resolves. (A plain back-to-front pass differs at the board's
// edges: the edge frame and the town and castle art spilling over a neighbour's base.) Drawing
// leaves the duel's state alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/deck.h"
#include "common/random.h"
#include "duel_bot.h"
#include "game/duel/board_piece_view.h"
#include "game/duel/duel_state.h"
#include "game/duel/mage_dlg.h"
#include "game/duel/square_painter.h"
#include "game/rules/piece_services.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "platform/core/clock.h"

namespace {

const std::string kDeck = std::string(ORV_DECK_FIXTURES) + "/lockstep.dck";

// The board drawn square by square in full, back to front, as a single redraw does it.
void DrawEverySquareInFull(CSquarePainter& painter, CSquareGrid& grid) {
    for (int sum = 0; sum <= 2 * (CSquareGrid::kSize - 1); ++sum) {
        for (int x = 0; x < CSquareGrid::kSize; ++x) {
            CSquare* square = grid.GetSquare(x, sum - x);
            if (square && square->IsOnBoard()) painter.Draw(square, kDrawFull);
        }
    }
}

// Pixels that differ, and where the first one lies.
int Differences(const plat::Surface& a, const plat::Surface& b, std::string& first) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (a.at(x, y) == b.at(x, y)) continue;
            if (n++ == 0) first = std::to_string(x) + "," + std::to_string(y);
        }
    return n;
}

TEST(BoardRepaintTest, OneDrawPerSquareGivesThePictureOfFullDraws) {
    plat::setClockMode(plat::ClockMode::Virtual);
    CDeck deck;
    ASSERT_NO_THROW(deck.LoadFromFile(kDeck));
    CBoardArt art;
    const CDIB& background = art.Picture("intrface\\game\\mainboard.bmp");
    ASSERT_EQ(background.GetWidth(), 800);

    struct Case {
        int seed, seat, turns;
    };
    // The start, and positions with towns taken, terrain cast and groups on the move; the
    // last turn's orders are left pending (arrows and spell markers on the board).
    const Case cases[] = {{2024, 1, 0}, {7, 1, 14}, {7, 2, 14}, {31, 1, 24}, {31, 2, 8}};
    int raised = 0, marked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + " seat " + std::to_string(c.seat) + " turns " +
                     std::to_string(c.turns));
        CMageDlg* dlg = GetMageDlg();
        int castClock = c.seed;
        dlg->SetCastTimeSource([&castClock] { return ++castClock; });
        SeedLocalRandom(static_cast<std::uint32_t>(c.seed));
        ASSERT_TRUE(dlg->StartDirect(c.seed, 1, 11, c.seat, deck));
        CDuelBot bot(c.seed * 2 + 1);
        for (int turn = 0; turn < c.turns && dlg->GetSentResult() == 0; ++turn) {
            bot.PlayTurn(*dlg);
            if (turn + 1 < c.turns) {
                ASSERT_TRUE(dlg->EndTurn());
            }
        }
        CSquareGrid& grid = *dlg->GetGrid();
        grid.ForEachCanonical([&](CSquare* s, int, int) {
            raised += CSquarePainter::DrawsOverNeighbours(s, true);
            marked += s->GetArrows() != 0 || s->GetPendingSpells() != nullptr;
        });
        const std::uint64_t state = DuelStateHash(DumpDuelState(*dlg));

        for (const char* variant : {"plain", "pushed", "busy"}) {
            SCOPED_TRACE(variant);
            plat::Surface pictures[2];
            for (int full : {0, 1}) {
                auto board = std::make_unique<CDIB>();
                ASSERT_TRUE(board->CopyFrom(background));
                CBoardPieceView view(*board, art);
                view.Painter().SetShifted(std::string(variant) == "pushed");
                grid.SetBusy(std::string(variant) == "busy");
                if (full)
                    DrawEverySquareInFull(view.Painter(), grid);
                else
                    view.Painter().DrawBoard(grid);
                grid.SetBusy(false);
                pictures[full] = board->ToSurface();
            }
            std::string first;
            EXPECT_EQ(Differences(pictures[0], pictures[1], first), 0) << "first at " << first;
        }
        EXPECT_EQ(DuelStateHash(DumpDuelState(*dlg)), state);
        dlg->SetCastTimeSource({});
        ReleaseMageDlg();
        SetPieceServices(nullptr);
    }
    // The positions hold tall squares, arrows and pending spells.
    EXPECT_GT(raised, 100);
    EXPECT_GT(marked, 3);
    plat::setClockMode(plat::ClockMode::Real);
}

}  // namespace
