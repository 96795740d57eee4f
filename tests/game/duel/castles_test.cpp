// Recruit buttons, the fortress bar and the mana choice on a training duel: the drop
// rectangles' edges, the button's states by drag and press (undo, mana, a ninth recruit, a
// closed turn), undo leaving no trace once the turn resolves, mana given back after it was
// spent, the mana dialog's selection, and pictures of the strip and the buttons.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/card_data.h"
#include "common/card_names.h"
#include "common/deck.h"
#include "common/random.h"
#include "common/spell_cost.h"
#include "game/cards/card_factory.h"
#include "game/duel/duel_state.h"
#include "game/duel/fortress_bar.h"
#include "game/duel/mage_dlg.h"
#include "game/duel/mana_dlg.h"
#include "game/duel/recruit_button.h"
#include "game/duel/structure_bar.h"
#include "game/rules/board_types.h"
#include "game/rules/group.h"
#include "game/rules/piece_services.h"
#include "game/rules/player.h"
#include "game/rules/spell.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "platform/core/clock.h"
#include "platform/gfx/png.h"
#include "platform/core/keys.h"
#include "platform/ui/button.h"
#include "tests/platform/ui/ui_test_util.h"

namespace {

namespace headless = plat::headless;
namespace responder = plat::responder;

const std::string kDeck = std::string(ORV_DECK_FIXTURES) + "/lockstep.dck";

// A picture without pixels equals nothing, not even another one without pixels, so two failed
// loads cannot pass as a match.
bool SamePixels(const CDIB& a, const CDIB& b) {
    const plat::Surface* pa = a.GetPixels();
    const plat::Surface* pb = b.GetPixels();
    if (!pa || !pb || pa->width() != pb->width() || pa->height() != pb->height()) return false;
    for (int y = 0; y < pa->height(); ++y) {
        for (int x = 0; x < pa->width(); ++x) {
            if (pa->at(x, y) != pb->at(x, y)) return false;
        }
    }
    return true;
}

void Save(const plat::Surface& s, const std::string& name) {
    std::string error;
    EXPECT_TRUE(plat::savePng(s, name, &error)) << error;
}

TEST(RecruitDrop, RectangleEdges) {
    struct Row {
        int x, y;
        bool town;
        RecruitDrop::Kind kind;
        int value;  // profession or mana bit
    };
    // The rows probe both sides of each border. The last accepted pixel belongs to the slot: in a
    // castle x 796 and y 558 still hit the archer slot, while 797 and 559 miss. A town has its
    // archer slot lower, from 576 to 600, so (700, 540) hits only in a castle.
    const Row rows[] = {
        {685, 534, false, RecruitDrop::kTrain, kProfessionArcher},
        {796, 558, false, RecruitDrop::kTrain, kProfessionArcher},
        {797, 540, false, RecruitDrop::kNone, 0},
        {700, 559, false, RecruitDrop::kNone, 0},
        {570, 534, false, RecruitDrop::kTrain, kProfessionWarrior},
        {682, 540, false, RecruitDrop::kNone, 0},  // between the slots
        {685, 576, true, RecruitDrop::kTrain, kProfessionArcher},
        {796, 600, true, RecruitDrop::kTrain, kProfessionArcher},
        {700, 575, true, RecruitDrop::kNone, 0},
        {700, 601, true, RecruitDrop::kNone, 0},
        {700, 540, true, RecruitDrop::kNone, 0},
        // Mana boxes, left to right strife, order, clarity, mystery, will, world.
        {571, 570, false, RecruitDrop::kMana, MANA_STRIFE},
        {600, 598, false, RecruitDrop::kMana, MANA_STRIFE},
        {601, 580, false, RecruitDrop::kNone, 0},
        {610, 570, false, RecruitDrop::kMana, MANA_ORDER},
        {649, 570, false, RecruitDrop::kMana, MANA_CLARITY},
        {717, 598, false, RecruitDrop::kMana, MANA_MYSTERY},
        {727, 570, false, RecruitDrop::kMana, MANA_WILL},
        {795, 598, false, RecruitDrop::kMana, MANA_WORLD},
        {766, 599, false, RecruitDrop::kNone, 0},
        {610, 612, true, RecruitDrop::kNone, 0},  // a town has no mana boxes
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y) + (row.town ? " town" : " castle"));
        const RecruitDrop drop = HitTestRecruitDrop({row.x, row.y}, row.town, !row.town);
        EXPECT_EQ(drop.kind, row.kind);
        // Which field counts depends on the kind of drop. For a miss the profession is compared
        // with 0, so a miss must not leave a profession behind.
        EXPECT_EQ(drop.kind == RecruitDrop::kMana ? drop.manaBit : drop.profession, row.value);
    }
    CDIB picture;
    // 3 has two bits set and 4096 is a single bit without a nation picture. Both calls must fail
    // and leave the picture invalid.
    EXPECT_FALSE(GetPotentialPicture(3, picture)) << "not a nation bit";
    EXPECT_FALSE(GetPotentialPicture(4096, picture));
    EXPECT_FALSE(picture.IsValid());
}

