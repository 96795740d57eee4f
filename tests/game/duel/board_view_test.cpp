// The board view and its input: window points to squares and back on both seats with and
// without the panel's push, side panel clicks, the drop table of a group drag, input refused
// while a turn resolves, a terrain wait under the combat panel, the mana counts, and pixel
// checks with PNG snapshots (the drag's highlight and arrow, the pushed board).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/deck.h"
#include "common/random.h"
#include "common/spell_cost.h"
#include "game/duel/board_input.h"
#include "game/duel/game_board.h"
#include "game/duel/mage_dlg.h"
#include "game/duel/order_agents.h"
#include "game/duel/sidebar.h"
#include "game/duel/wait_counter.h"
#include "game/rules/creature.h"
#include "game/rules/duel_services.h"
#include "game/rules/group.h"
#include "game/rules/piece_services.h"
#include "game/rules/player.h"
#include "game/rules/square.h"
#include "game/rules/spell_list.h"
#include "game/rules/square_grid.h"
#include "game/rules/structure.h"
#include "game/rules/terrain.h"
#include "platform/core/clock.h"
#include "platform/core/event_loop.h"
#include "platform/core/window.h"
#include "platform/gfx/png.h"

namespace {

const std::string kDeck = std::string(ORV_DECK_FIXTURES) + "/lockstep.dck";

// Differs from a plain CSidebar only in its answer here, yet that changes what a click on the
// board does: a plain bar closes, a combat panel keeps the click and stays open.
class CombatPanel : public CSidebar {
public:
    CombatPanel() : CSidebar(CGameBoard::kPanelArea) {}
    bool IsCombatPanel() const override { return true; }
};

std::string Snapshot(const CDIB& board, const std::string& name) {
    const std::string path = (std::filesystem::temp_directory_path() / ("orvalis_" + name + ".png")).string();
    EXPECT_TRUE(plat::savePng(board.ToSurface(), path));
    return path;
}

// A duel through a dispatcher of the test's own (seat 1 holds the edge), drawn on a board.
class BoardViewTest : public ::testing::Test {
protected:
    // Stops the duel of an earlier call first, so one test body can loop over both seats. The
    // ASSERTs in here leave only this method, which is why callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    void Start(int seat) {
        Stop();
        plat::setClockMode(plat::ClockMode::Virtual);
        ASSERT_NO_THROW(deck.LoadFromFile(kDeck));
        dispatcher.SetLineSink([](const std::string&) {});
        dlg = GetMageDlg();
        SeedLocalRandom(3);
        ASSERT_TRUE(dlg->StartDirect(2024, 1, 11, seat, deck, &dispatcher));
        board = std::make_unique<CGameBoard>(art);
        board->SetBackground(&art.Picture("intrface\\game\\mainboard.bmp"));
        board->SetLocalIsFirstSeat(seat == 1);
        board->SetGrid(dlg->GetGrid());
        SetPieceView(&board->View());
        board->DrawBoard();
        input = std::make_unique<CBoardInput>(*dlg, *board);
    }
    // Order matters: the input was built on the duel and the board, and the piece view points into
    // the board, so both go before the board does, and the duel is released last. It also works
    // with nothing started, as resetting an empty pointer does nothing and a null dlg skips the
    // release.
    void Stop() {
        input.reset();
        SetPieceView(nullptr);
        board.reset();
        if (dlg) ReleaseMageDlg();
        dlg = nullptr;
        SetPieceServices(nullptr);
    }
    // The clock mode outlives the fixture, so it is put back for later tests, after Stop so that
    // the duel ends under the clock it ran on.
    void TearDown() override {
        Stop();
        plat::setClockMode(plat::ClockMode::Real);
    }
    // Canonical coordinates name the same square whichever seat looks on: (3,2) is the opponent's
    // castle in a duel from seat 1 and the own castle in one from seat 2.
    CSquare* At(int cx, int cy) { return dlg->GetGrid()->GetCanonicalSquare(cx, cy); }
    // The remote side's empty pack of a turn: with the local one in, the turn resolves.
    void RemotePack(int turn) {
        CGameMsgPack pack;
        pack.m_turn = turn;
        // Taken from this duel's own state at the moment of the call, so call RemotePack only once
        // the local side has made its changes for the turn.
        pack.m_checksum = dlg->ComputeChecksum();
        pack.m_spells = std::make_unique<CSpellMsg>();
        pack.m_moves = std::make_unique<CMoveMsg>();
        pack.m_recruits = std::make_unique<CFactoryMsg>();
        dispatcher.DispatchMsg(&pack, 0);
    }
    CGroup* Monsters(CSquare* square) {
        CPlayer* neutral = dlg->GetNeutralPlayer();
        auto* group = new CGroup(neutral, square, 1);
        square->AddGroup(group);
        group->AddMember(new CMonster(neutral, group, 3, 0, 12, 1, 1, 2, 0, 4, "Troll", 60, 60), -1);
        return group;
    }

