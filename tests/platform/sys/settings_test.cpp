/*
 * Checks the settings store, which keeps named texts and integers under keys in a text file. Most
 * tests write through one store and read through a fresh one on the same file, so that the values
 * really pass through the disk. The others cover input the file format cannot hold, damaged or
 * unusable files, two stores sharing a file, and the pair of stores that the whole program shares.
 * LogCapture keeps the expected complaints out of the output where a test provokes them.
 */
#include "platform/sys/files.h"
#include "platform/sys/settings.h"
#include "platform/sys/syslog.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using plat::SettingsStore;
using orv::test::ScopedEnv;
using orv::test::TempDir;

using namespace std::string_literals;

namespace {

const char* const kMachineKey = "SOFTWARE\\Quillmark\\Orvalis\\1.00.000";

// Collects what the services report instead of printing it.
class LogCapture {
public:
    LogCapture() {
        plat::setSysLogSink([this](std::string_view l) { lines.emplace_back(l); });
    }
    ~LogCapture() { plat::setSysLogSink({}); }
    std::vector<std::string> lines;
};

// The inner block ends the first store, so what the second one returns can only come from the
// file.
TEST(Settings, ValuesSurviveAFreshStoreAndNamesIgnoreCase) {
    TempDir t;
    fs::path file = t.path() / "user.settings";
    {
        SettingsStore s(file);
        EXPECT_TRUE(s.setString("", "binDir", "bin\\"));
        EXPECT_TRUE(s.setInt("", "VMPort", 8061));
        // The smallest int is written as a difference because 2147483648 does not fit an int
        // before the minus sign is applied.
        EXPECT_TRUE(s.setInt("", "neg", -2147483647 - 1));
        EXPECT_TRUE(s.setString("UserInput", "Login", "Alice"));
        EXPECT_TRUE(s.setString(kMachineKey, "Home", "/opt/orvalis"));
        // Writing another spelling replaces the value and keeps the first spelling.
        EXPECT_TRUE(s.setString("", "BinDir", "bin2\\"));
        EXPECT_TRUE(s.setString("userinput", "LOGIN", "Bob"));
    }
    SettingsStore s(file);
    EXPECT_EQ(s.getString("", "BINDIR", "x"), "bin2\\");
    EXPECT_EQ(s.getInt("", "vmport", 0), 8061);
    EXPECT_EQ(s.getInt("", "neg", 0), -2147483647 - 1);
    EXPECT_EQ(s.getString("USERINPUT", "login", ""), "Bob");
    EXPECT_EQ(s.getString("software\\quillmark\\orvalis\\1.00.000", "home", ""), "/opt/orvalis");
    // The order ignores case: by plain byte values VMPort would come before binDir. The first
    // spelling binDir is kept although BinDir was written later.
    EXPECT_EQ(s.valueNames(""), (std::vector<std::string>{"binDir", "neg", "VMPort"}));
    // The empty name is the key for values outside a named section, and it is listed like the
    // others.
    EXPECT_EQ(s.keyNames(), (std::vector<std::string>{"", kMachineKey, "UserInput"}));
    EXPECT_TRUE(s.loadProblems().empty());

    // Defaults for what is missing; deleting makes the default come back.
    EXPECT_EQ(s.getInt("", "LogLevel", 5), 5);
    EXPECT_EQ(s.getString("UserInput", "Billboard", "none"), "none");
    EXPECT_TRUE(s.deleteValue("USERINPUT", "LOGIN"));
    // The value is already gone, so deleting it again reports false, even under another spelling.
    EXPECT_FALSE(s.deleteValue("UserInput", "Login"));
    EXPECT_EQ(s.getString("UserInput", "Login", "gone"), "gone");
    EXPECT_TRUE(s.deleteKey(kMachineKey));
    EXPECT_FALSE(s.hasKey(kMachineKey));
    // A new store on the same file shows that the deletion was written out and not just made in
    // memory.
    EXPECT_EQ(SettingsStore(file).getString(kMachineKey, "Home", "."), ".");

    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The file may be read and written by its owner alone, whatever the umask adds or leaves out
    // for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Settings, TextsWithAnyBytesRoundTrip) {
    TempDir t;
    // Covers characters that mean something in the file, such as quotes, line breaks, brackets and
    // the equals sign. The text with a zero byte needs its length of 8, since a plain literal
    // would stop at the zero.
    const std::string texts[] = {
        "", "plain", "with \"quotes\" and \\backslashes\\", "two\nlines\r\n", "tab\there",
        std::string("nul\0byte", 8), "\x01\x1f\x7f", "caf\xc3\xa9", "  spaces kept  ", "= [x] # ;",
    };
    SettingsStore s(t.path() / "s");
    for (size_t i = 0; i < std::size(texts); ++i) {
        ASSERT_TRUE(s.setString("k", "v" + std::to_string(i), texts[i]));
    }
    // Reading back through a second store forces each text through writing, escaping and parsing.
    SettingsStore fresh(t.path() / "s");
    for (size_t i = 0; i < std::size(texts); ++i) {
        EXPECT_EQ(fresh.getString("k", "v" + std::to_string(i), "?"), texts[i]) << i;
    }
    EXPECT_TRUE(fresh.loadProblems().empty());
}

TEST(Settings, IntegersAndTextsReadEachOther) {
    TempDir t;
    SettingsStore s(t.path() / "s");
    s.setInt("", "LocalLoad", 1);
    s.setString("", "Port", "8061");
    // A text counts as an integer only as a whole: "12abc" does not give 12, and 99999999999 is
    // beyond 32 bits, so both reads return the default 7.
    s.setString("", "Half", "12abc");
    s.setString("", "Huge", "99999999999");
    EXPECT_EQ(s.getString("", "LocalLoad", "0"), "1");
    EXPECT_EQ(s.getInt("", "Port", 0), 8061);
    EXPECT_EQ(s.getInt("", "Half", 7), 7);
    EXPECT_EQ(s.getInt("", "Huge", 7), 7);
}

TEST(Settings, NamesTheFileCannotHoldAreRefused) {
    TempDir t;
    LogCapture log;
    SettingsStore s(t.path() / "s");
    // In the file an equals sign ends the name, # and [ at the start mean something else, and
    // blanks around a name are not kept. Such names would read back differently, so they are
    // refused.
    EXPECT_FALSE(s.setInt("", "a=b", 1));
    EXPECT_FALSE(s.setInt("", "#comment", 1));
    EXPECT_FALSE(s.setInt("", "[x", 1));
    EXPECT_FALSE(s.setInt("", " padded", 1));
    EXPECT_FALSE(s.setInt("", "line\nbreak", 1));
    // Written as it stands, this key would add a section line of its own to the file.
    EXPECT_FALSE(s.setInt("key\n[evil]", "x", 1));
    EXPECT_TRUE(s.keyNames().empty());
    // Refused values must not even create the file.
    EXPECT_FALSE(fs::exists(t.path() / "s"));
}

TEST(Settings, DamagedFileGivesDefaultsKeepsGoodLinesAndTheOriginal) {
    TempDir t;
    LogCapture log;
    fs::path file = t.path() / "machine.settings";
    // The s suffix makes a std::string that keeps the zero byte in the last line; a plain literal
    // would be cut there.
    const std::string damaged =
        "Good = 1\n"
        "no equals sign here\n"
        "Open = \"unterminated\n"
        "Big = 4294967296\n"
        "Esc = \"\\q\"\n"
        "[Broken\n"
        "Lost = 2\n"
        "[Fine]\n"
        "Kept = \"yes\"\n"
        "\xff\xfe\x00\x01garbage\n"s;
    ASSERT_TRUE(plat::writeFileAtomic(file, damaged));

    SettingsStore s(file);
    EXPECT_EQ(s.getInt("", "Good", 0), 1);
    EXPECT_EQ(s.getString("Fine", "Kept", ""), "yes");
    EXPECT_EQ(s.getString("", "Open", "def"), "def");
    // 4294967296 is 2 to the power of 32 and would become 0 if it were cut to 32 bits; the default
    // 3 shows that it is refused instead.
    EXPECT_EQ(s.getInt("", "Big", 3), 3);
    // The header "[Broken" lacks its bracket, so the line below it belongs to no known section and
    // is dropped until "[Fine]" begins a sound one.
    EXPECT_EQ(s.getInt("Broken", "Lost", 9), 9);
    EXPECT_FALSE(s.hasKey("Broken"));
    // The seven are the line without an equals sign, Open, Big, Esc, the broken header, Lost
    // beneath it and the garbage line.
    EXPECT_EQ(s.loadProblems().size(), 7u);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines[0].find("damaged"), std::string::npos);

