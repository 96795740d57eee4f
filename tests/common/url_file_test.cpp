// Downloads with their cache: the real server on loopback for what it serves, canned
// answers for what it never does (broken transfers, odd statuses).
#include "common/url_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "common/config_download.h"
#include "common/password_digest.h"
#include "common/spell_cost.h"
#include "platform/sys/files.h"
#include "url_file_test_util.h"

namespace {

using orv_test::CannedServer;

// An unreadable file gives a marker text instead of an exception, so a missing cache shows up as a
// failed comparison.
std::string FileText(const std::filesystem::path& path) {
    return plat::readFile(path).value_or("<missing>");
}

// std::function needs a callable that can be copied and a string stream cannot be, so the stream
// is held by a shared pointer. Copies of the reader therefore share one position. getline leaves a
// carriage return in place, so the line parsers have to deal with it.
std::function<bool(std::string&)> LinesOf(const std::string& text) {
    auto in = std::make_shared<std::istringstream>(text);
    return [in](std::string& line) { return static_cast<bool>(std::getline(*in, line)); };
}

// Loads into a table of its own, so the result can be compared with the shared table that
// LoadSpellCosts fills.
std::int32_t ChecksumOf(const std::string& costLines) {
    CSpellCostTable table;
    EXPECT_TRUE(LoadSpellCostLines(LinesOf(costLines), table).ok);
    return table.Checksum();
}

// The costs are the same for all players, so there is a single cache file with a fixed name. A
// collection is kept under the player's name instead.
std::filesystem::path CostCache() { return CUrlFile::CachePath("default.qmsc"); }

class Downloads : public orv_test::DownloadTest {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        m_password = orv_test::DemoPassword();
        ASSERT_FALSE(m_password.empty());
    }
    // A port of 0 means that the server did not start; its output is then shown with the failure.
    static void RequireRealServer() {
        const auto& real = orv_test::RealServer();
        ASSERT_GT(real.port(), 0) << real.output();
    }
    std::string m_password;
};

// A server that lists itself as the only web server and answers the cost and collection
// downloads with `answer`.
class SelfListingServer {
public:
    // The handler captures `this` and reads m_self only when a request comes in. The address is
    // known once the server exists, so it is filled in by the constructor's body, before the
    // caller can hand it out.
    explicit SelfListingServer(std::string answer)
        : m_answer(std::move(answer)), m_server([this](const std::string& target) {
              // rfind with position 0 tests for a prefix, so a query behind the path does not
              // matter.
              if (target.rfind("/config/servers", 0) == 0)
                  return CannedServer::Answer(200, "www " + m_self + "\nlobby l\n");
              return m_answer;
          }) {
        m_self = m_server.address();
    }
    const CannedServer& server() const { return m_server; }
    std::string address() const { return m_self; }

private:
    std::string m_answer;
    std::string m_self;
    // Declared last so that it is built after, and destroyed before, the two strings its handler
    // reads.
    CannedServer m_server;
};

