// The lobby screen: the challenge button's refusals, chat of muted players, the mute
// buttons; and two players, each a whole program in a process of its own, who walk from
// the splash screen through the login into the lobby of the reference server, see each
// other, chat, challenge and accept, and meet on the game server, where both duel windows
// start their boards from one seed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <regex>
#include <memory>
#include <string>
#include <thread>

#include "common/log.h"
#include "common/registry.h"
#include "common/config_download.h"
#include "common/connections_dlg.h"
#include "common/web_pages.h"
#include "game/shell/contents_view.h"
#include "common/deck_chooser_dlg.h"
#include "game/duel/duel_state.h"
#include "game/duel/mage_window.h"
#include "game/lobby/chat_agent.h"
#include "game/lobby/irc_sock.h"
#include "game/shell/lobby_login_view.h"
#include "game/shell/lobby_screen.h"
#include "game/shell/main_frame.h"
#include "game/shell/network_duels.h"
#include "game/shell/velmora_app.h"
#include "tests/game/lobby/fake_line_server.h"
#include "tests/game/lobby/lobby_server_fixture.h"
#include "tests/game/shell/lobby_walk.h"
#include "game/shell/velmora_doc.h"
#include "platform/core/input.h"
#include "platform/core/keys.h"
#include "platform/gfx/png.h"
#include "platform/ui/drop_down.h"
#include "platform/ui/edit.h"
#include "server_process.h"
#include "shell_test_util.h"
#include "url_file_test_util.h"

namespace {

using namespace shelltest;

const fs::path kStartDir = fs::current_path();

CRealmUser User(const std::string& name, int rating = 1000, int flags = 0) {
    CRealmUser u(name);
    u.record.w[0] = rating;
    u.record.w[8] = 3;
    u.record.w[9] = 40;
    u.record.w[10] = flags;
    u.icon = 136;
    u.info = name + " plays any time";
    return u;
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
    plat::pumpUntil(done, ms);
    return done();
}

class LobbyScreenTest : public ShellTest {
protected:
    std::unique_ptr<CVelmoraApp> app;
    CLobbyScreen* lobby = nullptr;

    // Types the text and Return on the keyboard: true when the chat input sent just that.
    bool TypedIntoTheChat(const std::string& text) {
        std::vector<std::string> sent;
        lobby->GetChatInput().sender = [&sent](const std::string& line) { sent.push_back(line); };
        plat::headless::typeText(text);
        plat::headless::pressKey(plat::key::Return);
        Settle();
        lobby->GetChatInput().sender = {};
        return sent == std::vector<std::string>{text};
    }

