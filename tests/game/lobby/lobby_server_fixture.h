/*
 * Runs a real server process for a test, logs alice, bob and carol into one realm and lets the
 * test drive their connections. Start has to come first: it prepares the log, the cipher keys and
 * a data folder, launches the server and returns once all three clients see each other. A
 * connection reports to its client's FakeView, which keeps the effects in plain fields, and work
 * handed to Post waits there until RunPosted. Tests advance the shared event loop with PumpUntil
 * and then read the views, the recorded lines or the server's store. TearDown drops the clients,
 * stops the server and searches its output.
 */
#pragma once
// Three clients logged into the real server program on loopback, each a lobby connection with
// a recording lobby screen, for the tests of the challenge exchange and of duels after a PLAY.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/card_names.h"
#include "common/cipher.h"
#include "common/log.h"
#include "common/server_line.h"
#include "game/duel/orders.h"
#include "game/lobby/lobby_connection.h"
#include "platform/backend/headless/headless.h"
#include "platform/core/clock.h"
#include "platform/core/event_loop.h"
#include "platform/sys/dirs.h"
#include "platform/ui/responder.h"
#include "server/store.h"
#include "tests/game/lobby/game_channel_support.h"
#include "tests/server/server_process.h"
#include "tests/support/test_util.h"

namespace {

// Folds nicks to one key for the maps and sets below. The cast to unsigned char is needed because
// tolower is undefined for negative values, which a plain char above 127 can have.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The lobby screen as the connection sees it, recording what it is asked to do.
class FakeView : public CLobbyView {
public:
    // The arguments of the latest SetupNetworkGame call; the optional that holds it stays empty
    // until there has been one.
    struct Setup {
        std::string opponent;
        int edge = -1;
        std::string channel;
        int ranked = -1;
        std::string host;
        int port = 0;
    };

    // Run once by the next ShowMessage, which empties it before calling, so a message shown from
    // inside the hook does not run it again.
    std::function<void()> whileBoxUp;

    void Redraw() override { ++redraws; }
    void ShowMessage(const std::string& text, const std::string& caption) override {
        messages.push_back(caption.empty() ? text : caption + ": " + text);
        // What the program handles while the box is up (the server's next lines).
        if (auto during = std::exchange(whileBoxUp, {})) during();
    }
    // Just raises a flag: no dialog opens, and the test gives the answer itself through the
    // connection.
    void OnChallengeReceived() override { questionOpen = true; }
    void CloseChallengeQuestion() override { questionOpen = false; }
    void SetWaitCursor(bool on) override { waitCursor = on; }
    // Starts no real timer. The delay is stored for the test to read, with -1 meaning that none is
    // set.
    void SetLaunchTimer(int ms) override { timerMs = ms; }
    void KillLaunchTimer() override { timerMs = -1; }
    void PlayBell() override { ++bells; }
    void BringToTop() override {}
    void CloseMainWindow() override { mainClosed = true; }
    void SwitchToScreen(int screen) override { screens.push_back(screen); }
    // Kept instead of run, so a test can look at the state between the posting and the work.
    void Post(std::function<void()> task) override { posted.push_back(std::move(task)); }
    bool IsWhisperMode() const override { return whisper; }
    std::string GetSelectedUser() const override { return selected; }
    // The set is searched with the lower-case nick, so a test has to fill it with lower-case
    // names.
    bool IsMuted(const std::string& nick) const override { return muted.count(Lower(nick)) > 0; }
    void ShowRealms(const std::vector<RealmEntry>& list, int selection) override {
        realms = list;
        selectedRealm = selection;
    }
    void ClearUsers() override { users.clear(); }
    // Assigning by lower-case key means a second report of a nick replaces the first, and the size
    // of users counts people rather than reports.
    void AddUser(const CRealmUser& user) override { users[Lower(user.name)] = user; }
    void RemoveUser(const std::string& nick) override { users.erase(Lower(nick)); }
    void AddChat(const std::string& senderLine, const std::string& textLine, bool, int) override {
        chat.push_back(senderLine + textLine);
    }
    // Points into this view, so the view has to outlive the connection that uses it.
    CRealmUser* GetLocalUser() override { return &local; }
    std::string GetPassword() override { return password; }
    bool SetupNetworkGame(const std::string& opponent, int edge, const std::string& channel, int ranked,
                          const std::string& host, int port) override {
        setup = Setup{opponent, edge, channel, ranked, host, port};
        return true;
    }
    // Setting startWorks to false lets a test play a launch that fails after a successful setup.
    bool StartNetworkGame() override { return startWorks; }

