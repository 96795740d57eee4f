// The whole system as two players use it, on loopback: the server program; for each player
// the deck editor (headless, a process of its own) building a deck from the player's
// collection and saving it, then the game program (headless, a process of its own): the
// login, the lobby, chat, the challenge and its acceptance, the deck chosen, the duel's chat, a whole duel
// played by a bot through the duel window's own controls to a result, and the way back into
// the lobby. Afterwards the server's store holds the duel, its result and both players'
// changed records, and no program's log holds a glitch or the password.
#include <execinfo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/card_data.h"
#include "common/config_download.h"
#include "common/deck.h"
#include "common/game_message_box.h"
#include "common/picture_popup.h"
#include "common/registry.h"
#include "common/server_config.h"
#include "common/spell_cost.h"
#include "deckeditor/deck_editor_app.h"
#include "deckeditor/deck_editor_wnd.h"
#include "deckeditor/deck_house_dlg.h"
#include "duel_bot.h"
#include "common/deck_chooser_dlg.h"
#include "game/duel/game_result.h"
#include "game/duel/mage_window.h"
#include "game/duel/menu_dlg.h"
#include "game/duel/order_agents.h"
#include "game/lobby/chat_agent.h"
#include "game/shell/lobby_login_view.h"
#include "game/shell/lobby_screen.h"
#include "game/shell/network_duels.h"
#include "game/shell/velmora_app.h"
#include "tests/game/shell/lobby_walk.h"
#include "game/shell/velmora_doc.h"
#include "platform/backend/headless/headless.h"
#include "platform/core/clock.h"
#include "platform/core/event_loop.h"
#include "platform/core/keys.h"
#include "platform/sys/process.h"
#include "platform/ui/button.h"
#include "platform/ui/edit.h"
#include "platform/ui/list_box.h"
#include "platform/ui/responder.h"
#include "server/store.h"
#include "server_process.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDeckName = "Road Deck";
// A duel the bots have not ended by then is conceded by the challenger: still a result.
constexpr int kMostTurns = 90;
constexpr double kClockScale = 10.0;

plat::Point Mid(const plat::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

std::string ReadText(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits up to ms of real time, whatever the layer's clock runs at: the patience with another
// process must not shrink while the duel's animations run fast.
bool PumpUntil(const std::function<bool()>& done, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        if (plat::pumpUntil(done, 50) == plat::PumpResult::Quit) break;
    }
    return done();
}

// The scaled clock runs only while the bots play the duel's turns, where nothing waits on
// another process; the set-up, the result and the way back into the lobby (connect and login
// time-outs) run in real time.
void RunDuelFast() { plat::setClockMode(plat::ClockMode::Scaled, kClockScale); }
void RunRealTime() { plat::setClockMode(plat::ClockMode::Real); }

void StartHeadless() {
    plat::headless::install({1024, 768});
    plat::setClockMode(plat::ClockMode::Real);
    plat::responder::install();
    plat::responder::reset();
    QM_Misc::ResetConfig();
}

// ---- The deck editor: 40 cards of the collection by double clicks, saved with a house ----

int BuildDeck(const std::string& name, const std::string& password) {
    StartHeadless();
    plat::responder::answerText("will now download your collection", CGameMessageBox::kYesButton);
    // The password as the game program hands it over: on an inherited pipe.
    int fds[2];
    if (::pipe(fds) != 0 || ::write(fds[1], password.data(), password.size()) != static_cast<ssize_t>(password.size()))
        return 20;
    ::close(fds[1]);
    ::setenv(plat::kSecretFdVariable, std::to_string(fds[0]).c_str(), 1);

    CDeckEditorApp app;
    app.setArgs({"cardwright", name});
    if (!app.InitInstance() || !app.GetCollection()) return 21;
    CDeckEditorWnd& wnd = app.GetMainWnd();
    std::map<int, int> houses;
    // Cheap cards first, so the bots have cards to cast early; then any card.
    const auto fill = [&] {
        int slot = 0;
        while (wnd.GetDeckList().GetCount() < 40 && slot < CDeckEditorWnd::kSlots) {
            const std::vector<int> shown = wnd.ShownCollection();
            if (slot >= static_cast<int>(shown.size())) break;
            const int before = wnd.GetDeckList().GetCount();
            plat::headless::doubleClick(wnd, Mid(CDeckEditorWnd::CollectionSlot(slot)));
            if (wnd.GetDeckList().GetCount() == before) {
                ++slot;
            } else {
                ++houses[GetSpellCost(shown[static_cast<std::size_t>(slot)]).GetHouse()];
            }
        }
    };
    wnd.CostFlags() = {true, false, false};
    fill();
    wnd.CostFlags() = {true, true, true};
    fill();
    if (wnd.GetDeckList().GetCount() < 30) return 22;
    int house = 0;
    for (const auto& [h, n] : houses)
        if (IsHouse(h) && (house == 0 || n > houses[house])) house = h;
    if (!IsHouse(house)) return 23;
    plat::responder::act(CDeckHouseDlg::kTemplateId, [house](plat::Dialog& d) {
        d.item<plat::Edit>(CDeckHouseDlg::kNameEdit)->setText(kDeckName);
        plat::headless::click(d, Mid(CDeckHouseDlg::HouseRect(house)));
        plat::headless::click(d, Mid(CDeckHouseDlg::OkRect()));
    });
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kSaveButton));
    const std::optional<fs::path> folder = PlayerDeckFolder(name);
    if (!folder || !fs::exists(*folder / (std::string(kDeckName) + ".dck"))) return 24;
    plat::headless::pressKey(plat::key::Escape);
    plat::pumpPending();
    return 0;
}