    CBoardArt art;
    CDeck deck;
    CLocalDispatcher dispatcher;
    // Borrowed from GetMageDlg. Null means that no duel is running, and Stop goes by that to
    // decide whether there is one to release.
    CMageDlg* dlg = nullptr;
    std::unique_ptr<CGameBoard> board;
    std::unique_ptr<CBoardInput> input;
};

TEST_F(BoardViewTest, PointsAndSquaresOnBothSeatsWithAndWithoutThePush) {
    // One entry for each cell of the 12 by 12 grid, at cy * 12 + cx, so (8,9) is entry 116. The
    // unpushed pass of seat 1 fills it and seat 2 is checked against it, so seat 1 has to come
    // first in the loop.
    std::vector<plat::Point> firstSeat(144, plat::Point{-1, -1});
    for (int seat : {1, 2}) {
        SCOPED_TRACE(seat);
        ASSERT_NO_FATAL_FAILURE(Start(seat));
        CSidebar panel(CGameBoard::kPanelArea);
        for (bool pushed : {false, true}) {
            SCOPED_TRACE(pushed);
            if (pushed) {
                // A square on the right half pushes the board aside.
                board->OpenSidePanel(&panel, 300, 300);
                ASSERT_TRUE(board->IsShifted());
            }
            const int shift = pushed ? CGameBoard::kShift : 0;
            int squares = 0;
            dlg->GetGrid()->ForEachCanonical([&](CSquare* s, int cx, int cy) {
                ++squares;
                const plat::Point p = board->SquareToPoint(s);
                if (seat == 1 && !pushed) firstSeat[static_cast<std::size_t>(cy * 12 + cx)] = p;
                // The second seat sees the point mirror.
                const plat::Point q = firstSeat[static_cast<std::size_t>(cy * 12 + cx)];
                if (seat == 2) {
                    // Mirrored base middles lie (40,20) inside each point, so 944 + 80 = 1024 puts
                    // the mirror's centre at x 512, and 684 + 40 = 724 puts it at y 362. Adding
                    // shift undoes the push, since q was taken on the unpushed board.
                    EXPECT_EQ(p.x + shift + q.x, 944) << cx << "," << cy;
                    EXPECT_EQ(p.y + q.y, 684) << cx << "," << cy;
                }
                // The base's middle and points just inside its four corners map back.
                for (plat::Point d : {plat::Point{40, 20}, {40, 2}, {4, 20}, {76, 20}, {40, 37}}) {
                    if (p.x + d.x <= CGameBoard::kBoardArea.left) continue;  // under the left bar
                    EXPECT_EQ(board->SquareAtPoint(p.x + d.x, p.y + d.y), s) << cx << "," << cy;
                }
            });
            EXPECT_EQ(squares, 94);
        }
        // The panel is a local of this pass and the board holds a pointer to it, so it is closed
        // before the pass ends.
        board->CloseSidePanel();
        EXPECT_FALSE(board->IsShifted());
    }
    // Left of and above the diamond, below it (a cell beyond 11), and an off-board cell.
    for (plat::Point p : {plat::Point{233, 170}, {512, 110}, {512, 595}, {512, 150}})
        EXPECT_EQ(board->SquareAtPoint(p.x, p.y), nullptr) << p.x << "," << p.y;
    EXPECT_EQ(board->SquareToPoint(nullptr), (plat::Point{-1, -1}));
}