// Stands in for the window around the buttons: a test closes the turn through open, and details
// keeps the nations whose detail view was asked for, in order.
class TestHost : public CRecruitHost {
public:
    bool open = true;
    std::vector<int> details;
    bool IsTurnOpen() override { return open; }
    void OpenRecruitDetail(int nation) override { details.push_back(nation); }
};

// A training duel on the duel window object, the local castle's offers as buttons.
class CastleTest : public plat::uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        host.move(plat::Rect::fromXywh(0, 0, 800, 600));
        // Virtual time is switched on before the duel starts, so the turn's progress advances only
        // as the tests run it.
        plat::setClockMode(plat::ClockMode::Virtual);
        deck.LoadFromFile(kDeck);
        Start();
    }
    void TearDown() override {
        // The buttons were made with pointers to the bar and its offers, which belong to the duel,
        // so they go before the duel is released. Start keeps the same order.
        buttons.clear();
        ReleaseMageDlg();
        SetPieceServices(nullptr);
        plat::setClockMode(plat::ClockMode::Real);
        UiTest::TearDown();
    }
    // Builds a fresh duel and may be called again within a test. After that, square, bar, pool and
    // the buttons are new, and pointers or references taken earlier must not be used.
    void Start() {
        buttons.clear();
        ReleaseMageDlg();
        dlg = GetMageDlg();
        // The fixed seed is set before the duel starts, so that repeated starts draw the same
        // random numbers and can be compared.
        SeedLocalRandom(5);
        ASSERT_TRUE(dlg->StartDirect(11, 11, 1, 1, deck));
        square = dlg->GetGrid()->GetCanonicalSquare(8, 9);
        bar = dynamic_cast<CFortressBar*>(square->GetStructure());
        ASSERT_NE(bar, nullptr) << "a castle is a fortress bar";
        // Adds four recruits so that the tests have at least the four buttons they index.
        bar->AddRecruits(4, false, kNationHuman);
        for (int i = 0; i < bar->GetOfferCount(); ++i) {
            // The bar keeps ownership of the offer; the button only gets a pointer to it.
            CRecruitOffer* offer = bar->GetOffers()[static_cast<std::size_t>(i)].get();
            auto button = CRecruitButton::Make(host, bar, offer->GetNation(), testHost);
            ASSERT_NE(button, nullptr);
            button->SetOffer(offer);
            const plat::Point at = CStructure::RecruitButtonPlace(i);
            button->Show(at.x, at.y);
            buttons.push_back(std::move(button));
        }
        pool = &dlg->GetLocalPlayer()->GetPool();
    }
    plat::Point Centre(CRecruitButton& b) {
        const plat::Rect r = b.rect();
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void Drop(CRecruitButton& b, plat::Point to) { headless::drag(host, Centre(b), to); }
    // Away from where the drags start, so that it is no double click.
    void Press(CRecruitButton& b) { headless::click(host, Centre(b) + plat::Point{10, 10}); }
    // Gives a point 5 pixels inside the box of that mana bit, or (0, 0) when no box has the bit.
    plat::Point BoxPoint(int bit) {
        for (const ManaBox& box : kManaBoxes) {
            if (box.bit == bit) return {box.rect.left + 5, box.rect.top + 5};
        }
        return {};
    }
    // A free button shows the bare picture of its nation. An overlay changes pixels, so this is
    // true only while the button's picture is plain.
    bool ShowsPotential(CRecruitButton& b) {
        CDIB potential;
        return GetPotentialPicture(b.GetNation(), potential) && SamePixels(b.GetPicture(), potential);
    }

    TestHost testHost;
    CDeck deck;
    CMageDlg* dlg = nullptr;
    CSquare* square = nullptr;
    CFortressBar* bar = nullptr;
    CSpellCost* pool = nullptr;
    std::vector<std::unique_ptr<CRecruitButton>> buttons;
    // Both points lie in the slots of a castle; in a town they would hit nothing.
    static constexpr plat::Point kArcher{700, 540};
    static constexpr plat::Point kWarrior{600, 540};
};

