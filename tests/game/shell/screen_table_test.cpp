// The screen table: making, switching, releasing and destroying screens, and the keys the
// application routes to the current screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/modal_box.h"
#include "common/registry.h"
#include "game/shell/main_frame.h"
#include "game/shell/splash_view.h"
#include "game/shell/velmora_app.h"
#include "game/shell/velmora_doc.h"
#include "platform/core/keys.h"
#include "platform/ui/edit.h"
#include "platform/ui/message_box.h"
#include "shell_test_util.h"

namespace {

using namespace shelltest;

// Runs a real application whose splash screen is the genuine one, while the login, contents, lobby
// and duel slots get recording screens from factories.
class ScreenTableTest : public ShellTest {
protected:
    // The screens write here even from their destructors, so the log is declared before the
    // application and outlives it.
    EventLog events;
    // Each pane screen keeps a pointer to its own entry, so a test can change the answer after the
    // screen was made.
    bool canLeave[kScreenCount] = {true, true, true, true, true};
    // Copied into the dialog when the factory runs, so it must be set before the duel screen is
    // made.
    bool duelFails = false;
    // Looked up each time a factory runs; true makes it return null in place of a screen.
    bool missing[kScreenCount] = {};
    std::unique_ptr<CVelmoraApp> app;

    // The base set-up goes first because it provides the private folder, the registry key and the
    // headless display that the application starts with.
    void SetUp() override {
        ShellTest::SetUp();
        QM_Misc::SetLogLevel(8);
        QM_Misc::WriteProfileInt("", "LogLevel", 8);
        app = std::make_unique<CVelmoraApp>();
        // Indexed by screen number; the splash entry is there only to keep the others in line, as
        // the loop starts at the login screen.
        static const char* const kNames[] = {"splash", "login", "contents", "lobby"};
        for (int i = kLoginScreen; i <= kLobbyScreen; ++i) {
            // The factories are in place before InitInstance, so no ordinary screen can be made in
            // these slots. The index is captured by value because the loop variable is gone when a
            // factory runs.
            app->SetScreenFactory(i, [this, i]() -> CSwitchableView* {
                if (missing[i]) return nullptr;
                return &(new TestScreen(kNames[i], &events, &canLeave[i]))->GetSwitchableView();
            });
        }
        app->SetScreenFactory(kDuelScreen, [this]() -> CSwitchableView* {
            return &(new TestDialogScreen(&events, duelFails))->GetSwitchableView();
        });
        ASSERT_TRUE(app->InitInstance());
        Settle();
        // Drops whatever start-up recorded, so that tests can compare the whole log with an exact
        // list.
        events.clear();
    }
    void TearDown() override {
        // The application goes while the display and the private folder still exist; the base
        // class then takes them away.
        app.reset();
        ShellTest::TearDown();
    }

