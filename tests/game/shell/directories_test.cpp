// The registry and the directory table: profile values with names in any letter case, the
// machine key, the home directory, the folders of the table and the file search.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/directories.h"
#include "common/registry.h"
#include "common/text_utils.h"
#include "platform/sys/dirs.h"
#include "platform/sys/settings.h"
#include "platform/ui/responder.h"
#include "shell_test_util.h"

namespace {

using namespace shelltest;
using namespace QM_Misc;

// Worked out during static initialisation, before any SetUp has run, so it must not depend on what
// the fixture prepares.
const std::string kMachineKey = GetMachineKeyPath("Orvalis");

// Gives each test a temporary installation with folder names in mixed letter case, makes it the
// data root and starts the home directory from it.
class DirectoryTest : public ShellTest {
protected:
    fs::path install;
    // Held by pointer so that TearDown can end the override at a chosen moment instead of at the
    // fixture's destruction.
    std::unique_ptr<ScopedEnv> dataEnv;

    void SetUp() override {
        ShellTest::SetUp();
        install = MakeTempDir("install");
        dataEnv = std::make_unique<ScopedEnv>("ORVALIS_DATA_ROOT", install.c_str());
        // The installation writes its folders in its own letter case.
        fs::create_directories(install / "BIN" / "Bitmaps" / "groups" / "sprites");
        fs::create_directories(install / "Maps");
        // The same name, apart from letter case, lies in two folders, so a search has to show
        // which folder it tried first. The third file exists only under its name with the
        // underscore.
        WriteTextFile(install / "BIN" / "Bitmaps" / "Board.bmp", "b");
        WriteTextFile(install / "BIN" / "board.bmp", "b2");
        WriteTextFile(install / "BIN" / "Only.bm_", "o");
        SetRegistryKey("Quillmark", "Velmora");
        // The data root and the registry key have to be in place by now: the home is taken from
        // the one, and the start values are written under the other.
        ASSERT_TRUE(InitHome());
        // An ordinary start must not put up any message; later tests count the messages from zero.
        ASSERT_TRUE(plat::responder::records().empty());
    }
    void TearDown() override {
        // The variable is put back before the folder it names is deleted.
        dataEnv.reset();
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        fs::remove_all(install, ec);
        ShellTest::TearDown();
    }
    std::string In(const fs::path& root, const std::string& rel) const { return (root / rel).string(); }
};

TEST_F(DirectoryTest, ProfileValuesLiveUnderTheProgramsKeyWithNamesInAnyCase) {
    EXPECT_EQ(GetProfileKeyPath(), "Software\\Quillmark\\Velmora");
    plat::SettingsStore& user = plat::settings(plat::Hive::User);
    // Written at start as "binDir" and "deckDir"; the table reads "BinDir" and "DeckDir".
    EXPECT_EQ(GetProfileString("", "BinDir", ""), "bin\\");
    EXPECT_EQ(GetProfileString("", "DECKDIR", ""), "Decks\\");
    // Reads the store directly, which pins the full key path and shows that the store itself
    // ignores letter case in names.
    EXPECT_EQ(user.getString("Software\\Quillmark\\Velmora", "bindir", ""), "bin\\");

    ASSERT_TRUE(WriteProfileInt("", "loglevel", 7));
    // The default differs from the written 7, so a lookup that missed because of the letter case
    // would show as 5.
    EXPECT_EQ(GetProfileInt("", "LogLevel", 5), 7);
    EXPECT_EQ(GetProfileInt("", "VMPort", 8061), 8061);  // default when missing
    ASSERT_TRUE(WriteProfileString("UserInput", "Login", "alice"));
    EXPECT_EQ(GetProfileString("userinput", "LOGIN", ""), "alice");
    EXPECT_EQ(user.getString("Software\\Quillmark\\Velmora\\UserInput", "login", ""), "alice");
    // Login was written in the UserInput section just above, and the top section must not see it.
    EXPECT_EQ(GetProfileString("", "Login", "none"), "none");  // sections are apart
    EXPECT_FALSE(IsDebugSwitch("ShowAllCards"));
}

TEST_F(DirectoryTest, TheMachineKeyIsReadWithItsLimits) {
    plat::SettingsStore& machine = plat::settings(plat::Hive::Machine);
    const std::string longText(300, 'x');
    ASSERT_TRUE(machine.setString(kMachineKey, "FontName", longText));
    ASSERT_TRUE(machine.setString(kMachineKey, "Quote", "a\"b"));

    const CRegistryKey key(kMachineKey);
    EXPECT_TRUE(key.IsValid());
    // The stored 300 characters are cut to 255, which with the terminator makes 256.
    EXPECT_EQ(key.ReadString("fontname", "Arial"), std::string(255, 'x'));
    EXPECT_EQ(key.ReadString("QUOTE", ""), "a\"b");
    EXPECT_EQ(key.ReadString("Missing", "dflt"), "dflt");
    char buffer[CRegistryKey::kBufferSize];
    // Filled with a visible character, so that the terminator measured below must have been
    // written by ReadString.
    std::memset(buffer, '?', sizeof buffer);
    key.ReadString("FontName", buffer, "Arial");
    EXPECT_EQ(std::strlen(buffer), 255u);
    key.ReadString("Missing", buffer, "Arial");
    // The default replaces the long text left in the same buffer by the call before.
    EXPECT_STREQ(buffer, "Arial");

    const CRegistryKey none("");
    // An invalid key can still be read: it answers with the caller's default, even for FontName,
    // which the machine key does hold.
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.ReadString("FontName", "Arial"), "Arial");
}