    void SetUp() override {
        ShellTest::SetUp();
        app = std::make_unique<CVelmoraApp>();
        ASSERT_TRUE(app->InitInstance());
        app->GetDocument()->SetLogin("alice", "pw", "Up for a game");
        lobby = app->GetScreen<CLobbyScreen>(kLobbyScreen, true);
        ASSERT_NE(lobby, nullptr);
        Settle();
    }
    void TearDown() override {
        app.reset();
        ShellTest::TearDown();
    }
    std::string Chat() { return lobby->GetChatDisplay().text(); }
    std::string Shown(const std::string& nick) {
        for (const auto& item : lobby->GetUserList().Model().Items())
            if (item.user.name == nick) return item.displayName;
        return "(not listed)";
    }
};

TEST_F(LobbyScreenTest, ChallengeNeedsAnOpponentAndARealmAndComesBackToIdle) {
    CLobbyConnection& conn = *lobby->GetConnection();
    lobby->AddUser(User("alice"));
    lobby->AddUser(User("bob"));
    struct Case {
        const char* selected;  // empty: none
        const char* message;   // empty: no box
    };
    const Case cases[] = {
        {"", CLobbyScreen::kNoOpponent},
        {"alice", ""},  // oneself: nothing at all
        {"Bob", CLobbyScreen::kNoRealm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        lobby->GetUserList().SelectUser(c.selected);
        conn.SetState(CLobbyConnection::kIdle);
        plat::responder::reset();
        lobby->OnChallenge();
        Settle();
        EXPECT_EQ(plat::responder::records().size(), *c.message ? 1u : 0u);
        if (*c.message) {
            EXPECT_EQ(CountRecords(c.message), 1);
        }
        EXPECT_EQ(conn.GetState(), CLobbyConnection::kIdle);
    }
    // A double click on a user challenges that user.
    app->SwitchToView(kLobbyScreen, true);
    Settle();
    lobby->GetUserList().SelectUser("");
    conn.SetState(CLobbyConnection::kIdle);
    plat::responder::reset();
    const auto& items = lobby->GetUserList().Model().Items();
    const int bob = items.front().user.name == "bob" ? 0 : 1;
    const plat::Rect at = lobby->GetUserList().itemRect(bob);
    plat::headless::doubleClick(lobby->GetUserList(), {(at.left + at.right) / 2, at.top + 10});
    Settle();
    EXPECT_EQ(lobby->GetSelectedUser(), "bob");
    EXPECT_EQ(CountRecords(CLobbyScreen::kNoRealm), 1);
    EXPECT_EQ(conn.GetState(), CLobbyConnection::kIdle);

    // Not idle: the button does nothing.
    conn.SetState(CLobbyConnection::kAnswering);
    plat::responder::reset();
    lobby->OnChallenge();
    EXPECT_TRUE(plat::responder::records().empty());
    EXPECT_EQ(conn.GetState(), CLobbyConnection::kAnswering);
}

// The screen ends while the challenge button's box is up, here by a close sent to the main
// window from inside the box: nothing more is done with the screen. The desktop's close and
// the lobby's own (a server notice's too) wait for the main loop, but the duel window's close
// is posted on the inner queue, which the box's loop takes.
TEST_F(LobbyScreenTest, AChallengeBoxThatOutlivesTheProgramLeavesTheScreenAlone) {
    lobby->GetUserList().SelectUser("");
    lobby->GetConnection()->SetState(CLobbyConnection::kIdle);
    plat::responder::reset();
    plat::responder::actText(CLobbyScreen::kNoOpponent, [](plat::Dialog&) { CloseMainWindow(); });
    lobby->OnChallenge();
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    EXPECT_EQ(CountRecords(CLobbyScreen::kNoOpponent), 1);
}

TEST_F(LobbyScreenTest, MutedPlayersChatIsLeftOutAndTheMuteOutlivesTheScreen) {
    lobby->AddUser(User("bob"));
    lobby->AddUser(User("warden", 1000, 8));  // protected from muting
    lobby->AddChat("bob: ", "first", false, 136);
    lobby->GetUserList().SelectUser("bob");
    lobby->OnMute(true);
    EXPECT_TRUE(lobby->IsMuted("BOB"));
    EXPECT_TRUE(lobby->GetPanel().showMuteOff);
    EXPECT_EQ(Shown("bob"), "(bob)");
    lobby->AddChat("bob: ", "second", false, 136);
    lobby->AddChat("bob whispers: ", "third", false, 136);
    lobby->AddChat("carol: ", "fourth", false, -1);
    const std::string chat = Chat();
    EXPECT_NE(chat.find("bob: first"), std::string::npos) << chat;
    EXPECT_EQ(chat.find("second"), std::string::npos) << chat;
    EXPECT_EQ(chat.find("third"), std::string::npos) << chat;
    EXPECT_NE(chat.find("carol: fourth"), std::string::npos) << chat;
    // Other players' text stays text.
    lobby->AddChat("carol: ", "{\\rtf1 \\b bold}", false, -1);
    EXPECT_NE(Chat().find("{\\rtf1 \\b bold}"), std::string::npos);

    lobby->GetUserList().SelectUser("warden");
    lobby->OnMute(true);
    EXPECT_FALSE(lobby->IsMuted("warden"));

    // The list is on disk at once: a new screen of the same player reads it.
    app->DestroyView(kLobbyScreen);
    Settle();
    lobby = app->GetScreen<CLobbyScreen>(kLobbyScreen, true);
    ASSERT_NE(lobby, nullptr);
    EXPECT_TRUE(lobby->IsMuted("bob"));
    lobby->AddUser(User("bob"));
    EXPECT_EQ(lobby->GetUserList().Model().Items().front().displayName, "(bob)");
    lobby->GetUserList().SelectUser("bob");
    lobby->OnMute(false);
    EXPECT_FALSE(lobby->IsMuted("bob"));
}

// The chat input is typed in gold on black; the realm box opens to at most 120 pixels.
TEST_F(LobbyScreenTest, TheChatInputIsReadableAndTheRealmBoxKeepsItsHeight) {
    app->SwitchToView(kLobbyScreen, true);
    Settle();
    CChatEdit& input = lobby->GetChatInput();
    EXPECT_EQ(input.rect(), plat::Rect::fromXywh(485, 435, 301, 60));
    lobby->focusItem(input);
    plat::headless::typeText("good luck");
    Settle();
    const plat::Surface shot = plat::headless::snapshot(input);
    int gold = 0;
    const plat::Pixel555 black = plat::toPixel555(plat::rgb(0, 0, 0));
    const plat::Pixel555 ink = plat::toPixel555(CChatEdit::kTextColour);
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) gold += shot.at(x, y) == ink;
    EXPECT_GT(gold, 40);
    EXPECT_EQ(shot.at(shot.width() - 3, shot.height() - 3), black);

    plat::DropDown* box = lobby->GetRealmBox();
    ASSERT_NE(box, nullptr);
    for (int i = 0; i < 20; ++i) box->addString("Realm " + std::to_string(i));
    const plat::Rect field = box->screenRect();
    EXPECT_EQ(field.height(), 22);
    plat::headless::click(*box, {field.width() - 8, 10});
    ASSERT_TRUE(box->isDroppedDown());
    int listBottom = -1;
    for (plat::Window* w : plat::topLevelWindows())
        if (w->isVisible() && w->screenRect().top == field.bottom) listBottom = w->screenRect().bottom;
    EXPECT_GT(listBottom - field.top, 90);
    EXPECT_LE(listBottom - field.top, 120);
    box->showDropDown(false);
}

// The keyboard is the chat input's: what the player types lands there as soon as the lobby
// is shown, and again after a box over the lobby closes, whichever control the click that
// led to it pressed; Return sends the line.
TEST_F(LobbyScreenTest, TypingGoesToTheChatInputWhenTheLobbyOpensAndAfterABoxOverIt) {
    app->SwitchToView(kLobbyScreen, true);
    Settle();
    EXPECT_TRUE(TypedIntoTheChat("hello all"));

    CLobbyConnection& conn = *lobby->GetConnection();
    lobby->AddUser(User("alice"));
    lobby->AddUser(User("bob"));
    CUserListCtrl& list = lobby->GetUserList();
    const auto clickUser = [&](const std::string& nick, bool twice) {
        const auto& items = list.Model().Items();
        const int at = items.front().user.name == nick ? 0 : 1;
        const plat::Rect r = list.itemRect(at);
        const plat::Point p{(r.left + r.right) / 2, r.top + 10};
        twice ? plat::headless::doubleClick(list, p) : plat::headless::click(list, p);
    };
    struct Case {
        const char* box;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"a double click's refusal", [&] { clickUser("bob", true); }},
        {"the challenge question", [&] {
             clickUser("bob", false);
             conn.SetPartner("bob");
             conn.SetState(CLobbyConnection::kAnswering);
             lobby->OnChallengeReceived();
         }},
        {"the server's notice after a click on the whisper button", [&] {
             list.SelectUser("bob");
             plat::headless::click(*lobby->child(CLobbyScreen::IDC_WSPSET), {5, 5});
             lobby->ShowMessage("The lobby closes soon", "");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        plat::pumpUntil(nullptr, 1000);  // no click of a case makes a double click with the last
        conn.SetState(CLobbyConnection::kIdle);
        plat::responder::reset();
        c.open();
        Settle();
        EXPECT_EQ(plat::responder::records().size(), 1u);
        EXPECT_TRUE(TypedIntoTheChat(std::string("after ") + c.box));
    }
}

// The "Connecting" picture of a web button takes no keys: typing goes on into the chat input
// while it is up, and after it closes by itself.
TEST_F(LobbyScreenTest, TypingGoesToTheChatInputWhileTheConnectingPictureIsUpAndAfter) {
    const ScopedEnv browser("ORVALIS_BROWSER", "/bin/true");
    CLobbyScreen::InstallConnectionPopups();
    const auto pictureUp = [] {
        for (plat::Window* w : plat::topLevelWindows())
            if (dynamic_cast<CConnectionsDlg*>(w) && w->isVisible()) return true;
        return false;
    };
    app->SwitchToView(kLobbyScreen, true);
    Settle();
    plat::headless::click(*lobby->child(CLobbyScreen::IDC_LOBBYHELP), {10, 10});
    ASSERT_TRUE(pictureUp());
    EXPECT_TRUE(TypedIntoTheChat("while the picture is up"));
    plat::pumpUntil([&] { return !pictureUp(); }, 5000);
    ASSERT_FALSE(pictureUp());
    EXPECT_TRUE(TypedIntoTheChat("after the picture"));
    QM_Misc::SetBrowserPopup({});
    CContentsView::SetDeckEditorPopup({});
}

// The program's end asked for while the lobby connects from a screen that may be left (as
// after a duel), in the first second of the "Connecting" picture: the lobby and its
// connection are on the stack then, so the program ends once the connection is over.
TEST_F(LobbyScreenTest, ClosingWhileTheLobbyConnectsEndsTheProgramAfterwards) {
    ASSERT_EQ(app->GetCurrentIndex(), kSplashScreen);
    plat::Window caller, closer;
    ASSERT_TRUE(plat::ensureHiddenTimerWindow(caller));
    ASSERT_TRUE(plat::ensureHiddenTimerWindow(closer));
    bool returned = false, frameWhenConnected = false;
    caller.setTimer(1, 10, [&](std::uintptr_t) {
        caller.killTimer(1);
        closer.setTimer(1, 300, [&](std::uintptr_t) {
            closer.killTimer(1);
            plat::input::closeRequest();
        });
        app->GetDocument()->InitLobby();
        frameWhenConnected = app->GetMainFrame() != nullptr;
        returned = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return returned; }, 30000));
    EXPECT_TRUE(frameWhenConnected);
    Settle();
    EXPECT_EQ(app->GetMainFrame(), nullptr);
}

TEST_F(LobbyScreenTest, NoRealmsSendThePlayerBackToTheContents) {
    lobby->ShowRealms({}, -1);
    Settle();
    EXPECT_EQ(CountRecords(CLobbyScreen::kNoRealms), 1);
    EXPECT_EQ(app->GetCurrentIndex(), kContentsScreen);
}

TEST_F(LobbyScreenTest, TheChallengeQuestionIsAskedLaterAndCanBeClosedFromOutside) {
    CLobbyConnection& conn = *lobby->GetConnection();
    lobby->AddUser(User("bob"));
    conn.SetPartner("bob");
    conn.SetState(CLobbyConnection::kAnswering);

    // Asked from the loop, never inside the caller (the socket's receive handler).
    bool closed = false;
    plat::responder::actText("You have been challenged by bob. Do you accept the challenge?", [&](plat::Dialog&) {
        EXPECT_TRUE(lobby->IsQuestionOpen());
        lobby->CloseChallengeQuestion();  // as a time-out or the partner leaving does
        closed = true;
    });
    lobby->OnChallengeReceived();
    EXPECT_FALSE(lobby->IsQuestionOpen());
    Settle();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(lobby->IsQuestionOpen());
    EXPECT_EQ(conn.GetState(), CLobbyConnection::kAnswering);  // no answer was sent

    // Closed while a box that opened over it meanwhile is up (a browser program that failed
    // late): the box keeps its own answer, and the question closes once it has gone.
    plat::responder::reset();
    int boxAnswer = 0;
    plat::responder::actText("You have been challenged by bob.", [&](plat::Dialog&) {
        plat::responder::actText("could not be opened", [&](plat::Dialog&) {
            lobby->CloseChallengeQuestion();
        }, plat::id::Ok);
        boxAnswer = plat::messageBox(nullptr, "The page could not be opened.", "", plat::mb::Ok);
        EXPECT_TRUE(lobby->IsQuestionOpen());
    }, plat::id::Yes);
    lobby->OnChallengeReceived();
    Settle();
    EXPECT_EQ(boxAnswer, plat::id::Ok);
    EXPECT_FALSE(lobby->IsQuestionOpen());
    EXPECT_EQ(conn.GetState(), CLobbyConnection::kAnswering);  // the question's Yes was not sent

    // A challenge that is over before its question comes up asks nothing.
    plat::responder::reset();
    lobby->OnChallengeReceived();
    conn.SetState(CLobbyConnection::kIdle);
    Settle();
    EXPECT_TRUE(plat::responder::records().empty());
}

// ---- Chat through the reference server ----

class LobbyChatTest : public ShellTest {};

// The first line said to a player who has just come in: a canned lobby sends alice's
// "hello bob" at each point it can reach bob's program after his JOIN (with the reply to
// it, before the list of users, after it). The program walked into the lobby shows it once
// whichever came first, and lists alice.
TEST_F(LobbyChatTest, ALineSaidAsThePlayerJoinsIsShown) {
    plat::setClockMode(plat::ClockMode::Real);
    plat::responder::answerText("Couldn't connect to that server", plat::id::Yes, -1);
    const std::string join = ":bob!bob@orvalis JOIN #Unranked 135:1000,0/0/0/0,0,100,0,1/2,0:bob+plays+any+time\n";
    const std::string hello = ":alice!alice@orvalis PRIVMSG #Unranked :CHAT_hello_bob\n";
    const std::string users =
        ":orvalis 352 bob #Unranked alice orvalis orvalis alice H :0 135:1000,0/0/0/0,0,100,0,2/2,0:alice+waits\n"
        ":orvalis 352 bob #Unranked bob orvalis orvalis bob H :0 135:1000,0/0/0/0,0,100,0,1/2,0:bob+plays+any+time\n"
        ":orvalis 315 bob #Unranked :End of WHO list\n";
    struct Case {
        const char* when;
        std::string afterJoin, afterWho;
    };
    const Case cases[] = {
        {"with the reply to the JOIN", join + hello, users},
        {"before the list of users", join, hello + users},
        {"after the list of users", join, users + hello},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        Settle();  // the quit of the program before
        orv_test::FakeServer lobbyServer([](const std::string& ch) { return "PING :" + orv_test::ServerPing(ch) + "\n"; },
                                         std::chrono::seconds(120), [&c](const std::string& line) -> std::string {
                                             if (line.rfind("USER ", 0) == 0) return ":orvalis 001 bob :Welcome, bob\n";
                                             if (line == "LIST")
                                                 return ":orvalis 321 bob :Users  Name\n"
                                                        ":orvalis 322 bob #Unranked 1 :Open+Realm~Any~U\n"
                                                        ":orvalis 323 bob :End of LIST\n";
                                             if (line == "JOIN #Unranked") return c.afterJoin;
                                             if (line == "WHO #Unranked") return c.afterWho;
                                             return {};
                                         });
        std::atomic<int> webPort{0};
        orv_test::CannedServer web([&](const std::string&) {
            return orv_test::CannedServer::Answer(200, "www 127.0.0.1:" + std::to_string(webPort.load()) +
                                                           "\nlobby 127.0.0.1:" + std::to_string(lobbyServer.port()) +
                                                           "\n");
        });
        webPort = web.port();
        ScopedEnv webEnv("ORVALIS_WEB_SERVER", web.address().c_str());
        QM_Misc::ResetConfig();
        CVelmoraApp app;
        ASSERT_TRUE(app.InitInstance());
        ASSERT_EQ(lobbywalk::WalkIntoLobby(app, "bob", "sesame"), 0) << ReadLog();
        auto* lobby = dynamic_cast<CLobbyScreen*>(app.GetSlot(kLobbyScreen)->GetWnd());
        ASSERT_NE(lobby, nullptr);
        const std::string line = "alice: hello bob";
        EXPECT_TRUE(PumpUntil(
            [&] {
                return lobby->GetConnection()->GetState() == CLobbyConnection::kIdle &&
                       lobby->GetUserList().FindUser("alice") &&
                       lobby->GetChatDisplay().text().find(line) != std::string::npos;
            },
            30000))
            << lobby->GetChatDisplay().text();
        const std::string chat = lobby->GetChatDisplay().text();
        EXPECT_EQ(chat.find(line), chat.rfind(line)) << chat;
        lobbyServer.Hangup();
    }
    QM_Misc::ResetConfig();
}

// alice mutes bob with the mute button; then bob (muted) and bo (not muted) send every
// kind of line through the server. Who spoke is the nick the server gave: nothing of bob's
// shows, and nothing of bo's reads as bob's.
TEST_F(LobbyChatTest, MutedNicksAreNotHeardAndNoLineReadsAsAnothersNick) {
    plat::setClockMode(plat::ClockMode::Real);
    // The demo accounts and a player named "bo".
    orv::test::TempDir seed("chat_seed");
    fs::copy(orv_test::SeedDir(), seed.path(), fs::copy_options::recursive);
    std::ofstream(seed.path() / "accounts.txt", std::ios::app) << "bo\n";
    fs::copy_file(seed.path() / "collections" / "bob.txt", seed.path() / "collections" / "bo.txt");
    orv::test::TempDir data("chat_data");
    orv_test::ServerProcess server({"--port", "0", "--data", data.path().string(), "--seed", seed.path().string()});
    ASSERT_GT(server.port(), 0) << server.output();
    ScopedEnv web("ORVALIS_WEB_SERVER", ("127.0.0.1:" + std::to_string(server.port())).c_str());
    QM_Misc::ResetConfig();

    // A login the busy server has not answered in time is tried again, as a player would.
    plat::responder::answerText("Couldn't connect to that server", plat::id::Yes, -1);
    CVelmoraApp app;
    ASSERT_TRUE(app.InitInstance());
    // The window bears the product's name from the first screen on.
    EXPECT_EQ(app.GetMainFrame()->text(), "Orvalis");
    ASSERT_EQ(lobbywalk::WalkIntoLobby(app, "alice", orv_test::DemoPassword()), 0);
    auto* lobby = dynamic_cast<CLobbyScreen*>(app.GetSlot(kLobbyScreen)->GetWnd());
    ASSERT_NE(lobby, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return lobby->GetConnection()->GetState() == CLobbyConnection::kIdle; }, 20000));
    EXPECT_EQ(app.GetMainFrame()->text(), "Orvalis: Open Realm (as alice)");

    // The other players: lobby connections of this process whose views only record.
    std::map<std::string, std::pair<std::unique_ptr<FakeView>, std::unique_ptr<CLobbyConnection>>> peers;
    for (const char* name : {"bob", "bo"}) {
        auto& peer = peers[name];
        auto& view = peer.first;
        auto& conn = peer.second;
        view = std::make_unique<FakeView>();
        view->local = CRealmUser(name);
        view->password = orv_test::DemoPassword();
        conn = std::make_unique<CLobbyConnection>(view.get());
        int result = 0;
        ASSERT_TRUE(conn->ConnectTo({"127.0.0.1", server.PortOf("lobby")}, 20, result)) << name;
        ASSERT_TRUE(PumpUntil([&] { return !view->realms.empty(); }, 10000)) << name;
        conn->JoinRealmNamed("#Unranked");
        ASSERT_TRUE(PumpUntil([&] { return conn->GetState() == CLobbyConnection::kIdle; }, 10000)) << name;
    }
    CUserListCtrl& list = lobby->GetUserList();
    ASSERT_TRUE(PumpUntil([&] { return list.FindUser("bob") && list.FindUser("bo"); }, 10000));

    // A click on a user's icon selects it.
    const auto clickUser = [&](const std::string& nick) {
        const auto& items = list.Model().Items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].user.name != nick) continue;
            const plat::Rect at = list.itemRect(static_cast<int>(i));
            plat::headless::click(list, {(at.left + at.right) / 2, at.top + 10});
        }
        plat::pumpPending();
        return lobby->GetSelectedUser() == nick;
    };
    // The mute button on bob.
    ASSERT_TRUE(clickUser("bob"));
    ASSERT_TRUE(lobbywalk::ClickControl(app, kLobbyScreen, CLobbyScreen::IDC_MUTEON));
    ASSERT_TRUE(lobby->IsMuted("bob"));

    struct Line {
        const char* sender;
        const char* text;
        bool whisper;
        const char* shown;  // what alice reads; null: nothing
    };
    const Line lines[] = {
        {"bob", "plain words", false, nullptr},
        {"bob", "/e's sword glows", false, nullptr},
        {"bob", "/n", false, nullptr},
        {"bob", "/n to all", false, nullptr},
        {"bob", "//joined text", false, nullptr},
        {"bob", "a secret", true, nullptr},
        {"bo", "plain words", false, "bo: plain words"},
        {"bo", "/e's sword glows", false, "bo's sword glows"},
        {"bo", "/eb: hello", false, "bo b: hello"},
        {"bo", "/n", false, "bo nods"},
        {"bo", "/n to all", false, "bo nods:  to all"},
        {"bo", "//joined text", false, "bo//joined text"},
        {"bo", "a secret", true, "bo whispers: a secret"},
        {"bo", "the end", false, "bo: the end"},
    };
    for (const Line& l : lines) {
        auto& [view, conn] = peers[l.sender];
        view->whisper = l.whisper;
        view->selected = l.whisper ? "alice" : "";
        conn->SendChat(l.text);
        // Within the server's flood limit (two lines a second once the burst is spent).
        plat::pumpUntil(nullptr, 500);
    }
    ASSERT_TRUE(PumpUntil([&] { return lobby->GetChatDisplay().text().find("bo: the end") != std::string::npos; },
                          10000))
        << lobby->GetChatDisplay().text();
    const std::string chat = lobby->GetChatDisplay().text();
    for (const Line& l : lines) {
        SCOPED_TRACE(std::string(l.sender) + " " + l.text);
        if (l.shown) {
            EXPECT_NE(chat.find(l.shown), std::string::npos) << chat;
        }
    }
    // Nothing of bob's, and no line that reads as bob's; an action line takes one line.
    EXPECT_EQ(chat.find("bob"), std::string::npos) << chat;
    EXPECT_EQ(chat.find("\n\r\n"), std::string::npos) << chat;
    EXPECT_EQ(chat.find("\n\n"), std::string::npos) << chat;

    // The challenge question names the one challenged while it is open.
    ASSERT_TRUE(clickUser("bo"));
    std::string statusWhileAsked;
    plat::responder::actText("Do you wish to challenge bo?", [&](plat::Dialog& d) {
        statusWhileAsked = lobby->GetPanel().status;
        d.endDialog(plat::id::No);
    });
    ASSERT_TRUE(lobbywalk::ClickControl(app, kLobbyScreen, CLobbyScreen::IDC_CHALLENGE));
    EXPECT_EQ(statusWhileAsked, "Challenging bo...");
    EXPECT_EQ(lobby->GetConnection()->GetState(), CLobbyConnection::kIdle);

    // A line typed and not yet sent, as the player sees it.
    lobby->focusItem(lobby->GetChatInput());
    plat::headless::typeText("good luck, bo");
    plat::pumpUntil(nullptr, 100);
    std::string error;
    EXPECT_TRUE(plat::savePng(plat::headless::snapshot(*app.GetMainFrame()), (kStartDir / "lobby_chat_typed.png").string(),
                              &error))
        << error;
    peers.clear();
    EXPECT_EQ(server.Stop(), 0);
}