    // Only looks into the slot and never makes a screen, so null tells a test that the slot is
    // empty.
    plat::Window* Wnd(int index) const {
        CSwitchableView* v = app->GetSlot(index);
        return v ? v->GetWnd() : nullptr;
    }
    bool Saw(const std::string& event) const {
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    // Posts the message by which released screens are destroyed. Nothing happens until the queue
    // is next handled, and the index isn't checked, so tests can send bad ones.
    void PostDestroy(plat::WParam index) { plat::postMessage(app->mainWindow(), WM_DESTROYVIEW, index, 0); }
};

TEST_F(ScreenTableTest, SwitchingToTheCurrentScreenDoesNothing) {
    // The release flag is set, yet it must not apply here: the screen being left is also the one
    // being entered.
    app->SwitchToView(kSplashScreen, true);
    Settle();
    EXPECT_TRUE(events.empty());
    ASSERT_NE(Wnd(kSplashScreen), nullptr);
    EXPECT_TRUE(Wnd(kSplashScreen)->isVisible());
    EXPECT_TRUE(dynamic_cast<CSplashView*>(Wnd(kSplashScreen))->HasBackSprite());  // not released
}

TEST_F(ScreenTableTest, GetViewMakesTheObjectButShowsNothing) {
    // With false only the object is made and it has no window yet; the call with true creates the
    // window, still hidden.
    ASSERT_TRUE(app->GetView(kLobbyScreen, false));
    ASSERT_NE(Wnd(kLobbyScreen), nullptr);
    EXPECT_FALSE(Wnd(kLobbyScreen)->exists());
    ASSERT_TRUE(app->GetView(kLobbyScreen, true));
    EXPECT_TRUE(Wnd(kLobbyScreen)->exists());
    EXPECT_FALSE(Wnd(kLobbyScreen)->isShownFlag());
    EXPECT_EQ(Wnd(kLobbyScreen)->controlId(), kFirstPaneId + kLobbyScreen);
    EXPECT_EQ(app->GetCurrentIndex(), kSplashScreen);
}

TEST_F(ScreenTableTest, SwitchShowsTheNewScreenAndReleasesTheOldLater) {
    app->SwitchToView(kLoginScreen, true);
    EXPECT_EQ(app->GetCurrentIndex(), kLoginScreen);
    EXPECT_TRUE(Wnd(kLoginScreen)->isVisible());
    EXPECT_FALSE(Wnd(kSplashScreen)->isShownFlag());
    EXPECT_EQ(app->GetMainFrame()->GetActiveView(), Wnd(kLoginScreen));
    // The splash screen frees its pictures but is never destroyed.
    EXPECT_FALSE(dynamic_cast<CSplashView*>(Wnd(kSplashScreen))->HasBackSprite());
    Settle();
    ASSERT_NE(app->GetSlot(kSplashScreen), nullptr);

    app->SwitchToView(kContentsScreen, true);
    // The splash screen doesn't record, so only the login screen appears. It is asked for consent
    // before it is released, and "deleted" is absent until the queue is handled.
    EXPECT_EQ(events, (EventLog{"login:canleave", "login:release"}));
    ASSERT_NE(app->GetSlot(kLoginScreen), nullptr);  // destroyed only when the message arrives
    Settle();
    EXPECT_EQ(app->GetSlot(kLoginScreen), nullptr);
    EXPECT_TRUE(Saw("login:deleted"));
    EXPECT_NE(ReadLog().find("releasing view 1"), std::string::npos);
    EXPECT_NE(ReadLog().find("Destroying view 1"), std::string::npos);

    // A later use makes it afresh.
    events.clear();
    // Without the release flag the contents screen is asked whether it can be left but keeps its
    // slot.
    app->SwitchToView(kLoginScreen, false);
    EXPECT_EQ(app->GetCurrentIndex(), kLoginScreen);
    EXPECT_TRUE(Wnd(kLoginScreen)->isVisible());
    EXPECT_EQ(events, (EventLog{"contents:canleave"}));
}

TEST_F(ScreenTableTest, AScreenEnteredAgainBeforeItsDestroyMessageStays) {
    app->SwitchToView(kLoginScreen, false);
    app->SwitchToView(kContentsScreen, true);  // releases the login screen
    // Kept to prove below that the same object survived, not a new one made in the same slot.
    plat::Window* login = Wnd(kLoginScreen);
    app->SwitchToView(kLoginScreen, true);  // back before the message arrives; releases contents
    Settle();
    EXPECT_EQ(Wnd(kLoginScreen), login);
    EXPECT_TRUE(login->isVisible());
    EXPECT_EQ(app->GetCurrentIndex(), kLoginScreen);
    EXPECT_FALSE(Saw("login:deleted"));
    EXPECT_TRUE(Saw("contents:deleted"));
    EXPECT_EQ(app->GetSlot(kContentsScreen), nullptr);

    // Leaving it with a release later destroys it as usual.
    app->SwitchToView(kSplashScreen, true);
    Settle();
    EXPECT_TRUE(Saw("login:deleted"));
    EXPECT_EQ(app->GetSlot(kLoginScreen), nullptr);
}

// A released screen handed out again (the lobby or the duel window asked for by whoever
// needs it) is held by its caller: the destroy message on its way must leave it alone.
TEST_F(ScreenTableTest, AReleasedScreenHandedOutAgainIsNotDestroyed) {
    // The rule has to hold whether the caller asks for the window as well or just for the object.
    for (const bool activate : {false, true}) {
        SCOPED_TRACE(activate ? "activated" : "not activated");
        // The first round ends with "lobby:deleted" in the log, which would fail the second
        // round's check.
        events.clear();
        app->SwitchToView(kLobbyScreen, false);
        app->SwitchToView(kSplashScreen, true);  // releases the lobby
        // The destroy message from the switch is still queued here, as nothing has handled
        // messages since.
        TestScreen* lobby = app->GetScreen<TestScreen>(kLobbyScreen, activate);
        ASSERT_NE(lobby, nullptr);
        Settle();
        EXPECT_FALSE(Saw("lobby:deleted"));
        EXPECT_EQ(Wnd(kLobbyScreen), lobby);
        // A later release destroys it as usual.
        app->ReleaseView(kLobbyScreen);
        Settle();
        EXPECT_TRUE(Saw("lobby:deleted"));
        EXPECT_EQ(app->GetSlot(kLobbyScreen), nullptr);
    }
}

TEST_F(ScreenTableTest, AScreenThatRefusesToBeLeftStaysCurrent) {
    app->SwitchToView(kLoginScreen, false);
    // Changed only now, after the login screen has become current; the screen reads it through its
    // pointer when it is asked.
    canLeave[kLoginScreen] = false;
    app->SwitchToView(kLobbyScreen, true);
    EXPECT_EQ(app->GetCurrentIndex(), kLoginScreen);
    EXPECT_TRUE(Wnd(kLoginScreen)->isVisible());
    // The new screen was made and activated, but is not shown.
    ASSERT_NE(Wnd(kLobbyScreen), nullptr);
    EXPECT_FALSE(Wnd(kLobbyScreen)->isShownFlag());
    // Consent comes before release, so a refusal leaves the old screen with all it holds.
    EXPECT_FALSE(Saw("login:release"));
}

TEST_F(ScreenTableTest, AScreenThatCannotBeMadeLeavesTheSwitchUndone) {
    missing[kLobbyScreen] = true;
    app->SwitchToView(kLobbyScreen, true);
    EXPECT_EQ(app->GetCurrentIndex(), kSplashScreen);
    // The user is told once in a message box, and the same text goes to the log.
    EXPECT_EQ(CountRecords("Couldn't create view!"), 1);
    EXPECT_NE(ReadLog().find("Couldn't create view!"), std::string::npos);
    EXPECT_TRUE(Wnd(kSplashScreen)->isVisible());
}

TEST_F(ScreenTableTest, TheDuelWindowHidesTheFrameAndTheSplashViewAnswersForIt) {
    app->SwitchToView(kLobbyScreen, false);
    // The duel screen is a top-level dialog and not a pane of the frame, so the frame hides and
    // its active view falls back to the splash view.
    app->SwitchToView(kDuelScreen, false);
    EXPECT_EQ(app->GetCurrentIndex(), kDuelScreen);
    EXPECT_FALSE(app->GetMainFrame()->isShownFlag());
    EXPECT_TRUE(Wnd(kDuelScreen)->isVisible());
    EXPECT_EQ(app->GetActiveWindow(), Wnd(kDuelScreen));
    EXPECT_EQ(app->GetMainFrame()->GetActiveView(), Wnd(kSplashScreen));

    // The lobby would refuse, but the splash view is asked when the duel window is left.
    canLeave[kLobbyScreen] = false;
    events.clear();
    app->SwitchToView(kLobbyScreen, true);
    EXPECT_EQ(app->GetCurrentIndex(), kLobbyScreen);
    // The lobby's refusal would have blocked the switch if it had been asked; the missing event
    // shows that it wasn't.
    EXPECT_FALSE(Saw("lobby:canleave"));
    EXPECT_TRUE(app->GetMainFrame()->isVisible());
    EXPECT_EQ(app->GetMainFrame()->GetActiveView(), Wnd(kLobbyScreen));
    EXPECT_EQ(app->GetActiveWindow(), app->mainWindow());
    Settle();
    EXPECT_TRUE(Saw("duel:deleted"));
    EXPECT_EQ(app->GetSlot(kDuelScreen), nullptr);
}

TEST_F(ScreenTableTest, ADuelWindowThatCannotBeCreatedIsNotShown) {
    // Here the factory does return an object, but its onCreate fails, so the window can't be made.
    duelFails = true;
    app->SwitchToView(kDuelScreen, true);
    EXPECT_EQ(app->GetCurrentIndex(), kSplashScreen);
    EXPECT_TRUE(app->GetMainFrame()->isVisible());
    EXPECT_TRUE(Wnd(kSplashScreen)->isVisible());
    // Checked without handling messages first: the failed screen is deleted within the switch
    // itself, not by a posted message.
    EXPECT_EQ(app->GetSlot(kDuelScreen), nullptr);
    EXPECT_TRUE(Saw("duel:deleted"));
    EXPECT_NE(ReadLog().find("Couldn't activate view 4"), std::string::npos);
}

TEST_F(ScreenTableTest, ReleasingTheSplashScreenNeverDestroysIt) {
    // The splash screen is current here, and releasing it still frees its pictures while the
    // object stays in its slot.
    app->ReleaseView(kSplashScreen);
    Settle();
    ASSERT_NE(app->GetSlot(kSplashScreen), nullptr);
    EXPECT_FALSE(dynamic_cast<CSplashView*>(Wnd(kSplashScreen))->HasBackSprite());
    // A destroy message for it that arrives anyway leaves it alone.
    PostDestroy(kSplashScreen);
    Settle();
    ASSERT_NE(app->GetSlot(kSplashScreen), nullptr);
    EXPECT_TRUE(Wnd(kSplashScreen)->isVisible());
}

TEST_F(ScreenTableTest, ASecondDestroyMessageFindsAnEmptySlot) {
    app->SwitchToView(kContentsScreen, false);
    app->ReleaseView(kLoginScreen);  // empty slot: nothing
    app->SwitchToView(kLobbyScreen, true);
    app->ReleaseView(kContentsScreen);  // a second release posts a second message
    Settle();
    // Two destroy messages were queued, one from the switch and one from the explicit release. The
    // first deletes the screen and the second finds nothing to delete.
    EXPECT_EQ(std::count(events.begin(), events.end(), "contents:deleted"), 1);
    EXPECT_EQ(app->GetSlot(kContentsScreen), nullptr);
    PostDestroy(kContentsScreen);
    Settle();
    EXPECT_EQ(app->GetCurrentIndex(), kLobbyScreen);
}

TEST_F(ScreenTableTest, IndexesOutsideTheTableAreLoggedAndIgnored) {
    struct Case {
        int index;
        const char* line;
    };
    // Valid indexes run from 0 to 4, so 5 is the first one past the end.
    for (const Case& c : {Case{5, "can't release invalid view 5"}, Case{-1, "can't release invalid view -1"},
                          Case{1000000, "can't release invalid view 1000000"}}) {
        app->ReleaseView(c.index);
        app->DestroyView(c.index);
        EXPECT_NE(ReadLog().find(c.line), std::string::npos) << c.line;
    }
    PostDestroy(7);
    // The index travels as a WParam and has to come back as -1 in the log line below.
    PostDestroy(static_cast<plat::WParam>(-1));
    Settle();
    EXPECT_NE(ReadLog().find("****GLITCH: No such view 7, can't destroy"), std::string::npos);
    EXPECT_NE(ReadLog().find("****GLITCH: No such view -1, can't destroy"), std::string::npos);
    EXPECT_FALSE(app->GetView(5, true));
    EXPECT_FALSE(app->GetView(-3, false));
    app->SwitchToView(9, true);
    EXPECT_EQ(app->GetCurrentIndex(), kSplashScreen);
    // A bad index is only logged; no message box may bother the user with it.
    EXPECT_TRUE(plat::responder::records().empty());
}

TEST_F(ScreenTableTest, EnterAndEscapeGoToTheCurrentScreen) {
    app->SwitchToView(kContentsScreen, false);
    Settle();
    plat::headless::pressKey(plat::key::Return);
    plat::headless::pressKey(plat::key::Escape);
    plat::headless::pressKey('A');
    // The exact list also shows that the letter key calls neither handler.
    EXPECT_EQ(events, (EventLog{"contents:enter", "contents:escape"}));

    app->SwitchToView(kDuelScreen, false);
    Settle();
    // Removes the "contents:canleave" that the switch recorded.
    events.clear();
    plat::headless::pressKey(plat::key::Escape);
    plat::headless::pressKey(plat::key::Return);
    EXPECT_EQ(events, (EventLog{"duel:escape", "duel:enter"}));
}

// A line edit that sends on Return, as the chat inputs do.
class SendingEdit : public plat::Edit {
public:
    // Counts the Returns that reached the edit, standing in for lines sent.
    int sent = 0;
    // Claims Return so that it isn't routed to the screen's OnEnter; for other keys the plain
    // edit's answer holds.
    bool wantsKey(int key) const override { return key == plat::key::Return || plat::Edit::wantsKey(key); }

protected:
    // Returning true for Return ends its handling here, so the base edit never sees it.
    bool onKeyDown(int key, bool repeat) override {
        if (key == plat::key::Return) {
            ++sent;
            return true;
        }
        return plat::Edit::onKeyDown(key, repeat);
    }
};

TEST_F(ScreenTableTest, ReturnInAnEditThatWantsItStaysInTheEdit) {
    app->SwitchToView(kLoginScreen, false);
    plat::Window& view = *Wnd(kLoginScreen);
    // Three edits for the three outcomes: Return breaks the line, is sent, or is passed to the
    // screen.
    plat::Edit multi, single;
    SendingEdit chat;
    ASSERT_TRUE(multi.create(view, 10, plat::Rect::fromXywh(10, 10, 200, 80), plat::Edit::Multiline));
    ASSERT_TRUE(single.create(view, 11, plat::Rect::fromXywh(10, 100, 200, 20)));
    ASSERT_TRUE(chat.create(view, 12, plat::Rect::fromXywh(10, 130, 200, 20)));
    Settle();

    multi.setFocus();
    plat::headless::typeText("a");
    plat::headless::pressKey(plat::key::Return);
    plat::headless::typeText("b");
    // Return became a line break between the two letters, and the screen heard nothing of it.
    EXPECT_EQ(multi.text(), "a\r\nb");
    EXPECT_TRUE(events.empty());

    chat.setFocus();
    plat::headless::pressKey(plat::key::Return);
    EXPECT_EQ(chat.sent, 1);
    EXPECT_TRUE(events.empty());

    // A plain single-line edit has no use for Return, so both keys go on to the login screen.
    single.setFocus();
    plat::headless::pressKey(plat::key::Return);
    plat::headless::pressKey(plat::key::Escape);
    EXPECT_EQ(events, (EventLog{"login:enter", "login:escape"}));
}

TEST_F(ScreenTableTest, AnOpenBoxTakesEnterAndEscape) {
    app->SwitchToView(kLoginScreen, false);
    Settle();
    struct Case {
        int key;
        int answer;
    };
    for (const Case& c : {Case{plat::key::Escape, plat::id::No}, Case{plat::key::Return, plat::id::Yes}}) {
        // Registered before the box opens, because DoMessageBox returns only once the box has been
        // answered.
        plat::responder::act(plat::kMessageBoxId, [&](plat::Dialog&) { plat::headless::pressKey(c.key); });
        EXPECT_EQ(app->DoMessageBox("Leave the game?", plat::mb::YesNo, 0), c.answer);
    }
    // Neither key may also reach the login screen behind the box.
    EXPECT_TRUE(events.empty());
}

TEST_F(ScreenTableTest, F12MinimisesUnlessAGameBoxIsOpenAndIsPassedOn) {
    app->SwitchToView(kLoginScreen, false);
    Settle();
    {
        // Counts as an open game box for as long as it lives; the inner braces end it before F12
        // is pressed again.
        QM_Misc::CModalBoxScope box;
        plat::headless::pressKey(plat::key::F12);
        EXPECT_FALSE(app->mainWindow()->isMinimized());
    }
    // The key is passed to the current screen even while the open box prevents minimising.
    EXPECT_EQ(events, (EventLog{"login:keyup F12"}));
    plat::headless::pressKey(plat::key::F12);
    EXPECT_TRUE(app->mainWindow()->isMinimized());
}

TEST_F(ScreenTableTest, TheGameBoxIsOfferedEveryBoxFirst) {
    std::vector<std::string> offered;
    // A returned value answers the box at once, while nullopt lets the standard box open.
    app->SetGameMessageBox([&](const std::string& text, unsigned type) -> std::optional<int> {
        offered.push_back(text);
        if (type == plat::mb::YesNo) return plat::id::Yes;
        return std::nullopt;  // left to the standard box
    });
    EXPECT_EQ(app->DoMessageBox("Really?", plat::mb::YesNo, 0), plat::id::Yes);
    // The game box answered, so the standard box never opened and left no record.
    EXPECT_TRUE(plat::responder::records().empty());
    EXPECT_EQ(AppMessageBox("Note this."), plat::id::Ok);
    // AppMessageBox takes the same path as DoMessageBox, so both texts were offered, in order.
    EXPECT_EQ(offered, (std::vector<std::string>{"Really?", "Note this."}));
    ASSERT_EQ(plat::responder::records().size(), 1u);
    EXPECT_EQ(plat::responder::records()[0].text, "Note this.");
    EXPECT_EQ(plat::responder::records()[0].caption, "Velmora");
}

TEST_F(ScreenTableTest, ClosingWaitsForTheCurrentScreensConsent) {
    app->SwitchToView(kLoginScreen, false);
    canLeave[kLoginScreen] = false;
    plat::input::closeRequest();
    Settle();
    ASSERT_NE(app->GetMainFrame(), nullptr);
    EXPECT_FALSE(plat::quitPending());

    canLeave[kLoginScreen] = true;
    plat::input::closeRequest();
    // Settle would forget the pending quit that is checked below, so messages are only pumped
    // here.
    plat::pumpPending();
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    EXPECT_TRUE(plat::quitPending());
    EXPECT_TRUE(Saw("login:deleted"));
    // Clears the pending quit once it has been checked.
    Settle();
}

TEST_F(ScreenTableTest, TheSplashExitButtonClosesTheProgram) {
    auto* splash = dynamic_cast<CSplashView*>(Wnd(kSplashScreen));
    ASSERT_NE(splash, nullptr);
    plat::Window* exitButton = splash->child(CSplashView::IDC_SPLASHEXIT);
    ASSERT_NE(exitButton, nullptr);
    EXPECT_EQ(exitButton->rect(), plat::Rect::fromXywh(613, 482, 160, 79));
    // The point is relative to the button, near the middle of its 160 x 79 area.
    plat::headless::click(*exitButton, {80, 40});
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    // Closing the program empties even the splash slot, which a release never does.
    EXPECT_EQ(app->GetSlot(kSplashScreen), nullptr);
    EXPECT_TRUE(plat::quitPending());
}

TEST_F(ScreenTableTest, ReturnOnTheSplashScreenLogsIn) {
    plat::headless::pressKey(plat::key::Return);
    EXPECT_EQ(app->GetCurrentIndex(), kLoginScreen);
    // Logging in from here releases the splash screen, so its pictures are freed.
    EXPECT_FALSE(dynamic_cast<CSplashView*>(Wnd(kSplashScreen))->HasBackSprite());
    plat::headless::pressKey(plat::key::Escape);
    // Escape now belongs to the login screen, which only records it; it doesn't lead back to the
    // splash screen.
    EXPECT_EQ(app->GetCurrentIndex(), kLoginScreen);
    EXPECT_EQ(events, (EventLog{"login:escape"}));
    // Back on the splash screen its pictures are loaded again.
    app->SwitchToView(kSplashScreen, true);
    Settle();
    EXPECT_TRUE(dynamic_cast<CSplashView*>(Wnd(kSplashScreen))->HasBackSprite());
}

TEST_F(ScreenTableTest, TheHiddenTrainerCommandStartsATrainingGame) {
    auto* splash = dynamic_cast<CSplashView*>(Wnd(kSplashScreen));
    plat::Window* trainer = splash->child(CSplashView::IDC_TRAINER);
    ASSERT_NE(trainer, nullptr);
    EXPECT_FALSE(trainer->isShownFlag());
    // The button is hidden and can't be clicked, so the test sends the command a click would
    // cause: its id and the click code packed together, with its handle as the second argument.
    plat::sendMessage(splash, plat::msg::Command, plat::packCommand(CSplashView::IDC_TRAINER, plat::bn::Clicked),
                      static_cast<plat::LParam>(trainer->handle()));
    EXPECT_EQ(app->GetCurrentIndex(), kDuelScreen);
    EXPECT_EQ(app->GetDocument()->GetGameMode(), CVelmoraDoc::kTrainingGame);
    EXPECT_EQ(app->GetDocument()->GetOpponent(), "TRAINER");
}

}  // namespace

TEST_F(ScreenTableTest, TheDocumentAsksForTheDuelWindowWithoutShowingIt) {
    ASSERT_NE(app->GetDocument(), nullptr);
    // Asking is enough to make the duel screen when its slot is empty, and the current screen
    // doesn't change.
    EXPECT_TRUE(app->GetDocument()->IsGameWindowOpen());
    EXPECT_NE(app->GetSlot(kDuelScreen), nullptr);
    EXPECT_EQ(app->GetCurrentIndex(), kSplashScreen);
    EXPECT_TRUE(app->GetDocument()->IsGameWindowOpen());

    // The slot has to be emptied first; with a duel screen still in it, the new factory wouldn't
    // be called.
    app->DestroyView(kDuelScreen);
    Settle();
    app->SetScreenFactory(kDuelScreen, [] { return nullptr; });
    // With a factory that makes nothing the answer is false, and the slot stays empty.
    EXPECT_FALSE(app->GetDocument()->IsGameWindowOpen());
    EXPECT_EQ(app->GetSlot(kDuelScreen), nullptr);
}
