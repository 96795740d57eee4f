// The base views and dialogs: painting from pictures, the off-screen buffer, the side
// panel, releasing pictures, reporting a picture that cannot be loaded, and placing
// picture dialogs.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/log.h"
#include "common/registry.h"
#include "common/resources.h"
#include "game/shell/background_view.h"
#include "game/shell/main_frame.h"
#include "common/dib.h"
#include "common/directories.h"
#include "platform/sys/settings.h"
#include "game/shell/splash_view.h"
#include "game/shell/velmora_app.h"
#include "game/shell/velmora_dialog.h"
#include "shell_test_util.h"

namespace {

using namespace shelltest;

// The picture ids name string resources whose text is the file path, so a view given the id and
// Picture() below resolve to the same file.
constexpr int kIntroPicture = 137;  // "bin\bitmaps\intrface\intro\IntroDlgs.bmp", 800 x 600
constexpr int kSplashPanel = 138;   // 223 x 600
constexpr int kSmallBlankDlg = 124;
const plat::ColorRef kMark = plat::rgb(255, 0, 0);
// Covers x 100 to 139 and y 100 to 129, clear of the panel, which starts at x = 800 - 223 = 577,
// and of the pixels the tests compare with the pictures.
const plat::Rect kMarkRect = plat::Rect::fromXywh(100, 100, 40, 30);

// Adds one mark to the base painting, so a snapshot shows whether a derived view's own drawing
// arrives, with or without the off-screen buffer.
class PaintedView : public CVelmoraView {
public:
    PaintedView(int background, int panel, bool memoryDc) : CVelmoraView(background, PlainForm(900), panel, memoryDc) {}

protected:
    void PaintHook(plat::Dc& dc) override {
        // The base paints first; in the other order a background picture would cover the mark.
        CVelmoraView::PaintHook(dc);
        dc.fillRect(kMarkRect, kMark);
    }
};

// A picture of the installation as the views load it.
plat::Surface Picture(int stringId) {
    // The result of Load is not checked here, so callers assert the surface's size before they
    // compare pixels.
    CDIB dib;
    dib.Load(LoadResourceString(stringId));
    return dib.ToSurface();
}

// Counts by restarting the search one character after each match, so overlapping matches count
// too: "aa" occurs twice in "aaa".
int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Starts the whole program for each test and lets tests put their own view in the lobby screen's
// place.
class ViewTest : public ShellTest {
protected:
    std::unique_ptr<CVelmoraApp> app;
    fs::path emptyHome;

    // An installation without pictures: the machine key names an empty home.
    virtual bool WithoutPictures() const { return false; }

    void SetUp() override {
        ShellTest::SetUp();
        QM_Misc::SetLogLevel(8);
        // InitInstance takes the log level from the profile, so the level set directly above would
        // not last without this entry.
        QM_Misc::WriteProfileInt("", "LogLevel", 8);
        // The home has to be in the registry before InitInstance, which looks it up and already
        // loads the splash pictures from it.
        if (WithoutPictures()) {
            emptyHome = MakeTempDir("empty");
            plat::settings(plat::Hive::Machine).setString(QM_Misc::GetMachineKeyPath("Orvalis"), "Home",
                                                          emptyHome.string());
        }
        app = std::make_unique<CVelmoraApp>();
        ASSERT_TRUE(app->InitInstance());
        Settle();
    }
    void TearDown() override {
        // The program ends before the base fixture is torn down, and its home folder is deleted
        // last. The error code keeps a failed delete from throwing.
        app.reset();
        ShellTest::TearDown();
        std::error_code ec;
        if (!emptyHome.empty()) fs::remove_all(emptyHome, ec);
    }