// In the table, answer 2 goes with a panel that stays open and answer 1 with one that the click
// has closed. The selection must not change in either case, so the click that closes a bar does
// not also select the square under it.
TEST_F(BoardViewTest, SidePanelClicksAndPictureIndices) {
    ASSERT_NO_FATAL_FAILURE(Start(1));
    CSidebar bar(CGameBoard::kPanelArea);
    struct Case {
        const char* name;
        bool combat;
        plat::Point at;
        int answer;
        bool stillOpen;
    };
    const Case cases[] = {
        {"inside the bar", false, {600, 300}, 2, true},
        {"the bar's far corner", false, {800, 601}, 2, true},
        {"on the board", false, {400, 300}, 1, false},
        {"combat panel, on the board", true, {400, 300}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatPanel combat;
        CSidebar* panel = c.combat ? static_cast<CSidebar*>(&combat) : &bar;
        board->OpenSidePanel(panel, 10, 300);
        EXPECT_TRUE(board->IsPanelOver());
        EXPECT_TRUE(panel->IsActive());
        // The pixel test further down compares the pushed board up to this same x: 792 less the
        // shift of 226.
        EXPECT_EQ(panel->GetDrawX(), 566);
        CSquare* before = board->GetSelectedSquare();
        EXPECT_EQ(board->OnBoardClick(c.at.x, c.at.y), c.answer);
        EXPECT_EQ(board->GetSidePanel() != nullptr, c.stillOpen);
        EXPECT_EQ(board->GetSelectedSquare(), before);
        if (c.stillOpen) board->CloseSidePanel();
        EXPECT_EQ(panel->GetState(), CSidebar::kClosed);
        EXPECT_EQ(panel->GetShownWidth(), 0);
    }
    // Unlisted indices give the plain square.
    EXPECT_EQ(&board->GetStructurePicture(2), &board->GetStructurePicture(18));
    EXPECT_EQ(&board->GetStructurePicture(-1), &art.Picture("squares\\sqr_pln.bmp"));
    EXPECT_EQ(&board->GetStructurePicture(7), &art.Picture("intrface\\game\\yourredadvantage.bmp"));
}

TEST_F(BoardViewTest, DropTable) {
    ASSERT_NO_FATAL_FAILURE(Start(1));
    CSquare* castle = At(8, 9);
    CGroup* group = castle->GetGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetOwner(), dlg->GetLocalPlayer());
    CSquare* open = nullptr;
    CSquare* blocked = nullptr;
    // Neighbours that hold a group are passed over. The first free one that can take the castle's
    // group becomes open, and another becomes blocked even if it could take the group too; in that
    // case the monsters added below close it.
    for (CSquare* n : castle->CollectOrthogonalNeighbours()) {
        if (n->HasGroup()) continue;
        if (!open && castle->CanGroupsShare(n)) {
            open = n;
        } else if (!blocked) {
            blocked = n;
        }
    }
    ASSERT_NE(open, nullptr);
    ASSERT_NE(blocked, nullptr);
    if (castle->CanGroupsShare(blocked)) Monsters(blocked);
    ASSERT_FALSE(castle->CanGroupsShare(blocked));
    CSquare* twoAway = dlg->GetGrid()->GetSquare(castle->GetX(), castle->GetY() - 2);
    ASSERT_TRUE(twoAway && twoAway->IsOnBoard());

    struct Case {
        const char* name;
        CSquare* target;
        bool closeTurn;
        bool drags;
        // 0 means that the drop is allowed, 1 that the neighbour cannot take the group, 2 that the
        // square is out of reach. The closed turn starts no drag, so its 0 is not compared.
        int refusal;  // the drag picture over the target
        bool order;
    };
    // A blocked neighbour still takes the order: the step bounces when the turn resolves.
    const Case cases[] = {
        {"own square", castle, false, true, 0, false},
        {"open neighbour", open, false, true, 0, true},
        {"blocked neighbour", blocked, false, true, 1, true},
        {"two squares away", twoAway, false, true, 2, false},
        {"turn closed", open, true, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the group's motion and the player's list are cleared, because the checks at the end
        // of the loop read both and an order left by the row before would count for this one.
        group->StopMotion();
        dlg->GetLocalPlayer()->ClearMovingGroups();
        board->SelectSquare(nullptr, false, false);
        // Nothing in the loop opens the turn again, so the row that closes it has to stay last.
        if (c.closeTurn) { ASSERT_TRUE(dlg->EndTurn()); }
        input->OnLButtonDown(input->SquareCentre(castle));
        EXPECT_EQ(board->GetSelectedSquare(), castle);
        EXPECT_EQ(input->IsDragging(), c.drags);
        input->OnMouseMove(input->SquareCentre(c.target));
        if (c.drags) {
            EXPECT_EQ(input->GetDragRefusal(), c.refusal);
            ASSERT_NE(input->GetDragPicture(), nullptr);
            EXPECT_TRUE(input->GetDragPicture()->IsVisible());
        }
        // Outside the board area the picture hides.
        input->OnMouseMove({100, 300});
        if (c.drags) { EXPECT_FALSE(input->GetDragPicture()->IsVisible()); }
        // The last move went to (100, 300), so an order made here shows that the target comes from
        // the point of the release.
        input->OnLButtonUp(input->SquareCentre(c.target));
        EXPECT_FALSE(input->IsDragging());
        const auto& moving = dlg->GetLocalPlayer()->GetMovingGroups();
        EXPECT_EQ(group->GetMotionDestination() == c.target && c.target != castle, c.order);
        EXPECT_EQ(moving.size(), c.order ? 1u : 0u);
    }
}

TEST_F(BoardViewTest, InputRefusedWhileTheTurnResolves) {
    ASSERT_NO_FATAL_FAILURE(Start(1));
    CSquare* castle = At(8, 9);
    CSquare* step = dlg->GetGrid()->GetSquare(castle->GetX(), castle->GetY() - 1);
    // The order gives the group a walk during which the timer can fire, and it leaves the castle
    // selected, which is what selectedAfter is compared with.
    ASSERT_TRUE(input->DragGroup(castle, step));
    // A click lands while the group walks during the resolution.
    CSquare* other = At(5, 5);
    int pressed = 0;
    CSquare* selectedAfter = nullptr;
    plat::Window* window = board->View().GetGameWindow();
    ASSERT_NE(window, nullptr);
    window->setTimer(7001, 10, [&](std::uintptr_t) {
        // Counts each firing but acts on the first alone, and only while the turn resolves. If the
        // first one came outside the resolution, selectedAfter would stay null and the comparison
        // with the castle would fail.
        if (pressed++ || !dlg->IsResolving()) return;
        input->OnLButtonDown(input->SquareCentre(other));
        input->OnLButtonUp(input->SquareCentre(other));
        input->OnLButtonDblClk(input->SquareCentre(other));
        selectedAfter = board->GetSelectedSquare();
    });
    ASSERT_TRUE(dlg->EndTurn());
    RemotePack(0);
    // The callback refers to locals of this test, so the timer has to go before they do.
    window->killTimer(7001);
    ASSERT_GT(pressed, 0);
    EXPECT_EQ(selectedAfter, castle);
    EXPECT_FALSE(dlg->IsResolving());
    // Open again after the turn: the same press selects.
    input->OnLButtonDown(input->SquareCentre(other));
    EXPECT_EQ(board->GetSelectedSquare(), other);
}

// The sounds a selection plays, and the bar a structure click opens.
class RecordingBoard : public CGameBoard {
public:
    using CGameBoard::CGameBoard;
    std::vector<std::string> sounds;

protected:
    void PlayBoardSound(const std::string& name) override { sounds.push_back(name); }
};

// Hands out the same bar whatever structure is asked about and notes each request, so a test can
// see which clicks got as far as asking.
class BarHost : public CBoardInputHost {
public:
    CSidebar bar{CGameBoard::kPanelArea};
    std::vector<CStructure*> asked;
    CSidebar* StructurePanel(CStructure* structure) override {
        asked.push_back(structure);
        return &bar;
    }
};

TEST_F(BoardViewTest, SelectionSoundsAndStructureBars) {
    ASSERT_NO_FATAL_FAILURE(Start(1));
    RecordingBoard sounding(art);
    sounding.SetGrid(dlg->GetGrid());
    CSquare* forest = nullptr;
    CSquare* plain = nullptr;
    dlg->GetGrid()->ForEachCanonical([&](CSquare* s, int, int) {
        if (!forest && s->GetTerrainType() == kTerrainForest) forest = s;
        if (!plain && s->GetTerrainType() == kTerrainPlain && !s->GetStructure()) plain = s;
    });
    ASSERT_TRUE(forest && plain);
    sounding.SelectSquare(forest, false, true);
    EXPECT_EQ(sounding.sounds, (std::vector<std::string>{"WAV_TAB", "WAV_OWL"}));
    sounding.SelectSquare(forest, false, true);  // the same square again: nothing
    sounding.SelectSquare(plain, false, true);
    EXPECT_EQ(sounding.sounds, (std::vector<std::string>{"WAV_TAB", "WAV_OWL", "WAV_TAB"}));
    sounding.SetGrid(nullptr);

    // A click on the own castle opens its bar at the right (the board moves aside); the
    // opponent's castle opens none.
    BarHost host;
    // A second input on the fixture's board, because the fixture's own input was built without a
    // host.
    CBoardInput clicks(*dlg, *board, &host);
    CSquare* own = At(8, 9);
    CSquare* foe = At(3, 2);
    clicks.OnLButtonDown(clicks.SquareCentre(foe));
    clicks.OnLButtonUp(clicks.SquareCentre(foe));
    EXPECT_TRUE(host.asked.empty());
    EXPECT_EQ(board->GetSidePanel(), nullptr);
    clicks.OnLButtonDown(clicks.SquareCentre(own));
    clicks.OnLButtonUp(clicks.SquareCentre(own));
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0], own->GetStructure());
    EXPECT_EQ(board->GetSidePanel(), &host.bar);
    EXPECT_EQ(dlg->GetOpenStructurePanel(), own->GetStructure());
    // A press on the board closes it, and its release opens nothing again.
    clicks.OnLButtonDown(clicks.SquareCentre(own));
    // The centre is asked for anew on press and release, as closing the bar moves the board back
    // between them. Closing it also leaves the board without a pointer to host.bar, which is gone
    // when the test ends.
    clicks.OnLButtonUp(clicks.SquareCentre(own));
    EXPECT_EQ(board->GetSidePanel(), nullptr);
    EXPECT_EQ(host.asked.size(), 1u);
}