TEST_F(Downloads, CostsGiveTheSeedChecksumAndTheCacheServesWhenTheServerIsDown) {
    RequireRealServer();
    const std::int32_t seed = ChecksumOf(FileText(orv_test::SeedDir() / "costs.txt"));
    // An empty table also has the checksum 0, so a seed of 0 could not show that anything had been
    // loaded.
    ASSERT_NE(seed, 0);

    UseConfigServer(orv_test::RealAddress());
    EXPECT_TRUE(LoadSpellCosts("alice", m_password, false, true));
    EXPECT_EQ(SpellCostChecksum(), seed);
    // Compared by checksum and not byte by byte: the cache has to give the same table, not the
    // same text.
    EXPECT_EQ(ChecksumOf(FileText(CostCache())), seed);

    // The server is gone: without the cache nothing loads, with it the same table does.
    QM_Misc::ResetConfig();
    UseConfigServer(orv_test::DeadAddress());
    // The table is shared and would still hold the first load, so it is emptied to make the next
    // results visible.
    GetSpellCostTable().Clear();
    EXPECT_FALSE(LoadSpellCosts("alice", m_password, false, true));
    EXPECT_EQ(SpellCostChecksum(), 0);
    EXPECT_TRUE(LoadSpellCosts("alice", m_password, true, true));
    EXPECT_EQ(SpellCostChecksum(), seed);

    // Without download only the cache is read: not even the configuration is asked for.
    QM_Misc::ResetConfig();
    // This cost differs from the seed, so a download made by mistake would change the checksum
    // checked below.
    SelfListingServer canned(CannedServer::Answer(200, "5:9:9:3\n"));
    UseConfigServer(canned.address());
    GetSpellCostTable().Clear();
    EXPECT_TRUE(LoadSpellCosts("alice", m_password, true, false));
    EXPECT_EQ(SpellCostChecksum(), seed);
    // The server stands in for the configuration server too, so an empty list shows that neither
    // kind of request was made.
    EXPECT_TRUE(canned.server().targets().empty());
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(Downloads, CollectionOfADemoPlayerAndRefusals) {
    RequireRealServer();
    UseConfigServer(orv_test::RealAddress());
    std::string expected;
    int entries = 0;
    {
        std::istringstream seed(FileText(orv_test::SeedDir() / "collections" / "alice.txt"));
        for (std::string line; std::getline(seed, line);) {
            if (line.empty() || line[0] == '*') continue;
            const auto e = ParseCollectionEntry(line);
            ASSERT_TRUE(e) << line;
            // Builds the text the download should return: id and count each followed by a tab,
            // including the last one. An entry 12:3 becomes "12\t3\t".
            expected += std::to_string(e->first) + "\t" + std::to_string(e->second) + "\t";
            ++entries;
        }
    }
    const CollectionText c = DownloadCollection("alice", m_password, false, true);
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.pairText, expected);
    EXPECT_EQ(c.entryCount, entries);
    const auto cache = CUrlFile::CachePath("alice.qmcl");
    const std::string cached = FileText(cache);
    ASSERT_NE(cached, "<missing>");
    // Fills the cost cache as well, so the refusals below can be checked against both files.
    ASSERT_TRUE(LoadSpellCosts("alice", m_password, false, true));
    const std::string cachedCosts = FileText(CostCache());

    struct Case {
        const char* what;
        std::string player, password;
        const char* serverError;
    };
    const Case cases[] = {
        {"wrong password", "alice", "not-the-password", "Unknown player or wrong password."},
        // Sent as it stands, the name would carry alice's digest in front of the wrong one.
        {"a name that tries to add to the query",
         "alice&pass=" + std::to_string(QM_Misc::HashPassword(m_password)), "wrong", "Invalid player name."},
        {"a name with a blank", "ali ce", m_password, "Invalid player name."},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        m_boxes.clear();
        // The cache is allowed and holds a good copy, yet the call has to fail: a refusal by the
        // server is an answer, not an outage to be bridged.
        const CollectionText r = DownloadCollection(k.player, k.password, true, true);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.serverError, k.serverError);
        EXPECT_FALSE(LoadSpellCosts(k.player, k.password, true, true));
        // One box for the two calls: LoadSpellCosts shows the server's error itself, while
        // DownloadCollection only hands it back in serverError.
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, std::string("Received error from spell server: ") + k.serverError);
        // An error answer never replaces a good copy.
        EXPECT_EQ(FileText(cache), cached);
        EXPECT_EQ(FileText(CostCache()), cachedCosts);
    }
}