    // A view made as a screen of the main frame (child id 0xE900 + 3), shown on top.
    PaintedView* MakeView(int background, int panel, bool memoryDc) {
        auto* view = new PaintedView(background, panel, memoryDc);
        if (!view->GetSwitchableView().Activate(kLobbyScreen)) return nullptr;
        view->show();
        view->bringToTop();
        return view;
    }
};

TEST_F(ViewTest, TheBufferedAndTheDirectViewPaintTheSame) {
    PaintedView* direct = MakeView(kIntroPicture, kSplashPanel, false);
    ASSERT_NE(direct, nullptr);
    EXPECT_FALSE(direct->HasMemoryDc());
    const plat::Surface a = plat::headless::snapshot(*direct);
    // Both views activate as the lobby screen, so the first is destroyed before the second is
    // made.
    direct->DestroyScreen();

    PaintedView* buffered = MakeView(kIntroPicture, kSplashPanel, true);
    ASSERT_NE(buffered, nullptr);
    EXPECT_TRUE(buffered->HasMemoryDc());
    const plat::Surface b = plat::headless::snapshot(*buffered);
    buffered->DestroyScreen();

    ASSERT_EQ(a.size(), (plat::Size{800, 600}));
    ASSERT_EQ(b.size(), a.size());
    // Compares all 480,000 pixels; the size assertions above keep both ranges within their
    // surfaces.
    EXPECT_TRUE(std::equal(a.data(), a.data() + 800 * 600, b.data()));

    const plat::Surface background = Picture(kIntroPicture);
    const plat::Surface panel = Picture(kSplashPanel);
    ASSERT_EQ(background.size(), (plat::Size{800, 600}));
    ASSERT_EQ(panel.size(), (plat::Size{223, 600}));
    EXPECT_EQ(a.at(10, 10), background.at(10, 10));
    // Screen column 800 - 223 + 5 = 582 shows the panel's column 5.
    EXPECT_EQ(a.at(800 - 223 + 5, 300), panel.at(5, 300));  // the panel at the right edge
    EXPECT_EQ(a.at(kMarkRect.left, kMarkRect.top), plat::toPixel555(kMark));
}

TEST_F(ViewTest, NoPanelAndNoBackgroundAreNotErrors) {
    PaintedView* view = MakeView(0, CVelmoraView::kNoPanel, false);
    ASSERT_NE(view, nullptr);
    view->invalidate();
    view->updateNow();
    Settle();
    EXPECT_FALSE(view->HasBackSprite());
    EXPECT_FALSE(view->HasPanelSprite());
    EXPECT_EQ(view->rect().size(), (plat::Size{800, 600}));  // the size it was given
    EXPECT_EQ(plat::headless::snapshot(*view).at(kMarkRect.left, kMarkRect.top), plat::toPixel555(kMark));
    EXPECT_TRUE(plat::responder::records().empty());
    // MissingPictureTest finds this line at the same log level when a load fails, so its absence
    // here means no load failed.
    EXPECT_EQ(ReadLog().find("Can't open file to load CDIB"), std::string::npos);
    view->DestroyScreen();
}

// Release drops the pictures but keeps the window. updateNow paints before it returns, so the
// reloaded pictures can be checked without running the event loop.
TEST_F(ViewTest, ReleaseFreesBothPicturesAndTheNextPaintLoadsThem) {
    PaintedView* view = MakeView(kIntroPicture, kSplashPanel, false);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->HasBackSprite());
    EXPECT_TRUE(view->HasPanelSprite());
    view->GetSwitchableView().Release();
    EXPECT_FALSE(view->HasBackSprite());
    EXPECT_FALSE(view->HasPanelSprite());
    view->invalidate();
    view->updateNow();
    EXPECT_TRUE(view->HasBackSprite());
    EXPECT_TRUE(view->HasPanelSprite());
    view->DestroyScreen();
}

class MissingPictureTest : public ViewTest {
protected:
    bool WithoutPictures() const override { return true; }
};