TEST_F(BoardViewTest, SpellListEntriesOnlyForSpellsInPlay) {
    ASSERT_NO_FATAL_FAILURE(Start(1));
    CSpellList* hand = dlg->GetLocalPlayer()->GetHand();
    ASSERT_NE(hand, nullptr);
    CSpell* card = hand->GetSpell();
    EXPECT_EQ(SpellOfListEntry(*dlg, reinterpret_cast<std::intptr_t>(card)), card);
    // No selection, an entry without a spell, a spell that is nowhere in play.
    CForestTerrain gone(nullptr);
    // An entry carries the spell's address as an integer. The address of gone belongs to a real
    // spell object, so a lookup that merely cast the number back would return it; the spell has to
    // be found in the duel.
    for (std::intptr_t data : {std::intptr_t{-1}, std::intptr_t{0}, reinterpret_cast<std::intptr_t>(&gone)})
        EXPECT_EQ(SpellOfListEntry(*dlg, data), nullptr);
}

TEST_F(BoardViewTest, HighlightArrowAndPushedBoardPixels) {
    for (int seat : {1, 2}) {
        SCOPED_TRACE(seat);
        ASSERT_NO_FATAL_FAILURE(Start(seat));
        // The two castles are point mirrors on the 12 by 12 grid: 11 - 8 = 3 and 11 - 9 = 2. Each
        // seat therefore works on its own castle.
        CSquare* castle = At(seat == 1 ? 8 : 3, seat == 1 ? 9 : 2);
        // One step up the screen: the arrow is drawn on the castle's square.
        CSquare* step = dlg->GetGrid()->GetSquare(castle->GetX(), castle->GetY() - 1);
        ASSERT_TRUE(input->DragGroup(castle, step));
        EXPECT_EQ(board->GetSelectedSquare(), castle);
        EXPECT_NE(castle->GetArrows() & kArrowToYMinus, 0);
        Snapshot(*board, "drag_seat" + std::to_string(seat));
        const plat::Surface after = board->ToSurface();
        // The arrow's own pixels where the castle square's picture lies (those not covered
        // by the group's sprite).
        const CDIB& arrow =
            art.Picture(castle->CanGroupsShare(step) ? "squares\\ne_arrow.bmp" : "squares\\no_nearrow.bmp");
        ASSERT_NE(arrow.GetPixels(), nullptr);
        const plat::Point base = board->SquareToPoint(castle);
        int hits = 0, total = 0;
        for (int y = 0; y < arrow.GetHeight(); ++y)
            for (int x = 0; x < arrow.GetWidth(); ++x) {
                const plat::Pixel555 p = arrow.GetPixels()->at(x, y);
                if (p == arrow.GetTransparentColor()) continue;
                ++total;
                hits += after.at(base.x + x, base.y - 2 + y) == p;
            }
        EXPECT_GT(total, 0);
        // More than a quarter of the arrow's opaque pixels must show, so 400 of them need at least
        // 101 hits. A full match cannot be asked for, since the group's sprite covers part of the
        // arrow.
        EXPECT_GT(hits * 4, total);

        // A bar at a square on the right pushes the board 226 pixels left; closing puts it back.
        CSidebar bar(CGameBoard::kPanelArea);
        board->OpenSidePanel(&bar, 300, 300);
        const plat::Surface pushed = board->ToSurface();
        Snapshot(*board, "pushed_seat" + std::to_string(seat));
        int same = 0, compared = 0;
        for (int y = 170; y < 590; y += 3)
            for (int x = 232; x < 566; x += 3) {
                ++compared;
                // A pixel of the pushed board is looked up 226 further right in the picture taken
                // before, so x 232 to 565 is held against 458 to 791. Sampling each third pixel
                // gives 140 rows of 112, or 15680 points, of which more than 97 in 100 must agree.
                same += pushed.at(x, y) == after.at(x + CGameBoard::kShift, y);
            }
        EXPECT_GT(same * 100, compared * 97);
        board->CloseSidePanel();
        const plat::Surface back = board->ToSurface();
        same = compared = 0;
        for (int y = 162; y < 600; y += 3)
            for (int x = 232; x < 792; x += 3) {
                ++compared;
                same += back.at(x, y) == after.at(x, y);
            }
        EXPECT_GT(same * 100, compared * 97);
    }
}

