// The mute list: muting and unmuting by name without regard to case, who cannot be muted,
// the file kept across runs, and loading damaged or hostile files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/lobby/mute_list.h"
#include "game/lobby/realm.h"
#include "tests/support/test_util.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The mute list's protection is decided by the flags in slot 10 of the record.
CRealmUser User(const std::string& name, int flags = 0) {
    CRealmUser u(name);
    u.record.w[10] = flags;
    return u;
}

// Writes the number as four bytes, lowest first, as the file stores it: 258 becomes 02 01 00 00.
std::string Count(std::uint32_t n) {
    return {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF), static_cast<char>((n >> 16) & 0xFF),
            static_cast<char>(n >> 24)};
}

TEST(MuteList, MuteUnmuteAndTheFileAcrossRuns) {
    const fs::path dir = orv::test::MakeTempDir("mute");
    ASSERT_FALSE(dir.empty());
    // None of these nested folders exist yet, so Save has to create them all.
    const fs::path file = dir / "decks" / "bob" / CMuteList::kFileName;

    CMuteList list = CMuteList::Load(file);  // no file yet
    EXPECT_TRUE(list.Names().empty());
    const CRealmUser a = User("Alice"), b = User("Bert");
    EXPECT_TRUE(list.Add(&a));
    EXPECT_TRUE(list.Add(&b));
    // Muting someone already muted reports success but adds no second entry, so the single Remove
    // below is enough.
    EXPECT_TRUE(list.Add(&a));  // once only
    EXPECT_TRUE(list.IsMuted("ALICE"));
    EXPECT_TRUE(list.Remove("alice"));
    EXPECT_FALSE(list.Remove("alice"));
    ASSERT_TRUE(list.Save(file));  // makes the folder

    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file is the count followed by names that each end in a NUL. The s suffix keeps that NUL
    // in the expected text, where a plain literal would stop before it.
    EXPECT_EQ(bytes, Count(1) + "Bert\0"s);

    const CMuteList again = CMuteList::Load(file);
    EXPECT_TRUE(again.IsMuted("bert"));
    EXPECT_FALSE(again.IsMuted("Alice"));
    // Names are matched whole, so a prefix of a muted name is not muted.
    EXPECT_FALSE(again.IsMuted("Ber"));
    fs::remove_all(dir);
}

TEST(MuteList, ProtectedMissingAndEmptyUsersAreNotMuted) {
    CMuteList list;
    // Flag values 2 and 8 protect a user from being muted; 1, 4 and 16 together do not.
    const CRealmUser guide = User("guide", 2), admin = User("admin", 8), other = User("other", 1 | 4 | 16),
                     nameless = User("");
    EXPECT_FALSE(list.Add(&guide));
    EXPECT_FALSE(list.Add(&admin));
    EXPECT_FALSE(list.Add(nullptr));  // not in the realm
    EXPECT_FALSE(list.Add(&nameless));
    EXPECT_TRUE(list.Add(&other));
    EXPECT_EQ(list.Names(), std::vector<std::string>{"other"});
}

TEST(MuteList, LoaderTrustsTheCountOnlyAsFarAsTheNamesGo) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> names;
    };
    std::string many = Count(CMuteList::kMaxNames + 5);
    for (std::size_t i = 0; i < CMuteList::kMaxNames + 5; ++i) many += "n" + std::to_string(i) + '\0';
    // Reading ends at the count or at the end of the data, whichever comes first. The count
    // 0xFFFFFFFF is taken as -1 and yields nothing. In the removed entry case the empty name uses
    // up one of the three but is left out, so a and c remain.
    const Case cases[] = {
        {"empty file", "", {}},
        {"short count", "\x02\x00"s, {}},
        {"count 0", Count(0) + "a\0"s, {}},
        {"two names", Count(2) + "a\0b\0"s, {"a", "b"}},
        {"fewer names than the count", Count(5) + "a\0b\0"s, {"a", "b"}},
        {"huge count", Count(0x7FFFFFFF) + "a\0"s, {"a"}},
        {"negative count", Count(0xFFFFFFFF) + "a\0"s, {}},
        {"last name without NUL", Count(2) + "a\0bob"s, {"a", "bob"}},
        {"removed entry", Count(3) + "a\0\0c\0"s, {"a", "c"}},
        {"more names than the count", Count(1) + "a\0b\0"s, {"a"}},
    };
    for (const Case& c : cases) EXPECT_EQ(CMuteList::Parse(c.bytes).Names(), c.names) << c.what;

    // The count and the data both go five past the limit, and the surplus names are dropped; the
    // full list then refuses another user.
    const CMuteList full = CMuteList::Parse(many);
    EXPECT_EQ(full.Names().size(), CMuteList::kMaxNames);
    CMuteList list = full;
    const CRealmUser late = User("late");
    EXPECT_FALSE(list.Add(&late));
}

TEST(MuteList, FileForRefusesNamesThatLeaveTheDeckFolder) {
    // The nick becomes a folder name, so empty names, parent steps and both kinds of slash must
    // give no path.
    for (const char* bad : {"", "..", "../x", "a/b", "a\\b"}) EXPECT_FALSE(CMuteList::FileFor(bad)) << bad;
}

}  // namespace
