/*
 * Checks how relative paths with backslashes and any letter case are matched to real files, how a
 * fallback name is formed, and which folders the environment selects. The path tests build a small
 * tree and compare results with a table, where an empty result means refusal. The folder tests set
 * variables for a scope and then ask the directory functions, which must follow the values in
 * force at the call. ORVALIS_HOME comes before the XDG variables, and these before the home
 * folder.
 */
#include "platform/sys/dirs.h"
#include "platform/sys/paths.h"
#include "tests/support/test_util.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using orv::test::ScopedEnv;
using orv::test::TempDir;

namespace {

void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    // The temporary stream is closed at the end of the statement, so the file is complete on
    // return.
    std::ofstream(p) << "x";
}

struct ResolveCase {
    const char* input;
    const char* expected;  // relative to the root; nullptr: refused
};

TEST(ResolvePath, MatchesExistingComponentsWithoutCase) {
    TempDir t;
    touch(t.path() / "bin/bitmaps/Cards/Frame.bmp");
    touch(t.path() / "Decks/alice/one.dek");
    // Two spellings of one name: the exact one wins, else the first in sorted order.
    touch(t.path() / "Sounds/Click.wav");
    touch(t.path() / "Sounds/click.wav");
    touch(t.path() / "Sounds/BEEP.wav");
    // The input "beep.wav" equals neither spelling, so sorted order decides: 'B' comes before 'b'
    // and BEEP.wav is taken.
    touch(t.path() / "Sounds/beep.WAV");

    // A ".." is refused wherever it stands, even where the path would stay inside the root, as in
    // "decks\\alice\\..". Absolute paths, drive letters and server names are refused too.
    const ResolveCase cases[] = {
        {"bin\\bitmaps\\cards\\frame.BMP", "bin/bitmaps/Cards/Frame.bmp"},
        {"BIN/Bitmaps/CARDS/Frame.bmp", "bin/bitmaps/Cards/Frame.bmp"},
        {"decks\\", "Decks"},
        {"DECKS\\ALICE\\new.dek", "Decks/alice/new.dek"},       // missing file kept as written
        {"decks\\Bob\\Sub\\x.dek", "Decks/Bob/Sub/x.dek"},       // missing folder kept, below too
        {"bin\\\\bitmaps\\.\\cards", "bin/bitmaps/Cards"},       // empty and "." skipped
        {"Sounds\\click.wav", "Sounds/click.wav"},               // exact match wins
        {"Sounds\\Click.wav", "Sounds/Click.wav"},
        {"Sounds\\CLICK.WAV", "Sounds/Click.wav"},               // sorted: 'C' < 'c'
        {"sounds\\beep.wav", "Sounds/BEEP.wav"},
        {"", ""},
        {"..\\etc\\passwd", nullptr},
        {"decks\\..\\..\\x", nullptr},
        {"decks\\alice\\..", nullptr},
        {"\\etc\\passwd", nullptr},
        {"/etc/passwd", nullptr},
        {"C:\\Windows\\x.ini", nullptr},
        {"\\\\server\\share", nullptr},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(c.input);
        fs::path got = plat::resolvePath(t.path(), c.input);
        if (!c.expected) {
            EXPECT_TRUE(got.empty()) << got;
        } else {
            // An empty expected string stands for the root itself. Appending it with "/" would add
            // a trailing separator, and the paths would compare unequal.
            fs::path want = *c.expected ? t.path() / c.expected : t.path();
            EXPECT_EQ(got, want);
        }
    }
}

TEST(ResolvePath, RefusesEmbeddedNul) {
    TempDir t;
    // The explicit length keeps the NUL inside the view; without it the input would be plain "a",
    // an ordinary missing name.
    EXPECT_TRUE(plat::resolvePath(t.path(), std::string_view("a\0b", 3)).empty());
}

TEST(UnderscoreFallback, ReplacesLastCharacterOnce) {
    EXPECT_EQ(plat::underscoreFallbackName("victory.bmp"), "victory.bm_");
    // A name that already ends in an underscore gives no further one, so a caller that retries
    // with the fallback comes to an end. An empty name has no last character to replace.
    EXPECT_EQ(plat::underscoreFallbackName("victory.bm_"), std::nullopt);
    EXPECT_EQ(plat::underscoreFallbackName(""), std::nullopt);
}