TEST(BoardManaTest, CountsAndBars) {
    CBoardArt art;
    auto fill = [&](const std::string& file, int w, int h, plat::Pixel555 colour) {
        // Each picture is one flat colour, so a single pixel read from the board tells which
        // picture was drawn there.
        art.SetPicture(file, plat::Surface(w, h, colour));
    };
    for (int d = 0; d < 10; ++d) fill("mana\\" + std::to_string(d) + ".bmp", 12, 12, static_cast<plat::Pixel555>(100 + d));
    fill("mana\\nomana.bmp", 12, 12, 99);
    fill("mana\\blk_bar.bmp", 150, 11, 1);
    for (const char* bar : {"mana\\strf_bar.bmp", "mana\\ordr_bar.bmp", "mana\\clr_bar.bmp", "mana\\myst_bar.bmp",
                            "mana\\will_bar.bmp", "mana\\wrld_bar.bmp"})
        fill(bar, 150, 11, 2);
    CGameBoard board(art);
    CSpellCost pool;
    // clarity, order, world, will, strife, mystery
    pool.Set(12, 7, -3, 100, 0, 150);
    board.DrawManaDisplay(pool);
    struct Row {
        const char* name;
        // Colours 100 to 109 stand for the digits and 99 for an empty place. A single digit takes
        // the tens place, so 7 reads 107, 99, while 12 reads 101, 102. Counts stop at 99 and -3
        // shows as 0. The bar grows by 15 pixels a point and is full at 10: 7 gives 105, 12 gives
        // 150.
        int y, tens, units, bar;
    };
    const Row rows[] = {{"strife 0", 11, 100, 99, 0},     {"order 7", 37, 107, 99, 105},
                        {"clarity 12", 63, 101, 102, 150}, {"mystery 150", 89, 109, 109, 150},
                        {"will 100", 116, 109, 109, 150},  {"world -3", 142, 100, 99, 0}};
    const plat::Surface& s = *board.GetPixels();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(s.at(204, r.y - 4), r.tens);
        EXPECT_EQ(s.at(217, r.y - 4), r.units);
        // The bar starts at x 41, so for 7 the last coloured pixel is at 145 and the black begins
        // at 146.
        if (r.bar > 0) { EXPECT_EQ(s.at(41 + r.bar - 1, r.y + 5), 2); }
        if (r.bar < 150) { EXPECT_EQ(s.at(41 + r.bar, r.y + 5), 1); }
        // x 190 is the last of the 150 columns, so it is coloured only when the bar is full.
        EXPECT_EQ(s.at(190, r.y + 5), r.bar == 150 ? 2 : 1);
    }
}