TEST_F(CastleTest, ButtonStatesByDragAndPress) {
    ASSERT_GE(buttons.size(), 4u);
    CRecruitButton& a = *buttons[0];
    CRecruitButton& b = *buttons[1];
    CRecruitButton& c = *buttons[2];
    // Reads the list anew at each call, so the count follows each drop and press.
    const auto orders = [&] { return dlg->GetRecruitOrders().size(); };
    ASSERT_TRUE(ShowsPotential(a));
    EXPECT_EQ(CRecruitButton::Make(host, bar, 3, testHost), nullptr) << "no nation, no button";

    // Archer, taken back by a press, then warrior.
    Drop(a, kArcher);
    EXPECT_EQ(a.GetState(), CRecruitButton::State::kRecruit);
    ASSERT_EQ(orders(), 1u);
    EXPECT_EQ(dlg->GetRecruitOrders()[0].profession, kProfessionArcher);
    EXPECT_EQ(dlg->GetRecruitOrders()[0].nation, a.GetNation());
    // A drop on a slot has two effects, an order in the duel and a used mark on the offer; the
    // press below has to undo both.
    EXPECT_TRUE(a.FindOffer()->IsUsed());
    EXPECT_FALSE(ShowsPotential(a)) << "the arrow overlay";
    Press(a);
    EXPECT_EQ(a.GetState(), CRecruitButton::State::kFree);
    EXPECT_EQ(orders(), 0u);
    EXPECT_FALSE(a.FindOffer()->IsUsed());
    EXPECT_TRUE(ShowsPotential(a));
    Drop(a, kWarrior);
    ASSERT_EQ(orders(), 1u);
    EXPECT_EQ(dlg->GetRecruitOrders()[0].profession, kProfessionWarrior);

    // Mana: one kind a turn; given back, the other kind may be taken.
    const int first = bar->GetFirstKind();
    const int second = bar->GetSecondKind();
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    const int firstBefore = pool->GetPower(first);
    const int secondBefore = pool->GetPower(second);
    Drop(b, BoxPoint(first));
    EXPECT_EQ(b.GetState(), CRecruitButton::State::kMana);
    EXPECT_EQ(b.GetChosenMana(), first);
    // Mana enters the pool at the drop, whereas a recruit is only an order until the turn ends.
    // Taking it also closes the castle's choice until it is given back.
    EXPECT_EQ(pool->GetPower(first), firstBefore + 1);
    EXPECT_FALSE(bar->IsChoiceOpen());
    // The castle does give this kind, but b already holds this turn's mana. The refused drop must
    // leave the button, its picture and the pool as they were.
    Drop(c, BoxPoint(second));
    EXPECT_EQ(c.GetState(), CRecruitButton::State::kFree) << "a second mana this turn";
    EXPECT_EQ(pool->GetPower(second), secondBefore);
    EXPECT_TRUE(ShowsPotential(c));
    Press(b);
    EXPECT_EQ(b.GetState(), CRecruitButton::State::kFree);
    EXPECT_EQ(pool->GetPower(first), firstBefore);
    EXPECT_TRUE(bar->IsChoiceOpen());
    Drop(c, BoxPoint(second));
    EXPECT_EQ(c.GetState(), CRecruitButton::State::kMana);
    EXPECT_EQ(pool->GetPower(second), secondBefore + 1);
    // The bar keeps its own record of the mana taken, beside the amount added to the player's
    // pool.
    EXPECT_EQ(bar->GetManaTaken().GetPower(second), 1);
    // A kind the castle does not give, and a point on no box.
    int other = MANA_ORDER;
    while (other == first || other == second) other <<= 1;
    EXPECT_FALSE(bar->ChooseMana(other));

    // The group's room counts the orders: the ninth recruit leaves the button free.
    CRecruitButton& d = *buttons[3];
    // Orders are placed on the bar directly, without buttons, until it refuses one. The warrior
    // ordered through a is among them, so members plus all orders come to exactly kMaxMembers.
    while (bar->OrderRecruit(kProfessionArcher, kNationHuman)) {
    }
    const std::size_t full = orders();
    EXPECT_EQ(square->GetGroup()->CountMembers() + static_cast<int>(full), CGroup::kMaxMembers);
    Drop(d, kArcher);
    EXPECT_EQ(d.GetState(), CRecruitButton::State::kFree);
    EXPECT_EQ(orders(), full);
    EXPECT_TRUE(ShowsPotential(d));

    // A closed turn: the press and the drop do nothing.
    testHost.open = false;
    Press(a);
    EXPECT_EQ(a.GetState(), CRecruitButton::State::kRecruit);
    EXPECT_EQ(orders(), full);
    testHost.open = true;

    // A double click asks the host for details with the button's nation, exactly once.
    headless::doubleClick(host, Centre(d));
    EXPECT_EQ(testHost.details, (std::vector<int>{d.GetNation()}));
}