// ---- The game program: login, lobby, challenge, duel, back ----

struct Player {
    std::string name;
    std::string peer;
    std::string password;
    bool challenger = false;
    int botSeed = 1;
    fs::path out;      // "key=value" lines: what the player saw
    fs::path peerOut;  // the other player's
};

int PlayGame(const Player& p) {
    StartHeadless();
    QM_Misc::SetRegistryKey("Quillmark", "Velmora");
    QM_Misc::WriteProfileInt("", "LogLevel", 8);
    plat::responder::answerText("Do you wish to challenge", plat::id::Yes);
    plat::responder::answerText("Do you want to concede", plat::id::Yes, -1);
    // A login the busy server has not answered in time is tried again with more patience, as
    // a player would: the server checks each password in turn, and on a loaded machine two
    // logins at once can outlast the first attempt's 6 s.
    plat::responder::answerText("Couldn't connect to that server", plat::id::Yes, -1);
    // The deck the editor saved, chosen by its line in the chooser.
    plat::responder::act(CChooseDeckDlg::kTemplateId, [](plat::Dialog& d) {
        auto* list = d.item<plat::ListBox>(CChooseDeckDlg::kList);
        for (int i = 0; list && i < list->count(); ++i)
            if (list->text(i).find(kDeckName) != std::string::npos) list->setCurSel(i);
        d.item<plat::Button>(plat::id::Ok)->click();
    });
    std::ofstream out(p.out);
    const auto say = [&out](const std::string& key, const std::string& value) {
        out << key << "=" << value << "\n";
        out.flush();
    };

    // What the program's start installs.
    CVelmoraApp app;
    CLobbyScreen::InstallConnectionPopups();
    CMageWindow::Install(app);
    InstallNetworkDuels();
    if (!app.InitInstance()) return 1;
    // The challenged player accepts; what its lobby chat showed stays readable once the duel
    // has replaced the lobby.
    const lobbywalk::ChatSeen chat(app, plat::id::Yes);
    const auto click = [&](int screen, int id) { return lobbywalk::ClickControl(app, screen, id); };
    if (const int failed = lobbywalk::WalkIntoLobby(app, p.name, p.password)) return failed;
    const auto lobby = [&] { return lobbywalk::Lobby(app); };
    const auto inLobbyWithPeer = [&] {
        CLobbyScreen* l = lobby();
        return app.GetCurrentIndex() == kLobbyScreen && l && l->GetConnection() &&
               l->GetConnection()->GetState() == CLobbyConnection::kIdle &&
               l->GetUserList().FindUser(p.peer) != nullptr;
    };
    // The peer's login may need the second, longer attempt.
    if (!PumpUntil(inLobbyWithPeer, 60000)) return 6;

    // Chat: each says hello and waits for the other's. The challenger's challenge follows its
    // hello, and the challenged side may accept it, and leave the lobby for the duel, while it
    // is still typing: the hello is looked for in the chat as it was read.
    lobby()->focusItem(lobby()->GetChatInput());
    plat::headless::typeText("hello " + p.peer);
    plat::headless::pressKey(plat::key::Return);
    if (!PumpUntil([&] { return chat.Shows(p.peer + ": hello " + p.name); }, 20000)) return 7;
    if (p.challenger) {
        // The peer clicked in the user list, then CHALLENGE.
        CLobbyScreen* room = lobby();
        if (!room) return 12;
        CUserListCtrl& list = room->GetUserList();
        const auto& items = list.Model().Items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].user.name != p.peer) continue;
            const plat::Rect at = list.itemRect(static_cast<int>(i));
            plat::headless::click(list, {(at.left + at.right) / 2, at.top + 10});
        }
        plat::pumpPending();
        if (!lobby() || lobby()->GetSelectedUser() != p.peer) return 12;
        if (!click(kLobbyScreen, CLobbyScreen::IDC_CHALLENGE)) return 8;
    }

    // PLAY: the duel window opens, its set-up chooses the deck and meets the peer.
    const auto window = [&] {
        CSwitchableView* slot = app.GetSlot(kDuelScreen);
        return slot ? dynamic_cast<CMageWindow*>(slot->GetWnd()) : nullptr;
    };
    if (!PumpUntil([&] { return window() && window()->GetGameAgent() && window()->GetChatAgent(); }, 40000)) return 9;
    say("seed", std::to_string(window()->GetChatAgent()->GetSeed()));
    say("deck", window()->GetDuelDeck().GetName());

    // The duel's chat: the challenger types a line into the duel window's chat input; it
    // shows once in both duel windows.
    const std::string duelLine = (p.challenger ? p.name : p.peer) + ": good luck " + (p.challenger ? p.peer : p.name);
    if (p.challenger) {
        window()->GetChatInput().setFocus();
        plat::headless::typeText("good luck " + p.peer);
        plat::headless::pressKey(plat::key::Return);
    }
    const auto duelChat = [&] { return window() ? window()->GetChatOutput().text() : std::string(); };
    if (!PumpUntil([&] { return duelChat().find(duelLine) != std::string::npos; }, 20000)) return 17;
    PumpUntil([] { return false; }, 300);
    if (duelChat().find(duelLine) != duelChat().rfind(duelLine)) return 18;
    // The patience with a slow peer stays what it is in real time while the clock runs fast
    // (a slow build must not read as a peer that has gone).
    window()->GetGameAgent()->SetStallMs(static_cast<std::int64_t>(CGameAgent::kStallMs * kClockScale));

    // The result as the window shows it. Whatever ends the duel shows the picture or a word
    // before the window returns to the lobby: from there on the clock is real again.
    GameResult result = kResultNone;
    plat::responder::act(
        CPictureDlg::kTemplateId,
        [&](plat::Dialog&) {
            RunRealTime();
            if (CMageWindow* w = window(); w && w->GetResultAgent()) result = w->GetResultAgent()->GetLocalResult();
        },
        std::nullopt, -1);
    for (const char* ending : {CGameResultAgent::kConcededText, CGameResultAgent::kInconsistentText,
                               CGameResultAgent::kLostConnectionText, CGameResultAgent::kDrawText})
        plat::responder::actText(ending, [](plat::Dialog&) { RunRealTime(); }, std::nullopt, -1);
    CMageWindow::SetMenuRunner([](CMageWindow&) { return CMenuDlg::kConcede; });
    CDuelBot bot(p.botSeed);
    bot.SetInput(window()->GetBoardInput());
    int turns = 0;
    // Turns in which the bot cast a card, recruited, moved a group.
    int casting = 0, recruiting = 0, moving = 0;
    const auto ready = [&] {
        CMageWindow* w = window();
        return !w || w->IsLeaving() || (w->GetEndTurnButton() && w->GetEndTurnButton()->isEnabled());
    };
    for (;;) {
        if (!PumpUntil(ready, 60000)) return 10;
        CMageWindow* w = window();
        if (!w || w->IsLeaving()) break;
        // Both players have met and the first turn is open: the duel's own work runs fast.
        if (turns == 0 && !IsGameOver()) RunDuelFast();
        if (turns >= kMostTurns && p.challenger) {
            // Once the peer has sent this turn's orders and only waits: no card of its bot
            // is being dragged when the duel ends.
            const std::string sent = "sent=" + std::to_string(w->GetGameAgent()->GetCurrentTurn()) + "\n";
            if (!PumpUntil([&] { return ReadText(p.peerOut).find(sent) != std::string::npos; }, 30000)) return 16;
            // The way back logs into the lobby again, whose wait is in real time.
            plat::setClockMode(plat::ClockMode::Real);
            if (CMageWindow* now = window(); now && !now->IsLeaving()) now->GetMenuButton()->click();
            plat::pumpPending();
            if (!PumpUntil([&] { return !window() || window()->IsLeaving(); }, 30000)) return 14;
            continue;
        }
        const std::string line = bot.PlayTurn(*w);
        // The duel may have ended while the bot played (a concede that came meanwhile).
        w = window();
        if (!w || w->IsLeaving() || !w->GetGameAgent()) continue;
        if (line.rfind("casts 0 ", 0) != 0) ++casting;
        if (line.find(" recruit ") != std::string::npos) ++recruiting;
        if (line.size() < 8 || line.compare(line.size() - 8, 8, " moves 0") != 0) ++moving;
        // Pressed, not clicked on the screen: the bot's own hand window lies over the
        // duel window.
        const int turn = w->GetGameAgent()->GetCurrentTurn();
        w->GetEndTurnButton()->click();
        say("sent", std::to_string(turn));
        plat::pumpPending();
        // The button shuts until the turn has been played; still open on the same turn, the
        // orders were refused.
        if (CMageWindow* after = window(); after && !after->IsLeaving() && after->GetGameAgent() &&
                                           after->GetGameAgent()->GetCurrentTurn() == turn &&
                                           after->GetEndTurnButton()->isEnabled())
            return 13;
        ++turns;
    }
    say("turns", std::to_string(turns));
    say("casting", std::to_string(casting));
    say("recruiting", std::to_string(recruiting));
    say("moving", std::to_string(moving));
    say("result", result == kResultWon ? "won" : result == kResultLost ? "lost" : result == kResultDraw ? "draw" : "none");

    // Back in the lobby, connected; the program stays until the peer is back as well.
    RunRealTime();
    if (!PumpUntil(
            [&] {
                CLobbyScreen* l = lobby();
                return app.GetCurrentIndex() == kLobbyScreen && l && l->GetConnection() &&
                       l->GetConnection()->GetState() == CLobbyConnection::kIdle;
            },
            30000))
        return 11;
    say("back", "lobby");
    if (!PumpUntil([&] { return ReadText(p.peerOut).find("back=lobby") != std::string::npos; }, 30000)) return 15;
    return 0;
}

