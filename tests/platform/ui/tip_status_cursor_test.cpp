#include "platform/core/cursor.h"
#include "platform/core/input.h"
#include "platform/ui/cursors.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/tooltip.h"
#include "tests/platform/ui/ui_test_util.h"

namespace plat {
namespace {

using uitest::UiTest;

// A window that relays its mouse messages to a tool tip, as the deck
// editor's slots and sprite buttons do.
class TipHost : public uitest::Host {
public:
    ToolTip* tip = nullptr;

protected:
    void onMouseMove(Point p, unsigned) override { relay(msg::MouseMove, p); }
    void onLButtonDown(Point p, unsigned) override { relay(msg::LButtonDown, p); }

private:
    void relay(MsgId id, Point p) {
        if (tip) tip->relayEvent(*this, id, p);
    }
};

TEST(ToolTipTest, ShowsAfterARestSwitchesAndHides) {
    headless::install({800, 600});
    TipHost host;
    ASSERT_TRUE(host.make());
    ToolTip tip;
    ASSERT_TRUE(tip.create(host));
    host.tip = &tip;
    tip.addTool(host, 2000, {10, 10, 60, 30}, "Toggles Clarity");
    tip.addTool(host, 2001, {70, 10, 120, 30}, "Toggles Order");
    auto rest = [](int ms) { headless::runVirtual(nullptr, ms); };

    headless::mouseMove(host, {20, 20});
    EXPECT_FALSE(tip.showing());
    rest(ToolTip::kInitialMs + 10);
    ASSERT_TRUE(tip.showing());
    EXPECT_EQ(tip.shownTool(), 2000);
    EXPECT_EQ(tip.text(), "Toggles Clarity");
    EXPECT_EQ(tip.rect().topLeft(), host.clientToScreen({20, 40}));  // under the cursor
    headless::mouseMove(host, {80, 20});  // the next tool shows at once
    EXPECT_EQ(tip.shownTool(), 2001);
    tip.updateTipText(host, 2001, "Toggles Order (3)");
    EXPECT_EQ(tip.text(), "Toggles Order (3)");
    headless::mouseMove(host, {200, 200});
    EXPECT_FALSE(tip.showing());
    // A press hides the tip until the mouse leaves the tool.
    headless::mouseMove(host, {20, 20});
    rest(ToolTip::kInitialMs + 10);
    ASSERT_TRUE(tip.showing());
    headless::mouseDown(host, {20, 20});
    EXPECT_FALSE(tip.showing());
    rest(ToolTip::kInitialMs + 10);
    EXPECT_FALSE(tip.showing());
    // It pops by itself after a while.
    headless::mouseMove(host, {200, 200});
    headless::mouseMove(host, {20, 20});
    rest(ToolTip::kInitialMs + 10);
    ASSERT_TRUE(tip.showing());
    rest(ToolTip::kAutoPopMs + 10);
    EXPECT_FALSE(tip.showing());
    // Its picture: the text on the pale tip colour in a black frame.
    headless::mouseMove(host, {200, 200});
    headless::mouseMove(host, {20, 20});
    rest(ToolTip::kInitialMs + 10);
    const Surface s = headless::snapshot(tip);
    EXPECT_EQ(s.at(0, 0), toPixel555(rgb(0, 0, 0)));
    EXPECT_EQ(s.at(1, 1), toPixel555(rgb(255, 255, 225)));
    tip.destroy();
    host.destroy();
}

TEST_F(UiTest, StatusBarSitsAtTheBottomWithPanes) {
    StatusBar bar;
    ASSERT_TRUE(bar.createAtBottom(host, 59393));
    EXPECT_EQ(bar.rect().bottom, 300);
    EXPECT_EQ(bar.rect().width(), 400);
    bar.setParts({200, 260, -1});
    bar.setPaneText(0, "Ready");
    bar.setPaneText(2, "NUM");
    bar.setPaneText(7, "ignored");
    EXPECT_EQ(bar.paneText(0), "Ready");
    EXPECT_EQ(bar.paneText(7), "");
    EXPECT_EQ(bar.paneRect(2).right, 400);
    const Surface s = headless::snapshot(bar);
    const Rect p0 = bar.paneRect(0);
    EXPECT_EQ(s.at(p0.left, p0.top), toPixel555(rgb(128, 128, 128)));     // sunken pane
    EXPECT_EQ(s.at(p0.right - 1, p0.bottom - 1), toPixel555(rgb(255, 255, 255)));
    int dark = 0;
    for (int x = p0.left + 2; x < p0.left + 40; ++x)
        for (int y = p0.top + 2; y < p0.bottom - 2; ++y) dark += s.at(x, y) == toPixel555(rgb(0, 0, 0));
    EXPECT_GT(dark, 10);  // "Ready"
    host.resize({500, 350});
    bar.reposition();
    EXPECT_EQ(bar.rect().bottom, 350);
    EXPECT_EQ(bar.rect().width(), 500);
}

TEST_F(UiTest, CursorsFromPicturesSlotsCaptureAndWait) {
    Surface pic(32, 32, toPixel555(rgb(255, 0, 255)));
    pic.set(3, 4, toPixel555(rgb(0, 0, 0)));
    const CursorPtr sword = cursorFromPicture(pic, {40, 4}, rgb(255, 0, 255));
    EXPECT_EQ(sword->shape, Cursor::Shape::Picture);
    EXPECT_EQ(sword->hotSpot, (Point{31, 4}));
    ASSERT_EQ(sword->opaque.size(), 32u * 32u);
    EXPECT_EQ(sword->opaque[4 * 32 + 3], 1);
    EXPECT_EQ(sword->opaque[0], 0);
    EXPECT_EQ(noCursor()->shape, Cursor::Shape::Picture);
    EXPECT_EQ(noCursor()->hotSpot, (Point{16, 16}));

    // A window's slot shows while the mouse is over it.
    uitest::Host other;
    ASSERT_TRUE(other.make({100, 100}));
    other.moveTo({500, 10});
    host.setCursor(sword);
    other.setCursor(standardCursor(Cursor::Shape::Hand));
    headless::mouseMove(host, {50, 50});
    EXPECT_EQ(currentCursor(), sword);
    headless::mouseMove(other, {50, 50});
    EXPECT_EQ(currentCursor()->shape, Cursor::Shape::Hand);
    // While a window holds the capture, the cursor it set stays.
    host.setCapture();
    setCursor(noCursor());
    headless::mouseMove(other, {60, 60});
    EXPECT_EQ(currentCursor(), noCursor());
    host.releaseCapture();

    // Nested waits end with the cursor from before.
    setCursor(sword);
    {
        WaitCursor outer;
        EXPECT_EQ(currentCursor()->shape, Cursor::Shape::Wait);
        beginWaitCursor();
        endWaitCursor();
        EXPECT_TRUE(waitCursorShown());
        EXPECT_EQ(currentCursor()->shape, Cursor::Shape::Wait);
    }
    EXPECT_FALSE(waitCursorShown());
    EXPECT_EQ(currentCursor(), sword);
    endWaitCursor();  // unmatched: nothing
    EXPECT_EQ(currentCursor(), sword);
}

}  // namespace
}  // namespace plat