TEST_F(CastleTest, UndoThenEndTurnLeavesNoTrace) {
    // The same turn twice: with an archer ordered and taken back first, and without.
    std::string dumps[2];
    int members[2] = {};
    for (int run = 0; run < 2; ++run) {
        // Each run starts its own duel from the same seed, so the undone order is the only
        // difference between the two.
        Start();
        const int before = square->GetGroup()->CountMembers();
        if (run == 0) {
            Drop(*buttons[0], kArcher);
            ASSERT_EQ(dlg->GetRecruitOrders().size(), 1u);
            Press(*buttons[0]);
        }
        Drop(*buttons[1], kWarrior);
        ASSERT_EQ(dlg->GetRecruitOrders().size(), 1u);
        ASSERT_TRUE(dlg->EndTurn());
        // EndTurn only sets the resolution going; virtual time has to run until the turn counter
        // reaches 2 before members and state are read.
        headless::runVirtual([&] { return dlg->GetTurn() >= 2; }, 5000);
        members[run] = square->GetGroup()->CountMembers() - before;
        dumps[run] = DumpDuelState(*dlg);
    }
    EXPECT_EQ(members[0], 1);
    EXPECT_EQ(members[1], 1);
    // Equal member counts would not reveal a leftover such as a used offer; comparing the dumps
    // covers everything DumpDuelState writes out.
    EXPECT_EQ(dumps[0], dumps[1]);
}

TEST_F(CastleTest, GivingBackSpentManaTakesBackTheLatestCardThatUsedIt) {
    CPlayer* me = dlg->GetLocalPlayer();
    const int kind = bar->GetFirstKind();
    // Two global cards: one costing the kind, cast last, one costing nothing.
    std::vector<CSpell*> cast;
    CSpellCost saved[2];
    int ids[2] = {};
    for (const CCardListEntry& entry : GetCardList()) {
        if (cast.size() == 2) break;
        CSpell* spell = CreateSpell(entry.id, me);
        if (!spell || spell->GetTargetKind() != kTargetGlobal) {
            if (spell) DiscardSpell(spell);
            continue;
        }
        // The number of cards cast so far picks the role of the next: index 0 is made free, index
        // 1 costs one mana of the castle's kind.
        const std::size_t i = cast.size();
        // The cost table is shared beyond this test, so the real cost is kept before it is
        // overwritten. It is put back when the cast fails, or at the end for the two cards that
        // were cast.
        saved[i] = GetSpellCost(entry.id);
        CSpellCost cost;
        if (i == 1) cost.AddPower(kind, 1);
        GetSpellCostTable().Set(entry.id, cost);
        // The pool is emptied so that the mana just taken is all there is: 0 + 1 from the castle,
        // less the cost of 1, leaves 0 after the second card.
        pool->Clear();
        if (i == 1) {
            ASSERT_TRUE(bar->ChooseMana(kind));
        }
        if (dlg->CastSpell(spell)) {
            cast.push_back(spell);
            ids[i] = entry.id;
        } else {
            // A failed candidate is undone completely: its cost restored, the card discarded and
            // the mana given back, so that ChooseMana succeeds again for the next one.
            GetSpellCostTable().Set(entry.id, saved[i]);
            DiscardSpell(spell);
            if (i == 1) bar->UnchooseMana(kind);
        }
    }
    ASSERT_EQ(cast.size(), 2u) << "two global cards that can be cast";
    EXPECT_EQ(pool->GetPower(kind), 0) << "the mana taken was spent";

    // The pool is at 0, so taking the mana out would leave -1. The card that spent it is taken
    // back first: its refund brings the pool to 1, and giving back the mana returns it to 0.
    bar->UnchooseMana(kind);
    EXPECT_EQ(pool->GetPower(kind), 0) << "refunded, never left negative";
    ASSERT_NE(dlg->GetCastList(), nullptr);
    EXPECT_EQ(dlg->GetCastList()->GetSpell(), cast[0]) << "the free card stays cast";
    EXPECT_EQ(dlg->GetCastList()->GetNext(), nullptr);
    EXPECT_TRUE(bar->IsChoiceOpen());

    // Nothing spent: giving back takes back no card.
    ASSERT_TRUE(bar->ChooseMana(kind));
    // This time the mana is still in the pool, so it is simply removed and the cast list stays as
    // it was.
    bar->UnchooseMana(kind);
    EXPECT_EQ(dlg->GetCastList()->GetSpell(), cast[0]);
    for (int i = 0; i < 2; ++i) GetSpellCostTable().Set(ids[i], saved[i]);
    // A refunded card that nothing else holds goes with its refund.
    me->Refund(cast[0]);
}

