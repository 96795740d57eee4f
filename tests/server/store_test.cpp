#include "server/store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "common/password_digest.h"
#include "server/seed.h"
#include "server/web.h"
#include "server_process.h"

using namespace orv_server;

namespace {

TEST(ServerNames, AccountPageAndEscapeChecks) {
    const std::pair<const char*, bool> accounts[] = {
        {"alice", true},         {"Bob_2-x", true},   {"abcdefghijklmnop", true}, {"abcdefghijklmnopq", false},
        {"", false},             {"a b", false},      {"../x", false},            {"a/b", false},
        {"x' OR '1'='1", false}, {"a%2Fb", false},    {"\xc3\xa9t\xc3\xa9", false},
    };
    for (auto [name, ok] : accounts) EXPECT_EQ(IsValidAccountName(name), ok) << name;

    const std::pair<const char*, bool> pages[] = {
        {"HelpContents", true}, {"", false}, {"..", false}, {"Help.htm", false}, {"a/b", false},
    };
    for (auto [page, ok] : pages) EXPECT_EQ(IsValidPageName(page), ok) << page;

    struct Decode {
        const char* in;
        std::optional<std::string> out;
    };
    const Decode decodes[] = {
        {"HelpContents", "HelpContents"}, {"a%2Fb", "a/b"}, {"%41%62", "Ab"}, {"a+b", "a+b"},
        {"%", std::nullopt},              {"%4", std::nullopt}, {"%zz", std::nullopt}, {"a%00b", std::nullopt},
    };
    for (const auto& d : decodes) EXPECT_EQ(PercentDecode(d.in), d.out) << d.in;
}

TEST(ServerSeed, CollectionLines) {
    using Entry = std::optional<std::pair<int, int>>;
    const std::pair<const char*, Entry> lines[] = {
        {"12:3", std::make_pair(12, 3)}, {" 40: 1", std::make_pair(40, 1)}, {"713:99", std::make_pair(713, 99)},
        {"714:1", std::nullopt},         {"12:0", std::nullopt},            {"12:100", std::nullopt},
        {"12", std::nullopt},            {"12:3x", std::nullopt},           {"-1:2", std::nullopt},
    };
    for (const auto& [line, entry] : lines) EXPECT_EQ(ParseCollectionLine(line), entry) << line;
}

// The seed the build writes: every card priced in its house's kinds, demo accounts that can
// each build a 30-card deck (at most four copies of a card count).
TEST(ServerSeed, BuildSeedIsComplete) {
    std::string error;
    const auto seed = LoadSeed(orv_test::SeedDir(), error);
    ASSERT_TRUE(seed) << error;
    EXPECT_EQ(seed->costs.size(), 238u);
    std::map<int, int> houseOf;
    for (const CostLine& c : seed->costs) {
        EXPECT_TRUE(houseOf.emplace(c.id, c.house).second) << "card " << c.id << " priced twice";
        EXPECT_GE(c.id, 4);
        EXPECT_GT(c.first + c.second, 0) << c.id;
        EXPECT_GE(c.first, c.second) << "the house's first kind takes the larger half, card " << c.id;
    }
    for (int house = 1; house <= 12; ++house) {
        int cards = 0;
        for (auto [id, h] : houseOf) cards += h == house;
        EXPECT_GE(cards, 10) << "house " << house;
    }
    EXPECT_FALSE(seed->password.empty());
    ASSERT_GE(seed->accounts.size(), 2u);
    for (const SeedAccount& a : seed->accounts) {
        int playable = 0;
        for (auto [id, copies] : a.collection) {
            EXPECT_TRUE(houseOf.count(id)) << a.name << " owns card " << id << ", which has no cost";
            playable += std::min(copies, 4);
        }
        EXPECT_GE(playable, 30) << a.name;
    }
}

TEST(ServerSeed, BadSeedsAreRefusedWhole) {
    struct Case {
        const char* what;
        const char* file;
        const char* content;
    };
    const Case cases[] = {
        {"bad cost line", "costs.txt", "5:1:1:3\n5:1:1\n"},
        {"bad account name", "accounts.txt", "alice\n../root\n"},
        {"bad collection line", "collections/alice.txt", "5:1\nfive:2\n"},
        {"two passwords", "demo_password.txt", "a\nb\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        orv_test::TempFolder dir("seed");
        auto write = [&](const std::string& name, const std::string& text) {
            std::filesystem::create_directories((dir.path() / name).parent_path());
            std::ofstream(dir.path() / name) << text;
        };
        write("costs.txt", "* costs\n5:1:1:3\n");
        write("accounts.txt", "alice\n");
        write("demo_password.txt", "pw\n");
        write("collections/alice.txt", "5:1\n");
        std::string error;
        ASSERT_TRUE(LoadSeed(dir.path(), error)) << error;
        write(c.file, c.content);
        EXPECT_FALSE(LoadSeed(dir.path(), error));
        EXPECT_FALSE(error.empty());
    }
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        store = Store::Open(dir.path() / "store.db", error);
        ASSERT_TRUE(store) << error;
    }
    orv_test::TempFolder dir{"store"};
    std::unique_ptr<Store> store;
};

TEST_F(StoreTest, SeedingIsAllOrNothing) {
    SeedData seed;
    seed.password = "pw";
    seed.costs.push_back(ParseCostLine("5:2:1:3"));
    seed.accounts.push_back({"alice", {{5, 2}}});
    seed.accounts.push_back({"not valid!", {{5, 1}}});
    std::string error;
    EXPECT_FALSE(store->IsSeeded());
    EXPECT_FALSE(store->Seed(seed, error));
    EXPECT_FALSE(store->IsSeeded());
    EXPECT_TRUE(store->Costs().empty());
    EXPECT_FALSE(store->Collection("alice"));

    seed.accounts.pop_back();
    ASSERT_TRUE(store->Seed(seed, error)) << error;
    EXPECT_TRUE(store->IsSeeded());
    ASSERT_EQ(store->Costs().size(), 1u);
    EXPECT_EQ(store->Costs()[0].house, 3);
    EXPECT_EQ(*store->Collection("ALICE"), (std::vector<std::pair<int, int>>{{5, 2}})) << "names ignore case";
}

TEST_F(StoreTest, PasswordsAreCheckedByHashAndNeverStoredInClear) {
    std::string error;
    ASSERT_TRUE(store->AddAccount("alice", "Sesame", error)) << error;
    EXPECT_FALSE(store->AddAccount("Alice", "other", error)) << "one account per name, whatever the case";

    EXPECT_TRUE(store->CheckPassword("alice", "Sesame"));
    EXPECT_FALSE(store->CheckPassword("alice", "sesame"));
    EXPECT_FALSE(store->CheckPassword("bob", "Sesame"));

    // The download digest is taken of the lower-cased password.
    const int digest = QM_Misc::HashPassword("Sesame");
    EXPECT_TRUE(store->CheckDigest("alice", digest));
    EXPECT_TRUE(store->CheckDigest("ALICE", QM_Misc::HashPassword("SESAME")));
    EXPECT_FALSE(store->CheckDigest("alice", digest + 1));
    EXPECT_FALSE(store->CheckDigest("alice", -1));
    EXPECT_FALSE(store->CheckDigest("alice", digest + QM_Misc::kPasswordDigestModulus));
    EXPECT_FALSE(store->CheckDigest("nobody", digest));
    EXPECT_FALSE(store->CheckDigest("alice' OR '1'='1", digest));
    EXPECT_FALSE(store->Collection("x' OR 1=1 --"));

    store.reset();
    std::ifstream in(dir.path() / "store.db", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.find("Sesame"), std::string::npos);
    EXPECT_EQ(bytes.find("sesame"), std::string::npos);
    EXPECT_EQ(bytes.find(std::to_string(digest)), std::string::npos);
}

}  // namespace
