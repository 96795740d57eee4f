// Realms, user records and the lobby's challenge exchange: the text forms, the challenge
// states line by line, and three clients on the real server.
#include "game/lobby/lobby_connection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

#include "common/card_names.h"
#include "common/cipher.h"
#include "common/log.h"
#include "common/registry.h"
#include "common/server_line.h"
#include "platform/backend/headless/headless.h"
#include "platform/core/clock.h"
#include "platform/core/event_loop.h"
#include "platform/sys/dirs.h"
#include "platform/ui/responder.h"
#include "game/duel/orders.h"
#include "game/lobby/game_dispatcher.h"
#include "server/store.h"
#include "tests/game/lobby/game_channel_support.h"
#include "tests/game/lobby/lobby_server_fixture.h"
#include "tests/server/server_process.h"
#include "tests/support/test_util.h"

namespace {

// A lobby connection whose lines go into a list instead of a socket.
class OfflineConnection : public CLobbyConnection {
public:
    using CLobbyConnection::CLobbyConnection;
    // Lines in the order the connection sent them, as it passed them on. A line is kept even when
    // sendWorks is false, so a failed send still shows here.
    std::vector<std::string> sent;
    // Set to false to make the next sends report failure; that is how a test reaches the path
    // where an acceptance cannot be sent.
    bool sendWorks = true;

protected:
    bool SendLine(const std::string& line) override {
        sent.push_back(line);
        return sendWorks;
    }
    // With no socket behind it the connection has to claim to be online, so that the tests reach
    // the code that sends.
    bool IsOnline() const override { return true; }
};

// ---------------------------------------------------------------------------------------
// Text forms.

TEST(LobbyChallengeRecords, UserInfoTexts) {
    // A record text is icon, numbers and billboard, split by colons. Expected numbers left out of
    // w are zero by aggregate initialization, so {1500} demands ten zeros behind it. Commas split
    // the numbers into groups and slashes split within a group: in "12:1500,,9" the empty second
    // group leaves w[1] to w[4] at 0 and 9 lands in w[5].
    struct Case {
        const char* text;
        int icon;
        std::array<int, 11> w;
        const char* billboard;
    } cases[] = {
        {"135:1200,1/2/3/4,5,6,7,7/250,8:my+bill", 135, {1200, 1, 2, 3, 4, 5, 6, 7, 7, 250, 8}, "my bill"},
        {"", -1, {}, ""},
        {"7", 7, {}, ""},
        {"12:1500", 12, {1500}, ""},
        {"12:1500,3/4:", 12, {1500, 3, 4}, ""},
        {"12:1500,,9", 12, {1500, 0, 0, 0, 0, 9}, ""},
        {"-5:-20,-1/2/3/4,5,6,7,-8/9,-10:x", -5, {-20, -1, 2, 3, 4, 5, 6, 7, -8, 9, -10}, "x"},
        {"x:abc,1/b/3:a/Cb", -1, {0, 1, 0, 3}, "a:b"},
        {"1:99999999999,1e3/0x4:", 1, {}, ""},
        {"1:0:C/P/P+fan//x/Ny/R", 1, {}, "C++ fan/x y "},
        {"1:0:tail/", 1, {}, "tail"},
        {"1:0:a:b", 1, {}, "a"},
    };
    // The damaged texts fix the fallbacks. An icon that is no number gives -1, while a number that
    // is malformed or too large gives 0: "99999999999", "1e3" and "0x4" all read as 0. In a
    // billboard "+" is a blank, "/P" a plus, "/C" a colon, "//" a slash, and "/N" and "/R" blanks;
    // a lone slash at the end is dropped, and a further colon ends the text, so "a:b" gives "a".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CRealmUser user("bob");
        user.ParseInfo(c.text);
        EXPECT_EQ(user.icon, c.icon);
        EXPECT_EQ(user.record.w, c.w);
        EXPECT_EQ(user.info, c.billboard);
    }
    // What is formatted reads back the same, escapes and all.
    CRealmUser user("carol");
    user.icon = 140;
    // Eleven different values, one of them negative, so that two fields swapped between formatting
    // and parsing cannot cancel out.
    user.record.w = {1, -2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    user.info = "C++ / C: \"both\"";
    // With true the result is the escaped billboard alone; with false, as used below, it is the
    // whole text that ParseInfo reads. The blanks become "+" and the real pluses "/P", which keeps
    // the two apart on the way back.
    EXPECT_EQ(user.FormatInfo(true), "C/P/P+//+C/C+\"both\"");
    CRealmUser back;
    back.ParseInfo(user.FormatInfo(false));
    EXPECT_EQ(back.icon, 140);
    EXPECT_EQ(back.record.w, user.record.w);
    EXPECT_EQ(back.info, user.info);
    // The same grouping that ParseInfo reads: one number, four joined by slashes, three single
    // ones, a pair joined by a slash, and the last.
    EXPECT_EQ(user.record.Format(), "1,-2/3/4/5,6,7,8,9/10,11");
}

// Realm topics through the LIST lines, and the user list of a realm.
class RealmListener : public CRealmListener {
public:
    void OnUsersCleared() override { events.push_back("cleared"); }
    void OnUserJoined(const CRealmUser& user) override { events.push_back("joined " + user.name); }
    void OnUserLeft(const std::string& nick) override { events.push_back("left " + nick); }
    // Kept in call order, so a refresh that was reported as a leaving would show as a "left" entry
    // between two "joined" ones.
    std::vector<std::string> events;
};

// A topic is three fields split by "~": description, second description and a flag, which is one
// letter, U or R in either case. The realm is dropped when the flag is missing, doubled or another
// letter. Traced: "a//b/Pc~~R" gives the description "a/b+c", an empty second one and a ranked
// realm.
TEST(LobbyChallengeRealms, TopicsFromTheRealmList) {
    struct Case {
        const char* topic;
        bool kept;
        bool ranked;
        const char* description;
        const char* second;
    } cases[] = {
        {"Open+Realm~Second+one~U", true, false, "Open Realm", "Second one"},
        {"Big+Duels~x~r", true, true, "Big Duels", "x"},
        {"a//b/Pc~~R", true, true, "a/b+c", ""},
        {"a~b~X", false, false, "", ""},
        {"a~b~UU", false, false, "", ""},
        {"a~b", false, false, "", ""},
        {"", false, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topic);
        FakeView view;
        view.local = CRealmUser("alice");
        // The connection keeps a pointer to the view, so the view is declared first and outlives
        // it.
        OfflineConnection conn(&view);
        // A realm list arrives as one 321 line, a 322 line for each realm and a closing 323. A
        // single 322 is enough here to decide whether its topic is kept.
        conn.OnLine(":orvalis 321 alice Channel :Users  Name\n");
        conn.OnLine(std::string(":orvalis 322 alice #R1 0 :") + c.topic + "\n");
        conn.OnLine(":orvalis 323 alice :End of LIST\n");
        // Fatal on purpose: the lines below take element 0, which exists only if the count is
        // right.
        ASSERT_EQ(conn.GetRealms().size(), c.kept ? 1u : 0u);
        EXPECT_EQ(view.realms.size(), c.kept ? 1u : 0u);
        if (!c.kept) continue;
        const CRealm& realm = *conn.GetRealms()[0];
        EXPECT_EQ(realm.name, "#R1");
        EXPECT_EQ(realm.ranked, c.ranked);
        EXPECT_EQ(realm.description, c.description);
        EXPECT_EQ(realm.secondDescription, c.second);
        // With no other realm to choose from, the list's end selects the first one.
        EXPECT_EQ(view.selectedRealm, 0);
    }
}

// Covers what must hold when the server repeats itself or sends too much: adding a known user
// replaces the entry, both lists stop at their limits, and a new realm list empties what the old
// one had filled.
TEST(LobbyChallengeRealms, RefreshIsNoLeavingAndListsAreBounded) {
    RealmListener listener;
    CRealm realm("#R", "A~B~U", &listener);
    realm.AddUser("bob", "1:100:one");
    // Nicks compare without regard to case, so this replaces bob's entry. The listener hears a
    // second "joined" with no "left" before it, and the rating 200 shows that the newer record
    // won.
    realm.AddUser("BOB", "2:200:two");
    EXPECT_EQ(listener.events, (std::vector<std::string>{"joined bob", "joined BOB"}));
    ASSERT_EQ(realm.Users().size(), 1u);
    EXPECT_EQ(realm.Users()[0]->record.Rating(), 200);
    realm.UpdateUser("nobody", "x");
    // The text goes into the billboard as it is. Were it parsed as a record text, "new words" has
    // no colon and the billboard would come out empty.
    realm.UpdateUser("bob", "new words");
    EXPECT_EQ(realm.FindUser("Bob")->info, "new words");
    // More joins than the list may hold. Those beyond kMaxUsers are dropped, and the size stays
    // exactly at the limit.
    for (int i = 0; i < 1100; ++i) realm.AddUser("u" + std::to_string(i), "1:1:");
    EXPECT_EQ(realm.Users().size(), CRealm::kMaxUsers);

    FakeView view;
    view.local = CRealmUser("alice");
    OfflineConnection conn(&view);
    conn.OnLine(":orvalis 321 alice Channel :x\n");
    // The names differ, so each line asks for a new realm and the limit stops the growth rather
    // than a repeated name.
    for (int i = 0; i < 70; ++i) conn.OnLine(":orvalis 322 alice #R" + std::to_string(i) + " 0 :a~b~U\n");
    EXPECT_EQ(conn.GetRealms().size(), CUniverseConnection::kMaxRealms);
    // A new list start clears the realms; the view's users go with the joined one.
    conn.JoinRealmNamed("#R1");
    conn.OnLine(":bob!bob@orvalis JOIN #R1 1:5:\n");
    EXPECT_EQ(view.users.count("bob"), 1u);
    // The 321 line alone does the clearing, before any realm of the new list has arrived. The
    // current realm pointed into the old list, so it has to become null at the same moment.
    conn.OnLine(":orvalis 321 alice Channel :x\n");
    EXPECT_TRUE(view.users.empty());
    EXPECT_EQ(conn.GetCurrentRealm(), nullptr);
}

// ---------------------------------------------------------------------------------------
// The challenge states, line by line.

constexpr const char* kRealm = "#Unranked";

// Feeds server lines by hand to an OfflineConnection and looks at its state, its sent lines and
// the fake view. The states appear as bare numbers: 1 idle, 2 challenging, 3 answering a
// challenge, 4 accepted and waiting for PLAY. The player is alice throughout, and bob is the
// partner in states 2 to 4.
class LobbyChallengeStates : public ::testing::Test {
public:
    // One home directory serves the whole suite, so profile entries written by one test are still
    // there for the next; a test that writes one has to put it back.
    static void SetUpTestSuite() {
        home = std::make_unique<orv::test::TempDir>("challenge_home");
        homeEnv = std::make_unique<orv::test::ScopedEnv>("ORVALIS_HOME", home->path().c_str());
    }
    static void TearDownTestSuite() {
        // Released in the reverse order of creation: the variable's guard goes while the directory
        // object it was built from still exists.
        homeEnv.reset();
        home.reset();
    }
    // The table tests also call this by hand between their cases, so it must work on a used
    // fixture and leave nothing of the case before.
    void SetUp() override {
        QM_Misc::SetLogFolder(home->path());
        QM_Misc::OpenLog("challenge_log");
        QM_Misc::SetLogLevel(8);
        // The old connection points at view, so it goes before view is overwritten. The new one
        // gets the same address, because view is assigned and not rebuilt.
        conn.reset();
        view = FakeView();
        view.local = CRealmUser("alice");
        // w[0] is the rating; 1000 is also what the player's own WHO line below reports.
        view.local.record.w[0] = 1000;
        conn = std::make_unique<OfflineConnection>(&view);
        // From here to the end of the WHO list the fixture plays the server's part of a login: the
        // realm list, the join, then one 352 line for each user. The partner checks depend on bob
        // and carol being known users of the realm.
        Feed(":orvalis 321 alice Channel :x");
        Feed(":orvalis 322 alice #Unranked 3 :Open~x~U");
        Feed(":orvalis 323 alice :End");
        conn->JoinRealmNamed(kRealm);
        Feed(":orvalis 352 alice #Unranked alice orvalis orvalis alice H :0 135:1000,0/0/0/0,0,100,0,1/3,0:");
        Feed(":orvalis 352 alice #Unranked bob orvalis orvalis bob H :0 135:1000,0/0/0/0,0,100,0,2/3,0:");
        Feed(":orvalis 352 alice #Unranked carol orvalis orvalis carol H :0 136:0,0/0/0/0,0,100,0,0/3,0:");
        Feed(":orvalis 315 alice #Unranked :End of WHO list");
        // Drops whatever joining the realm sent, so that a test sees its own lines alone.
        conn->sent.clear();
    }
    // OnLine gets a line together with its line end, which callers leave out.
    void Feed(const std::string& line) { conn->OnLine(line + "\n"); }
    // Builds the wire form of a keyword message. From("bob", kRealm, "DCLN", "alice 0 3") feeds
    // ":bob!bob@orvalis PRIVMSG #Unranked :DCLN_alice_0_3", as escaping turns blanks into
    // underscores. The nick decides how far the line is believed: "qorxCentral" is the service,
    // any other nick a user.
    void From(const std::string& nick, const std::string& target, const std::string& keyword, const std::string& text) {
        Feed(":" + nick + "!" + nick + "@orvalis PRIVMSG " + target + " :" + keyword + "_" + EscapeKeywordText(text));
    }
    // Brings the connection into a state the usual way.
    void Reach(int state) {
        // State 1 needs no step, because SetUp already ends there.
        if (state == 2) conn->Challenge("bob");
        // State 4 is reached through state 3, so in it alice is the challenged side and has
        // accepted bob. The way through the partner's ACPT has its own row in the transition
        // table.
        if (state == 3 || state == 4) From("bob", kRealm, "CHAL", "alice");
        if (state == 4) {
            view.questionOpen = false;  // the player answered the question
            conn->Respond(true);
        }
        // A fatal failure leaves this helper alone and not the test that called it; the checks
        // that follow would then fail as well.
        ASSERT_EQ(conn->GetState(), state);
        // The way into the state sends lines of its own, such as CHAL_bob or ACPT_bob. They go, so
        // that the caller compares the effects of its event only.
        conn->sent.clear();
        view.messages.clear();
    }
    static std::string GlitchCount() {
        std::ifstream in(QM_Misc::GetLogName());
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t n = 0;
        for (std::size_t p = log.find("****GLITCH"); p != std::string::npos; p = log.find("****GLITCH", p + 1)) ++n;
        return std::to_string(n);
    }