// A refused login on the way into the lobby is said once, in one box with the server's
// reason: a wrong password, and the wait the server asks for once an account was guessed at
// too often from this address (900). The program is back on the login screen, and the
// closing connection asks nothing more.
TEST_F(LobbyChatTest, ARefusedLoginIsOneBoxWithTheServersReason) {
    plat::setClockMode(plat::ClockMode::Real);
    orv::test::TempDir data("refusal_data");
    orv_test::ServerProcess server({"--port", "0", "--data", data.path().string(), "--seed",
                                    orv_test::SeedDir().string()});
    ASSERT_GT(server.port(), 0) << server.output();
    const int lobbyPort = server.PortOf("lobby");
    ASSERT_GT(lobbyPort, 0) << server.output();
    ScopedEnv web("ORVALIS_WEB_SERVER", ("127.0.0.1:" + std::to_string(server.port())).c_str());
    QM_Misc::ResetConfig();

    struct Case {
        const char* what;
        std::string password;
        int wrongGuessesBefore;  // by other connections from this address
        std::regex box;
    };
    const Case cases[] = {
        {"a wrong password", "not-the-password", 0,
         std::regex(std::regex_replace(std::string(QM_IRCSock::kIncorrectLoginText), std::regex("[.?]"), "\\$&"))},
        // With the wrong password above, five wrong guesses: the right one must wait.
        {"too many attempts", orv_test::DemoPassword(), 4,
         std::regex("Connection to server failed: Too many attempts, wait [0-9]+ s")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settle();  // the quit the last program's main window posted as it went
        CVelmoraApp app;
        ASSERT_TRUE(app.InitInstance());
        for (int i = 0; i < c.wrongGuessesBefore; ++i) {
            QM_IRCSock guess;
            EXPECT_EQ(guess.Connect("carol", "carol", "", "wrong" + std::to_string(i), "127.0.0.1", lobbyPort, true, 60),
                      QM_IRCSock::kConnectLoginFailed);
        }
        plat::responder::reset();
        plat::responder::answerText("Couldn't connect to that server", plat::id::Yes, -1);
        EXPECT_EQ(lobbywalk::WalkIntoLobby(app, "carol", c.password), 5);
        EXPECT_EQ(app.GetCurrentIndex(), kLoginScreen);
        // A close of the connection that came late would ask its question now.
        plat::pumpUntil(nullptr, 500);
        std::vector<std::string> boxes;
        for (const auto& r : plat::responder::records()) {
            // A first attempt the busy server did not answer in time is no part of the refusal.
            if (r.text.find("Timed out while connecting") == 0 || r.text.find("Couldn't connect to that server") == 0)
                continue;
            boxes.push_back(r.text);
        }
        ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
        EXPECT_TRUE(std::regex_match(boxes[0], c.box)) << boxes[0];
    }
    EXPECT_EQ(server.Stop(), 0);
}

// Duel while the server announces maintenance: each press says so and ends on the login
// screen. Once the server runs normally again (restarted on its ports), the next Duel
// reaches the lobby: the maintenance answer is asked again, not kept from the first press.
TEST_F(LobbyChatTest, DuelAfterMaintenanceReachesTheLobbyOnceItIsUp) {
    plat::setClockMode(plat::ClockMode::Real);
    constexpr const char* kMaintenance = "The game server is currently off-line for maintenance.";
    orv::test::TempDir data("maintenance_data");
    std::vector<std::string> args = {"--data", data.path().string(), "--seed", orv_test::SeedDir().string()};
    std::vector<std::string> downArgs = args;
    downArgs.insert(downArgs.end(), {"--port", "0", "--lobby-down"});
    auto down = std::make_unique<orv_test::ServerProcess>(downArgs);
    ASSERT_GT(down->port(), 0) << down->output();
    ASSERT_GT(down->PortOf("lobby"), 0) << down->output();
    ASSERT_GT(down->PortOf("game"), 0) << down->output();
    // The server comes back on the ports it had.
    args.insert(args.end(), {"--port", std::to_string(down->port()), "--lobby-port",
                             std::to_string(down->PortOf("lobby")), "--game-port", std::to_string(down->PortOf("game"))});
    ScopedEnv web("ORVALIS_WEB_SERVER", ("127.0.0.1:" + std::to_string(down->port())).c_str());
    QM_Misc::ResetConfig();

    plat::responder::answerText("Couldn't connect to that server", plat::id::Yes, -1);
    CVelmoraApp app;
    ASSERT_TRUE(app.InitInstance());
    const std::string password = orv_test::DemoPassword();
    ASSERT_EQ(lobbywalk::WalkIntoLobby(app, "alice", password), 5);
    EXPECT_EQ(app.GetCurrentIndex(), kLoginScreen);
    EXPECT_EQ(CountRecords(kMaintenance), 1);
    // Still in maintenance: said again.
    EXPECT_EQ(lobbywalk::LogInAndDuel(app, "alice", password), 5);
    EXPECT_EQ(app.GetCurrentIndex(), kLoginScreen);
    EXPECT_EQ(CountRecords(kMaintenance), 2);

    ASSERT_EQ(down->Stop(), 0);
    down.reset();
    orv_test::ServerProcess up(args);
    ASSERT_GT(up.port(), 0) << up.output();
    std::string boxes;
    ASSERT_EQ(lobbywalk::LogInAndDuel(app, "alice", password), 0) << [&] {
        for (const auto& r : plat::responder::records()) boxes += r.text + "\n";
        return boxes;
    }();
    auto* lobby = lobbywalk::Lobby(app);
    ASSERT_NE(lobby, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return lobby->GetConnection()->GetState() == CLobbyConnection::kIdle; }, 20000));
    EXPECT_EQ(CountRecords(kMaintenance), 2);
    app.SwitchToView(kContentsScreen, true);
    Settle();
    EXPECT_EQ(up.Stop(), 0);
    QM_Misc::ResetConfig();
}