// The box counts go 1 for the splash screen, 2 once this view is made, still 2 after five
// repaints, and 3 after a release and one more paint.
TEST_F(MissingPictureTest, APictureThatFailsIsReportedOnceNotOnEveryPaint) {
    const std::string back = "Can't load image bin\\bitmaps\\intrface\\intro\\IntroDlgs.bmp";
    const std::string panel = "Can't load image bin\\bitmaps\\intrface\\intro\\SplashPanel.bmp";
    const std::string backTried = "Can't open file to load CDIB: path bin\\bitmaps\\intrface\\intro\\IntroDlgs.bmp";
    // The splash screen reported its two pictures at start-up.
    ASSERT_EQ(CountRecords(back), 1);
    ASSERT_EQ(CountRecords(panel), 1);
    // Taken as a baseline, so the checks below count only the attempts this view adds.
    const int triedAtStart = Occurrences(ReadLog(), backTried);

    PaintedView* view = MakeView(kIntroPicture, kSplashPanel, false);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(CountRecords(back), 2);
    EXPECT_EQ(CountRecords(panel), 2);
    for (int i = 0; i < 5; ++i) {
        view->invalidate();
        view->updateNow();
        Settle();
    }
    EXPECT_EQ(CountRecords(back), 2);
    EXPECT_EQ(CountRecords(panel), 2);
    EXPECT_EQ(Occurrences(ReadLog(), backTried), triedAtStart + 1);  // not tried again either
    EXPECT_NE(ReadLog().find(back + " in CBmpBackgroundView::LoadBackSprite()"), std::string::npos);
    EXPECT_NE(ReadLog().find(panel + " in CVelmoraView::LoadPanelSprite()"), std::string::npos);

    // Shown again after a release, the view tries once more; a failure found while it
    // paints is reported after the paint.
    view->GetSwitchableView().Release();
    view->invalidate();
    view->updateNow();
    EXPECT_EQ(Occurrences(ReadLog(), backTried), triedAtStart + 2);
    // The paint has already tried the file again, but its box waits for the event loop: the count
    // stays at 2 until Settle runs.
    EXPECT_EQ(CountRecords(back), 2);
    Settle();
    EXPECT_EQ(CountRecords(back), 3);
    EXPECT_EQ(CountRecords(panel), 3);
    view->DestroyScreen();
}

class BoxDialog : public CBmpBackgroundDlg {
public:
    using CBmpBackgroundDlg::CBmpBackgroundDlg;
    static plat::DialogTemplate Form() {
        plat::DialogTemplate t;
        t.id = 950;
        t.size = {50, 40};
        return t;
    }
};

// The 10 x 10 passed in gives way to the picture's size. With the main window at (112, 84), 800 x
// 600, a 200 x 100 picture would be centred at left 112 + 300 = 412, top 84 + 250 = 334.
TEST_F(ViewTest, PictureDialogsTakeThePicturesSizeAndAreCentredOrPlaced) {
    plat::Window* main = app->mainWindow();
    const plat::Rect m = main->screenRect();

    BoxDialog centred(kSmallBlankDlg, BoxDialog::Form(), nullptr, 10, 10);
    EXPECT_EQ(centred.GetParentWindow(), main);  // the active window stands in for none
    ASSERT_TRUE(centred.Create());
    ASSERT_TRUE(centred.HasPicture());
    const plat::Size size{centred.GetWidth(), centred.GetHeight()};
    EXPECT_GT(size.cx, 10);
    const plat::Rect r = centred.rect();
    EXPECT_EQ(r.size(), size);
    EXPECT_EQ(r.left, m.left + (m.width() - size.cx) / 2);
    EXPECT_EQ(r.top, m.top + (m.height() - size.cy) / 2);
    centred.destroy();

    BoxDialog placed(LoadResourceString(kSmallBlankDlg), BoxDialog::Form(), main, 10, 10);
    // Set before Create, the position replaces centring, while the size still comes from the
    // picture.
    placed.SetPosition(30, 40);
    ASSERT_TRUE(placed.Create());
    EXPECT_EQ(placed.rect(), plat::Rect::fromXywh(30, 40, size.cx, size.cy));
    const plat::Surface picture = Picture(kSmallBlankDlg);
    ASSERT_EQ(picture.size(), size);
    EXPECT_EQ(plat::headless::snapshot(placed).at(5, 5), picture.at(5, 5));
    placed.destroy();
    EXPECT_TRUE(plat::responder::records().empty());
}

// Without a picture the size given to the constructor stands, 120 x 90, and the failure is
// reported once while Create still succeeds.
TEST_F(ViewTest, APictureDialogWithoutItsPictureStillOpens) {
    BoxDialog box(std::string("bin\\bitmaps\\intrface\\NoSuchDlg.bmp"), BoxDialog::Form(), nullptr, 120, 90);
    ASSERT_TRUE(box.Create());
    EXPECT_FALSE(box.HasPicture());
    EXPECT_EQ(box.rect().size(), (plat::Size{120, 90}));
    EXPECT_EQ(CountRecords("Can't load image bin\\bitmaps\\intrface\\NoSuchDlg.bmp"), 1);
    EXPECT_NE(ReadLog().find(" in CBmpBackgroundDlg::OnInitDialog()"), std::string::npos);
    box.destroy();
}

}  // namespace