// A wait for a terrain animation with the combat panel open ends.
class WaitServices : public CDuelServices {
public:
    CGameBoard* board = nullptr;
    CSquareGrid* grid = nullptr;
    int pumps = 0;
    // Call number 10000 returns false without pumping the view, so a wait that does not end by
    // itself shows up as a failed check on pumps instead of hanging the run.
    bool PumpForWait() override { return ++pumps < 10000 && board->View().PumpForWait(); }
    CSquareGrid* GetGrid() override { return grid; }
};

TEST(BoardPanelWaitTest, TerrainWaitUnderTheCombatPanelEnds) {
    plat::setClockMode(plat::ClockMode::Virtual);
    {
        CBoardArt art;
        plat::Surface strip(480, 40, 5);
        strip.set(0, 0, 7);
        art.SetPicture("squares\\animate\\ani_pine.bmp", strip);
        CGameBoard board(art);
        CSquareGrid grid;
        board.SetGrid(&grid);
        WaitServices services;
        services.board = &board;
        services.grid = &grid;
        // The services and the view are locals registered by address, so both registrations are
        // cleared before this block ends.
        SetDuelServices(&services);
        SetPieceView(&board.View());
        CombatPanel combat;
        board.OpenSidePanel(&combat, 10, 300);
        ASSERT_EQ(board.GetSidePanel(), &combat);
        EXPECT_FALSE(board.IsPanelChanging());
        CSquare* square = grid.GetSquare(6, 6);
        auto* forest = new CForestTerrain(nullptr);
        forest->SetTargetSquare(square);
        ASSERT_TRUE(square->CastSpellHere(forest));
        // The wait runs inside this call. When it returns, the animation must be back in state 0
        // with no timer running, even though the combat panel stayed open throughout.
        square->StartTerrainAnimation(true);
        EXPECT_EQ(square->AnimationState(), 0);
        EXPECT_EQ(board.View().Animator().RunningTimers(), 0);
        EXPECT_LT(services.pumps, 10000);
        // The combat panel is declared after the board and so is destroyed first; closing it keeps
        // the board from holding a pointer to it.
        board.CloseSidePanel();
        SetPieceView(nullptr);
        SetDuelServices(nullptr);
    }
    // Handles what is still queued once the block's objects are gone, while the virtual clock is
    // still set.
    plat::pumpPending();
    plat::setClockMode(plat::ClockMode::Real);
}