TEST_F(CastleTest, StripAndButtonPictures) {
    host.setBackgroundColor(plat::rgb(30, 30, 30));
    bar->Open();
    ASSERT_TRUE(bar->GetBarPicture().IsValid()) << "no generated installation tree";
    CDIB plain;
    ASSERT_TRUE(plain.Load("bin\\bitmaps\\sidebars\\castles\\FortressBar.bmp"));
    // Loads the icon of one mana kind in a given look; the look's letter comes before the kind's
    // name in the file name.
    const auto icon = [&](const char* look, int bit) {
        static const std::pair<int, const char*> names[] = {{MANA_STRIFE, "strife"},   {MANA_ORDER, "order"},
                                                            {MANA_CLARITY, "clarity"}, {MANA_MYSTERY, "mystery"},
                                                            {MANA_WILL, "will"},       {MANA_WORLD, "world"}};
        std::string name;
        for (const auto& [b, n] : names) {
            if (b == bit) name = n;
        }
        auto picture = std::make_unique<CDIB>();
        picture->Load(std::string("bin\\bitmaps\\sidebars\\castles\\mana\\") + look + name + ".bmp");
        return picture;
    };
    // The strip: the castle's two kinds in the open look, other places left as they were.
    const auto check = [&](const char* look) {
        const plat::Surface& s = *bar->GetBarPicture().GetPixels();
        // Walks the six mana bits from 1 to 32. For the castle's two kinds the sample must match
        // the icon at (10, 12), which places the icon's corner at StripX and kStripTop; for the
        // other four it must match the plain bar at the same spot.
        for (int bit = 1; bit <= 32; bit <<= 1) {
            SCOPED_TRACE(std::string(look) + " kind " + std::to_string(bit));
            const int x = CFortressBar::StripX(bit) + 10;
            const bool shown = bit == bar->GetFirstKind() || bit == bar->GetSecondKind();
            const auto picture = icon(look, bit);
            ASSERT_TRUE(picture->IsValid());
            const plat::Pixel555 expected = shown ? picture->GetPixels()->at(10, 12)
                                                  : plain.GetPixels()->at(x, CFortressBar::kStripTop + 12);
            EXPECT_EQ(s.at(x, CFortressBar::kStripTop + 12), expected);
        }
    };
    EXPECT_EQ(CFortressBar::StripX(MANA_ORDER), 45);
    EXPECT_EQ(CFortressBar::StripX(MANA_WILL), 162);
    check("v");
    Save(*bar->GetBarPicture().GetPixels(), "fortress_bar_open.png");
    ASSERT_TRUE(bar->ChooseMana(bar->GetFirstKind()));
    // Only the first kind was chosen, yet both icons must change to the taken look, since one
    // choice uses up the turn's mana.
    check("z");
    Save(*bar->GetBarPicture().GetPixels(), "fortress_bar_taken.png");
    bar->UnchooseMana(bar->GetFirstKind());
    check("v");

    // Buttons: free, sword, arrow, mana.
    Drop(*buttons[1], kWarrior);
    Drop(*buttons[2], kArcher);
    // The second kind can be taken here because the first was given back above.
    Drop(*buttons[3], BoxPoint(bar->GetSecondKind()));
    host.updateNow();
    Save(headless::snapshot(host), "recruit_buttons.png");
    EXPECT_TRUE(ShowsPotential(*buttons[0]));
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(ShowsPotential(*buttons[static_cast<std::size_t>(i)]));
}