// The operator removes a player who is in the lobby: the server closes the connection. The
// socket's question is asked (and answered No); after it the lobby does not pass for
// connected: its status says the connection is closed, no user is listed, chat, challenge
// and the realm box are off, and Return leads back; Duel then ends on the login screen with
// the server's refusal.
TEST_F(LobbyChatTest, APlayerRemovedWhileInTheLobbyIsToldItIsClosed) {
    plat::setClockMode(plat::ClockMode::Real);
    orv::test::TempDir data("removed_data");
    const std::vector<std::string> store = {"--data", data.path().string(), "--seed", orv_test::SeedDir().string()};
    orv_test::ServerProcess server(store);
    ASSERT_GT(server.port(), 0) << server.output();
    ScopedEnv web("ORVALIS_WEB_SERVER", ("127.0.0.1:" + std::to_string(server.port())).c_str());
    QM_Misc::ResetConfig();

    plat::responder::answerText("Couldn't connect to that server", plat::id::Yes, -1);
    CVelmoraApp app;
    ASSERT_TRUE(app.InitInstance());
    ASSERT_EQ(lobbywalk::WalkIntoLobby(app, "alice", orv_test::DemoPassword()), 0);
    CLobbyScreen* lobby = lobbywalk::Lobby(app);
    ASSERT_NE(lobby, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return lobby->GetConnection()->GetState() == CLobbyConnection::kIdle; }, 20000));
    ASSERT_TRUE(PumpUntil([&] { return lobby->GetUserList().FindUser("alice") != nullptr; }, 10000));

    std::string out;
    std::vector<std::string> remove = store;
    remove.insert(remove.end(), {"--remove-player", "alice"});
    ASSERT_EQ(orv_test::ServerProcess::RunWithInput(remove, "", out), 0) << out;

    constexpr const char* kBroken = "Connection to server broken. Would you like to record further error information?";
    const std::string closed = "Connection to server closed. Press Return to go back.";
    EXPECT_TRUE(PumpUntil([&] { return CountRecords(kBroken) == 1 && lobby->GetPanel().status == closed; }, 20000))
        << CountRecords(kBroken) << " question(s); status: " << lobby->GetPanel().status;
    const UserPanelTexts panel = lobby->GetPanel();
    EXPECT_FALSE(panel.waitCursor);
    EXPECT_FALSE(panel.challengeEnabled);
    EXPECT_TRUE(lobby->GetUserList().Model().Items().empty());
    for (int id : {CLobbyScreen::IDC_CHATINPUT, CLobbyScreen::IDC_SEND, CLobbyScreen::IDC_REALMS}) {
        SCOPED_TRACE(id);
        ASSERT_NE(lobby->child(id), nullptr);
        EXPECT_FALSE(lobby->child(id)->isEnabled());
    }
    EXPECT_EQ(CountRecords(kBroken), 1);
    lobby->Redraw();
    std::string error;
    plat::savePng(plat::headless::snapshot(*app.GetMainFrame()), (kStartDir / "lobby_closed.png").string(), &error);

    ASSERT_TRUE(lobbywalk::ClickControl(app, kLobbyScreen, CLobbyScreen::IDC_RETURN));
    EXPECT_EQ(app.GetCurrentIndex(), kContentsScreen);
    Settle();
    ASSERT_TRUE(lobbywalk::ClickControl(app, kContentsScreen, 112));
    EXPECT_EQ(app.GetCurrentIndex(), kLoginScreen);
    EXPECT_EQ(CountRecords(QM_IRCSock::kIncorrectLoginText), 1);
    EXPECT_EQ(server.Stop(), 0);
    QM_Misc::ResetConfig();
}