    // The next write keeps the damaged original beside the rewritten, sound file.
    EXPECT_TRUE(s.setInt("", "New", 5));
    // The copy must match byte for byte, because the rewritten file holds just the lines that
    // could be understood.
    EXPECT_EQ(plat::readFile(file.string() + ".bad"), damaged);
    SettingsStore again(file);
    EXPECT_TRUE(again.loadProblems().empty());
    EXPECT_EQ(again.getInt("", "Good", 0), 1);
    EXPECT_EQ(again.getInt("", "New", 0), 5);
}

TEST(Settings, UnreadableOrOversizedFileGivesDefaults) {
    TempDir t;
    LogCapture log;
    fs::path big = t.path() / "big";
    // One byte more than 1 MiB, 1048577 in all, so the file is turned down for its size and its
    // content is not reported line by line.
    ASSERT_TRUE(plat::writeFileAtomic(big, std::string((1u << 20) + 1, 'x')));
    SettingsStore s(big);
    EXPECT_EQ(s.getInt("", "x", 42), 42);
    EXPECT_EQ(s.loadProblems(), std::vector<std::string>{"file too large"});

    fs::path dir = t.path() / "adir";
    fs::create_directory(dir);
    // A folder stands where the file should be: reading falls back to the default, and writing
    // fails without harming the folder.
    SettingsStore d(dir);
    EXPECT_EQ(d.getString("", "x", "def"), "def");
    EXPECT_FALSE(d.setInt("", "x", 1));  // a folder cannot be replaced by the file
    EXPECT_TRUE(fs::is_directory(dir));
}