TEST(Dirs, OrvalisHomeHoldsEveryUserRootCreatedPrivate) {
    TempDir t;
    // Neither level exists yet, so the directory functions have to create the parent as well.
    fs::path home = t.path() / "h" / "o";
    ScopedEnv env("ORVALIS_HOME", home.c_str());
    for (const fs::path& dir : {plat::userDataDir(), plat::stateDir(), plat::configDir(), plat::runtimeDir()}) {
        EXPECT_EQ(dir, home);
    }
    struct stat st {};
    ASSERT_EQ(::stat(home.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Dirs, XdgRootsAndDefaults) {
    TempDir t;
    // Unset here, since it would otherwise win over the variables under test.
    ScopedEnv noOwn("ORVALIS_HOME", nullptr);
    ScopedEnv home("HOME", (t.path() / "home").c_str());
    {
        ScopedEnv d("XDG_DATA_HOME", (t.path() / "data").c_str());
        ScopedEnv s("XDG_STATE_HOME", (t.path() / "state").c_str());
        ScopedEnv c("XDG_CONFIG_HOME", (t.path() / "config").c_str());
        ScopedEnv r("XDG_RUNTIME_DIR", (t.path() / "run").c_str());
        EXPECT_EQ(plat::userDataDir(), t.path() / "data/orvalis");
        EXPECT_EQ(plat::stateDir(), t.path() / "state/orvalis");
        EXPECT_EQ(plat::configDir(), t.path() / "config/orvalis");
        EXPECT_EQ(plat::runtimeDir(), t.path() / "run/orvalis");
        EXPECT_TRUE(fs::is_directory(t.path() / "state/orvalis"));
    }
    {
        // Unset or relative XDG values fall back to the home folder.
        ScopedEnv d("XDG_DATA_HOME", nullptr);
        // A relative value counts as unset, as the XDG rules ask, and must not be joined to the
        // current directory.
        ScopedEnv s("XDG_STATE_HOME", "relative/state");
        ScopedEnv c("XDG_CONFIG_HOME", "");
        EXPECT_EQ(plat::userDataDir(), t.path() / "home/.local/share/orvalis");
        EXPECT_EQ(plat::stateDir(), t.path() / "home/.local/state/orvalis");
        EXPECT_EQ(plat::configDir(), t.path() / "home/.config/orvalis");
    }
}

// The programs work from their installation: a relative folder in the environment still
// names the folder below the directory they were started in.
TEST(Dirs, RelativeFoldersCountFromTheStartDirectory) {
    TempDir t;
    // Both variables are written relative to this directory, and the change to "install" comes
    // after that. Resolved against the new current directory, they would name other folders.
    const fs::path start = fs::current_path();
    const fs::path home = t.path() / "rel" / "p9";
    const fs::path data = t.path() / "share";
    ScopedEnv own("ORVALIS_HOME", fs::relative(home, start).c_str());
    ScopedEnv root("ORVALIS_DATA_ROOT", fs::relative(data, start).c_str());
    ASSERT_TRUE(fs::path(std::getenv("ORVALIS_HOME")).is_relative());
    fs::create_directories(t.path() / "install");
    fs::current_path(t.path() / "install");
    // The results are collected first and the old directory is restored before any check, because
    // the current directory belongs to the whole process and the later tests.
    const fs::path dirs[] = {plat::userDataDir(), plat::stateDir(), plat::configDir(), plat::runtimeDir()};
    const fs::path dataRoot = plat::dataRoot();
    fs::current_path(start);
    for (const fs::path& dir : dirs) EXPECT_EQ(dir, home);
    EXPECT_EQ(dataRoot, data);
    EXPECT_TRUE(fs::is_directory(home));
    EXPECT_FALSE(fs::exists(t.path() / "install" / "rel"));
}

TEST(Dirs, DataRootFromEnvironmentOrBesideTheProgram) {
    {
        ScopedEnv e("ORVALIS_DATA_ROOT", "/opt/x/share");
        // The value is returned as it was set, though nothing here creates that folder.
        EXPECT_EQ(plat::dataRoot(), fs::path("/opt/x/share"));
    }
    ScopedEnv e("ORVALIS_DATA_ROOT", nullptr);
    // With a program directory of /a/bin this is /a/share/orvalis.
    EXPECT_EQ(plat::dataRoot(), (plat::programDirectory().parent_path() / "share/orvalis"));
}

}  // namespace