TEST_F(CastleTest, TheSidePanelShowsTheBarAndTheStripChangesOnIt) {
    CStructureBar panel(host, *dlg);
    panel.SetStructure(bar);
    panel.Open();
    ASSERT_NE(panel.GetPicture(), nullptr);
    ASSERT_TRUE(panel.GetPicture()->IsValid()) << "no generated installation tree";
    // Samples the strip at the icon of the first kind, a spot whose pixel differs between the open
    // and the taken look.
    const auto stripPixel = [&](const CDIB& picture) {
        return picture.GetPixels()->at(CFortressBar::StripX(bar->GetFirstKind()) + 10, CFortressBar::kStripTop + 12);
    };
    // Kept as a value before the choice is made, because the panel's picture itself is changed
    // afterwards.
    const plat::Pixel555 open = stripPixel(*panel.GetPicture());
    panel.Activate();
    // With the panel active and the bar named as the open structure, ChooseMana has to redraw the
    // strip on the panel's own picture.
    dlg->SetOpenStructurePanel(bar);
    ASSERT_TRUE(bar->ChooseMana(bar->GetFirstKind()));
    EXPECT_NE(stripPixel(*panel.GetPicture()), open) << "the taken look on the panel";
    panel.Deactivate();
    panel.Close();
    dlg->SetOpenStructurePanel(nullptr);
    // Closed, the bar draws into a picture of its own again.
    bar->UnchooseMana(bar->GetFirstKind());
    EXPECT_EQ(panel.GetPicture(), nullptr);

    // A town's panel shows its picture.
    CSquare* townSquare = nullptr;
    dlg->GetGrid()->ForEachCanonical([&](CSquare* sq, int, int) {
        // The walk goes on after a match, so the null check keeps the first town. It must have a
        // structure object, because its picture path is read below.
        if (!townSquare && sq->GetStructureKind() == kStructureTown && sq->HasStructureObject()) townSquare = sq;
    });
    ASSERT_NE(townSquare, nullptr);
    panel.SetStructure(townSquare->GetStructure());
    panel.Open();
    CDIB town;
    ASSERT_TRUE(town.Load("bin\\bitmaps\\" + townSquare->GetStructure()->GetPicturePath()));
    // The town's picture sits at kTownPictureAt within the panel, so its pixel (20, 20) is looked
    // up at that offset plus 20.
    EXPECT_EQ(panel.GetPicture()->GetPixels()->at(CStructureBar::kTownPictureAt.x + 20, CStructureBar::kTownPictureAt.y + 20),
              town.GetPixels()->at(20, 20));
    panel.Close();
}

class ManaDlgTest : public plat::uitest::UiTest {};

TEST_F(ManaDlgTest, SelectionAndAnswer) {
    struct Row {
        const char* name;
        int house;
        int click;      // a kind button clicked first, 0 none
        bool ok;        // OK, else closed with Escape
        int expected;
    };
    int first = 0, second = 0;
    // The expected answer for the house is fetched from the rules, so the first row follows the
    // house table and holds no fixed kind.
    GetHousePowers(1, first, second);
    const Row rows[] = {
        {"OK at once gives the house's first kind", 1, 0, true, first},
        {"a clicked kind", 1, MANA_WORLD, true, MANA_WORLD},
        {"closed without OK still answers", 1, MANA_WILL, false, MANA_WILL},
        {"no house: strife is selected", 0, 0, false, MANA_STRIFE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts at 0, which no row expects, so a dialog that never wrote its answer fails in
        // every row.
        int result = 0;
        CManaDlg dlg(&result, row.house, &host);
        // Stays at -1 if the handler never runs, which the check for exactly 1 below would then
        // report.
        int disabled = -1;
        responder::act(CManaDlg::kTemplateId, [&](plat::Dialog& d) {
            disabled = 0;
            // The selected kind is recognised by its disabled button. The control ids from kStrife
            // to kWorld are consecutive, so the loop counts the disabled ones among them.
            for (int id = CManaDlg::kStrife; id <= CManaDlg::kWorld; ++id) disabled += d.item(id)->isEnabled() ? 0 : 1;
            if (row.click) d.item<plat::Button>(CManaDlg::KindButton(row.click))->click();
            if (row.click == MANA_WORLD) {
                d.updateNow();
                Save(headless::snapshot(d), "mana_dlg.png");
            }
            if (row.ok) {
                d.item<plat::Button>(plat::id::Ok)->click();
            } else {
                // Escape must still end the dialog with Ok and hand over the kind clicked before;
                // it does not cancel the choice.
                headless::pressKey(plat::key::Escape);
            }
        });
        EXPECT_EQ(dlg.DoModal(), plat::id::Ok);
        EXPECT_EQ(disabled, 1) << "exactly one kind selected";
        EXPECT_EQ(result, row.expected);
    }
}

}  // namespace