TEST_F(Downloads, AServerThatAnswersIsMovedToTheFront) {
    RequireRealServer();
    CannedServer missing([](const std::string&) { return CannedServer::Answer(404, "no\n"); });
    const std::string dead = orv_test::DeadAddress();
    // Lists three servers in the order dead, 404, real, so the first two have to fail before the
    // real one is reached.
    CannedServer config([&](const std::string&) {
        return CannedServer::Answer(200, "www " + dead + "\nwww " + missing.address() + "\nwww " +
                                             orv_test::RealAddress() + "\nlobby l\n");
    });
    UseConfigServer(config.address());

    // The constructor does the whole download, trying the servers in turn. The one that delivers
    // moves to the front and the others keep their order, so dead, missing, real becomes real,
    // dead, missing.
    CUrlFile file(kUrlFileSpellCosts, "alice", m_password, true, true);
    EXPECT_TRUE(file.IsDownloading());
    EXPECT_FALSE(file.IsReadingCache());
    EXPECT_EQ(QM_Misc::FormatHostPort(QM_Misc::GetWwwServer(0)), orv_test::RealAddress());
    EXPECT_EQ(QM_Misc::FormatHostPort(QM_Misc::GetWwwServer(1)), dead);
    EXPECT_EQ(QM_Misc::FormatHostPort(QM_Misc::GetWwwServer(2)), missing.address());
    // A 404 only passes the request on to the next server, and the server that gave it is not
    // asked again.
    ASSERT_EQ(missing.targets().size(), 1u);
    EXPECT_EQ(missing.targets()[0].rfind("/config/Orvalis/costs?player=alice&pass=", 0), 0u) << missing.targets()[0];
}