// A child that crashes says where.
void OnCrash(int sig) {
    void* frames[64];
    const int n = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, n, 2);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

int RunChild(const std::function<int()>& body) {
    ::signal(SIGSEGV, OnCrash);
    ::signal(SIGABRT, OnCrash);
    int status = 99;
    try {
        status = body();
    } catch (...) {
    }
    return status;
}

// Waits for a child to end; its exit status, or -1 when it had to be killed.
int Wait(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A player's log files in the order they were begun: the deck editor's, the lobby's, the
// duel's.
std::vector<fs::path> LogFiles(const fs::path& home) {
    std::vector<fs::path> logs;
    for (const auto& entry : fs::recursive_directory_iterator(home))
        if (entry.path().filename().string().find("_log") != std::string::npos) logs.push_back(entry.path());
    std::sort(logs.begin(), logs.end());
    return logs;
}

std::string Logs(const fs::path& home) {
    std::string text;
    for (const fs::path& log : LogFiles(home)) text += ReadText(log);
    return text;
}

// On any failure, the last lines of every process's log: the server's output (read once it
// has stopped) and each file the programs logged to, so a failure under load can be read
// from the test's output alone.
class LogsOnFailure {
public:
    LogsOnFailure(orv_test::ServerProcess& server, std::vector<fs::path> homes)
        : m_server(server), m_homes(std::move(homes)) {}
    LogsOnFailure(const LogsOnFailure&) = delete;
    LogsOnFailure& operator=(const LogsOnFailure&) = delete;
    ~LogsOnFailure() {
        if (!::testing::Test::HasFailure()) return;
        m_server.Stop();
        std::printf("---- the server's output, last lines\n%s\n", orv::test::LastLines(m_server.output(), kLines).c_str());
        for (const fs::path& home : m_homes)
            for (const fs::path& log : LogFiles(home))
                std::printf("---- %s, last lines\n%s\n", fs::relative(log, home.parent_path()).c_str(),
                            orv::test::LastLines(ReadText(log), kLines).c_str());
        std::fflush(stdout);
    }

private:
    static constexpr int kLines = 150;
    orv_test::ServerProcess& m_server;
    std::vector<fs::path> m_homes;
};

std::string Value(const std::string& text, const std::string& key) {
    const auto at = ("\n" + text).find("\n" + key + "=");
    if (at == std::string::npos) return {};
    const auto start = at + key.size() + 1;
    return text.substr(start, text.find('\n', start) - start);
}

TEST(EndToEnd, DecksLobbyDuelToAResultAndBackThroughTheServer) {
    signal(SIGPIPE, SIG_IGN);
    orv::test::TempDir root("end_to_end");
    const fs::path data = root.path() / "data";
    orv_test::ServerProcess server({"--port", "0", "--data", data.string(), "--seed", orv_test::SeedDir().string(),
                                    "--challenge-seconds", "20", "--join-seconds", "20"});
    ASSERT_GT(server.port(), 0) << server.output();
    const std::string password = orv_test::DemoPassword();
    ASSERT_FALSE(password.empty());
    orv::test::ScopedEnv web("ORVALIS_WEB_SERVER", ("127.0.0.1:" + std::to_string(server.port())).c_str());
    orv::test::ScopedEnv secrets("ORVALIS_SECRETS", "memory");

    Player players[2] = {{"alice", "bob", password, true, 3, {}, {}}, {"bob", "alice", password, false, 4, {}, {}}};
    std::vector<fs::path> homes;
    for (Player& p : players) {
        homes.push_back(root.path() / p.name);
        fs::create_directories(homes.back());
        p.out = homes.back() / "road.txt";
    }
    players[0].peerOut = players[1].out;
    players[1].peerOut = players[0].out;
    const LogsOnFailure logsOnFailure(server, homes);
    const auto start = std::chrono::steady_clock::now();
    const auto fork = [&](const fs::path& home, const std::function<int()>& body) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("ORVALIS_HOME", home.c_str(), 1);
            ::_exit(RunChild(body));
        }
        return pid;
    };
    // The decks first, one editor at a time.
    for (std::size_t i = 0; i < 2; ++i) {
        const Player& p = players[i];
        const pid_t pid = fork(homes[i], [&p] { return BuildDeck(p.name, p.password); });
        ASSERT_GT(pid, 0);
        const int status = Wait(pid, std::chrono::steady_clock::now() + std::chrono::seconds(60));
        ASSERT_EQ(status, 0) << p.name << "'s deck editor stopped at step " << status << "\n" << Logs(homes[i]);
    }
    pid_t pids[2];
    for (std::size_t i = 0; i < 2; ++i) {
        const Player& p = players[i];
        pids[i] = fork(homes[i], [&p] { return PlayGame(p); });
        ASSERT_GT(pids[i], 0);
    }
    // Only bounds programs that hang: each ends as soon as its road is done.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    int status[2];
    for (std::size_t i = 0; i < 2; ++i) status[i] = Wait(pids[i], deadline);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::string road[2];
    for (std::size_t i = 0; i < 2; ++i) {
        road[i] = ReadText(players[i].out);
        const std::string log = Logs(homes[i]);
        EXPECT_EQ(status[i], 0) << players[i].name << " stopped at step " << status[i] << "\n" << road[i];
        EXPECT_EQ(log.find(password), std::string::npos) << players[i].name;
        EXPECT_EQ(log.find("GLITCH"), std::string::npos) << players[i].name << "\n" << log;
        EXPECT_EQ(Value(road[i], "deck"), kDeckName) << road[i];
        EXPECT_EQ(Value(road[i], "back"), "lobby") << road[i];
        EXPECT_GT(std::atoi(Value(road[i], "turns").c_str()), 0) << road[i];
    }
    EXPECT_EQ(Value(road[0], "seed"), Value(road[1], "seed"));
    // The bots played with cards, recruits and moves.
    for (const char* what : {"casting", "recruiting", "moving"})
        EXPECT_GT(std::atoi(Value(road[0], what).c_str()) + std::atoi(Value(road[1], what).c_str()), 0) << what;
    const std::string a = Value(road[0], "result");
    const std::string b = Value(road[1], "result");
    EXPECT_TRUE((a == "won" && b == "lost") || (a == "lost" && b == "won") || (a == "draw" && b == "draw"))
        << a << " / " << b;
    std::printf("end to end: %s turns (casting %s+%s, recruiting %s+%s), alice %s, bob %s, %.1f s\n",
                Value(road[0], "turns").c_str(), Value(road[0], "casting").c_str(), Value(road[1], "casting").c_str(),
                Value(road[0], "recruiting").c_str(), Value(road[1], "recruiting").c_str(), a.c_str(), b.c_str(),
                seconds);
    ASSERT_EQ(server.Stop(), 0);

    // The server's store: the duel with its result, and both records changed by it.
    std::string error;
    auto store = orv_server::Store::Open(data / "orvalis-server.db", error);
    ASSERT_TRUE(store) << error;
    const std::vector<orv_server::DuelRow> duels = store->Duels();
    ASSERT_EQ(duels.size(), 1u);
    EXPECT_EQ(duels[0].challenger, "alice");
    EXPECT_EQ(duels[0].challenged, "bob");
    EXPECT_EQ(duels[0].result, a == "draw" ? "draw" : "won") << duels[0].result;
    const auto alice = store->Record("alice");
    const auto bob = store->Record("bob");
    ASSERT_TRUE(alice && bob);
    for (const auto* r : {&*alice, &*bob}) EXPECT_EQ(r->started, 1);
    EXPECT_EQ(alice->wins, a == "won" ? 1 : 0);
    EXPECT_EQ(alice->losses, a == "lost" ? 1 : 0);
    EXPECT_EQ(bob->wins, b == "won" ? 1 : 0);
    EXPECT_EQ(bob->losses, b == "lost" ? 1 : 0);
    EXPECT_EQ(alice->draws + bob->draws, a == "draw" ? 2 : 0);
}

}  // namespace