TEST_F(DirectoryTest, FoldersOfTheTable) {
    // Appending an empty part makes the path end in a separator, as the table's results do.
    const std::string data = (install / "").string();
    const std::string user = (plat::userDataDir() / "").string();
    struct Case {
        int id;
        const char* value;  // profile value of the row; null: none
        const char* setting;
        std::string expected;
    };
    // Backslashes in a setting become slashes, and relative settings are joined to the
    // installation, or to the user's data folder for decks. An absolute path such as /opt/sounds
    // is kept and gets its closing slash. A setting that climbs out with ".." or starts with a
    // drive letter is dropped for the default. The sprite folder follows BitmapDir: "art\" gives
    // art/groups/sprites/. Sounds and dlls were never created by SetUp, so a path is returned
    // whether or not the folder exists. Ids outside the table give an empty string.
    const Case cases[] = {
        {kNoDir, nullptr, nullptr, ""},
        {kHomeDir, nullptr, nullptr, data},
        {kBinDir, nullptr, nullptr, data + "BIN/"},
        {kBitmapDir, nullptr, nullptr, data + "BIN/Bitmaps/"},
        {kSpriteDir, nullptr, nullptr, data + "BIN/Bitmaps/groups/sprites/"},
        {kSoundDir, nullptr, nullptr, data + "BIN/Sounds/"},
        {kSoundDir, "SoundDir", "/opt/sounds", "/opt/sounds/"},
        {kBitmapDir, "bitmapdir", "art\\pictures\\", data + "art/pictures/"},
        {kSpriteDir, "BitmapDir", "art\\", data + "art/groups/sprites/"},
        {kDLLDir, "DLLDir", "..\\elsewhere\\", data + "BIN/dlls/"},
        {kDLLDir, "DLLDir", "C:\\Program Files\\", data + "BIN/dlls/"},
        {kDeckDir, nullptr, nullptr, user + "Decks/"},
        {kDeckDir, "deckdir", "MyDecks", user + "MyDecks/"},
        {kMapDir, nullptr, nullptr, data + "Maps/"},
        {kMapDir, "MapDir", "", data + "Maps/"},
        {99, nullptr, nullptr, ""},
        {-1, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        std::string old;
        if (c.value) {
            // Kept so that the row's setting can be put back and does not reach the rows after it.
            old = GetProfileString("", c.value, "");
            ASSERT_TRUE(WriteProfileString("", c.value, c.setting));
        }
        // A check that does not leave the loop, so the old setting is restored even when a row
        // fails.
        EXPECT_EQ(GetDirectory(c.id), c.expected) << c.id << " " << (c.setting ? c.setting : "");
        if (c.value) WriteProfileString("", c.value, old);
    }
}

TEST_F(DirectoryTest, FilesAreFoundInTheFirstFolderThatHoldsThem) {
    const int bitmapsFirst[] = {kBitmapDir, kBinDir};
    // kNoDir stands for no folder; the search has to pass over it and go on to the next entry.
    const int binFirst[] = {kNoDir, kBinDir, kBitmapDir};
    const int mapsOnly[] = {kMapDir};
    // Both folders hold this name, so the order of the list decides. The result carries the letter
    // case found on disk, not that of the request.
    EXPECT_EQ(FindFileInDirectories(bitmapsFirst, "board.bmp"), In(install, "BIN/Bitmaps/Board.bmp"));
    EXPECT_EQ(FindFileInDirectories(binFirst, "BOARD.BMP"), In(install, "BIN/board.bmp"));
    // Not there as ".bmp": the name with "_" as its last character.
    EXPECT_EQ(FindFileInDirectories(bitmapsFirst, "only.bmp"), In(install, "BIN/Only.bm_"));
    // Only the listed folders are searched; the file in BIN does not count here.
    EXPECT_EQ(FindFileInDirectories(mapsOnly, "only.bmp"), "");
    EXPECT_EQ(FindFileInDirectories(bitmapsFirst, "missing.bm_"), "");
    EXPECT_EQ(FindFileInDirectories(bitmapsFirst, ""), "");
    // A name that leads out of the folders finds nothing.
    EXPECT_EQ(FindFileInDirectories(bitmapsFirst, "..\\..\\etc\\passwd"), "");
    EXPECT_EQ(FindFileInDirectories({}, "board.bmp"), "");
}

TEST_F(DirectoryTest, HomeIsTheInstallationUnlessTheMachineKeyNamesAnother) {
    EXPECT_EQ(GetHomeDirectory(), (install / "").string());
    // InitHome also moves the current directory to the home. Both sides are made canonical because
    // a temporary path may run through symbolic links.
    EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(install));
    EXPECT_EQ(GetFontName(), "Arial");

    const fs::path other = MakeTempDir("other");
    plat::settings(plat::Hive::Machine).setString(kMachineKey, "home", other.string());
    plat::settings(plat::Hive::Machine).setString(kMachineKey, "FONTNAME", "DejaVu Sans");
    // The changed machine key takes effect only when InitHome runs again.
    ASSERT_TRUE(InitHome());
    EXPECT_EQ(GetHomeDirectory(), (other / "").string());
    EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(other));
    EXPECT_EQ(GetFontName(), "DejaVu Sans");
    EXPECT_TRUE(plat::responder::records().empty());

    // A home that is no folder is reported, and the current directory serves.
    plat::settings(plat::Hive::Machine).setString(kMachineKey, "Home", (other / "gone").string());
    // A missing home is not fatal: InitHome still succeeds. The current directory is still the
    // other folder from the call before.
    ASSERT_TRUE(InitHome());
    EXPECT_EQ(CountRecords("Registry entry 'Home' missing or corrupt, attempting to continue anyway"), 1);
    EXPECT_EQ(GetHomeDirectory(), (fs::current_path() / "").string());
    // The font name is kept by the program and not by the fixture, so it is put back for the tests
    // that expect Arial.
    SetFontName("Arial");
    std::error_code ec;
    fs::remove_all(other, ec);
}

}  // namespace