// ---- Two programs through the reference server ----

// What one player's program does, in a child process: exit status 0 when every step
// passed, else the number of the step that failed.
struct PlayerScript {
    std::string name;
    std::string peer;
    std::string password;
    bool challenger;
    fs::path out;      // the duel's details, one "key=value" a line
    fs::path peerOut;  // the other player's
};

int RunPlayer(const PlayerScript& s) {
    plat::headless::install({1024, 768});
    plat::setClockMode(plat::ClockMode::Real);
    plat::responder::install();
    plat::responder::reset();
    plat::responder::answerText("Do you wish to challenge", plat::id::Yes);
    // A login the busy server has not answered in time is tried again with more patience, as
    // a player would: the server checks each password in turn (a deliberately slow hash).
    plat::responder::answerText("Couldn't connect to that server", plat::id::Yes, -1);
    QM_Misc::SetRegistryKey("Quillmark", "Velmora");
    QM_Misc::WriteProfileInt("", "LogLevel", 8);
    QM_Misc::ResetConfig();  // the server lists of earlier tests in this process

    // The deck for the duel: one built from the collection in the chooser.
    plat::responder::act(CChooseDeckDlg::kTemplateId,
                         [](plat::Dialog& d) { d.item<plat::Button>(CChooseDeckDlg::kBuildButton)->click(); });

    // The program as it starts: the real duel window and the launcher of network duels.
    CVelmoraApp app;
    std::ofstream out(s.out);
    CMageWindow::Install(app);
    InstallNetworkDuels();
    CLobbyScreen::SetDuelLauncher([&out](CVelmoraDoc& doc) {
        out << "opponent=" << doc.GetOpponent() << "\nedge=" << doc.GetEdge() << "\nchannel=" << doc.GetChannel()
            << "\nport=" << doc.GetGameServer().port << "\n";
        out.flush();
        return LaunchNetworkDuel(doc);
    });
    if (!app.InitInstance()) return 1;
    // The challenged player accepts; what its lobby chat showed stays readable once the duel
    // has replaced the lobby.
    const lobbywalk::ChatSeen chat(app, plat::id::Yes);
    const auto click = [&](int screen, int id) { return lobbywalk::ClickControl(app, screen, id); };
    // Splash, login (typed), contents, then DUEL into the lobby.
    if (const int failed = lobbywalk::WalkIntoLobby(app, s.name, s.password)) return failed;
    auto* lobby = dynamic_cast<CLobbyScreen*>(app.GetSlot(kLobbyScreen)->GetWnd());
    if (!lobby) return 6;
    if (!PumpUntil([&] { return lobby->GetConnection()->GetState() == CLobbyConnection::kIdle; }, 20000)) return 7;
    // The peer's login may need the second, longer attempt.
    if (!PumpUntil([&] { return lobby->GetUserList().FindUser(s.peer) != nullptr; }, 60000)) return 8;

    // A click on the peer selects it and shows its billboard; each says hello and waits
    // for the other's. The challenged side may be challenged, accept and leave the lobby for
    // the duel while it still types (the challenge follows the challenger's hello): from the
    // line sent on, the lobby is looked up afresh and its chat read as the player read it.
    CUserListCtrl& list = lobby->GetUserList();
    int peerItem = -1;
    for (std::size_t i = 0; i < list.Model().Items().size(); ++i)
        if (list.Model().Items()[i].user.name == s.peer) peerItem = static_cast<int>(i);
    const plat::Rect at = list.itemRect(peerItem);
    plat::headless::click(list, {(at.left + at.right) / 2, at.top + 10});
    plat::pumpPending();
    if (lobby->GetSelectedUser() != s.peer || lobby->GetPanel().status != s.peer + " plays any time") return 14;
    lobby->focusItem(lobby->GetChatInput());
    plat::headless::typeText("hello " + s.peer);
    plat::headless::pressKey(plat::key::Return);
    lobby = lobbywalk::Lobby(app);
    if (lobby && !lobby->GetChatInput().text().empty()) return 9;
    if (!PumpUntil([&] { return chat.Shows(s.peer + ": hello " + s.name); }, 20000)) return 10;

    if (s.challenger) {
        // Nobody challenges the challenger: its lobby stays.
        if (!(lobby = lobbywalk::Lobby(app))) return 11;
        plat::pumpUntil(nullptr, 300);
        lobby->Redraw();
        std::string error;
        plat::savePng(plat::headless::snapshot(*app.GetMainFrame()), (kStartDir / "lobby_screen.png").string(), &error);
        if (lobby->GetChallengeButton().GetCaption() != "Challenge " + s.peer) return 11;
        if (!click(kLobbyScreen, CLobbyScreen::IDC_CHALLENGE)) return 12;
    }
    // PLAY starts the duel: the launcher hears the details and screen 4 opens; its set-up
    // downloads the collection, the deck is chosen, and the handshake on the game channel
    // starts the board.
    if (!PumpUntil([&] { return app.GetCurrentIndex() == kDuelScreen; }, 30000)) return 13;
    const auto window = [&] {
        CSwitchableView* slot = app.GetSlot(kDuelScreen);
        return slot ? dynamic_cast<CMageWindow*>(slot->GetWnd()) : nullptr;
    };
    if (!PumpUntil([&] { return window() && window()->GetGameAgent() && window()->GetChatAgent(); }, 30000))
        return 15;
    CMageWindow& duel = *window();
    if (duel.GetDuelDeck().GetCardCount() < 30) return 16;
    out << "seed=" << duel.GetChatAgent()->GetSeed() << "\nhash=" << DuelStateHash(DumpDuelState(duel)) << "\n";
    out.close();
    // Both boards stand before either program ends.
    const auto peerStarted = [&] {
        std::ifstream in(s.peerOut);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.find("hash=") != std::string::npos;
    };
    if (!PumpUntil(peerStarted, 30000)) return 17;
    return 0;
}

