// The hand of cards: the corners of the duel window, the drag cursor, the drop of a spell
// button on the board, the corners and the creature bar, the press (refund, un-discard), and
// the recruit targeting box; with the real rules on a small board.
#include "game/duel/spell_button.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "card_harness.h"
#include "creature_fixture.h"
#include "common/card_data.h"
#include "drag_hand.h"
#include "duel_bot.h"
#include "common/card_names.h"
#include "game/cards/card_factory.h"
#include "common/random.h"
#include "engine_cards.h"
#include "game/duel/card_face.h"
#include "game/duel/creature_bar.h"
#include "game/duel/creature_card_bar.h"
#include "game/duel/creature_button.h"
#include "game/duel/duel_hand.h"
#include "game/duel/game_board.h"
#include "game/duel/minion_picture.h"
#include "game/duel/mage_dlg.h"
#include "game/duel/small_card.h"
#include "game/duel/targeting_box.h"
#include "game/rules/board_pieces.h"
#include "game/rules/creature.h"
#include "game/rules/group.h"
#include "game/rules/player.h"
#include "game/rules/spell_list.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "game/rules/structure.h"
#include "platform/core/clock.h"
#include "platform/gfx/png.h"
#include "platform/ui/button.h"
#include "tests/platform/ui/ui_test_util.h"

