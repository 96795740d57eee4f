/*
 * Tests the text side of the server configuration: reading www, lobby and obsolete lines into a
 * ConfigFile, splitting entries into host and port, reordering them by port, and the password
 * digest. Parse feeds lines from memory through the same kind of callback a file reader would
 * supply, so no file is needed. The tables fix which lines are kept, where reading stops and what
 * the counts mean, with -1 standing for a special state instead of a number of entries.
 */
#include "common/server_config.h"

#include <gtest/gtest.h>

#include <deque>

#include "common/password_digest.h"

namespace {

ConfigFile Parse(std::deque<std::string> lines) {
    // The callback hands out one line per call and returns false once the queue is empty, which
    // ends the parsing. Parse holds its own copy of the lines, so the case tables are not used up.
    return ParseConfigLines([&lines](std::string& out) {
        if (lines.empty()) return false;
        out = lines.front();
        lines.pop_front();
        return true;
    });
}

TEST(ConfigLines, ProductAndAgent) {
    EXPECT_EQ(QM_Misc::GetProductName(), "Orvalis");
    EXPECT_EQ(QM_Misc::GetClientVersion(), 1020);
    EXPECT_EQ(QM_Misc::GetUserAgent(), "Orvalis/1020");
}

TEST(ConfigLines, ValueIsTheRestOfTheLineWithoutTrailingSeparators) {
    // Blanks before the value and the line end after it are dropped, but the blank inside "host
    // 80" stays, since it separates the port. A bare keyword adds no entry.
    const ConfigFile f = Parse({"lobby  host:8061\r", "www\thost 80 \n", "www", ":::"});
    EXPECT_EQ(f.lobby, std::vector<std::string>{"host:8061"});
    EXPECT_EQ(f.www, std::vector<std::string>{"host 80"});
}

TEST(ConfigLines, FilesAndTheirResults) {
    struct Case {
        const char* what;
        std::deque<std::string> lines;
        bool ok;
        std::vector<std::string> www, lobby;
        int wwwCount, lobbyCount;
        bool down;
    };
    // In these rows success goes with a www count other than 0; lobby entries alone are not
    // enough. "lobby down" sets the lobby count to -1 and ends the reading, so in the third row
    // the www line after it is not seen. In the last row the rejected entries have an empty value,
    // a slash, a port above 65535, three words or port 0.
    const Case cases[] = {
        {"www and lobby", {"www example.org", "lobby a.example.org:8061\r", "lobby b 7001"}, true,
         {"example.org"}, {"a.example.org:8061", "b 7001"}, 1, 2, false},
        {"two lobby lines without www", {"lobby a", "lobby b"}, false, {}, {"a", "b"}, 0, 2, false},
        {"lobby down first", {"lobby down", "www w"}, false, {}, {}, 0, -1, true},
        {"lobby down after www", {"www w", "lobby down", "lobby l"}, true, {"w"}, {}, 1, -1, true},
        {"keywords are case-sensitive, others ignored", {"WWW w", "Lobby l", "hello there", "", "www w", "lobby l"},
         true, {"w"}, {"l"}, 1, 1, false},
        {"bad entries are skipped", {"www ", "www bad/host", "www h:99999", "www a b c", "www h:0", "www ok:8080",
                                     "lobby l"},
         true, {"ok:8080"}, {"l"}, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ConfigFile f = Parse(c.lines);
        EXPECT_EQ(f.Succeeded(), c.ok);
        EXPECT_EQ(f.www, c.www);
        EXPECT_EQ(f.lobby, c.lobby);
        EXPECT_EQ(f.wwwCount, c.wwwCount);
        EXPECT_EQ(f.lobbyCount, c.lobbyCount);
        EXPECT_EQ(f.lobbyDown, c.down);
        EXPECT_FALSE(f.obsoleteHost);
    }
}

TEST(ConfigLines, ObsoleteStopsReadingAndNamesThePageHost) {
    ConfigFile f = Parse({"www w", "obsolete update.example.org", "lobby l"});
    EXPECT_TRUE(f.Succeeded());
    // The www line before "obsolete" was read, yet both counts become -1: the obsolete state
    // replaces the number of entries.
    EXPECT_EQ(f.wwwCount, -1);
    EXPECT_EQ(f.lobbyCount, -1);
    EXPECT_TRUE(f.lobby.empty());
    ASSERT_TRUE(f.obsoleteHost);
    EXPECT_EQ(*f.obsoleteHost, "update.example.org");

    // A host that could break out of the browser's URL is not taken.
    f = Parse({"obsolete evil\".example/\"x"});
    EXPECT_FALSE(f.obsoleteHost);
    // Refusing the host does not cancel the obsolete state; only the page host is missing.
    EXPECT_EQ(f.wwwCount, -1);
}

TEST(ConfigLines, ListsAreBounded) {
    std::deque<std::string> lines;
    for (int i = 0; i < 1000; ++i) lines.push_back("www h" + std::to_string(i));
    const ConfigFile f = Parse(lines);
    EXPECT_EQ(f.www.size(), kMaxConfigEntries);
}

TEST(ServerEntries, HostAndPortWithDefaults) {
    struct Case {
        const char* entry;
        int defaultPort;
        CServerEntry expected;
    };
    // A port may follow a colon or a blank. Port 0 counts as no port here and yields the default,
    // whereas ParseConfigLines drops such an entry altogether.
    const Case cases[] = {
        {"lobby.example.org", kDefaultLobbyPort, {"lobby.example.org", 8061}},
        {"lobby.example.org:7001", kDefaultLobbyPort, {"lobby.example.org", 7001}},
        {"127.0.0.1 9000", kDefaultWwwPort, {"127.0.0.1", 9000}},
        {"www.example.org", kDefaultWwwPort, {"www.example.org", 80}},
        {"www.example.org:0", kDefaultWwwPort, {"www.example.org", 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(ParseServerEntry(c.entry, c.defaultPort), c.expected);
    }
    EXPECT_EQ(EntryPort("d"), 0);
}

TEST(ServerEntries, PreferredPortMovesItsEntriesToTheFrontInOrder) {
    std::vector<std::string> list{"a:8061", "b:7001", "c:7001", "d"};
    // Both groups keep their own order: b stays before c, and a before d.
    MoveEntriesWithPortToFront(list, 7001);
    EXPECT_EQ(list, (std::vector<std::string>{"b:7001", "c:7001", "a:8061", "d"}));
    // Port 0 means no preference. EntryPort also gives 0 for "d", but the list must stay as it is
    // and not bring "d" to the front.
    MoveEntriesWithPortToFront(list, 0);
    EXPECT_EQ(list, (std::vector<std::string>{"b:7001", "c:7001", "a:8061", "d"}));
}

// Values worked out by hand: h = 7, then h = (h * 131 + c) mod 1000003 over the lower-cased bytes.
TEST(PasswordDigest, KnownValuesAndCaseInsensitivity) {
    EXPECT_EQ(QM_Misc::HashPassword(""), 7);
    // 7 * 131 + 97 = 1014. "A" is lowered to the same byte first.
    EXPECT_EQ(QM_Misc::HashPassword("a"), 1014);
    EXPECT_EQ(QM_Misc::HashPassword("A"), 1014);
    EXPECT_EQ(QM_Misc::HashPassword("Secret"), 810917);
    EXPECT_EQ(QM_Misc::HashPassword("secret"), 810917);
    // Bytes of 0xFF are negative where char is signed. The digest must still land between 0 and
    // the modulus, even after 10000 rounds.
    const std::string longPassword(10000, '\xff');
    const int h = QM_Misc::HashPassword(longPassword);
    EXPECT_GE(h, 0);
    EXPECT_LT(h, QM_Misc::kPasswordDigestModulus);
}

}  // namespace