class TwoPlayers : public ::testing::Test {};

TEST_F(TwoPlayers, LogInSeeEachOtherChatChallengeAndAccept) {
    orv::test::TempDir data("two_players_data");
    orv_test::ServerProcess server({"--port", "0", "--data", data.path().string(), "--seed",
                                    orv_test::SeedDir().string()});
    ASSERT_GT(server.port(), 0) << server.output();
    const std::string password = orv_test::DemoPassword();
    ASSERT_FALSE(password.empty());
    orv::test::ScopedEnv web("ORVALIS_WEB_SERVER", ("127.0.0.1:" + std::to_string(server.port())).c_str());

    struct Child {
        PlayerScript script;
        std::unique_ptr<orv::test::TempDir> home;
        pid_t pid = -1;
        int status = -1;
    };
    Child players[2] = {{{"alice", "bob", password, true, {}, {}}, nullptr},
                        {{"bob", "alice", password, false, {}, {}}, nullptr}};
    for (Child& c : players) {
        c.home = std::make_unique<orv::test::TempDir>("two_players_" + c.script.name);
        c.script.out = c.home->path() / "duel.txt";
    }
    players[0].script.peerOut = players[1].script.out;
    players[1].script.peerOut = players[0].script.out;
    for (Child& c : players) {
        c.pid = ::fork();
        ASSERT_GE(c.pid, 0);
        if (c.pid == 0) {
            ::setenv("ORVALIS_HOME", c.home->path().c_str(), 1);
            int status = 99;
            try {
                status = RunPlayer(c.script);
            } catch (...) {
            }
            ::_exit(status);
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    for (Child& c : players) {
        while (::waitpid(c.pid, &c.status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(c.pid, SIGKILL);
                ::waitpid(c.pid, &c.status, 0);
                c.status = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    auto readFile = [](const fs::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (Child& c : players) {
        const bool ok = c.status >= 0 && WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0;
        std::string log;
        for (const auto& entry : fs::recursive_directory_iterator(c.home->path()))
            if (entry.path().filename().string().rfind("orvalis_log", 0) == 0) log += readFile(entry.path());
        EXPECT_TRUE(ok) << c.script.name << " stopped at step "
                        << (c.status >= 0 && WIFEXITED(c.status) ? WEXITSTATUS(c.status) : -1) << "\n"
                        << log.substr(log.size() > 6000 ? log.size() - 6000 : 0);
        // No secret reaches the log, and nothing the programs sent each other was refused.
        EXPECT_EQ(log.find(password), std::string::npos) << c.script.name;
        EXPECT_EQ(log.find("GLITCH"), std::string::npos) << c.script.name << "\n" << log;
    }
    const std::string alice = readFile(players[0].script.out);
    const std::string bob = readFile(players[1].script.out);
    EXPECT_NE(alice.find("opponent=bob\nedge=1\n"), std::string::npos) << alice;
    EXPECT_NE(bob.find("opponent=alice\nedge=0\n"), std::string::npos) << bob;
    const auto channel = [](const std::string& text) {
        const auto at = text.find("channel=");
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    };
    EXPECT_EQ(channel(alice).rfind("channel=#g", 0), 0u) << alice;
    EXPECT_EQ(channel(alice), channel(bob));
    // Both duel windows started their boards from the one seed of the handshake.
    const auto value = [](const std::string& text, const std::string& key) {
        const auto at = text.find("\n" + key + "=");
        return at == std::string::npos ? std::string("none") : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    };
    EXPECT_NE(value(alice, "seed"), "none") << alice;
    EXPECT_NE(value(alice, "seed"), "seed=-1") << alice;
    EXPECT_EQ(value(alice, "seed"), value(bob, "seed"));
    EXPECT_EQ(value(alice, "hash"), value(bob, "hash"));
    EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