// Whatever goes wrong with a download, the cached copy stays as it was and, when the caller
// allows it, is read instead; only a complete answer replaces it.
TEST_F(Downloads, OnlyACompleteDownloadReplacesTheCache) {
    const std::string oldCosts = "* cached\n5:1:1:3\n";
    const std::string newCosts = "4:2:2:9\n5:3:1:3\n";
    // `result` is what the load returns, `replaced` tells whether the cache takes the new text,
    // and `box` whether the user sees a message. The first two differ when an old copy is read in
    // place of a failed download.
    struct Case {
        const char* what;
        std::string answer;
        bool allowCache;
        bool result;
        bool replaced;
        bool box;
    };
    // The check before replacing the cache is stricter than the loader. LoadSpellCostLines skips a
    // junk line and still succeeds, but one such line in a download is enough to refuse the whole
    // body.
    const Case cases[] = {
        {"complete answer", CannedServer::Answer(200, newCosts), true, true, true, false},
        {"complete answer with CRLF lines", CannedServer::Answer(200, "4:2:2:9\r\n5:3:1:3"), false, true, true, false},
        {"not found", CannedServer::Answer(404, newCosts), true, true, false, false},
        {"not found, no cache allowed", CannedServer::Answer(404, newCosts), false, false, false, false},
        {"server error", CannedServer::Answer(500, newCosts), true, true, false, false},
        {"transfer broken off", CannedServer::BrokenOff(newCosts), true, true, false, false},
        {"transfer broken off, no cache allowed", CannedServer::BrokenOff(newCosts), false, false, false, false},
        {"connection closed without an answer", "", true, true, false, false},
        {"error line after costs", CannedServer::Answer(200, "4:2:2:9\n!Down for repairs\n"), true, false, false, true},
        // Complete answers that are not cost files: the old copy stays and the load fails.
        {"a page from a proxy", CannedServer::Answer(200, "<html><body>Please log in</body></html>\n"), true, false,
         false, false},
        {"empty body", CannedServer::Answer(200, ""), true, false, false, false},
        {"comments only", CannedServer::Answer(200, "* nothing today\n"), true, false, false, false},
        {"all junk", CannedServer::Answer(200, "junk\n4:2\nmore junk\n"), true, false, false, false},
        {"costs with a junk line", CannedServer::Answer(200, newCosts + "<hr>\n"), true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_boxes.clear();
        QM_Misc::ResetConfig();
        GetSpellCostTable().Clear();
        // Each case starts from the same old copy, an empty table and a fresh configuration, since
        // an earlier case may have changed all three.
        ASSERT_TRUE(orv_test::WriteFile(CostCache(), oldCosts));
        SelfListingServer server(c.answer);
        UseConfigServer(server.address());

        EXPECT_EQ(LoadSpellCosts("alice", "pw", c.allowCache, true), c.result);
        // The row with CRLF lines and no final line break expects newCosts as well, so the cache
        // is written line by line with plain line feeds and not as a copy of the body.
        EXPECT_EQ(FileText(CostCache()), c.replaced ? newCosts : oldCosts);
        // The checksum is not checked in the case with a box, because costs that stand before an
        // error line are stored before the load stops.
        if (c.result) {
            EXPECT_EQ(SpellCostChecksum(), ChecksumOf(c.replaced ? newCosts : oldCosts));
        } else if (!c.box) {
            EXPECT_EQ(SpellCostChecksum(), 0);  // nothing taken from a file that is not one
        }
        ASSERT_EQ(m_boxes.size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(m_boxes[0].text, "Received error from spell server: Down for repairs");
        }
    }
}

// The collection's cache alike: only a body in the collection's own form replaces it.
TEST_F(Downloads, OnlyACollectionReplacesTheCollectionCache) {
    const std::string oldCollection = "12:3\n";
    const std::string newCollection = "* owned\n40:1\n41:2\n";
    struct Case {
        const char* what;
        std::string body;
        bool ok;
    };
    // ReadCollectionLines skips junk, but a download has to consist of entries and comments alone,
    // with at least one entry. In the junk row "40" has no count and ":1" has no id.
    const Case cases[] = {
        {"a collection", newCollection, true},
        {"a page from a proxy", "<html><body>Please log in</body></html>\n", false},
        {"empty body", "", false},
        {"comments only", "* nothing\n", false},
        {"all junk", "junk\n40\n:1\n", false},
        {"entries with a junk line", newCollection + "<hr>\n", false},
        {"error line", "40:1\n!No such player\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QM_Misc::ResetConfig();
        ASSERT_TRUE(orv_test::WriteFile(CUrlFile::CachePath("alice.qmcl"), oldCollection));
        SelfListingServer server(CannedServer::Answer(200, c.body));
        UseConfigServer(server.address());
        const CollectionText r = DownloadCollection("alice", "pw", true, true);
        EXPECT_EQ(r.ok, c.ok);
        if (c.ok) {
            // The comment line is kept in the cache but adds nothing to the pairs.
            EXPECT_EQ(r.pairText, "40\t1\t41\t2\t");
        }
        EXPECT_EQ(FileText(CUrlFile::CachePath("alice.qmcl")), c.ok ? newCollection : oldCollection);
    }
}

TEST_F(Downloads, PlayerNamesThatCannotNameAFileOpenNothing) {
    // Files that "../x" and "a/../../x" might lead to if the name were used as a path, so opening
    // one of them would be noticed.
    ASSERT_TRUE(orv_test::WriteFile(home() / "x.qmcl", "5:1\n"));
    ASSERT_TRUE(orv_test::WriteFile(CUrlFile::CachePath("x.qmcl"), "5:1\n"));
    SelfListingServer server(CannedServer::Answer(200, "5:4\n"));
    UseConfigServer(server.address());
    // Covers the empty name, the two dot names, both kinds of slash, a line break and a name that
    // is too long at 65 characters.
    const std::string names[] = {"", ".", "..", "../x", "a/../../x", "a\\b", "x\ny", std::string(65, 'a')};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // An empty cache name marks the player name as unusable. The constructor then opens
        // nothing, although both cache and download are allowed.
        EXPECT_EQ(CUrlFile::CacheName(kUrlFileCollection, name), "");
        CUrlFile file(kUrlFileCollection, name, "pw", true, true);
        EXPECT_FALSE(file.IsDownloading());
        EXPECT_FALSE(file.IsReadingCache());
    }
    // The names are refused before any traffic, so not even the server list was asked for.
    EXPECT_TRUE(server.server().targets().empty());
    EXPECT_EQ(CUrlFile::CacheName(kUrlFileCollection, "x"), "x.qmcl");
    // The cost cache does not depend on the player, so a name that is refused for a collection
    // does no harm here.
    EXPECT_EQ(CUrlFile::CacheName(kUrlFileSpellCosts, "../x"), "default.qmsc");
    // 3 is neither of the two known kinds of file, so it has no cache name and opens nothing.
    EXPECT_EQ(CUrlFile::CacheName(3, "x"), "");
    CUrlFile other(3, "x", "pw", true, true);
    EXPECT_FALSE(other.IsDownloading() || other.IsReadingCache());
}

TEST_F(Downloads, ThePasswordDigestNeverReachesTheLog) {
    RequireRealServer();
    std::string password;
    // Looks for a password whose digest has at least six digits. A short number could turn up in
    // the log by chance, as part of a port or a time, and fail the search below.
    for (int i = 0; password.empty(); ++i)
        if (QM_Misc::HashPassword("s3cret-" + std::to_string(i)) >= 100000) password = "s3cret-" + std::to_string(i);
    const std::string digest = std::to_string(QM_Misc::HashPassword(password));

    SelfListingServer broken(CannedServer::BrokenOff("5:1:1:3\n"));
    SelfListingServer missing(CannedServer::Answer(404, ""));
    // The four addresses cover a full download, one that breaks off, a 404 and a refused
    // connection, as each may log the request in its own way.
    for (const std::string& address :
         {orv_test::RealAddress(), broken.address(), missing.address(), orv_test::DeadAddress()}) {
        QM_Misc::ResetConfig();
        UseConfigServer(address);
        // The results do not matter here; the calls are made for what they write to the log.
        LoadSpellCosts("alice", password, true, true);
        DownloadCollection("alice", password, true, true);
    }
    const std::string log = LogText();
    // Shows that requests are logged at all; without it the two checks below would also pass on an
    // empty log.
    EXPECT_NE(log.find("/config/Orvalis/costs"), std::string::npos);
    EXPECT_EQ(log.find("pass="), std::string::npos);
    EXPECT_EQ(log.find(digest), std::string::npos);
}

TEST(CollectionLines, EntriesCommentsAndErrors) {
    struct Entry {
        const char* line;
        std::optional<std::pair<int, int>> entry;
    };
    // Ids run from 0 to 713 and counts from 1 to 999, so a count of 0 is no entry. A trailing
    // carriage return is accepted, while a third field or a number too large for an int is not.
    const Entry entries[] = {
        {"12:3", std::pair{12, 3}},         {"0:1", std::pair{0, 1}},     {"713:999", std::pair{713, 999}},
        {"12:3\r", std::pair{12, 3}},       {"714:1", std::nullopt},      {"-1:2", std::nullopt},
        {"5:0", std::nullopt},              {"5:1000", std::nullopt},     {"5:1:2", std::nullopt},
        {"5:", std::nullopt},               {":5", std::nullopt},         {"five:1", std::nullopt},
        {"99999999999:1", std::nullopt},    {"", std::nullopt},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.line);
        EXPECT_EQ(ParseCollectionEntry(e.line), e.entry);
    }

    // The comment and the bad line are passed over without making the read fail, so two pairs
    // remain.
    CollectionText c = ReadCollectionLines(LinesOf("12:3\n*x\nbad\n40:1\n"));
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.pairText, "12\t3\t40\t1\t");
    EXPECT_EQ(c.entryCount, 2);

    // Unlike a bad line, an error line makes the whole read fail, even though a valid entry came
    // before it. The text is handed back without its exclamation mark.
    c = ReadCollectionLines(LinesOf("12:3\n!No such player\n40:1\n"));
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.serverError, "No such player");

    std::string many;
    // The same id is repeated on purpose: each line counts as an entry of its own and duplicates
    // are not merged. The 100 lines over the limit are dropped, and the read still succeeds.
    for (int i = 0; i < kMaxCollectionEntries + 100; ++i) many += "5:1\n";
    c = ReadCollectionLines(LinesOf(many));
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.entryCount, kMaxCollectionEntries);
}

}  // namespace