TEST(WaitCounterTest, CountsSecondsUntilTheTurnExecutes) {
    plat::setClockMode(plat::ClockMode::Virtual);
    {
        plat::Window window;
        plat::CreateParams params;
        params.kind = plat::WindowKind::Popup;
        params.rect = {0, 0, 10, 10};
        ASSERT_TRUE(window.create(params));
        // Starts as something other than empty, so the check after Start shows that the counter
        // really cleared the text.
        std::string text = "old";
        bool shown = false;
        int bells = 0;
        CWaitCounter counter([&](const std::string& t, bool s) { text = t, shown = s; }, [] { return "Opal"; },
                             [&] { ++bells; });
        // The counter's timer lives on this window, so the window is set before Start, and Stop
        // must take the timer off again before the window is destroyed.
        counter.SetWindow(&window);
        counter.Start();
        EXPECT_TRUE(shown);
        EXPECT_EQ(text, "");
        EXPECT_EQ(bells, 1);
        plat::pumpUntil([&] { return counter.GetSeconds() == 1; }, 5000);
        EXPECT_EQ(text, "Opal has moved: 1");
        counter.Stop();
        EXPECT_FALSE(shown);
        EXPECT_FALSE(window.hasTimer(CWaitCounter::kTimerId));
        window.destroy();
    }
    plat::pumpPending();
    plat::setClockMode(plat::ClockMode::Real);
}

}  // namespace