TEST(Settings, TwoStoresOnOneFileDoNotUndoEachOther) {
    TempDir t;
    fs::path file = t.path() / "user.settings";
    SettingsStore game(file), editor(file);
    // This read makes the editor's store load the file while it is still empty, which sets up the
    // stale copy the test needs.
    EXPECT_EQ(editor.getInt("", "VMPort", 0), 0);  // loaded before the other writes
    ASSERT_TRUE(game.setInt("", "VMPort", 9000));
    // If this write saved just what the editor had loaded, the port written by the other store
    // would be lost. The store has to take in the file's present content first.
    ASSERT_TRUE(editor.setString("UserInput", "Login", "alice"));
    EXPECT_EQ(editor.getInt("", "VMPort", 0), 9000);
    // Reading notices the other store's write too, without a new store being made.
    EXPECT_EQ(game.getString("UserInput", "Login", ""), "alice");
    EXPECT_EQ(SettingsStore(file).getInt("", "VMPort", 0), 9000);
}

TEST(Settings, HivesAreSeparateFilesInTheConfigFolder) {
    TempDir t;
    // Set before the stores are asked for, so that their files land in the temporary folder and
    // not in the user's own.
    ScopedEnv home("ORVALIS_HOME", t.path().c_str());
    plat::SettingsStore& machine = plat::settings(plat::Hive::Machine);
    plat::SettingsStore& user = plat::settings(plat::Hive::User);
    EXPECT_EQ(machine.file(), t.path() / "machine.settings");
    EXPECT_EQ(user.file(), t.path() / "user.settings");
    // Repeated calls hand out the same object, so callers throughout the program share one store
    // per hive.
    EXPECT_EQ(&machine, &plat::settings(plat::Hive::Machine));
    machine.setString(kMachineKey, "FontName", "Arial");
    EXPECT_EQ(user.getString(kMachineKey, "FontName", "none"), "none");
}

}  // namespace