namespace {

namespace headless = plat::headless;
namespace responder = plat::responder;
using Bar = DragProbe::Bar;
using Look = TargetLook;

// Integer centre of a rectangle, in the rectangle's own coordinates. A button's rect is relative
// to its parent, so the result can be given directly to a drag or press on that parent window.
plat::Point Mid(const plat::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// ---- Corners and cursors ----

TEST(HandCorners, VortexTriangleAndWorldRectangle) {
    struct Case {
        int x, y;
        bool vortex, world;
    };
    // The vortex rows take three corners that are in, the fourth that is out, and the slanted
    // edge. The line from (690, 523) to (795, 470) passes x 742 at about 496.75, so 497 is inside
    // and 496 is not. The world rows take the four inclusive corners, then one pixel past each
    // side.
    const Case cases[] = {
        {795, 470, true, false},  {690, 523, true, false},  {690, 470, false, false}, {795, 523, true, false},
        {742, 497, true, false},  {742, 496, false, false}, {796, 500, false, false}, {760, 524, false, false},
        {633, 160, false, true},  {793, 160, false, true},  {633, 255, false, true},  {793, 255, false, true},
        {632, 200, false, false}, {794, 200, false, false}, {700, 159, false, false}, {700, 256, false, false},
    };
    for (const Case& c : cases) {
        // Both areas are asked at each point, so a point meant for one corner also proves that the
        // other corner does not claim it.
        EXPECT_EQ(IsInLowerRightBar(c.x, c.y), c.vortex) << c.x << "," << c.y;
        EXPECT_EQ(IsInUpperRightBar(c.x, c.y), c.world) << c.x << "," << c.y;
    }
}

TEST(HandCursors, TheCursorFollowsTheFirstRuleThatApplies) {
    // A case states just what differs from a fresh probe. The expected cursors rely on turnOpen,
    // canPay and discardFree starting true and the place flags starting false.
    auto probe = [](int kind) {
        DragProbe p;
        p.targetKind = kind;
        return p;
    };
    struct Case {
        const char* what;
        DragProbe probe;
        int cursor;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, int kind, auto&& edit, int cursor) {
        DragProbe p = probe(kind);
        edit(p);
        cases.push_back({what, p, cursor});
    };
    // The vortex is decided before the board, the turn and the mana. The next row sets inBoard as
    // well and still expects the vortex's refusal, 308, and a closed turn gives that same refusal
    // there.
    add("vortex, free", kTargetSquare, [](DragProbe& p) { p.inVortex = true; }, 302);
    add("vortex, one pending", kTargetSquare, [](DragProbe& p) { p.inVortex = p.inBoard = true, p.discardFree = false; }, 308);
    add("vortex, turn closed", kTargetMinion, [](DragProbe& p) { p.inVortex = true, p.turnOpen = false; }, 308);
    // With the targeting box open the vortex no longer counts, so the probe falls through to the
    // closed turn and gets 147 instead of 308.
    add("vortex inside the box", kTargetRecruit, [](DragProbe& p) { p.inVortex = p.boxOpen = true, p.turnOpen = false; }, 147);
    // Turn and mana both fail here; 147 shows that the turn is asked first. The row after it shows
    // mana being asked before the target, since a card that cannot be paid gets 309 even over the
    // world corner.
    add("turn closed", kTargetSquare, [](DragProbe& p) { p.turnOpen = false, p.canPay = false; }, 147);
    add("no mana", kTargetGlobal, [](DragProbe& p) { p.canPay = false, p.inWorld = true; }, 309);
    // A game-wide card looks at the world corner alone: a valid square under the cursor changes
    // nothing and it still gets 257.
    add("global outside", kTargetGlobal, [](DragProbe& p) { p.inBoard = p.hasSquare = p.squareValid = true; }, 257);
    add("global admitted", kTargetGlobal, [](DragProbe& p) { p.inWorld = p.globalAdmits = true; }, 299);
    add("global refused", kTargetGlobal, [](DragProbe& p) { p.inWorld = true; }, 301);
    // The expected 0 means that no rule chose a cursor, so the current one is kept.
    add("square off the board keeps", kTargetSquare, [](DragProbe&) {}, 0);
    add("square, none under", kTargetTerrain, [](DragProbe& p) { p.inBoard = true; }, 298);
    add("square valid", kTargetSquare, [](DragProbe& p) { p.inBoard = p.hasSquare = p.squareValid = true; }, 283);
    add("terrain refused", kTargetTerrain, [](DragProbe& p) { p.inBoard = p.hasSquare = true; }, 297);
    add("structure, no structure", kTargetStructure, [](DragProbe& p) { p.inBoard = p.hasSquare = p.squareValid = true; }, 306);
    add("structure valid", kTargetStructure,
        [](DragProbe& p) { p.inBoard = p.hasSquare = p.squareHasStructure = p.squareValid = true; }, 307);
    add("structure refused", kTargetStructure, [](DragProbe& p) { p.inBoard = p.hasSquare = p.squareHasStructure = true; }, 305);
    add("minion, empty square", kTargetRecruit, [](DragProbe& p) { p.inBoard = p.hasSquare = true; }, 282);
    // For cards aimed at creatures the group's answer comes first. Ownership and forest matter
    // once the group has refused, as the next three rows show: 273 for an own group in a forest,
    // 190 for an opponent in a forest, 281 for an opponent in the open.
    add("minion accepted", kTargetMonster, [](DragProbe& p) { p.inBoard = p.hasSquare = p.hasGroup = p.groupAccepts = true; }, 275);
    add("minion, own refusing group in a forest", kTargetMinion,
        [](DragProbe& p) { p.inBoard = p.hasSquare = p.hasGroup = p.groupIsOwn = p.squareForest = true; }, 273);
    add("minion, opponent in a forest", kTargetMinion,
        [](DragProbe& p) { p.inBoard = p.hasSquare = p.hasGroup = p.squareForest = true; }, 190);
    add("minion, opponent in the open", kTargetRecruit, [](DragProbe& p) { p.inBoard = p.hasSquare = p.hasGroup = true; }, 281);
    add("minion over a bar member", kTargetRecruit, [](DragProbe& p) { p.bar = Bar::OverMember, p.memberAccepts = true; }, 279);
    // A member of the bar overrides the board square beneath it. The square here is empty and
    // would give 282, but the member's own forest flag leads to 190.
    add("minion over an opponent in a forest in the box", kTargetRecruit,
        [](DragProbe& p) { p.boxOpen = p.inBoard = p.hasSquare = true, p.bar = Bar::OverMember, p.memberForest = true; }, 190);
    add("minion between the buttons", kTargetMinion, [](DragProbe& p) { p.bar = Bar::Between; }, 274);
    add("minion nowhere keeps", kTargetMinion, [](DragProbe&) {}, 0);
    add("group on a taking group", kTargetGroup, [](DragProbe& p) { p.inBoard = p.hasSquare = p.hasGroup = p.groupAccepts = true; }, 258);
    add("group, empty square", kTargetRecruitGroup, [](DragProbe& p) { p.inBoard = p.hasSquare = true; }, 269);
    add("group, no square", kTargetMonsterGroup, [](DragProbe& p) { p.inBoard = true; }, 265);
    add("group over a refusing member", kTargetMonsterGroup, [](DragProbe& p) { p.bar = Bar::OverMember; }, 264);
    // The gap between buttons gives way to the board for a group card: a refusing group under the
    // cursor yields 260, and 261 appears when there is no board below, as in the next row.
    add("group between buttons over the board keeps the board's", kTargetGroup,
        [](DragProbe& p) { p.inBoard = p.hasSquare = p.hasGroup = true, p.bar = Bar::Between; }, 260);
    add("group between buttons off the board", kTargetGroup, [](DragProbe& p) { p.bar = Bar::Between; }, 261);
    for (const Case& c : cases) EXPECT_EQ(ChooseDragCursor(c.probe), c.cursor) << c.what;
    // TargetCursor is also asked directly, for a kind of 0, which none of the probes above uses.
    EXPECT_EQ(TargetCursor(0, Look::Empty), 286);
    EXPECT_EQ(TargetCursor(kTargetGlobal, Look::Refused), 301);
}

// ---- A small board with the real rules ----

// A card of any target kind that takes whatever its target allows.
class CKindCard : public CGroupSpell {
public:
    // The kind is passed in by the test, so one class serves for the different target rules. It
    // also goes into the name, which tells the cards apart in a picture or a failure.
    CKindCard(CPlayer* owner, std::int32_t targetKind) : CGroupSpell(kKindAlteration, owner, targetKind, false) {
        SetName("Kind " + std::to_string(targetKind));
    }
    // The id encodes the target kind, and CTestPieces::CreateSpell subtracts 900200 to get it
    // back. The two must change together.
    int GetId() override { return 900200 + GetTargetKind(); }
    bool IsGroupSpell() override { return IsGroupTargetKind(GetTargetKind()); }
    // The clone keeps owner and target kind, and with them its id, so a copy obeys the same target
    // rules as the card it came from.
    CSpell* Clone() override { return new CKindCard(GetOwner(), GetTargetKind()); }
};

class CTestPieces : public CBoardPieces {
public:
    // Ids above 900200 up to 900200 + kTargetGlobal become test cards of that kind. 900200 itself
    // would mean kind 0 and is left out; other ids go to the engine's cards.
    CSpell* CreateSpell(int id, CPlayer* owner) override {
        if (id > 900200 && id <= 900200 + kTargetGlobal) return new CKindCard(owner, id - 900200);
        return card_harness::MakeEngineCard(id, owner);
    }
};

// A creature bar of plain buttons, one per member, 60 pixels apart.
class CTestBar : public CCardBar {
public:
    // The buttons are made once, from the members the group has now, and are children of the given
    // window. With the top at 200 they start at 200, 260 and 320; each is 50 high, which leaves a
    // gap of 10 that belongs to no creature.
    CTestBar(plat::Window& parent, plat::Point at, CGroup* group) : m_group(group) {
        int y = at.y;
        for (CCreature* member : group->GetMembers()) {
            auto button = std::make_unique<plat::Window>();
            plat::CreateParams p;
            p.parent = &parent;
            p.rect = plat::Rect::fromXywh(at.x, y, 200, 50);
            p.visible = true;
            button->create(p);
            m_buttons.emplace_back(member, std::move(button));
            y += 60;
        }
    }
    CGroup* GetShownGroup() override { return m_group; }
    plat::Window* GetCreatureButton(CCreature* member) override {
        for (auto& [m, b] : m_buttons)
            if (m == member) return b.get();
        // A creature that joined the group after the bar was built has no button and gives null as
        // well.
        return nullptr;
    }
    void HideGroup() override { ++hidden; }
    void ShowGroup(CSquare*, bool) override { ++shown; }
    void DrawPanel(plat::Dc& dc) override {
        for (auto& [m, b] : m_buttons) dc.fillRect(b->rect(), plat::rgb(90, 60, 30));
    }
    // The centre of a member's button in the bar's window.
    plat::Point Centre(int index) const { return Mid(m_buttons[static_cast<std::size_t>(index)].second->rect()); }
    int hidden = 0;
    int shown = 0;

private:
    CGroup* m_group;
    std::vector<std::pair<CCreature*, std::unique_ptr<plat::Window>>> m_buttons;
};

// The duel window as the hand sees it: the test's window, the test duel, scripted answers.
class CTestHand : public CHandHost {
public:
    // The window and the duel are borrowed: the fixture sets both pointers in SetUp and keeps
    // ownership of what they point to.
    plat::Window* window = nullptr;
    CMageDlg* dlg = nullptr;
    CSpellSelection selection;
    std::unique_ptr<CTestBar> bar;
    bool turnOpen = true;
    // The refusal happens in CastSpell before the duel is asked, so a refused card never reaches
    // the cast list and the casts counter stays as it was.
    bool refuseCasts = false;
    std::set<CCreature*> refusing;  // creatures that refuse every card
    int boxResult = -2;             // -2: run the real box
    int casts = 0;
    int boxes = 0;
    std::vector<CSquare*> selected;
    CSpell* sidebar = nullptr;

    plat::Window* GetPanelWindow() override { return window; }
    CSpellSelection& GetSelection() override { return selection; }
    CCardBar* GetCreatureBar() override { return bar.get(); }
    // The test board is a plain grid of 40-pixel cells from (232, 202), the inverse of SquarePoint
    // below: square (4, 4) is aimed at (412, 382), and 180 / 40 gives 4 again on both axes. The
    // area check has to come first, because integer division rounds toward zero and x 200 would
    // otherwise land in column 0.
    CSquare* SquareAtPoint(plat::Point p) override {
        if (!IsInBoardArea(p)) return nullptr;
        return dlg->GetGrid()->GetCanonicalSquare((p.x - 232) / 40, (p.y - 202) / 40);
    }
    void SelectSquare(CSquare* square, int, int) override { selected.push_back(square); }
    void OpenSidebar(plat::Window*, CSpell* spell) override { sidebar = spell; }
    // The box is counted whether it is real or scripted, so a test can tell a drop that went
    // through the box from one that cast directly.
    int RunTargetingBox(CSquare* square, CSpell* spell) override {
        ++boxes;
        return boxResult == -2 ? CHandHost::RunTargetingBox(square, spell) : boxResult;
    }
    bool IsTurnOpen() override { return turnOpen; }
    bool IsOnCastList(CSpell* spell) override { return dlg->GetCastList() && dlg->GetCastList()->Contains(spell); }
    // The duel's own answer is added to the counter, so a cast that the real rules turn down adds
    // nothing.
    int CastSpell(CSpell* spell) override {
        if (refuseCasts) return 0;
        const int cast = dlg->CastSpell(spell);
        casts += cast;
        return cast;
    }
    // The refusing set can just take away: a creature outside it must still satisfy the real rule.
    bool CreatureTakes(CCreature* creature, CSpell* spell) override {
        return !refusing.count(creature) && CHandHost::CreatureTakes(creature, spell);
    }
};

// Where the test host puts square (x, y) of the board.
plat::Point SquarePoint(int x, int y) { return {232 + 40 * x + 20, 202 + 40 * y + 20}; }

class DuelHandTest : public plat::uitest::UiTest {
protected:
    // The order matters. The piece and duel services are in place before players and board are
    // created, and the edge player can be set once CreatePlayers has made the first seat. The
    // fixed random seed makes each run play the same.
    void SetUp() override {
        UiTest::SetUp();
        // The window needs the full 800 by 600, since the tests use fixed points such as (780,
        // 515) in the vortex, the hand along the top and the board between them.
        host.move(plat::Rect::fromXywh(0, 0, 800, 600));
        SetPieceServices(&pieces);
        dlg = std::make_unique<CMageDlg>();
        SetDuelServices(dlg.get());
        dlg->SetLocalIsFirstSeat(true);
        dlg->CreatePlayers();
        dlg->SetEdgePlayer(dlg->GetFirstSeat());
        dlg->CreateBoard();
        Global::CreateGameRandom(99);
        hand.window = &host;
        hand.dlg = dlg.get();
        SetHandHost(&hand);
        BuildCardNameRows();
        // The button maker is shared by all small cards, so a maker set by another test is cleared
        // here. Card() below counts on the default one, which gives a CSpellButton.
        CSmallCard::SetButtonMaker({});
    }
    // Cards still cast are refunded while the duel and their references exist. The pictures go
    // before the references, because each CSmallCard was built on a spell that its reference
    // holds. The duel is destroyed while its services are still set, and the piece services, used
    // since before the duel was made, are taken away last.
    void TearDown() override {
        for (auto& hold : holds)
            if (hand.IsOnCastList(hold->Get())) hand.Refund(hold->Get());
        cards.clear();
        holds.clear();
        hand.bar.reset();
        SetHandHost(nullptr);
        dlg->DestroyDuel();
        SetDuelServices(nullptr);
        dlg.reset();
        Global::DeleteGameRandom();
        SetPieceServices(nullptr);
        UiTest::TearDown();
    }
    CSquare* At(int x, int y) { return dlg->GetGrid()->GetCanonicalSquare(x, y); }
    CPlayer* Me() { return dlg->GetFirstSeat(); }
    // The group is put on its square before it gets members. The returned pointer is not for the
    // caller to delete; the tests use it to reach the members by index.
    CGroup* Warriors(CPlayer* owner, int x, int y, int count) {
        auto* group = new CGroup(owner, At(x, y), 0);
        At(x, y)->AddGroup(group);
        for (int i = 0; i < count; ++i) group->AddMember(new CWarriorRecruit(owner, group, 2, 0, 9, 1, 1, 1, 32), -1);
        return group;
    }
    // A card of the kind in the hand at place i, on screen as a spell button.
    CSpellButton& Card(int kind, int place = 0) {
        CSpell* spell = pieces.CreateSpell(900200 + kind, Me());
        // The reference is taken before the picture is made, so the spell stays alive as long as
        // the fixture needs it. Both vectors hold pointers and grow until TearDown, so a button
        // returned by an earlier call stays valid when more cards are added.
        holds.push_back(std::make_unique<CSpellRef>(spell));
        cards.push_back(std::make_unique<CSmallCard>(*spell));
        cards.back()->Draw(&host, CPlayer::kHandLeft + CPlayer::kHandStep * place, CPlayer::kHandTop, 1, 0);
        auto* button = dynamic_cast<CSpellButton*>(cards.back()->GetButton());
        EXPECT_NE(button, nullptr);
        return *button;
    }
    // This asks the button directly, without press or capture, so nothing is refunded or
    // highlighted on the way. HitTestDrop takes screen coordinates, hence the conversion; it gives
    // 1 for a drop that took effect and 0 otherwise.
    int Drop(CSpellButton& button, plat::Point p) { return button.HitTestDrop(host.clientToScreen(p)); }
    // Pending painting is done first, so that the saved picture shows the window's present state.
    static void Save(plat::Window& w, const std::string& name) {
        w.updateNow();
        std::string error;
        EXPECT_TRUE(plat::savePng(headless::snapshot(w), name, &error)) << error;
    }

    CTestPieces pieces;
    std::unique_ptr<CMageDlg> dlg;
    CTestHand hand;
    std::vector<std::unique_ptr<CSpellRef>> holds;
    std::vector<std::unique_ptr<CSmallCard>> cards;
};

TEST_F(DuelHandTest, DropsCastMarkOrRefuse) {
    // The table below leans on these two groups of one warrior: (2, 2) is the occupied square and
    // the own group, (6, 3) the lone opponent. A single creature is what lets a minion card cast
    // without the targeting box.
    Warriors(Me(), 2, 2, 1);
    Warriors(dlg->GetSecondSeat(), 6, 3, 1);
    const plat::Point vortex{780, 515};
    struct Case {
        const char* what;
        int kind;
        plat::Point at;
        bool turnOpen, refuseCasts;
        int result, casts;
    };
    // The result and the number of casts are separate columns because a drop can fail before a
    // cast is tried or at the cast itself. The rows with refuseCasts repeat an otherwise good
    // drop, so their 0 must come from the refused cast.
    const Case cases[] = {
        {"square card on an empty square", kTargetSquare, SquarePoint(4, 4), true, false, 1, 1},
        {"square card on an occupied square", kTargetSquare, SquarePoint(2, 2), true, false, 0, 0},
        {"square card, the cast refused", kTargetTerrain, SquarePoint(4, 4), true, true, 0, 0},
        {"turn closed", kTargetSquare, SquarePoint(4, 4), false, false, 0, 0},
        {"on the hand", kTargetSquare, {300, 50}, true, false, 0, 0},
        {"minion on one creature", kTargetRecruit, SquarePoint(6, 3), true, false, 1, 1},
        {"minion on one creature, the cast refused", kTargetRecruit, SquarePoint(6, 3), true, true, 0, 0},
        {"minion on an empty square", kTargetRecruit, SquarePoint(4, 4), true, false, 0, 0},
        {"monster card on a recruit", kTargetMonster, SquarePoint(2, 2), true, false, 0, 0},
        {"group card on a group", kTargetRecruitGroup, SquarePoint(2, 2), true, false, 1, 1},
        {"group card, the cast refused", kTargetGroup, SquarePoint(2, 2), true, true, 0, 0},
        {"game-wide card on the board", kTargetGlobal, SquarePoint(4, 4), true, false, 0, 0},
        {"structure card without a structure", kTargetStructure, SquarePoint(4, 4), true, false, 0, 0},
    };
    int place = 0;
    for (const Case& c : cases) {
        hand.turnOpen = c.turnOpen;
        hand.refuseCasts = c.refuseCasts;
        hand.casts = 0;
        // The hand has five places and the table thirteen rows, so places are used again. Drop
        // talks to the button itself, so the older cards still lying there do not get in the way.
        CSpellButton& button = Card(c.kind, place++ % 5);
        EXPECT_EQ(Drop(button, c.at), c.result) << c.what;
        EXPECT_EQ(hand.casts, c.casts) << c.what;
        if (c.result == 0) {
            EXPECT_FALSE(hand.IsOnCastList(&button.GetSpell())) << c.what;
        }
        // A successful cast is taken back before the next row, since several rows aim at the same
        // squares and should not find an earlier card on the cast list.
        if (hand.IsOnCastList(&button.GetSpell())) hand.Refund(&button.GetSpell());
    }
    hand.turnOpen = true;
    hand.refuseCasts = false;
    // The vortex takes one card a turn.
    CSpellButton& first = Card(kTargetSquare);
    CSpellButton& second = Card(kTargetMinion, 1);
    EXPECT_EQ(Drop(first, vortex), 1);
    EXPECT_EQ(hand.selection.GetPending(), &first.GetSpell());
    EXPECT_EQ(Drop(second, vortex), 0);
    // The second card is turned away, not swapped in: the first one dropped stays pending.
    EXPECT_EQ(hand.selection.GetPending(), &first.GetSpell());
}

TEST_F(DuelHandTest, MinionCardOnAGroupOfSeveralGoesThroughTheBox) {
    CGroup* group = Warriors(Me(), 3, 3, 2);
    // The bar lies at x 10 to 210, clear of the board point used for square (3, 3), which is x
    // 372. The first drops therefore meet the group on the board and not one of its buttons.
    hand.bar = std::make_unique<CTestBar>(host, plat::Point{10, 200}, group);
    struct Case {
        int boxResult;
        int result;
    };
    // kBoxCast alone makes the drop succeed. The other answers, including the unlisted -1, must
    // leave the card uncast, and -2 is avoided because it would run the real box.
    for (const Case c : {Case{CHandHost::kBoxCast, 1}, Case{CHandHost::kBoxCancelled, 0},
                         Case{CHandHost::kBoxRefused, 0}, Case{-1, 0}}) {
        hand.boxResult = c.boxResult;
        CSpellButton& button = Card(kTargetRecruit);
        // The target is set beforehand so that the check after a failed box proves that the drop
        // cleared it; a card that started without a target would pass in any case.
        button.GetSpell().SetTargetSquare(At(3, 3));
        EXPECT_EQ(Drop(button, SquarePoint(3, 3)), c.result) << c.boxResult;
        if (!c.result) {
            EXPECT_EQ(button.GetSpell().GetTargetSquare(), nullptr) << c.boxResult;
        }
    }
    EXPECT_EQ(hand.boxes, 4);
    // The window's bar is hidden once for each box, whatever the box answered.
    EXPECT_EQ(hand.bar->hidden, 4);
    // A drop on a creature of the duel window's bar casts on it at once.
    CSpellButton& button = Card(kTargetRecruit);
    EXPECT_EQ(Drop(button, hand.bar->Centre(1)), 1);
    // The creature on the button becomes the target, so the group of two does not matter here and
    // no box is needed.
    EXPECT_EQ(button.GetSpell().GetTarget(), group->GetMemberAt(1));
    // A square card dropped on a creature is cast on its square; a game-wide one is not.
    CSpellButton& square = Card(kTargetTerrain, 1);
    hand.refusing.clear();
    EXPECT_EQ(Drop(square, hand.bar->Centre(0)), 0);  // the square is occupied
    CSpellButton& global = Card(kTargetGlobal, 2);
    EXPECT_EQ(Drop(global, hand.bar->Centre(0)), 0);
    CSpellButton& groupCard = Card(kTargetGroup, 3);
    // A group card dropped on one member takes the square of the whole group as its target, not
    // the creature.
    EXPECT_EQ(Drop(groupCard, hand.bar->Centre(0)), 1);
    EXPECT_EQ(groupCard.GetSpell().GetTargetSquare(), At(3, 3));
}

TEST_F(DuelHandTest, StructureCardsReachTheCastleFromItsPictureParts) {
    CSquare* castle = At(5, 5);
    // The structure sits on (5, 5) alone. Square (4, 5) has just a castle part number, so a card
    // aimed there has to be led to the square that really holds the castle.
    castle->SetStructure(std::make_unique<CStructure>(castle, plat::Rect{}, "", 0, 0), kStructureCastle);
    castle->SetCastlePart(1);
    At(4, 5)->SetCastlePart(2);
    CSpellButton& button = Card(kTargetStructure);
    // 307 is the cursor for a valid structure. Without the step from picture part to castle, the
    // square (4, 5) would count as having no structure and show 306.
    EXPECT_EQ(button.DragCursorAt(host.clientToScreen(SquarePoint(4, 5))), 307);
    EXPECT_EQ(button.DragCursorAt(host.clientToScreen(SquarePoint(5, 5))), 307);
    EXPECT_EQ(Drop(button, SquarePoint(4, 5)), 1);
    EXPECT_EQ(button.GetSpell().GetTargetSquare(), castle);
}

TEST_F(DuelHandTest, PressRefundsACastCardAndUnmarksTheDiscard) {
    CSpellButton& button = Card(kTargetSquare);
    // Presses apart, so that none of them is a double click.
    const plat::Point mid = Mid(button.rect());
    // Neighbouring presses below use different ones of these points, each 10 pixels off the centre
    // in both directions and still on the button.
    const plat::Point a = mid, b = mid + plat::Point{10, 10}, c = mid + plat::Point{-10, 10},
                      d = mid + plat::Point{10, -10};
    // A card dragged to a square and let go is cast and stays highlighted.
    headless::drag(host, a, SquarePoint(4, 4));
    EXPECT_TRUE(hand.IsOnCastList(&button.GetSpell()));
    EXPECT_EQ(button.GetHighlight(), 1);
    // Pressed again, it is taken back before the new drag.
    headless::mouseDown(host, b);
    // The refund comes with the press itself, before any movement, and the same press makes the
    // card current and captures the mouse for the next drag.
    EXPECT_FALSE(hand.IsOnCastList(&button.GetSpell()));
    EXPECT_EQ(hand.selection.GetCurrent(), &button.GetSpell());
    EXPECT_TRUE(button.hasCapture());
    // The point (400, 100) is above the board and away from both corners, so this release drops
    // the card nowhere: it stays in the hand and loses its highlight.
    headless::mouseUp(host, {400, 100});
    EXPECT_EQ(button.GetHighlight(), 0);

    // The card pending for discard is unmarked by a press, without a drag.
    headless::drag(host, c, {780, 515});
    EXPECT_EQ(hand.selection.GetPending(), &button.GetSpell());
    EXPECT_EQ(button.GetHighlight(), 1);
    headless::mouseDown(host, d);
    EXPECT_EQ(hand.selection.GetPending(), nullptr);
    // Taking back a discard ends with the press. No capture means that the release which follows
    // cannot count as a drop.
    EXPECT_FALSE(button.hasCapture());
    EXPECT_EQ(button.GetHighlight(), 0);
    headless::mouseUp(host, d);

    // A refused cast takes the highlight off.
    hand.refuseCasts = true;
    headless::drag(host, a, SquarePoint(4, 4));
    EXPECT_EQ(button.GetHighlight(), 0);
    EXPECT_FALSE(hand.IsOnCastList(&button.GetSpell()));
    // A double click opens the card's information.
    headless::doubleClick(host, b);
    EXPECT_EQ(hand.sidebar, &button.GetSpell());
    // The card's button going clears the current card.
    cards.clear();
    // The references still hold the spell, so the null comes from the button's going and not from
    // the end of the spell.
    EXPECT_EQ(hand.selection.GetCurrent(), nullptr);
}

TEST_F(DuelHandTest, TheHandAtItsPlaces) {
    // Real cards are needed here for their art. Indices 0, 7, 14 and so on spread over the list,
    // and the remainder keeps them in range when the list is short; cards may then repeat, which
    // does no harm.
    const auto& list = GetCardList();
    ASSERT_GE(list.size(), 5u);
    for (int place = 0; place < CPlayer::kHandSize; ++place) {
        CSpell* spell = CreateSpell(list[static_cast<std::size_t>(place * 7) % list.size()].id, Me());
        ASSERT_NE(spell, nullptr);
        holds.push_back(std::make_unique<CSpellRef>(spell));
        cards.push_back(std::make_unique<CSmallCard>(*spell));
        cards.back()->Draw(&host, CPlayer::kHandLeft + CPlayer::kHandStep * place, CPlayer::kHandTop, 1, 0);
    }
    CSpellButton* first = dynamic_cast<CSpellButton*>(cards.front()->GetButton());
    ASSERT_NE(first, nullptr);
    // The flag is set by hand, without a cast, so the button is invalidated as well to have the
    // highlighted look painted before the snapshot.
    first->SetHighlight(1);
    first->invalidate();
    EXPECT_EQ(first->rect().topLeft(), (plat::Point{CPlayer::kHandLeft, CPlayer::kHandTop}));
    // The last card is expected four steps from the first, which ties kHandSize to five places.
    EXPECT_EQ(cards.back()->GetButton()->rect().left, CPlayer::kHandLeft + 4 * CPlayer::kHandStep);
    const plat::Surface shot = headless::snapshot(host);
    const CDIB& art = cards[1]->GetArt();
    // The positions above are checked even without the art files; just the pixel comparison is
    // skipped.
    if (!art.IsValid()) GTEST_SKIP() << "no generated installation tree";
    // The art sits at (12, 23) in the button; the highlighted card shows the highlighted art.
    const plat::Point a{CPlayer::kHandLeft + CPlayer::kHandStep + CSpellButton::kArtX + 20,
                        CPlayer::kHandTop + CSpellButton::kArtY + 30};
    // Card 1 has no highlight and must show its plain art at the sampled point, while card 0 must
    // show the highlighted version. Testing both catches a highlight drawn on the wrong card.
    EXPECT_EQ(shot.at(a.x, a.y), art.GetPixels()->at(20, 30));
    EXPECT_EQ(shot.at(CPlayer::kHandLeft + CSpellButton::kArtX + 1, CPlayer::kHandTop + CSpellButton::kArtY + 1),
              cards[0]->GetHighlightedArt().GetPixels()->at(1, 1));
    Save(host, "duel_hand.png");
}

// The cost column of a card in the hand: every icon whole, at its own size, from (0, 23) of the
// card down, Order icons one pixel over each other and the other kinds two pixels apart.
TEST_F(DuelHandTest, TheCostIconsOfACardInTheHandAtTheirSize) {
    const char* const files[] = {"mana\\order.bmp", "mana\\will.bmp",    "mana\\world.bmp",
                                 "mana\\strife.bmp", "mana\\clarity.bmp", "mana\\myst.bmp"};
    // This array runs in step with the file names above, and the order is also the order of the
    // icons down the card, because the loop at the end moves y downward through it.
    const int kinds[] = {MANA_ORDER, MANA_WILL, MANA_WORLD, MANA_STRIFE, MANA_CLARITY, MANA_MYSTERY};
    std::vector<CDIB> icons(6);
    for (int i = 0; i < 6; ++i)
        if (!icons[static_cast<std::size_t>(i)].Load(std::string("bin\\bitmaps\\") + files[i]))
            GTEST_SKIP() << "no generated installation tree";
    const int id = GetCardList().front().id;
    // The cost table is shared, so the card's own entry is kept and put back once the card has
    // been drawn. That happens before the snapshot, so the icons compared must come from the cost
    // the card had by then.
    const CSpellCost kept = GetSpellCost(id);
    CSpellCost cost;
    // Two Order icons are needed to show their one-pixel overlap; the other kinds get one each,
    // which makes seven icons in the column.
    cost.AddPower(MANA_ORDER, 2);
    for (int kind : {MANA_WILL, MANA_WORLD, MANA_STRIFE, MANA_CLARITY, MANA_MYSTERY}) cost.AddPower(kind, 1);
    GetSpellCostTable().Set(id, cost);
    CSpell* spell = CreateSpell(id, Me());
    ASSERT_NE(spell, nullptr);
    holds.push_back(std::make_unique<CSpellRef>(spell));
    cards.push_back(std::make_unique<CSmallCard>(*spell));
    cards.back()->Draw(&host, CPlayer::kHandLeft, CPlayer::kHandTop, 1, 0);
    GetSpellCostTable().Set(id, kept);
    const plat::Surface shot = headless::snapshot(host);
    Save(host, "duel_hand_cost.png");

    const int h = icons[0].GetHeight();
    int y = CPlayer::kHandTop + 23;
    int checked = 0;
    for (int i = 0; i < 6; ++i) {
        const CDIB& icon = icons[static_cast<std::size_t>(i)];
        const plat::Surface pixels = icon.ToSurface();
        // The corner pixel gives the icon's transparent colour. Pixels of that colour show the
        // card underneath and are left out of the comparison.
        const plat::Pixel555 key = pixels.at(0, 0);
        for (int n = 0; n < cost.GetPower(kinds[i]); ++n) {
            // The next icon may cover this one's last row (Order): compare the rows it keeps.
            const int rows = kinds[i] == MANA_ORDER && (n + 1 < cost.GetPower(MANA_ORDER)) ? h - 1 : h;
            for (int iy = 0; iy < rows; ++iy)
                for (int ix = 0; ix < icon.GetWidth(); ++ix) {
                    if (pixels.at(ix, iy) == key) continue;
                    EXPECT_EQ(shot.at(CPlayer::kHandLeft + ix, y + iy), pixels.at(ix, iy))
                        << files[i] << " " << n << " at " << ix << "," << iy;
                    ++checked;
                }
            // With a top of y and icons h high, the two Order icons start at y and y + h - 1, the
            // next kind at y + 2h - 2 and the one after it at y + 3h. The height of the first icon
            // is used for all of them.
            y += kinds[i] == MANA_ORDER ? h - 1 : h + 2;
        }
    }
    // This guards against an empty success: icons made up almost wholly of the transparent colour
    // would otherwise pass with hardly a pixel compared.
    EXPECT_GT(checked, 6 * 50);
}

TEST_F(DuelHandTest, TheTargetingBoxCastsCancelsAndRefuses) {
    CGroup* group = Warriors(Me(), 3, 3, 3);
    CTestBar* boxBar = nullptr;
    // The box owns the bar it is given; boxBar is a plain pointer for the test, replaced whenever
    // a box opens and used just while that box is open. The bar's buttons are children of the box,
    // so their centres are in the coordinates that a drag on the dialog takes.
    CDialogChooseRecruit::SetBarMaker([&](plat::Window& box, plat::Rect r, CTransparentListBox&, CSquare& square) {
        auto bar = std::make_unique<CTestBar>(box, r.topLeft(), square.GetGroup());
        boxBar = bar.get();
        return bar;
    });
    hand.bar = std::make_unique<CTestBar>(host, plat::Point{10, 200}, group);
    CCreature* second = group->GetMemberAt(1);

    // The copy dragged onto a creature: the real card is cast on it and the box ends.
    CSpellButton& button = Card(kTargetRecruit);
    bool seenCopy = false;
    // The action has to be registered before the drag, because the drop opens the box and runs it
    // to its end inside the drag call. The checks after the drag therefore see the finished
    // result.
    responder::act(CDialogChooseRecruit::kTemplateId, [&](plat::Dialog& d) {
        auto* copy = dynamic_cast<CSpellButton*>(d.child(CSpellButton::kControlId));
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(boxBar, nullptr);
        // The box shows a clone of the card. What happens to the clone must end up on the real
        // card, which is why the later checks look at the button in the hand.
        seenCopy = &copy->GetSpell() != &button.GetSpell();
        EXPECT_EQ(copy->rect().topLeft(), CDialogChooseRecruit::kCardAt);
        EXPECT_EQ(hand.GetOpenTargetingBox(), dynamic_cast<CSpellDropPanel*>(&d));
        Save(d, "duel_targeting_box.png");
        headless::drag(d, Mid(copy->rect()), boxBar->Centre(1));
    });
    headless::drag(host, Mid(button.rect()), SquarePoint(3, 3));
    EXPECT_TRUE(seenCopy);
    EXPECT_EQ(hand.GetOpenTargetingBox(), nullptr);
    EXPECT_TRUE(hand.IsOnCastList(&button.GetSpell()));
    EXPECT_EQ(button.GetSpell().GetTarget(), second);
    EXPECT_EQ(button.GetHighlight(), 1);
    EXPECT_EQ(hand.selection.GetCurrent(), nullptr);  // the copy went with the box
    EXPECT_GE(hand.bar->shown, 1);

    // A creature that refuses leaves the box open; cancel leaves the card in the hand.
    CSpellButton& other = Card(kTargetRecruit, 1);
    // One creature out of three refuses, so the drop on its button fails at the creature and not
    // at the cast. The next part tests the other way round.
    hand.refusing = {group->GetMemberAt(0)};
    bool stayedOpen = false;
    responder::act(CDialogChooseRecruit::kTemplateId, [&](plat::Dialog& d) {
        auto* copy = dynamic_cast<CSpellButton*>(d.child(CSpellButton::kControlId));
        ASSERT_NE(copy, nullptr);
        headless::drag(d, Mid(copy->rect()), boxBar->Centre(0));
        // This is read before the click on cancel, since cancel itself ends the box.
        stayedOpen = !d.ended();
        d.item<plat::Button>(CDialogChooseRecruit::kCancelButton)->click();
    });
    headless::drag(host, Mid(other.rect()), SquarePoint(3, 3));
    EXPECT_TRUE(stayedOpen);
    EXPECT_FALSE(hand.IsOnCastList(&other.GetSpell()));
    EXPECT_EQ(other.GetSpell().GetTargetSquare(), nullptr);
    EXPECT_EQ(other.GetHighlight(), 0);

    // The real card refused at the cast: the box ends and the card is not highlighted.
    hand.refusing.clear();
    // Now the creature accepts and the duel refuses the real card. Unlike a refusing creature,
    // which leaves the box open for another try, this ends the box.
    hand.refuseCasts = true;
    responder::act(CDialogChooseRecruit::kTemplateId, [&](plat::Dialog& d) {
        auto* copy = dynamic_cast<CSpellButton*>(d.child(CSpellButton::kControlId));
        ASSERT_NE(copy, nullptr);
        headless::drag(d, Mid(copy->rect()), boxBar->Centre(2));
        EXPECT_TRUE(d.ended());
    });
    headless::drag(host, Mid(other.rect()), SquarePoint(3, 3));
    EXPECT_FALSE(hand.IsOnCastList(&other.GetSpell()));
    EXPECT_EQ(other.GetHighlight(), 0);
    // The maker is shared and its lambda refers to boxBar, a local of this test, so it must be
    // removed before the test returns.
    CDialogChooseRecruit::SetBarMaker({});
}

// The headless player finds every square where the board shows it.
TEST_F(DuelHandTest, TheDragHandReachesEverySquareOfTheBoard) {
    CGameBoard board;
    board.SetGrid(dlg->GetGrid());
    CDragHand drag(*dlg);
    drag.SetBoard(&board);
    int squares = 0;
    dlg->GetGrid()->ForEachCanonical([&](CSquare* square, int, int) {
        ++squares;
        // A full round trip: the square is turned into a point and the point must lead back to the
        // same square. The coordinates are printed to name the square that fails.
        EXPECT_EQ(drag.SquareAtPoint(drag.SquarePoint(square)), square) << square->GetX() << "," << square->GetY();
    });
    // The count makes sure that the loop really visited the whole board, since a loop over nothing
    // would pass as well.
    EXPECT_EQ(squares, CSquareGrid::kBoardSquares);
    // Constructing the CDragHand has made it the hand host in place of the fixture's own.
    EXPECT_EQ(GetHandHost(), &drag);
}

// The box with the duel's own creature bar: the copy dragged onto a creature's button.
class HandBoxTest : public creature_test::CreatureUiTest {
protected:
    // The base fixture goes first because it provides the window, the duel and the panels used
    // below. The test's pieces then take over the piece services, so that the made-up target cards
    // can be created.
    void SetUp() override {
        CreatureUiTest::SetUp();
        SetPieceServices(&cards);
        hand.window = &host;
        hand.dlg = dlg.get();
        duelBar = std::make_unique<CCreatureCardBar>(panels->GetBar());
        SetHandHost(&hand);
        CSmallCard::SetButtonMaker({});
    }
    // The steps undo SetUp from the outside in: refund while the card is held, then its button,
    // then the reference. The adapter around the panels' bar goes before the base fixture takes
    // the panels down.
    void TearDown() override {
        if (hand.IsOnCastList(held.Get())) hand.Refund(held.Get());
        small.reset();
        held.Release();
        SetHandHost(nullptr);
        duelBar.reset();
        CreatureUiTest::TearDown();
    }
    // The test host's bar stands for the duel window's.
    class CHost : public CTestHand {
    public:
        // This pointer hides the member of the same name in CTestHand, which can hold just a
        // CTestBar. The override is what makes the hand use it, and it stays null until a test
        // sets it.
        CCardBar* bar = nullptr;
        CCardBar* GetCreatureBar() override { return bar; }
    };

    CTestPieces cards;
    CHost hand;
    std::unique_ptr<CCreatureCardBar> duelBar;
    CSpellRef held;
    std::unique_ptr<CSmallCard> small;
};

TEST_F(HandBoxTest, TheCopyDraggedOntoACreatureOfTheBoxCastsTheCard) {
    CGroup* group = Recruits(First(), 5, 5, "wwa");
    hand.bar = duelBar.get();
    // The window's bar shows the group before the box opens, so the box has to borrow the
    // creatures' pictures and the end of the test can check that they came back.
    panels->GetBar().SetSquare(At(5, 5), true);
    const auto members = group->GetMembers();
    held.Assign(cards.CreateSpell(900200 + kTargetRecruit, First()));
    small = std::make_unique<CSmallCard>(*held.Get());
    small->Draw(&host, CPlayer::kHandLeft, CPlayer::kHandTop, 1, 0);
    auto* button = dynamic_cast<CSpellButton*>(small->GetButton());
    ASSERT_NE(button, nullptr);

    bool dragged = false;
    responder::act(CDialogChooseRecruit::kTemplateId, [&](plat::Dialog& d) {
        auto& box = dynamic_cast<CDialogChooseRecruit&>(d);
        auto* copy = dynamic_cast<CSpellButton*>(d.child(CSpellButton::kControlId));
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(box.GetPanelBar(), nullptr);
        plat::Window* target = box.GetPanelBar()->GetCreatureButton(members[2]);
        ASSERT_NE(target, nullptr);
        // The button must lie inside the dialog. Finding the one in the window's own bar would
        // mean that the box had not taken over the group's pictures.
        EXPECT_TRUE(target->isDescendantOf(&d));
        Save(d, "duel_targeting_box_bar.png");
        // The button sits inside the bar, so its own rect is relative to the bar. Going through
        // screen coordinates gives a point in the dialog, where the drag takes place.
        const plat::Rect r = target->screenRect();
        const plat::Point to = d.screenToClient({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        headless::drag(d, Mid(copy->rect()), to);
        dragged = d.ended();
    });
    headless::drag(host, Mid(button->rect()), SquarePoint(5, 5));
    EXPECT_TRUE(dragged);
    EXPECT_TRUE(hand.IsOnCastList(held.Get()));
    EXPECT_EQ(held->GetTarget(), members[2]);
    // The duel window's bar has the group's pictures back.
    for (CCreature* m : members) {
        auto* picture = dynamic_cast<CMinionPicture*>(m->GetPicture());
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(picture->GetButton(), nullptr);
        // Having a button again is not enough; its parent must be the window's bar and no longer
        // the closed box.
        EXPECT_EQ(picture->GetButton()->parent(), &panels->GetBar());
    }
}

// The duel window's hand: the card placed at its hand place, dragged onto a square where the
// board shows it, and onto a creature of the window's creature bar.
TEST_F(HandBoxTest, TheDuelHandCastsOnTheBoardAndTheBar) {
    // The fixture's scripted host is removed first, because this test is about the real CDuelHand,
    // which installs itself when constructed.
    SetHandHost(nullptr);
    CGameBoard board;
    board.SetGrid(dlg->GetGrid());
    CDuelHand duel(host, *dlg, &board, &panels->GetBar());
    CSpell* opened = nullptr;
    duel.SetInfoPanel([&](plat::Window*, CSpell* spell) { opened = spell; });
    EXPECT_EQ(GetHandHost(), &duel);
    CGroup* group = Recruits(First(), 5, 5, "ww");
    panels->GetBar().SetSquare(At(5, 5), true);

    CSpellRef terrain(cards.CreateSpell(900200 + kTargetTerrain, First()));
    CSpellRef recruit(cards.CreateSpell(900200 + kTargetRecruit, First()));
    duel.PlaceCardPicture(terrain.Get(), CPlayer::kHandLeft, CPlayer::kHandTop);
    duel.PlaceCardPicture(recruit.Get(), CPlayer::kHandLeft + CPlayer::kHandStep, CPlayer::kHandTop);
    auto* small = dynamic_cast<CSmallCard*>(terrain->GetPicture());
    ASSERT_NE(small, nullptr);
    ASSERT_NE(small->GetButton(), nullptr);
    EXPECT_EQ(small->GetButton()->rect().topLeft(), (plat::Point{CPlayer::kHandLeft, CPlayer::kHandTop}));

    // Onto the square (4, 6) where the board shows it.
    CSquare* target = At(4, 6);
    const plat::Point corner = board.SquareToPoint(target);
    // The point is moved from the tile's corner to its inside. The assertion that follows makes
    // sure it still belongs to the square, so a failing drag cannot be blamed on a bad aim.
    const plat::Point mid{corner.x + 40, corner.y + 20};
    ASSERT_EQ(board.SquareAtPoint(mid.x, mid.y), target);
    headless::drag(host, Mid(small->GetButton()->rect()), mid);
    EXPECT_TRUE(duel.IsOnCastList(terrain.Get()));
    EXPECT_EQ(terrain->GetTargetSquare(), target);
    // Casting on a square also selects it on the board.
    EXPECT_EQ(board.GetSelectedSquare(), target);

    // Onto the second creature of the window's bar.
    CCreature* second = group->GetMemberAt(1);
    auto* picture = dynamic_cast<CMinionPicture*>(second->GetPicture());
    ASSERT_NE(picture, nullptr);
    // The bar is a window of its own, so the button's place is taken to screen coordinates and
    // back into the host's before the drag.
    const plat::Rect r = picture->GetButton()->screenRect();
    auto* card = dynamic_cast<CSmallCard*>(recruit->GetPicture());
    ASSERT_NE(card, nullptr);
    headless::drag(host, Mid(card->GetButton()->rect()), host.screenToClient({(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
    EXPECT_TRUE(duel.IsOnCastList(recruit.Get()));
    EXPECT_EQ(recruit->GetTarget(), second);
    duel.MarkCardCast(recruit.Get(), true);
    EXPECT_TRUE(card->IsCast());

    // A double click opens the card's information.
    headless::doubleClick(host, Mid(card->GetButton()->rect()) + plat::Point{10, 10});
    EXPECT_EQ(opened, recruit.Get());
    for (CSpell* spell : {terrain.Get(), recruit.Get()})
        if (duel.IsOnCastList(spell)) duel.Refund(spell);
    // The cards' buttons go before the window does.
    terrain->DeletePicture();
    recruit->DeletePicture();
}

// The headless player casts by dragging its cards from the hand onto the board.
TEST(DragBot, CastsByDraggingTheCardsFromTheHand) {
    // The clock mode holds for the whole process, so it is set back to real time at the end of the
    // test.
    plat::setClockMode(plat::ClockMode::Virtual);
    // Both runs use the same deck and the same 20 turns and differ in dragCasts alone. The bot's
    // lines are switched on because the casts are counted from them.
    auto casts = [](bool drag) {
        TrainingRun run;
        run.turns = 20;
        run.deckPath = std::string(ORV_DECK_FIXTURES) + "/lockstep.dck";
        run.dragCasts = drag;
        run.botLines = true;
        std::string error;
        int total = 0;
        EXPECT_GT(RunTrainingDuel(run, error,
                                  [&](const std::string& line) {
                                      // The prefix is ten characters long, so the number is read
                                      // from position 10: a line starting "bot casts 3" adds 3 to
                                      // the total.
                                      if (line.rfind("bot casts ", 0) == 0) total += std::stoi(line.substr(10));
                                  }),
                  0)
            << error;
        return total;
    };
    const int dragged = casts(true);
    const int called = casts(false);
    // The two totals need not agree. Each has to pass 5 by itself, which shows that dragging
    // really plays cards and that the direct way still works.
    EXPECT_GT(dragged, 5);
    EXPECT_GT(called, 5);
    SetPieceServices(nullptr);
    plat::setClockMode(plat::ClockMode::Real);
}

}  // namespace
