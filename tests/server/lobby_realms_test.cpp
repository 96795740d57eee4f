// The lobby's realms as the server's configuration gives them, and the user records and
// duel rows of the store.
#include <gtest/gtest.h>

#include <tuple>

#include "server/lobby_server.h"
#include "server/store.h"
#include "tests/support/test_util.h"

namespace {

// Each row hands ReadRealms a whole configuration text. A line holds four parts split by '~': a
// name starting with '#', a description, a second description that may be empty, and a type
// letter, U or R in either case. One bad line refuses the whole text, as with the repeated name,
// which is matched without regard to case.
TEST(LobbyChallengeRealmConfig, RealmLines) {
    struct Case {
        const char* text;
        bool ok;
        std::size_t count;
        const char* error;  // part of the message when refused
    } cases[] = {
        {"#Open~Open Realm~All welcome~U\n#Top~Top Realm~Ranked duels~r\n", true, 2, ""},
        {"; comment\n\n#Open~Open~~U\r\n", true, 1, ""},
        {"#Open~Open~x~X\n", false, 0, "type"},
        {"#Open~Open~x\n", false, 0, "four parts"},
        {"Open~Open~x~U\n", false, 0, "realm name"},
        {"#a b~Open~x~U\n", false, 0, "realm name"},
        {"#Open~~x~U\n", false, 0, "description"},
        {"#Open~A\x01~x~U\n", false, 0, "description"},
        {"#Open~A~x~U\n#OPEN~B~y~R\n", false, 0, "twice"},
        {"", false, 0, "no realm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto realms = orv_server::ReadRealms(c.text, error);
        // Fatal, since the checks below depend on which way the text went; the SCOPED_TRACE above
        // names the row that failed.
        ASSERT_EQ(realms.has_value(), c.ok) << error;
        if (realms) {
            EXPECT_EQ(realms->size(), c.count);
        } else {
            // Only a part of the message is compared, enough to show that the row was refused for
            // the intended reason and not for some other flaw.
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    // The table checks only counts, so the fields are read here from one accepted text; the small
    // r must still give a ranked realm.
    std::string error;
    const auto two = orv_server::ReadRealms("#Open~Open Realm~All welcome~U\n#Top~Top~Ranked~r\n", error);
    ASSERT_TRUE(two);
    EXPECT_EQ((*two)[0].description, "Open Realm");
    EXPECT_EQ((*two)[0].secondDescription, "All welcome");
    EXPECT_FALSE((*two)[0].ranked);
    EXPECT_TRUE((*two)[1].ranked);
    // Builds #R0 to #R64, 65 lines with different names and the shape of an accepted line, so that
    // their number is the only ground for refusal.
    std::string many;
    for (int i = 0; i < 65; ++i) many += "#R" + std::to_string(i) + "~R~x~U\n";
    EXPECT_FALSE(orv_server::ReadRealms(many, error));
    // The defaults: one unranked and one ranked realm.
    const auto defaults = orv_server::DefaultRealms();
    // The size must hold before the two are indexed, and their order counts: unranked first.
    ASSERT_EQ(defaults.size(), 2u);
    EXPECT_FALSE(defaults[0].ranked);
    EXPECT_TRUE(defaults[1].ranked);
}

TEST(LobbyChallengeStore, RecordsAndDuelRows) {
    orv::test::TempDir dir("lobby_records");
    std::string error;
    auto store = orv_server::Store::Open(dir.path() / "s.db", error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->AddAccount("alice", "pw-alice-1", error)) << error;
    ASSERT_TRUE(store->AddAccount("bob", "pw-bob-1", error)) << error;
    // An unknown name gives an empty result, not a record full of zeros.
    EXPECT_FALSE(store->Record("nobody"));
    // The account was added as alice; names are looked up without regard to case.
    const auto fresh = store->Record("ALICE");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->rating, 1000);
    EXPECT_EQ(fresh->started, 0);
    EXPECT_EQ(fresh->winRatio, 0);  // no duel won or lost yet
    EXPECT_EQ(fresh->position, 1);
    const auto id = store->StartDuel("alice", "Bob", "#Top", true, error);
    ASSERT_TRUE(id) << error;
    // Run after the good duel so that a half-done write would show: a second row in Duels(), or
    // alice's started count at 2 instead of the 1 checked last.
    EXPECT_FALSE(store->StartDuel("alice", "nobody", "#Top", false, error)) << "an unknown player writes nothing";
    const auto duels = store->Duels();
    ASSERT_EQ(duels.size(), 1u);
    EXPECT_EQ(duels[0].id, *id);
    EXPECT_TRUE(duels[0].ranked);
    const auto bob = store->Record("bob");
    EXPECT_EQ(bob->started, 1);
    EXPECT_EQ(bob->rankedDuels, 1);
    // Both accounts count as ranked players.
    EXPECT_EQ(bob->rankedPlayers, 2);
    EXPECT_EQ(store->Record("alice")->started, 1);
}

// The records are served from memory kept in step with every write: what a fresh store reads
// from the file is what the running one answers, positions included. A ranked duel abandoned
// is the leaver's loss; an unranked one only counts as abandoned.
TEST(LobbyChallengeStore, RecordsInMemoryFollowEveryWrite) {
    orv::test::TempDir dir("lobby_records_memory");
    std::string error;
    auto store = orv_server::Store::Open(dir.path() / "s.db", error);
    ASSERT_TRUE(store) << error;
    for (const char* name : {"alice", "bob", "carol"}) ASSERT_TRUE(store->AddAccount(name, "pw-123456", error)) << error;
    // Asks for every record before any duel is written, so that a copy kept in memory and not
    // updated would give old figures below.
    for (const char* name : {"alice", "bob", "carol"}) ASSERT_TRUE(store->Record(name));
    const auto ranked = store->StartDuel("alice", "bob", "#Top", true, error);
    ASSERT_TRUE(ranked) << error;
    // With Abandoned, the first name is the player who left: bob takes the loss and the abandoned
    // mark, alice the win.
    ASSERT_TRUE(store->FinishDuel(*ranked, orv_server::DuelOutcome::Abandoned, "bob", "alice", error)) << error;
    const auto unranked = store->StartDuel("carol", "bob", "#Open", false, error);
    ASSERT_TRUE(unranked) << error;
    ASSERT_TRUE(store->FinishDuel(*unranked, orv_server::DuelOutcome::Abandoned, "carol", "bob", error)) << error;
    // Opened on the same file while the first store is still running, so its answers come from
    // what was written, not from the other's memory.
    auto fresh = orv_server::Store::Open(dir.path() / "s.db", error);
    ASSERT_TRUE(fresh) << error;
    for (const char* name : {"alice", "bob", "carol"}) {
        SCOPED_TRACE(name);
        const auto a = store->Record(name), b = fresh->Record(name);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(std::tuple(a->rating, a->wins, a->losses, a->abandoned, a->started, a->winRatio, a->position,
                             a->rankedPlayers),
                  std::tuple(b->rating, b->wins, b->losses, b->abandoned, b->started, b->winRatio, b->position,
                             b->rankedPlayers));
    }
    const auto alice = store->Record("ALICE"), bob = store->Record("bob"), carol = store->Record("carol");
    // The ranked duel moves 16 points from bob to alice: 1000 + 16 = 1016 and 1000 - 16 = 984.
    // Carol's unranked duel leaves her at 1000, between them, hence the positions 1, 2 and 3.
    EXPECT_EQ(std::tuple(alice->wins, alice->rating, alice->position), std::tuple(1, 1016, 1));
    EXPECT_EQ(std::tuple(bob->losses, bob->abandoned, bob->rating, bob->position), std::tuple(1, 1, 984, 3));
    EXPECT_EQ(std::tuple(carol->losses, carol->abandoned, carol->rating, carol->position), std::tuple(0, 1, 1000, 2));
    // Carol is counted too, though her only duel was unranked.
    EXPECT_EQ(carol->rankedPlayers, 3);
}

}  // namespace