    void RunPosted() {
        // The queue is moved out first, so a task that posts another does not change the vector
        // being walked; the new task waits for the next RunPosted.
        auto tasks = std::move(posted);
        posted.clear();
        for (auto& t : tasks) t();
    }
    // Counts matching lines, not matches: a line holding the text twice counts once. Sender and
    // text are already joined, so a search may span both.
    int ChatCount(const std::string& text) const {
        return static_cast<int>(std::count_if(chat.begin(), chat.end(),
                                              [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }

    CRealmUser local;
    std::string password;
    int redraws = 0;
    std::vector<std::string> messages;
    bool questionOpen = false;
    bool waitCursor = false;
    int timerMs = -1;
    int bells = 0;
    bool mainClosed = false;
    std::vector<int> screens;
    std::vector<std::function<void()>> posted;
    bool whisper = false;
    std::string selected;
    std::set<std::string> muted;
    std::vector<RealmEntry> realms;
    // Starts at -2 so that even a passed selection of -1 shows that ShowRealms was called.
    int selectedRealm = -2;
    std::map<std::string, CRealmUser> users;
    std::vector<std::string> chat;
    std::optional<Setup> setup;
    bool startWorks = true;
};

// A game pack of the turn casting the cards (each on square 0 at a cast time of its own).
inline orv_test::TokensMsg CastingPack(int turn, const std::vector<int>& cards) {
    CGameMsgPack pack;
    pack.m_turn = turn;
    pack.m_spells = std::make_unique<CSpellMsg>();
    // Card 42 gets the cast time 1042, so different cards have different times, while a card
    // listed twice gets the same one.
    for (int card : cards) pack.m_spells->m_packets.push_back({card, 0, -1, -1, -1, 1000 + card});
    return orv_test::TokensMsg(MsgType::GamePack, WriteTokens(pack));
}

// Keeps the raw lobby lines it was handed, to prove what never arrived.
class RecordingConnection : public CLobbyConnection {
public:
    using CLobbyConnection::CLobbyConnection;
    // The line is stored before the base class acts on it and then passed on unchanged, so
    // recording does not alter how the connection behaves.
    void OnGameLine(const CGameLine& line) override {
        lines.push_back(line.GetLine());
        CLobbyConnection::OnGameLine(line);
    }
    void OnNotice(const CNoticeLine& line) override {
        lines.push_back(line.GetLine());
        CLobbyConnection::OnNotice(line);
    }
    int Count(const std::string& text) const {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }
    std::vector<std::string> lines;
};

// The connection keeps a pointer to the view, so the view is declared first: members are destroyed
// in reverse order, and the connection goes while its view still exists.
struct Client {
    FakeView view;
    std::unique_ptr<RecordingConnection> conn;
};

// The home folder is shared by the whole suite, while the server, its data folder and the clients
// are made anew for a test.
class LobbyChallengeServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home = std::make_unique<orv::test::TempDir>("challenge_server_home");
        homeEnv = std::make_unique<orv::test::ScopedEnv>("ORVALIS_HOME", home->path().c_str());
    }
    static void TearDownTestSuite() {
        // The variable is put back before the folder it names goes away.
        homeEnv.reset();
        home.reset();
    }
    // Called by the test rather than from SetUp, so that it can choose server arguments and a
    // realm. The assertions inside return from Start alone, so a caller that must stop has to
    // check HasFatalFailure.
    void Start(const std::vector<std::string>& extra = {}, const std::string& realm = "#Unranked") {
        // The server is a separate process whose answers take real time, which a virtual clock
        // would not follow.
        plat::setClockMode(plat::ClockMode::Real);
        plat::headless::install({800, 600});
        plat::responder::reset();
        QM_Misc::SetLogFolder(home->path());
        QM_Misc::OpenLog("challenge_server_log");
        QM_Misc::SetLogLevel(8);
        std::string error;
        ASSERT_TRUE(Cipher::PrepareKeys(Cipher::KeyPictureFile(plat::dataRoot()), error)) << error;
        data = std::make_unique<orv::test::TempDir>("challenge_server");
        // Port 0 lets the system pick a free port, so runs side by side do not collide; the ports
        // really in use are asked of the process below.
        std::vector<std::string> args{"--port", "0", "--data", data->path().string(), "--seed",
                                      orv_test::SeedDir().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        server = std::make_unique<orv_test::ServerProcess>(args);
        ASSERT_GT(server->port(), 0) << server->output();
        lobbyPort = server->PortOf("lobby");
        gamePort = server->PortOf("game");
        ASSERT_GT(lobbyPort, 0);
        // Remembered for LogInAgain, which has to bring players back into the same realm.
        lobbyRealm = realm;
        for (const char* name : {"alice", "bob", "carol"}) {
            LogIn(name);
            // A failed assertion in LogIn ends just that function, so the loop has to look for it
            // before going on.
            if (HasFatalFailure()) return;
        }
        // Everyone sees everyone.
        ASSERT_TRUE(PumpUntil([&] {
            // Three, not two, because a client's user list includes the client itself.
            return std::all_of(clients.begin(), clients.end(), [](auto& kv) { return kv.second.view.users.size() == 3; });
        }));
    }
    // The player's program logs into the lobby and enters the realm of Start.
    void LogIn(const char* name) {
        // Creates the entry or finds the existing one. A map does not move its elements, so the
        // view's address handed to the connection stays valid as more clients are added.
        auto& c = clients[name];
        c.view.local = CRealmUser(name);
        c.view.local.info = std::string(name) + ": C++ fan/duels any time";
        c.view.password = orv_test::DemoPassword();
        c.conn = std::make_unique<RecordingConnection>(&c.view);
        int result = 0;
        ASSERT_TRUE(c.conn->ConnectTo({"127.0.0.1", lobbyPort}, 20, result)) << name;
        // The realm list comes from the server after the connection is made, and the join has to
        // wait for it.
        ASSERT_TRUE(PumpUntil([&] { return !c.view.realms.empty(); })) << name;
        ASSERT_GE(c.view.selectedRealm, 0);
        c.conn->JoinRealmNamed(lobbyRealm);
        ASSERT_TRUE(PumpUntil([&] { return c.conn->GetState() == CLobbyConnection::kIdle; })) << name;
    }
    // The players' programs, gone from the lobby for a duel, come back: new logins, seen by
    // everyone.
    void LogInAgain(const std::vector<const char*>& names) {
        // Erasing a client destroys its connection, which is how the server learns that the player
        // has left.
        for (const char* name : names) clients.erase(name);
        // The names must be in lower case, as they are compared directly with the keys of users.
        const auto seenBy = [&](const FakeView& view) {
            return std::any_of(names.begin(), names.end(), [&](const char* n) { return view.users.count(n) > 0; });
        };
        // Waits until the remaining clients have seen the departures. Otherwise the count of three
        // at the end could be met by stale entries. If all players were named, no client is left
        // and this holds at once.
        ASSERT_TRUE(PumpUntil([&] {
            return std::none_of(clients.begin(), clients.end(), [&](auto& kv) { return seenBy(kv.second.view); });
        }));
        for (const char* name : names) {
            LogIn(name);
            if (HasFatalFailure()) return;
        }
        ASSERT_TRUE(PumpUntil([&] {
            return std::all_of(clients.begin(), clients.end(), [](auto& kv) { return kv.second.view.users.size() == 3; });
        }));
    }
    void TearDown() override {
        // The clients disconnect while the server is still running, so it handles their departure
        // before it is told to stop.
        clients.clear();
        // The server is null when Start failed before launching it.
        if (server) {
            EXPECT_EQ(server->Stop(), 0);
            const std::string& log = server->output();
            // Neither the password nor the login keywords may appear in what the server prints.
            EXPECT_EQ(log.find(orv_test::DemoPassword()), std::string::npos);
            for (const char* secret : {"PASS", "PONG", "NICK"}) EXPECT_EQ(log.find(secret), std::string::npos) << log;
            for (const std::string& line : expectedLog) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        }
        // The server goes before the data folder it works in.
        server.reset();
        data.reset();
        plat::pumpPending();
        plat::responder::reset();
    }
    // alice challenges bob, bob accepts; the duel's channel once both have PLAY.
    std::string PlayedChannel() {
        // EXPECT rather than ASSERT, here and in the helpers below, because ASSERT cannot be used
        // in a function that returns a value.
        EXPECT_TRUE(Conn("alice").Challenge("bob"));
        EXPECT_TRUE(PumpUntil([&] { return Conn("bob").GetState() == CLobbyConnection::kAnswering; }));
        Conn("bob").Respond(true);
        // Each side's launch work arrives through Post, so a waiting task in both views marks the
        // moment when both can be run.
        EXPECT_TRUE(PumpUntil([&] { return !View("alice").posted.empty() && !View("bob").posted.empty(); }));
        View("alice").RunPosted();
        View("bob").RunPosted();
        // The channel is taken from alice's setup alone, and is empty if her launch never got that
        // far.
        return View("alice").setup ? View("alice").setup->channel : std::string();
    }
    orv_server::DuelRow OnlyDuel() {
        std::string error;
        // Opens the database file anew on each call, so the row reflects what the server has
        // written by then.
        auto store = orv_server::Store::Open(data->path() / "orvalis-server.db", error);
        EXPECT_TRUE(store) << error;
        const auto duels = store ? store->Duels() : std::vector<orv_server::DuelRow>{};
        EXPECT_EQ(duels.size(), 1u);
        return duels.empty() ? orv_server::DuelRow{} : duels[0];
    }
    // The cards the player's collection holds, and a card it holds no copy of (0: none).
    std::pair<std::set<int>, int> OwnedAndNotOwned(const char* name) {
        std::string error;
        auto store = orv_server::Store::Open(data->path() / "orvalis-server.db", error);
        EXPECT_TRUE(store) << error;
        std::set<int> owned;
        if (store)
            for (const auto& [id, copies] : store->Collection(name).value_or(std::vector<std::pair<int, int>>{}))
                if (copies > 0) owned.insert(id);
        int notOwned = 0;
        // Takes the lowest id from 1 to 4999 that has a name and is not owned: with 1 and 2 owned
        // and 3 unnamed, a named 4 is the answer. The first character is read directly, so an id
        // without a name must yield an empty string, not null.
        for (int id = 1; id < 5000 && !notOwned; ++id)
            if (*GetCardName(id) && !owned.count(id)) notOwned = id;
        return {owned, notOwned};
    }
    orv_server::PlayerRecordRow RecordOf(const char* name) {
        std::string error;
        auto store = orv_server::Store::Open(data->path() / "orvalis-server.db", error);
        const auto r = store ? store->Record(name) : std::nullopt;
        EXPECT_TRUE(r) << name;
        return r.value_or(orv_server::PlayerRecordRow{});
    }
    // Waits on the server: patient, and over soon after `done` holds. The loop is pumped in
    // short slices, as some conditions read the server's store, whose changes wake no loop.
    static bool PumpUntil(const std::function<bool()>& done, int ms = 30000) {
        // Measured on the steady clock, so the limit does not depend on the platform clock's mode.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // The condition is tested before the deadline, so one that already holds succeeds even
        // with no time left.
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            plat::pumpUntil(done, 50);
        }
        return true;
    }
    // Without a condition to end it early, the loop runs for the given time, giving unwanted lines
    // a chance to arrive.
    static void PumpFor(int ms) { plat::pumpUntil(nullptr, ms); }
    FakeView& View(const char* name) { return clients[name].view; }
    // The client must have logged in: an unknown name would create an entry with a null
    // connection, which this dereferences.
    RecordingConnection& Conn(const char* name) { return *clients[name].conn; }

    static inline std::unique_ptr<orv::test::TempDir> home;
    static inline std::unique_ptr<orv::test::ScopedEnv> homeEnv;
    std::unique_ptr<orv::test::TempDir> data;
    std::unique_ptr<orv_test::ServerProcess> server;
    int lobbyPort = -1, gamePort = -1;
    std::string lobbyRealm;
    std::map<std::string, Client> clients;
    std::vector<std::string> expectedLog;  // in the server's output, checked once it stopped
};

}  // namespace