    static inline std::unique_ptr<orv::test::TempDir> home;
    static inline std::unique_ptr<orv::test::ScopedEnv> homeEnv;
    // Declared before conn, so the connection is destroyed first and its pointer to the view stays
    // valid to the end.
    FakeView view;
    std::unique_ptr<OfflineConnection> conn;
};

// One row for each event in a state. A good part of the rows demand that nothing happens: a line
// from the wrong sender, to the wrong target or in the wrong state must leave state, wire and
// screen as they were.
TEST_F(LobbyChallengeStates, TransitionTable) {
    using Self = LobbyChallengeStates;
    // The event takes the fixture as an argument, so the table can be built once while each row
    // acts on the connection that SetUp has just made.
    struct Case {
        const char* name;
        int from;
        std::function<void(Self&)> event;
        int to;
        const char* sent;     // the one line sent; "" for none
        const char* message;  // the one box shown; "" for none
    } cases[] = {
        {"player challenges", 1, [](Self& t) { t.conn->Challenge("bob"); }, 2, "PRIVMSG #Unranked :CHAL_bob", ""},
        {"ACPT from the partner", 2, [](Self& t) { t.From("bob", kRealm, "ACPT", "alice"); }, 4, "", ""},
        {"ACPT from another", 2, [](Self& t) { t.From("carol", kRealm, "ACPT", "alice"); }, 2, "", ""},
        {"DCLN from the partner", 2, [](Self& t) { t.From("bob", kRealm, "DCLN", "alice 0 3"); }, 1, "",
         "bob has declined your challenge"},
        {"DCLN from the service for a busy partner", 2,
         [](Self& t) { t.From("qorxCentral", kRealm, "DCLN", "alice 1 4"); }, 1, "",
         "bob is busy responding to another challenge"},
        {"DCLN from another (mend)", 2, [](Self& t) { t.From("carol", kRealm, "DCLN", "alice 0 3"); }, 2, "", ""},
        {"DCLN while idle (mend)", 1, [](Self& t) { t.From("bob", kRealm, "DCLN", "alice 0 3"); }, 1, "", ""},
        {"partner left while challenging", 2, [](Self& t) { t.Feed(":bob!bob@orvalis QUIT :gone"); }, 1, "",
         "bob has left the Realm."},
        {"partner's entry refreshed (mend)", 2, [](Self& t) { t.Feed(":bob!bob@orvalis JOIN #Unranked 135:1:"); }, 2,
         "", ""},
        {"TIMEOUT of own challenge", 2, [](Self& t) { t.From("qorxCentral", "alice", "TIMEOUT", "alice bob"); }, 1, "",
         "Your challenge to bob has timed out"},
        {"TIMEOUT from a user (mend)", 2, [](Self& t) { t.From("bob", "alice", "TIMEOUT", "alice bob"); }, 2, "", ""},
        {"CHAL for the player", 1, [](Self& t) { t.From("bob", kRealm, "CHAL", "alice"); }, 3, "", ""},
        {"CHAL for another player", 1, [](Self& t) { t.From("bob", kRealm, "CHAL", "carol"); }, 1, "", ""},
        {"CHAL from a muted player", 1,
         [](Self& t) {
             t.view.muted.insert("bob");
             t.From("bob", kRealm, "CHAL", "alice");
         },
         1, "PRIVMSG #Unranked :DCLN_bob_1_1", ""},
        {"player accepts", 3,
         [](Self& t) {
             t.view.questionOpen = false;
             t.conn->Respond(true);
         }, 4, "PRIVMSG #Unranked :ACPT_bob", ""},
        {"player declines", 3,
         [](Self& t) {
             t.view.questionOpen = false;
             t.conn->Respond(false);
         }, 1, "PRIVMSG #Unranked :DCLN_bob_0_3", ""},
        {"partner left while answering (mend)", 3, [](Self& t) { t.Feed(":bob!bob@orvalis PART #Unranked"); }, 1, "",
         ""},
        {"TIMEOUT of the challenge to the player", 3,
         [](Self& t) { t.From("qorxCentral", "alice", "TIMEOUT", "bob alice"); }, 1, "", ""},
        {"another CHAL while answering (mend)", 3, [](Self& t) { t.From("carol", kRealm, "CHAL", "alice"); }, 3,
         "PRIVMSG #Unranked :DCLN_carol_1_3", ""},
        {"the partner's CHAL again (mend)", 3, [](Self& t) { t.From("bob", kRealm, "CHAL", "alice"); }, 3, "", ""},
        {"another CHAL while challenging", 2, [](Self& t) { t.From("carol", kRealm, "CHAL", "alice"); }, 2,
         "PRIVMSG #Unranked :DCLN_carol_1_2", ""},
        {"another CHAL while accepted", 4, [](Self& t) { t.From("carol", kRealm, "CHAL", "alice"); }, 4,
         "PRIVMSG #Unranked :DCLN_carol_1_4", ""},
        {"PLAY from a user (mend)", 4,
         [](Self& t) { t.From("bob", "alice", "PLAY", "bob unranked 10.0.0.9 9999 #g1 edge"); }, 4, "", ""},
        {"PLAY while idle (mend)", 1,
         [](Self& t) { t.From("qorxCentral", "alice", "PLAY", "bob unranked 127.0.0.1 8062 #g1"); }, 1, "", ""},
        {"PLAY to the realm (mend)", 4,
         [](Self& t) { t.From("qorxCentral", kRealm, "PLAY", "bob unranked 127.0.0.1 8062 #g1"); }, 4, "", ""},
        {"PLAY with a bad port", 4,
         [](Self& t) { t.From("qorxCentral", "alice", "PLAY", "bob unranked 127.0.0.1 99999 #g1"); }, 4, "", ""},
        {"TIMEOUT naming neither", 1, [](Self& t) { t.From("qorxCentral", kRealm, "TIMEOUT", "bob carol"); }, 1, "",
         ""},
        {"strange TIMEOUT while idle", 1, [](Self& t) { t.From("qorxCentral", "alice", "TIMEOUT", "bob alice"); }, 1,
         "", ""},
        {"VERSION 1020", 1, [](Self& t) { t.From("qorxCentral", "alice", "VERSION", "1020"); }, 1, "", ""},
        {"VERSION 1021 from a user (mend)", 1, [](Self& t) { t.From("bob", "alice", "VERSION", "1021"); }, 1, "", ""},
        {"NOTICE from a user (mend)", 1, [](Self& t) { t.Feed(":bob!bob@orvalis NOTICE alice :bye*3"); }, 1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new connection and view for each row; otherwise a state or an open question would leak
        // into the next one.
        SetUp();
        Reach(c.from);
        // Read before the event because several events close the question themselves, as a real
        // click would.
        const bool questionBefore = view.questionOpen;
        c.event(*this);
        EXPECT_EQ(conn->GetState(), c.to);
        // An empty string stands for an empty list, not for a list with one empty line. Comparing
        // whole lists also catches a second line nobody asked for.
        EXPECT_EQ(conn->sent, *c.sent ? std::vector<std::string>{c.sent} : std::vector<std::string>{});
        EXPECT_EQ(view.messages, *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        // None of these rows may lead to a launch: the PLAY lines among them come from a user, go
        // to the realm, name port 99999 or arrive while idle. Nor may any row close the program,
        // which VERSION 1020 and a user's NOTICE would do if they were taken for the real thing.
        EXPECT_TRUE(view.posted.empty());
        EXPECT_FALSE(view.mainClosed);
        // The question is open exactly while answering.
        if (c.to == 3 || questionBefore) {
            EXPECT_EQ(view.questionOpen, c.to == 3);
        }
        // Also holds for the row where carol challenges in state 3: she is declined, and bob stays
        // the partner.
        if (c.to == 3) {
            EXPECT_EQ(conn->GetPartner(), "bob");
        }
    }
}

// The partner leaves while challenged: its box is up while the server's next lines are handled,
// and a new realm list among them replaces the realm the partner left.
TEST_F(LobbyChallengeStates, ARealmListWhileThePartnersLeavingIsShownReplacesTheRealm) {
    Reach(2);
    // Runs while the box is on the screen, in place of the loop in which further lines arrive. The
    // 321 line destroys the realm whose PART line is still being handled, so the code after the
    // box may not go on using that realm.
    view.whileBoxUp = [this] {
        Feed(":orvalis 321 alice Channel :x");
        Feed(":orvalis 322 alice #Unranked 2 :Open~x~U");
        Feed(":orvalis 323 alice :End");
    };
    Feed(":bob!bob@orvalis PART #Unranked");
    EXPECT_EQ(view.messages, std::vector<std::string>{"bob has left the Realm."});
    EXPECT_EQ(conn->GetState(), 1);
    ASSERT_EQ(conn->GetRealms().size(), 1u);
    // No WHO was fed after the new list, so any user found here would have been carried over from
    // the old realm.
    EXPECT_TRUE(conn->GetRealms()[0]->Users().empty());
}

// Each box runs its own loop, in which the program may close (a notice that ends it) and the
// connection go with the screen: nothing after the box touches the connection then.
TEST_F(LobbyChallengeStates, ABoxThatOutlivesTheConnectionLeavesItAlone) {
    using Self = LobbyChallengeStates;
    // Each row ends in a box, reached on a different path: a server line, the player's answer, the
    // launch timer or a posted task.
    struct Case {
        const char* name;
        int from;
        std::function<void(Self&)> event;
        const char* message;  // the box's text begins so
    } cases[] = {
        {"notice back to the contents", 1,
         [](Self& t) { t.Feed(":qorxCentral!service@orvalis NOTICE alice :Realm_closed*2"); }, "Realm closed"},
        {"notice that ends the program", 1,
         [](Self& t) { t.Feed(":qorxCentral!service@orvalis NOTICE alice :Server_going_down*3"); }, "Server going down"},
        {"TIMEOUT of own challenge", 2, [](Self& t) { t.From("qorxCentral", "alice", "TIMEOUT", "alice bob"); },
         "Your challenge to bob has timed out"},
        {"VERSION 1021", 1, [](Self& t) { t.From("qorxCentral", "alice", "VERSION", "1021"); },
         "The version of Orvalis on your computer is out of date!"},
        {"accept that cannot be sent", 3,
         [](Self& t) {
             // The send fails after the player said yes, so the box comes from inside Respond and
             // not from a received line.
             t.conn->sendWorks = false;
             t.conn->Respond(true);
         },
         "Problem sending acceptance"},
        {"DCLN from the partner", 2, [](Self& t) { t.From("bob", kRealm, "DCLN", "alice 0 3"); },
         "bob has declined your challenge"},
        {"partner left while challenging", 2, [](Self& t) { t.Feed(":bob!bob@orvalis QUIT :gone"); },
         "bob has left the Realm."},
        {"no PLAY within the minute", 4, [](Self& t) { t.conn->LobbyLaunchTimeout(); },
         "Network Error: Could not launch game"},
        {"launch that cannot start", 4,
         [](Self& t) {
             // With this the launch fails at the view. PLAY itself only posts a task, so RunPosted
             // is needed to bring the failure and its box about.
             t.view.startWorks = false;
             t.From("qorxCentral", "alice", "PLAY", "bob unranked 127.0.0.1 8062 #g7");
             t.view.RunPosted();
         },
         "Can't launch game."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Reach(c.from);
        // Destroys the connection while one of its own methods is still waiting for the box.
        // Whatever that method does next has to notice that its object is gone.
        view.whileBoxUp = [this] { conn.reset(); };
        c.event(*this);
        // Also proves that the box was shown, since the callback is the only thing here that drops
        // the connection.
        ASSERT_EQ(conn, nullptr);
        ASSERT_EQ(view.messages.size(), 1u);
        // rfind with position 0 matches at the start only, so this compares the beginning and
        // leaves the rest of the text open.
        EXPECT_EQ(view.messages[0].rfind(c.message, 0), 0u) << view.messages[0];
        // Closing the program or changing the screen belongs to the steps after the box, and with
        // the connection gone they must not run, not even for the notice ending in "*3".
        EXPECT_FALSE(view.mainClosed);
        EXPECT_TRUE(view.screens.empty());
    }
}

// The remembered description has to match in full but in either case: "ranked realm" finds the
// second realm, while "Ranked" is just its beginning and falls back to the first. No stored
// description gives the first one too.
TEST_F(LobbyChallengeStates, TheLastRealmIsSelectedByItsWholeDescription) {
    struct Case {
        const char* last;
        int selected;
    } cases[] = {{"", 0}, {"ranked realm", 1}, {"Ranked", 0}, {"Open Realm", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        // Written before the list is fed, because the choice is made from the profile as the list
        // comes in.
        ASSERT_TRUE(QM_Misc::WriteProfileString("UserInput", "LastRealm", c.last));
        // The same connection gets a list for each row; the 321 line clears the realms of the row
        // before, so the count stays at two.
        Feed(":orvalis 321 alice Channel :x");
        Feed(":orvalis 322 alice #Open 0 :Open+Realm~x~U");
        Feed(":orvalis 322 alice #Top 0 :Ranked+Realm~x~R");
        Feed(":orvalis 323 alice :End");
        ASSERT_EQ(view.realms.size(), 2u);
        EXPECT_EQ(view.realms[1].description, "Ranked Realm");
        EXPECT_EQ(view.selectedRealm, c.selected);
    }
    // The home is shared by the suite, so a value left here could change which realm later tests
    // find selected.
    QM_Misc::WriteProfileString("UserInput", "LastRealm", "");
}

// Follows the way from PLAY to the duel screen in three runs: the normal launch, a launch whose
// connection is gone before the task runs, and a PLAY that does not come.
TEST_F(LobbyChallengeStates, PlayIsLaunchedFromAPostedTask) {
    Reach(4);
    // Accepting starts the timer that ends the wait for PLAY. The -1 below shows that PLAY stops
    // it, so that it cannot fire into a launch already on its way.
    EXPECT_EQ(view.timerMs, CLobbyConnection::kLaunchTimerMs);
    From("qorxCentral", "alice", "PLAY", "bob unranked 127.0.0.1 8062 #g5 edge");
    // Nothing closes inside the receive handler: the launch waits for the loop.
    ASSERT_EQ(view.posted.size(), 1u);
    // The task is posted but has not run, so the view has no duel setup yet.
    EXPECT_FALSE(view.setup);
    EXPECT_EQ(view.timerMs, -1);
    view.RunPosted();
    ASSERT_TRUE(view.setup);
    EXPECT_EQ(view.setup->opponent, "bob");
    // PLAY's words are opponent, ranked or unranked, host, port, channel and, for one side only,
    // "edge". Here the sixth word is present, so edge is 1.
    EXPECT_EQ(view.setup->edge, 1);
    EXPECT_EQ(view.setup->channel, "#g5");
    EXPECT_EQ(view.setup->ranked, 0);
    EXPECT_EQ(view.setup->host, "127.0.0.1");
    EXPECT_EQ(view.setup->port, 8062);
    EXPECT_EQ(view.screens, std::vector<int>{4});

    // A launch posted for a connection that is gone does nothing.
    SetUp();
    Reach(4);
    From("qorxCentral", "alice", "PLAY", "bob unranked 127.0.0.1 8062 #g6");
    // Taken out of the view so that they can be run after the connection is gone; they have to
    // find that out by themselves.
    auto tasks = std::move(view.posted);
    conn.reset();
    for (auto& t : tasks) t();
    EXPECT_FALSE(view.setup);

    // No PLAY within the minute: back to the contents screen.
    SetUp();
    Reach(4);
    // Calls the timer's handler directly, so the test need not wait for the real time to pass.
    conn->LobbyLaunchTimeout();
    EXPECT_EQ(view.messages, std::vector<std::string>{"Network Error: Could not launch game: server timeout"});
    // Screen 2 is the contents screen, as against 4 for the duel in the first run.
    EXPECT_EQ(view.screens, std::vector<int>{2});
}

TEST_F(LobbyChallengeStates, ServerOnlyLinesAndDeclineTexts) {
    // One above 1020, which the transition table shows being ignored. The difference of one is
    // enough to show the box and close the program.
    From("qorxCentral", "alice", "VERSION", "1021");
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].rfind("The version of Orvalis on your computer is out of date!", 0), 0u);
    EXPECT_TRUE(view.mainClosed);

    SetUp();
    // A notice is a text and a number split by "*", with underscores for blanks in the text. The
    // number says what follows the box: 3 closes the program, 2 goes back to the contents.
    Feed(":qorxCentral!service@orvalis NOTICE alice :Server_going_down*3");
    EXPECT_EQ(view.messages, std::vector<std::string>{"Server going down"});
    EXPECT_TRUE(view.mainClosed);

    // DCLN carries whether the refusal was automatic and the state of the one who refused. State 3
    // reads "has declined" with 0 but "busy responding" with 1. An automatic refusal in state 1 is
    // what a muted player gets, and it reads like an ordinary refusal. States outside the known
    // range, here -1 and 99, read as having left.
    struct Case {
        int automatic, state;
        const char* text;
    } reasons[] = {{0, 3, "bob has declined your challenge"},
                   {1, 0, "bob is still connecting, please wait a moment"},
                   {1, 1, "bob has declined your challenge"},
                   {1, 2, "bob is busy issuing a challenge"},
                   {1, 3, "bob is busy responding to another challenge"},
                   {1, 4, "bob is busy responding to another challenge"},
                   {1, -1, "bob has left the Realm."},
                   {1, 99, "bob has left the Realm."}};
    // The text is made from its arguments alone, so no connection is needed.
    for (const auto& r : reasons) EXPECT_EQ(CLobbyConnection::DeclineReason("bob", r.automatic, r.state), r.text);
}

TEST_F(LobbyChallengeStates, ChatPiecesEscapesAndWhispers) {
    // 300 characters with blanks: three CHAT lines, each cut before a blank.
    std::string text;
    // Each word with its blank has 6 characters, so the loop ends after 50 words at exactly 300.
    // With at most 128 characters to a piece, three is the smallest number of lines that can carry
    // them.
    for (int i = 0; text.size() < 300; ++i) text += "word" + std::to_string(i % 10) + " ";
    text.resize(300);
    conn->SendChat(text);
    ASSERT_EQ(conn->sent.size(), 3u);
    std::string joined;
    for (const std::string& line : conn->sent) {
        ASSERT_EQ(line.rfind("PRIVMSG #Unranked :CHAT_", 0), 0u) << line;
        // "PRIVMSG #Unranked :CHAT_" is 24 characters long, so the piece starts at index 24. The
        // limit holds for the text before escaping, hence the unescaping first.
        const std::string piece = UnescapeKeywordText(line.substr(24));
        EXPECT_LE(piece.size(), 128u);
        // Joined without a separator: the blank at a cut must travel at the head of the next
        // piece, or the comparison below would miss it.
        joined += piece;
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(conn->sent[1].substr(24, 1), "_");  // the cut is at a blank

    // Underscore and slash travel escaped and arrive unchanged; line ends never reach the wire.
    conn->sent.clear();
    // The underscore becomes "/U", the slash "//", and carriage return and line feed a blank each,
    // sent as "_". If they went out as they are, "QUIT" would stand on a line of its own and be
    // read as a command.
    conn->SendChat("a_b/c\r\nQUIT");
    ASSERT_EQ(conn->sent.size(), 1u);
    EXPECT_EQ(conn->sent[0], "PRIVMSG #Unranked :CHAT_a/Ub//c__QUIT");
    From("bob", kRealm, "CHAT", "a_b/c");
    EXPECT_EQ(view.chat.back(), "bob: a_b/c");

    // Whisper mode: to the selected user, or nowhere without one; "#" goes to the product's channel.
    conn->sent.clear();
    view.whisper = true;
    // Nothing is sent, not even to the realm: a whisper with no addressee must not turn into
    // public chat.
    conn->SendChat("psst");
    EXPECT_TRUE(conn->sent.empty());
    view.selected = "bob";
    conn->SendChat("psst");
    EXPECT_EQ(conn->sent, std::vector<std::string>{"PRIVMSG bob :WHSP_psst"});
    EXPECT_EQ(view.chat.back(), "alice whispers: psst");
    conn->sent.clear();
    // Whisper mode is still on with bob selected, so the "#" goes before it. The "#" is cut off
    // and the rest sent with an empty keyword, once to the channel and once to alice herself.
    conn->SendChat("#hi all");
    EXPECT_EQ(conn->sent, (std::vector<std::string>{"PRIVMSG #Orvalis :_hi all", "PRIVMSG alice :_hi all"}));
    From("bob", "alice", "WHSP", "back");
    EXPECT_EQ(view.chat.back(), "bob whispers: back");
}

// ---------------------------------------------------------------------------------------
// Three clients on the real server.

TEST_F(LobbyChallengeServer, RealmsRecordsChatAndWhispers) {
    // Starts a server and brings the clients into the first default realm; without arguments the
    // server's own defaults apply.
    Start();
    // The default realms, in order, and everyone's record and billboard.
    ASSERT_EQ(View("alice").realms.size(), 2u);
    EXPECT_EQ(View("alice").realms[0].name, "#Unranked");
    EXPECT_EQ(View("alice").realms[1].name, "#Ranked");
    EXPECT_FALSE(Conn("alice").GetRealms()[0]->ranked);
    EXPECT_TRUE(Conn("alice").GetRealms()[1]->ranked);
    // Taken from what alice's view shows, so bob's record has gone the whole way: stored by the
    // server, sent as text and parsed again by her connection.
    const CRealmUser& bob = View("alice").users.at("bob");
    EXPECT_EQ(bob.icon, 135);
    EXPECT_EQ(bob.record.Rating(), 1000);
    EXPECT_EQ(bob.record.w[6], 0);  // the win ratio: no duel yet
    EXPECT_GE(bob.record.w[8], 1);
    EXPECT_EQ(bob.info, "bob: C++ fan/duels any time");
    EXPECT_EQ(View("alice").local.record.Rating(), 1000);  // the own entry reaches the document
    // VERSION came once, after the first WHO, from the service nick; 1020 does nothing.
    EXPECT_EQ(Conn("carol").Count(":qorxCentral!service@orvalis PRIVMSG carol :VERSION_1020"), 1);
    EXPECT_FALSE(View("carol").mainClosed);

    // Chat reaches the others once and is never echoed.
    Conn("alice").SendChat("hello there_/ friend");
    View("alice").whisper = true;
    View("alice").selected = "bob";
    Conn("alice").SendChat("psst bob");
    ASSERT_TRUE(PumpUntil([&] { return View("carol").ChatCount("hello there_/ friend") && View("bob").ChatCount("psst"); }));
    // The counts below are upper limits as well. The extra time lets a doubled or misdirected line
    // arrive before they are taken.
    PumpFor(300);
    EXPECT_EQ(View("bob").ChatCount("alice: hello there_/ friend"), 1);
    EXPECT_EQ(View("carol").ChatCount("alice: hello there_/ friend"), 1);
    EXPECT_EQ(View("alice").ChatCount("hello there_/ friend"), 1);  // the own line, shown locally
    // Looks at the received lines and not at the view, where her own chat is shown without the
    // server's help.
    EXPECT_EQ(Conn("alice").Count("CHAT_"), 0);
    EXPECT_EQ(View("bob").ChatCount("alice whispers: psst bob"), 1);
    EXPECT_EQ(View("carol").ChatCount("psst"), 0);
    EXPECT_EQ(Conn("carol").Count("WHSP_"), 0);

    // A user who leaves goes from everyone's list.
    Conn("carol").Close();
    ASSERT_TRUE(PumpUntil([&] { return View("alice").users.count("carol") == 0 && View("bob").users.count("carol") == 0; }));
}

// Runs the exchange twice on the same connections: the refusal must leave both sides idle, or the
// second challenge would not get through. The accepted one is followed into the launch and on to
// its row in the store.
TEST_F(LobbyChallengeServer, ChallengeDeclinedThenAcceptedIntoOneDuel) {
    Start();
    // CHAL then DCLN: only the named player hears either.
    ASSERT_TRUE(Conn("alice").Challenge("bob"));
    ASSERT_TRUE(PumpUntil([&] { return Conn("bob").GetState() == CLobbyConnection::kAnswering; }));
    EXPECT_TRUE(View("bob").questionOpen);
    EXPECT_EQ(View("bob").bells, 1);
    Conn("bob").Respond(false);
    ASSERT_TRUE(PumpUntil([&] { return Conn("alice").GetState() == CLobbyConnection::kIdle; }));
    EXPECT_EQ(View("alice").messages, std::vector<std::string>{"bob has declined your challenge"});

    // CHAL then ACPT: the acceptance, then PLAY to both on one channel, the edge for the
    // challenger only.
    ASSERT_TRUE(Conn("alice").Challenge("bob"));
    ASSERT_TRUE(PumpUntil([&] { return Conn("bob").GetState() == CLobbyConnection::kAnswering; }));
    Conn("bob").Respond(true);
    // PLAY has come when both have a posted task. The tasks are held back until carol's attempt
    // below is done, so alice is still in the lobby with her duel already given out.
    ASSERT_TRUE(PumpUntil([&] { return !View("alice").posted.empty() && !View("bob").posted.empty(); }));
    EXPECT_EQ(Conn("alice").Count("ACPT_alice"), 1);
    // The raw lines are searched to compare positions. If PLAY came before the ACPT, alice would
    // still be challenging and would not take it.
    const auto acpt = std::find_if(Conn("alice").lines.begin(), Conn("alice").lines.end(),
                                   [](const std::string& l) { return l.find("ACPT_alice") != std::string::npos; });
    const auto play = std::find_if(Conn("alice").lines.begin(), Conn("alice").lines.end(),
                                   [](const std::string& l) { return l.find(":PLAY_") != std::string::npos; });
    // The searches may find nothing, and the end iterator must not be read below.
    ASSERT_NE(acpt, Conn("alice").lines.end());
    ASSERT_NE(play, Conn("alice").lines.end());
    EXPECT_LT(acpt, play);
    EXPECT_EQ(play->rfind(":qorxCentral!service@orvalis PRIVMSG alice :PLAY_bob_unranked_127.0.0.1_", 0), 0u) << *play;

    // A seated player is refused: carol's challenge is declined for alice.
    ASSERT_TRUE(Conn("carol").Challenge("alice"));
    ASSERT_TRUE(PumpUntil([&] { return Conn("carol").GetState() == CLobbyConnection::kIdle; }));
    EXPECT_EQ(View("carol").messages, std::vector<std::string>{"alice is busy responding to another challenge"});
    // No bell means carol's challenge did not ring at alice's side at all.
    EXPECT_EQ(View("alice").bells, 0);

    // Now both launches run, as the event loop would do it.
    View("alice").RunPosted();
    View("bob").RunPosted();
    ASSERT_TRUE(View("alice").setup);
    ASSERT_TRUE(View("bob").setup);
    EXPECT_EQ(View("alice").setup->opponent, "bob");
    EXPECT_EQ(View("bob").setup->opponent, "alice");
    EXPECT_EQ(View("alice").setup->edge, 1);
    EXPECT_EQ(View("bob").setup->edge, 0);
    // Both must be sent to the same channel, or they would wait for each other in two different
    // ones.
    EXPECT_EQ(View("alice").setup->channel, View("bob").setup->channel);
    EXPECT_EQ(View("alice").setup->channel.rfind("#g", 0), 0u);
    EXPECT_EQ(View("alice").setup->port, gamePort);
    EXPECT_EQ(View("alice").setup->host, "127.0.0.1");
    EXPECT_EQ(View("alice").screens, std::vector<int>{4});
    EXPECT_EQ(Conn("carol").Count("PLAY_"), 0);

    // The duel's row, under the channel's number.
    std::string error;
    // A second handle on the database the running server uses, so the check reads what has really
    // been written.
    auto store = orv_server::Store::Open(data->path() / "orvalis-server.db", error);
    ASSERT_TRUE(store) << error;
    const auto duels = store->Duels();
    ASSERT_EQ(duels.size(), 1u);
    // The channel's number is the row's id; the server can find the duel from the channel name
    // alone.
    EXPECT_EQ("#g" + std::to_string(duels[0].id), View("alice").setup->channel);
    // Lowered before comparing, so the test does not depend on the case in which the names are
    // stored.
    EXPECT_EQ(Lower(duels[0].challenger), "alice");
    EXPECT_EQ(Lower(duels[0].challenged), "bob");
    EXPECT_EQ(duels[0].realm, "#Unranked");
    EXPECT_EQ(store->Record("bob")->started, 1);
}

TEST_F(LobbyChallengeServer, UnansweredChallengeTimesOutForBoth) {
    // One second instead of the default, to keep the wait short. The time starts with the
    // challenge, so carol's question has to open within it.
    Start({"--challenge-seconds", "1"});
    ASSERT_TRUE(Conn("alice").Challenge("carol"));
    ASSERT_TRUE(PumpUntil([&] { return Conn("carol").GetState() == CLobbyConnection::kAnswering; }));
    // Both sides are told by the server. If one message were lost, one of them would stay in its
    // state and this would run out of time.
    ASSERT_TRUE(PumpUntil([&] {
        return Conn("alice").GetState() == CLobbyConnection::kIdle && Conn("carol").GetState() == CLobbyConnection::kIdle;
    }));
    EXPECT_EQ(View("alice").messages, std::vector<std::string>{"Your challenge to carol has timed out"});
    // The question is withdrawn without an answer; an open one would let carol accept a challenge
    // that no longer exists.
    EXPECT_FALSE(View("carol").questionOpen);
    EXPECT_EQ(Conn("bob").Count("TIMEOUT"), 0);
    EXPECT_EQ(Conn("bob").Count("CHAL"), 0);
}

TEST_F(LobbyChallengeServer, MaliciousUsers) {
    Start();
    // The plain socket below the lobby connection, so that bob can send lines his own client would
    // not make.
    QM_IRCSock& bob = *Conn("bob").GetSocket();
    PumpFor(1000);  // the line bucket refills after the login's lines
    // Lines only the server may send never reach anyone when a user sends them.
    bob.SendLine("PRIVMSG #Unranked :PLAY_bob_unranked_10.0.0.9_9999_#g9_edge");
    bob.SendLine("PRIVMSG carol :PLAY_bob_unranked_10.0.0.9_9999_#g9_edge");
    bob.SendLine("PRIVMSG carol :VERSION_9999");
    bob.SendLine("PRIVMSG #Unranked :TIMEOUT_alice_carol");
    bob.SendLine("NOTICE carol :bye*3");
    bob.SendLine("PRIVMSG carol :BRAG_I_am_carol");
    // An acceptance with nothing pending reaches no one.
    bob.SendLine("PRIVMSG #Unranked :ACPT_alice");
    // Sent last on the same connection. The server takes a connection's lines in order, so once
    // carol has the marker, the lines before it have been dealt with too.
    bob.SendLine("PRIVMSG #Unranked :CHAT_marker");
    ASSERT_TRUE(PumpUntil([&] { return View("carol").ChatCount("marker") == 1; }));
    PumpFor(200);
    for (const char* name : {"alice", "carol"}) {
        SCOPED_TRACE(name);
        // Looked for in the raw lines, so a line that arrived and was then ignored by the client
        // would also fail the test. The later checks show that it had no effect either.
        for (const char* kw : {"PLAY_", "VERSION_9999", "TIMEOUT_", "bye", "BRAG_", "ACPT_"})
            EXPECT_EQ(Conn(name).Count(kw), 0) << kw;
        EXPECT_TRUE(View(name).posted.empty());
        EXPECT_FALSE(View(name).mainClosed);
        EXPECT_EQ(Conn(name).GetState(), CLobbyConnection::kIdle);
    }
    expectedLog.push_back("bob sent PLAY, which only the server sends; dropped");
    expectedLog.push_back("bob sent ACPT with no challenge from alice open; dropped");

    // A burst of 100 lines is cut off, with one notice to the sender.
    std::string burst;
    // All hundred lines go out in one send, split by line feeds, so they reach the server
    // practically at once.
    for (int i = 0; i < 100; ++i) burst += "PRIVMSG #Unranked :CHAT_burst" + std::to_string(i) + "\n";
    PumpFor(5200);  // the bucket is full again
    bob.SendLine(burst);
    PumpFor(1500);
    const int arrived = View("carol").ChatCount("burst");
    // A range and not a number, because the bucket gains new room while the burst is being read.
    EXPECT_GE(arrived, 9);
    EXPECT_LE(arrived, 13);
    // Counting goes by part of the text, so the probes are chosen to match one line each: "burst0"
    // and "burst99" are contained in no other line of the hundred.
    EXPECT_EQ(View("carol").ChatCount("burst0"), 1);
    EXPECT_EQ(View("carol").ChatCount("burst99"), 0);
    // One notice for the whole burst and not one for every dropped line, which would answer a
    // flood with a flood.
    EXPECT_EQ(Conn("bob").Count("NOTICE bob :You_are_sending_too_fast"), 1);
    EXPECT_EQ(View("bob").ChatCount("qorxCentral: You are sending too fast"), 1);
}

TEST_F(LobbyChallengeServer, RealmsFromTheConfigurationAndARankedDuel) {
    orv::test::TempDir config("challenge_realms");
    const auto file = config.path() / "realms.txt";
    // A line of the file is name, description, second description and flag, split by "~"; one that
    // starts with ";" is a comment. The blanks stand as they are here, while on the wire they are
    // escaped. The stream is a temporary, so the file is written and closed before the server
    // starts.
    std::ofstream(file) << "; the realms of this server\n#Arena~The Arena~Ranked duels only~R\n#Hall~Hall~~u\n";
    // The second argument names the realm the clients join, since the default one does not exist
    // on this server.
    Start({"--realms", file.string()}, "#Arena");
    ASSERT_EQ(View("bob").realms.size(), 2u);
    EXPECT_EQ(View("bob").realms[0].description, "The Arena");
    EXPECT_EQ(View("bob").realms[1].name, "#Hall");
    ASSERT_TRUE(Conn("bob").Challenge("carol"));
    ASSERT_TRUE(PumpUntil([&] { return Conn("carol").GetState() == CLobbyConnection::kAnswering; }));
    Conn("carol").Respond(true);
    ASSERT_TRUE(PumpUntil([&] { return !View("bob").posted.empty() && !View("carol").posted.empty(); }));
    View("bob").RunPosted();
    View("carol").RunPosted();
    ASSERT_TRUE(View("bob").setup && View("carol").setup);
    // The realm's flag travels through PLAY into the setup of both sides: R in the file becomes
    // the word "ranked", and that becomes 1.
    EXPECT_EQ(View("bob").setup->ranked, 1);
    EXPECT_EQ(View("carol").setup->ranked, 1);
    EXPECT_EQ(Conn("bob").Count("PLAY_carol_ranked_"), 1);
}

// ---------------------------------------------------------------------------------------
// The game channel on the real server, after a real PLAY.

// A program's game side: its dispatcher and what reached it.
struct Seat {
    // Declared before agents, which is built on it and so has to be destroyed first.
    QM_IRC_Dispatcher dispatcher;
    orv_test::Recorder agents{dispatcher,
                              {MsgType::GamePack, MsgType::Ready, MsgType::Win, MsgType::Loss, MsgType::Concede,
                               MsgType::Draw, MsgType::Inconsistent, MsgType::LostConnection, MsgType::Notice,
                               MsgType::CardNotOwned}};
    // Source 0 is what came in over the channel, -1 what this program delivered to itself. Keeping
    // them apart is what lets a test tell a player's own message from an echo.
    int Count(int type, int source) const {
        return static_cast<int>(std::count_if(agents.got.begin(), agents.got.end(), [&](const orv_test::Delivery& d) {
            return d.type == type && d.source == source;
        }));
    }
};

// Goes on from where the lobby tests stop: each test first plays a challenge through to PLAY and
// then puts its seats into the channel that PLAY named.
class GameChannelServer : public LobbyChallengeServer {
protected:
    // Both seats in the channel with ready.
    void SeatBoth(const std::string& channel, Seat& alice, Seat& bob) {
        // The opponents are named before connecting, so each dispatcher knows the other seat
        // before the first line comes in.
        alice.dispatcher.SetOpponent("bob");
        bob.dispatcher.SetOpponent("alice");
        for (auto [seat, name] : {std::pair{&alice, "alice"}, {&bob, "bob"}}) {
            ASSERT_TRUE(seat->dispatcher.Connect("127.0.0.1", gamePort, name, orv_test::DemoPassword(), channel, ""));
            ASSERT_TRUE(seat->dispatcher.JoinChannel());
        }
        // Ready comes when the second seat is in, so seeing it on both sides proves that both
        // joins were accepted. A failed check in here returns from this helper alone.
        ASSERT_TRUE(PumpUntil([&] { return alice.Count(MsgType::Ready, 0) == 1 && bob.Count(MsgType::Ready, 0) == 1; }));
    }
};

TEST_F(GameChannelServer, SeatsJoinOthersAreRefusedAndLinesGoToTheOtherSeatOnly) {
    Start();
    // Plays one challenge through and gives the channel from PLAY, or an empty name if that
    // failed.
    const std::string channel = PlayedChannel();
    ASSERT_FALSE(channel.empty());
    Seat alice, bob, carol;
    alice.dispatcher.SetOpponent("bob");
    bob.dispatcher.SetOpponent("alice");
    carol.dispatcher.SetOpponent("alice");
    for (auto [seat, name] : {std::pair{&alice, "alice"}, {&bob, "bob"}, {&carol, "carol"}})
        ASSERT_TRUE(seat->dispatcher.Connect("127.0.0.1", gamePort, name, orv_test::DemoPassword(), channel, ""))
            << name;
    // Clears the boxes recorded so far, so that the search below finds the refusal of this join
    // and no older one.
    plat::responder::reset();
    // Alice is alone in the channel for now. Carol's attempt falls in this gap, when a seat is
    // still free, so she is refused for who she is and not because the channel is full.
    ASSERT_TRUE(alice.dispatcher.JoinChannel());
    ASSERT_TRUE(carol.dispatcher.JoinChannel());  // sent; the server answers 471
    ASSERT_TRUE(PumpUntil([&] {
        for (const auto& r : plat::responder::records())
            if (r.text == "Error connecting to area.") return true;
        return false;
    }));
    EXPECT_EQ(alice.Count(MsgType::Ready, 0), 0);  // not before both seats are in
    ASSERT_TRUE(bob.dispatcher.JoinChannel());
    ASSERT_TRUE(PumpUntil([&] { return alice.Count(MsgType::Ready, 0) == 1 && bob.Count(MsgType::Ready, 0) == 1; }));

    // Forged lines: the seat may not send a server type, the refused third party nothing.
    alice.dispatcher.GetSocket()->SendChannelLine("G", channel, "30_0__", true, false);
    carol.dispatcher.GetSocket()->SendChannelLine("G", channel, "40_0__", false, false);

    // A game pack of several enciphered lines reaches the other seat once, whole.
    CGameMsgPack orders;
    orders.m_turn = 3;
    orders.m_moves = std::make_unique<CMoveMsg>();
    // 120 packets of four numbers make the pack too long for one line. The numbers stay within 0
    // to 11 and vary with i, so lost or swapped parts would show: i = 119 gives {11, 9, 0, 11}.
    for (int i = 0; i < 120; ++i) orders.m_moves->m_packets.push_back({i % 12, (i / 12) % 12, (i + 1) % 12, 11});
    const std::vector<std::string> tokens = WriteTokens(orders);
    orv_test::TokensMsg pack(MsgType::GamePack, tokens);
    alice.dispatcher.Send(&pack, false);
    ASSERT_TRUE(PumpUntil([&] { return bob.Count(MsgType::GamePack, 0) == 1; }));
    // A message the other way, so both directions of the channel are covered. It is also the one
    // local Win that the count further down expects of bob.
    orv_test::TokensMsg win(MsgType::Win, {"1"});
    bob.dispatcher.Send(&win, false);
    ASSERT_TRUE(PumpUntil([&] { return alice.Count(MsgType::Win, 0) == 1; }));
    PumpFor(300);
    const auto received = std::find_if(bob.agents.got.begin(), bob.agents.got.end(),
                                       [](const orv_test::Delivery& d) { return d.type == MsgType::GamePack; });
    ASSERT_NE(received, bob.agents.got.end());
    // The whole token list is compared, so the pack must have been put together again with nothing
    // missing or out of order.
    EXPECT_EQ(received->tokens, tokens);
    EXPECT_EQ(alice.Count(MsgType::GamePack, -1), 1);  // the own one, locally; no echo
    EXPECT_EQ(alice.Count(MsgType::GamePack, 0), 0);
    EXPECT_EQ(bob.Count(MsgType::Ready, 0), 1);
    EXPECT_EQ(alice.Count(MsgType::Ready, 0), 1);
    EXPECT_TRUE(carol.agents.got.empty());
    expectedLog = {"refused the channel " + channel, "which a player may not send"};

    // A duel whose game socket broke does not fall back to local delivery: the window is
    // told, once, and goes back to the lobby.
    std::vector<std::string> lost;
    bob.dispatcher.SetLostHandler([&](const std::string& text) { lost.push_back(text); });
    // Sets the state a broken connection would have, without having to break a real one.
    bob.dispatcher.GetSocket()->ConnectStatus = QM_IRCSock::kBroken;
    // Sent twice to show that the handler is told once. Bob's local Win count stays at 1, the one
    // from before the break, so neither send was delivered to himself.
    bob.dispatcher.Send(&win, false);
    bob.dispatcher.Send(&win, false);
    EXPECT_EQ(lost, std::vector<std::string>{"Lost the connection to the game server."});
    EXPECT_EQ(bob.Count(MsgType::Win, -1), 1);
    for (Seat* seat : {&alice, &bob, &carol}) seat->dispatcher.Close();
}

TEST_F(GameChannelServer, AWinWithALossIsRecordedAndRated) {
    // A ranked realm, since an unranked result would leave the ratings at 1000.
    Start({}, "#Ranked");
    const std::string channel = PlayedChannel();
    Seat alice, bob;
    SeatBoth(channel, alice, bob);
    orv_test::TokensMsg win(MsgType::Win, {"1"}), loss(MsgType::Loss, {"1"});
    alice.dispatcher.Send(&win, false);
    bob.dispatcher.Send(&loss, false);
    // Waits on the store, because a result is final only when both sides' messages have been taken
    // together.
    ASSERT_TRUE(PumpUntil([&] { return OnlyDuel().result == "won"; }));
    const auto a = RecordOf("alice"), b = RecordOf("bob");
    // Both started at 1000. Between equals the winner gains 16 and the loser gives up the same 16,
    // so the sum stays 2000.
    EXPECT_EQ(std::tuple(a.wins, a.losses, a.rating), std::tuple(1, 0, 1016));
    EXPECT_EQ(std::tuple(b.wins, b.losses, b.rating), std::tuple(0, 1, 984));
    // The duel is over: leaving now is no abandonment and a late result changes nothing.
    bob.dispatcher.Send(&win, false);
    bob.dispatcher.Close();
    PumpFor(300);
    EXPECT_EQ(alice.Count(MsgType::LostConnection, 0), 0);
    EXPECT_EQ(alice.Count(MsgType::Inconsistent, 0), 0);
    EXPECT_EQ(RecordOf("bob").abandoned, 0);
    EXPECT_EQ(RecordOf("alice").wins, 1);
    alice.dispatcher.Close();
}

// The README's query for a player's duels, NAME replaced, run on the server's store: its rows
// as the sqlite3 program prints them (fields joined by "|", nothing for NULL), or the error.
std::vector<std::string> ReadmeDuelsOf(const std::filesystem::path& store, const std::string& player) {
    std::string query =
        "SELECT id, realm, challenger, challenged, result, winner, loser, abandoned_by FROM duels"
        " WHERE challenger = 'NAME' OR challenged = 'NAME' ORDER BY id";
    // The search starts at the front again after each replacement, so it ends only if the player's
    // name does not itself contain "NAME".
    for (std::size_t at; (at = query.find("NAME")) != std::string::npos;) query.replace(at, 4, player);
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite gives out a handle even when opening fails, and it has to be closed all the same.
        sqlite3_close(db);
        return {"cannot open " + store.string()};
    }
    sqlite3_stmt* st = nullptr;
    // On an error st stays null: the text becomes the only row, the loop below is skipped, and
    // finalizing a null statement does nothing.
    if (sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr) != SQLITE_OK) rows.push_back(sqlite3_errmsg(db));
    // Stops at anything that is not a row, so an error while stepping also just ends the list.
    // Callers that wait for a row therefore ask again.
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const unsigned char* text = sqlite3_column_text(st, i);
            // A NULL column gives a null pointer and is printed as nothing. That is why the row of
            // a duel nobody abandoned ends with a bare "|".
            row += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "");
        }
        rows.push_back(row);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// Two duels of the same pair with opposite winners: each row names its own winner and loser,
// and the README's query lists them for either player.
TEST_F(GameChannelServer, EachDuelsRowNamesItsWinnerAndLoser) {
    Start();
    // Winner first, loser second. Alice is the challenger in both duels, so the second row fails
    // if the server takes the challenger for the winner.
    const std::pair<const char*, const char*> results[] = {{"alice", "bob"}, {"bob", "alice"}};
    std::vector<orv_server::DuelRow> duels;
    for (std::size_t i = 0; i < std::size(results); ++i) {
        const auto [winner, loser] = results[i];
        SCOPED_TRACE(winner);
        const std::string channel = PlayedChannel();
        ASSERT_FALSE(channel.empty());
        // New seats for each duel: a dispatcher belongs to one channel, and it is done when the
        // round ends.
        Seat alice, bob;
        SeatBoth(channel, alice, bob);
        // Lets the round pick its seat by name, so the same two sends serve both outcomes.
        std::map<std::string, Seat*> seats{{"alice", &alice}, {"bob", &bob}};
        orv_test::TokensMsg win(MsgType::Win, {"1"}), loss(MsgType::Loss, {"1"});
        seats[winner]->dispatcher.Send(&win, false);
        seats[loser]->dispatcher.Send(&loss, false);
        // Asks for the number of rows as well as a result. In the second round the first duel's
        // row already has a result and would end the wait too early.
        ASSERT_TRUE(PumpUntil([&] {
            std::string error;
            auto store = orv_server::Store::Open(data->path() / "orvalis-server.db", error);
            duels = store ? store->Duels() : std::vector<orv_server::DuelRow>{};
            return duels.size() == i + 1 && !duels.back().result.empty();
        }));
        for (Seat* seat : {&alice, &bob}) seat->dispatcher.Close();
        // Back in the lobby for the next challenge, as the programs come back after a duel.
        LogInAgain({"alice", "bob"});
        // A fatal failure in the helper returns only from there. Without this check the next round
        // would run with players who are not logged in.
        if (HasFatalFailure()) return;
    }
    ASSERT_EQ(duels.size(), 2u);
    const std::string first = std::to_string(duels[0].id), second = std::to_string(duels[1].id);
    const std::vector<std::string> expected{first + "|#Unranked|alice|bob|won|alice|bob|",
                                            second + "|#Unranked|alice|bob|won|bob|alice|"};
    EXPECT_EQ(ReadmeDuelsOf(data->path() / "orvalis-server.db", "alice"), expected);
    // The other spelling has to find the same rows, since player names do not depend on case.
    EXPECT_EQ(ReadmeDuelsOf(data->path() / "orvalis-server.db", "BOB"), expected);
    EXPECT_EQ(ReadmeDuelsOf(data->path() / "orvalis-server.db", "carol"), std::vector<std::string>{});
}

// Another program on the live store while ranked duels end: the README's sqlite3 query in a
// read transaction, then a writer holding the store whole (a store browser's edit). The players
// log in meanwhile. The reader holds up no write: the end is in the store while it still reads.
// The writer's end is kept and written once the store is free. Neither stalls the lobby: a chat
// line right after each end arrives well within the store's usual wait of 5 s (its delay is
// recorded: chat_ms_reading, chat_ms_writing).
TEST_F(GameChannelServer, ADuelsEndIsKeptWhileAnotherProgramHoldsTheStore) {
    Start({}, "#Ranked");
    const auto db = data->path() / "orvalis-server.db";
    // begin is the SQL that takes the hold. writes tells whether it shuts out the server's writes,
    // and so when the row can be expected.
    struct Hold {
        const char* what;
        const char* begin;
        bool writes;
    };
    // BEGIN alone takes no lock in SQLite; the SELECT after it opens the read transaction. BEGIN
    // EXCLUSIVE takes its lock at once and needs no further statement.
    const Hold holds[] = {{"reading", "BEGIN; SELECT count(*) FROM duels;", false},
                          {"writing", "BEGIN EXCLUSIVE;", true}};
    std::vector<std::string> rows;
    for (const Hold& hold : holds) {
        SCOPED_TRACE(hold.what);
        const std::string channel = PlayedChannel();
        ASSERT_FALSE(channel.empty());
        // Drops the "#g", which leaves the id of the duel's row.
        const std::string id = channel.substr(2);
        Seat alice, bob;
        SeatBoth(channel, alice, bob);
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
        // Taken before the results are sent, and kept over the login below, which therefore has to
        // manage with the store held.
        ASSERT_EQ(sqlite3_exec(other, hold.begin, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
        LogInAgain({"alice", "bob"});
        if (HasFatalFailure()) return;

        orv_test::TokensMsg win(MsgType::Win, {"1"}), loss(MsgType::Loss, {"1"});
        alice.dispatcher.Send(&win, false);
        bob.dispatcher.Send(&loss, false);
        const std::string ended = "game: duel " + id + " won (alice)";
        // Watches the server's output and not the store, because during the exclusive hold the row
        // cannot be written yet although the duel has ended.
        ASSERT_TRUE(PumpUntil([&] { return server->output().find(ended) != std::string::npos; }));
        const std::string line = std::string("chat after the end, ") + hold.what;
        // A steady clock, so that a change of the system time cannot distort the measured delay.
        const auto sent = std::chrono::steady_clock::now();
        Conn("carol").SendChat(line);
        ASSERT_TRUE(PumpUntil([&] { return View("alice").ChatCount(line) == 1; }));
        const auto chatMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count();
        RecordProperty(std::string("chat_ms_") + hold.what, static_cast<int>(chatMs));
        // Well under the 5 seconds the server would lose if it waited for the store in its main
        // loop, yet with room for a slow machine.
        EXPECT_LT(chatMs, 2000) << "the lobby waited for the store";
        const std::string row = id + "|#Ranked|alice|bob|won|alice|bob|";
        // Fills rows outside the lambda, so the last answer is at hand for the failure text.
        const auto recorded = [&] {
            rows = ReadmeDuelsOf(db, "alice");
            return std::find(rows.begin(), rows.end(), row) != rows.end();
        };
        // Only the reader is checked while it still holds on. For the writer the row cannot be
        // there before the rollback.
        if (!hold.writes) {
            EXPECT_TRUE(PumpUntil(recorded)) << (rows.empty() ? "" : rows.back());
        }
        // Ends the hold and changes nothing, in both rounds. The duel's end, where it had to wait,
        // can be written from here on.
        ASSERT_EQ(sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        ASSERT_TRUE(PumpUntil(recorded)) << (rows.empty() ? "" : rows.back());
        for (Seat* seat : {&alice, &bob}) seat->dispatcher.Close();
    }
    // Both ends rated: 1000 + 16, then + 15 against 984.
    const auto a = RecordOf("alice"), b = RecordOf("bob");
    EXPECT_EQ(std::tuple(a.wins, a.losses, a.rating), std::tuple(2, 0, 1031));
    EXPECT_EQ(std::tuple(b.wins, b.losses, b.rating), std::tuple(0, 2, 969));
    expectedLog = {"waits for the store", "was recorded after all"};
}

TEST_F(GameChannelServer, ResultsThatDisagreeGetInconsistentForBoth) {
    Start();
    const std::string channel = PlayedChannel();
    Seat alice, bob;
    SeatBoth(channel, alice, bob);
    // One message for both seats: each claims the win, and no one admits a loss.
    orv_test::TokensMsg win(MsgType::Win, {"1"});
    alice.dispatcher.Send(&win, false);
    bob.dispatcher.Send(&win, false);
    ASSERT_TRUE(PumpUntil([&] {
        return alice.Count(MsgType::Inconsistent, 0) == 1 && bob.Count(MsgType::Inconsistent, 0) == 1;
    }));
    // The claims cancel each other out. The duel is closed under its own result, and neither
    // record moves, not even by a draw.
    EXPECT_EQ(OnlyDuel().result, "inconsistent");
    for (const char* name : {"alice", "bob"}) {
        const auto r = RecordOf(name);
        EXPECT_EQ(std::tuple(r.wins, r.losses, r.draws, r.rating), std::tuple(0, 0, 0, 1000)) << name;
    }
    for (Seat* seat : {&alice, &bob}) seat->dispatcher.Close();
}

TEST_F(GameChannelServer, ALoneConcessionIsTheSendersLoss) {
    Start();
    const std::string channel = PlayedChannel();
    Seat alice, bob;
    SeatBoth(channel, alice, bob);
    orv_test::TokensMsg concede(MsgType::Concede, {"1"});
    bob.dispatcher.Send(&concede, false);
    // Alice gets the concession itself, and the duel ends on it without a message of her own.
    ASSERT_TRUE(PumpUntil([&] { return alice.Count(MsgType::Concede, 0) == 1 && OnlyDuel().result == "won"; }));
    EXPECT_EQ(std::pair(RecordOf("alice").wins, RecordOf("bob").losses), std::pair(1, 1));
    // The one who conceded is the loser, so the winner is worked out as the other seat.
    EXPECT_EQ(std::tuple(OnlyDuel().winner, OnlyDuel().loser), std::tuple("alice", "bob"));
    EXPECT_EQ(RecordOf("alice").rating, 1000);  // unranked
    for (Seat* seat : {&alice, &bob}) seat->dispatcher.Close();
}

// The loser of the last turn often shows its result and leaves before the winner has played
// the turn out: a seat whose result is in leaves no abandoned duel. The other seat's result
// still ends it; leaving without one, that seat wins against a lone loss and abandons a duel
// the first seat claimed.
TEST_F(GameChannelServer, ASeatLeavingAfterItsResultLeavesTheDuelToTheOthers) {
    // The tallies are listed for alice first, then bob. She leaves with her result already in, so
    // her count of abandoned duels is 0 in every row and has no field here.
    struct Case {
        const char* what;
        int first;   // what alice sends before she leaves
        int second;  // what bob sends afterwards (0: nothing) before he leaves
        const char* result;
        int aliceWins, aliceLosses, bobWins, bobLosses, bobAbandoned;
    };
    const Case cases[] = {
        {"the winner's result comes later", MsgType::Loss, MsgType::Win, "won", 0, 1, 1, 0, 0},
        {"a loss, and the winner leaves without a result", MsgType::Loss, 0, "won", 0, 1, 1, 0, 0},
        {"a win, and the loser leaves without a result", MsgType::Win, 0, "abandoned", 0, 0, 0, 0, 1},
        {"a win, and the other claims it too", MsgType::Win, MsgType::Win, "inconsistent", 0, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The records add up on one server, so each row gets its own, and the expected tallies can
        // start from zero.
        Start();
        const std::string channel = PlayedChannel();
        ASSERT_FALSE(channel.empty());
        Seat alice, bob;
        SeatBoth(channel, alice, bob);
        orv_test::TokensMsg first(k.first, {"1"});
        alice.dispatcher.Send(&first, false);
        // Bob having it means that the server has handled it. Leaving earlier might make alice
        // look like someone who went without a result.
        ASSERT_TRUE(PumpUntil([&] { return bob.Count(k.first, 0) == 1; }));
        alice.dispatcher.Close();
        PumpFor(300);
        EXPECT_EQ(bob.Count(MsgType::LostConnection, 0), 0);
        // One result alone leaves the duel open. What bob does next decides how it ends.
        EXPECT_EQ(OnlyDuel().result, "");
        if (k.second) {
            orv_test::TokensMsg second(k.second, {"1"});
            bob.dispatcher.Send(&second, false);
        }
        bob.dispatcher.Close();
        ASSERT_TRUE(PumpUntil([&] { return OnlyDuel().result == k.result; })) << OnlyDuel().result;
        const auto a = RecordOf("alice"), b = RecordOf("bob");
        // The third value is alice's abandoned duels, which must stay 0 although she left first.
        EXPECT_EQ(std::tuple(a.wins, a.losses, a.abandoned, b.wins, b.losses, b.abandoned),
                  std::tuple(k.aliceWins, k.aliceLosses, 0, k.bobWins, k.bobLosses, k.bobAbandoned));
        // The test framework calls this once more after the last row, so it has to put up with a
        // second run.
        TearDown();  // a fresh server for the next case
    }
}

// A seat's pack is relayed only when every card it casts is in its collection; a card not
// owned gives both seats 80 (flag 1 for the caster) and the duel ends abandoned by the caster.
TEST_F(GameChannelServer, APackCastingACardNotOwnedGivesCardNotOwnedAndIsNotRelayed) {
    Start();
    const std::string channel = PlayedChannel();
    ASSERT_FALSE(channel.empty());
    Seat alice, bob;
    SeatBoth(channel, alice, bob);
    // Needs a card alice owns for the good pack and one she lacks for the bad one. A card number
    // of 0 means none was found, and the test could then prove nothing.
    const auto [owned, notOwned] = OwnedAndNotOwned("alice");
    ASSERT_FALSE(owned.empty());
    ASSERT_NE(notOwned, 0);

    // A pack of owned cards goes through first, so that the later refusal can only be due to the
    // card. One of them is cast twice, which is no reason to refuse.
    auto good = CastingPack(1, {*owned.begin(), *owned.rbegin(), *owned.begin()});
    alice.dispatcher.Send(&good, false);
    ASSERT_TRUE(PumpUntil([&] { return bob.Count(MsgType::GamePack, 0) == 1; }));

    // An unreadable pack goes nowhere and ends nothing.
    orv_test::TokensMsg broken(MsgType::GamePack, {"2", "0", "1", "~5+~", "0"});
    // Followed at once by the bad pack. That the bad pack still gets its answer shows that the
    // unreadable one did not end the duel.
    alice.dispatcher.Send(&broken, false);
    auto bad = CastingPack(2, {*owned.begin(), notOwned});
    alice.dispatcher.Send(&bad, false);
    ASSERT_TRUE(PumpUntil([&] {
        return alice.Count(MsgType::CardNotOwned, 0) == 1 && bob.Count(MsgType::CardNotOwned, 0) == 1;
    }));
    PumpFor(300);
    // Still the good pack alone: the unreadable pack and the one with the foreign card both
    // stopped at the server.
    EXPECT_EQ(bob.Count(MsgType::GamePack, 0), 1);
    // Gives an empty list when the seat got no such message, so the comparison fails cleanly
    // instead of reading past the end.
    const auto tokensOf = [](Seat& seat) {
        const auto hit = std::find_if(seat.agents.got.begin(), seat.agents.got.end(),
                                      [](const orv_test::Delivery& d) { return d.type == MsgType::CardNotOwned; });
        return hit == seat.agents.got.end() ? std::vector<std::string>{} : hit->tokens;
    };
    const std::string name = EscapeToken(GetCardName(notOwned));
    EXPECT_EQ(tokensOf(alice), std::vector<std::string>{"1*" + name});
    EXPECT_EQ(tokensOf(bob), std::vector<std::string>{"0*" + name});
    EXPECT_EQ(OnlyDuel().result, "abandoned");
    // The duel is over: the caster leaving gives the other seat no 70.
    alice.dispatcher.Close();
    PumpFor(300);
    EXPECT_EQ(bob.Count(MsgType::LostConnection, 0), 0);
    bob.dispatcher.Close();
    expectedLog = {"cannot be read", "not in its collection"};
}

TEST_F(GameChannelServer, ADroppedSeatGivesTheOtherLostConnectionAndAnAbandonedDuel) {
    Start();
    const std::string channel = PlayedChannel();
    Seat alice, bob;
    SeatBoth(channel, alice, bob);
    // Closes the socket below the dispatcher, as when a program dies in the middle of a duel, and
    // so without the orderly way out.
    bob.dispatcher.GetSocket()->Close();  // QUIT without PART
    ASSERT_TRUE(PumpUntil([&] { return alice.Count(MsgType::LostConnection, 0) == 1; }));
    EXPECT_EQ(OnlyDuel().result, "abandoned");
    // Only abandonedBy is filled in. An unranked duel that was left has no winner or loser, unlike
    // the ranked one in the next test.
    EXPECT_EQ(std::tuple(OnlyDuel().winner, OnlyDuel().loser, OnlyDuel().abandonedBy), std::tuple("", "", "bob"));
    EXPECT_EQ(RecordOf("bob").abandoned, 1);
    EXPECT_EQ(RecordOf("bob").winRatio, 0);
    EXPECT_EQ(RecordOf("alice").abandoned, 0);
    // Unranked: no one wins or loses it.
    EXPECT_EQ(std::tuple(RecordOf("bob").losses, RecordOf("alice").wins), std::tuple(0, 0));
    alice.dispatcher.Close();
    bob.dispatcher.Close();
}

// Leaving a ranked duel loses it: the leaver gets the loss (and the abandonment), the other
// seat the win, and both ratings move as for any result.
TEST_F(GameChannelServer, AnAbandonedRankedDuelIsLostByTheLeaver) {
    Start({}, "#Ranked");
    const std::string channel = PlayedChannel();
    Seat alice, bob;
    SeatBoth(channel, alice, bob);
    bob.dispatcher.GetSocket()->Close();
    ASSERT_TRUE(PumpUntil([&] { return alice.Count(MsgType::LostConnection, 0) == 1; }));
    // The message to alice and the row in the store need not be there at the same moment, so the
    // result is waited for on its own.
    ASSERT_TRUE(PumpUntil([&] { return OnlyDuel().result == "abandoned"; }));
    // Read once, so the three fields come from the same state of the row.
    const auto duel = OnlyDuel();
    EXPECT_EQ(std::tuple(duel.winner, duel.loser, duel.abandonedBy), std::tuple("alice", "bob", "bob"));
    const auto a = RecordOf("alice"), b = RecordOf("bob");
    // The leaver is charged twice, with a loss and with an abandoned duel. The ratings move by the
    // same 16 as after a duel played to its end between two players at 1000.
    EXPECT_EQ(std::tuple(b.losses, b.abandoned, b.wins, b.rating), std::tuple(1, 1, 0, 984));
    EXPECT_EQ(std::tuple(a.wins, a.losses, a.abandoned, a.rating), std::tuple(1, 0, 0, 1016));
    alice.dispatcher.Close();
    bob.dispatcher.Close();
}

// A duel that neither seat ever joins is aborted `--join-seconds` after PLAY, and its channel
// takes no one afterwards.
TEST_F(GameChannelServer, ADuelNoSeatJoinsIsAbortedAfterTheJoinTime) {
    Start({"--join-seconds", "1"});
    const std::string channel = PlayedChannel();
    ASSERT_FALSE(channel.empty());
    // Given a limit of its own, well above the one second of the option, since the server checks
    // the time in its own rhythm.
    ASSERT_TRUE(PumpUntil([&] { return OnlyDuel().result == "aborted"; }, 8000));
    Seat alice;
    alice.dispatcher.SetOpponent("bob");
    // Logging in to the game side still works; it is the join that has to be refused.
    ASSERT_TRUE(alice.dispatcher.Connect("127.0.0.1", gamePort, "alice", orv_test::DemoPassword(), channel, ""));
    plat::responder::reset();
    ASSERT_TRUE(alice.dispatcher.JoinChannel());
    ASSERT_TRUE(PumpUntil([&] {
        for (const auto& r : plat::responder::records())
            if (r.text.rfind("Error connecting", 0) == 0) return true;
        return false;
    }));
    EXPECT_EQ(alice.Count(MsgType::Ready, 0), 0);
    alice.dispatcher.Close();
}

TEST_F(GameChannelServer, AFloodingSeatIsClosedAndTheOtherGetsLostConnection) {
    Start();
    const std::string channel = PlayedChannel();
    Seat alice, bob;
    SeatBoth(channel, alice, bob);
    // Lines of an ordinary form, sent straight to the socket as fast as the loop runs. It is their
    // number and not their content that gets the seat closed.
    for (int i = 0; i < 400; ++i) alice.dispatcher.GetSocket()->SendChannelLine("G", channel, "4_1__x_", false, false);
    ASSERT_TRUE(PumpUntil([&] { return bob.Count(MsgType::LostConnection, 0) == 1; }));
    // Being closed for flooding counts as leaving: the duel is abandoned, and alice is the one
    // charged with it.
    EXPECT_EQ(OnlyDuel().result, "abandoned");
    EXPECT_EQ(RecordOf("alice").abandoned, 1);
    expectedLog = {"game lines too fast"};
    for (Seat* seat : {&alice, &bob}) seat->dispatcher.Close();
}

TEST_F(GameChannelServer, ASecondSeatThatNeverJoinsAbortsTheDuel) {
    // The time runs from PLAY: long enough for a login that waits on a password hash on a
    // busy machine.
    Start({"--join-seconds", "20"});
    const std::string channel = PlayedChannel();
    Seat alice;
    alice.dispatcher.SetOpponent("bob");
    ASSERT_TRUE(alice.dispatcher.Connect("127.0.0.1", gamePort, "alice", orv_test::DemoPassword(), channel, ""));
    ASSERT_TRUE(alice.dispatcher.JoinChannel());
    // Waits much longer than the 20 seconds of the option. Alice is told by a notice that her own
    // program delivers, hence source -1.
    ASSERT_TRUE(PumpUntil([&] { return alice.Count(MsgType::Notice, -1) == 1; }, 60000));
    EXPECT_EQ(alice.Count(MsgType::Ready, 0), 0);
    // Aborted and not abandoned: the duel never began, because Ready needs both seats.
    EXPECT_EQ(OnlyDuel().result, "aborted");
    // The aborted duel's channel takes no one.
    Seat bob;
    bob.dispatcher.SetOpponent("alice");
    // Bob comes too late but is still a valid player of this duel, so he can connect, and the
    // refusal comes with the join.
    ASSERT_TRUE(bob.dispatcher.Connect("127.0.0.1", gamePort, "bob", orv_test::DemoPassword(), channel, ""));
    plat::responder::reset();
    ASSERT_TRUE(bob.dispatcher.JoinChannel());
    ASSERT_TRUE(PumpUntil([&] {
        for (const auto& r : plat::responder::records())
            if (r.text == "Error connecting to area.") return true;
        return false;
    }));
    EXPECT_EQ(bob.Count(MsgType::Ready, 0), 0);
    alice.dispatcher.Close();
    bob.dispatcher.Close();
}

}  // namespace
