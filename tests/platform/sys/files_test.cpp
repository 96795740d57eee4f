/*
 * Checks atomic replacement of files and reading with a size limit, on real files in a temporary
 * folder. Failures are provoked through the system: a file size limit, a missing parent, a folder
 * in the target's place. The tests of failing writes also capture the system log, where a failure
 * must appear besides the caller's error text. Folder listings show that no temporary file stays
 * behind.
 */
#include "platform/sys/files.h"
#include "platform/sys/syslog.h"
#include "tests/support/test_util.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using orv::test::TempDir;

namespace {

class QuietLog {
public:
    // The sink holds this object's address, so the destructor has to replace it before the lines
    // are gone.
    QuietLog() { plat::setSysLogSink([this](std::string_view l) { lines.emplace_back(l); }); }
    ~QuietLog() { plat::setSysLogSink({}); }
    std::vector<std::string> lines;
};

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    // Directory iteration has no fixed order.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(WriteFileAtomic, ReplacesTheFileAndKeepsItsPermissions) {
    TempDir t;
    fs::path f = t.path() / "deck.dck";
    ASSERT_TRUE(plat::writeFileAtomic(f, std::string("first")));
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::chmod(f.c_str(), 0640);
    const std::uint8_t bytes[] = {0, 1, 2, 255};
    ASSERT_TRUE(plat::writeFileAtomic(f, std::span<const std::uint8_t>(bytes)));
    // The length is given because the string would otherwise end at its leading NUL.
    EXPECT_EQ(plat::readFile(f), std::string("\0\1\2\xff", 4));
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(namesIn(t.path()), std::vector<std::string>{"deck.dck"});
}

// A write that fails halfway (here the file size limit is reached after some bytes were
// written) reports the error, leaves the old file whole and no temporary file behind.
TEST(WriteFileAtomic, FailureMidwayKeepsTheOldFile) {
    TempDir t;
    QuietLog log;
    fs::path f = t.path() / "muted.mute";
    const std::string good = "the good copy";
    ASSERT_TRUE(plat::writeFileAtomic(f, good));

    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // write() fail with an error once 4096 of the 100000 bytes are written.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    // The result is kept and checked after the limit is restored: it holds for the whole process,
    // and a fatal assertion here would leave it in place.
    bool ok = plat::writeFileAtomic(f, std::string(100000, 'x'), &error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("write"), std::string::npos) << error;
    EXPECT_EQ(log.lines, std::vector<std::string>{error});
    EXPECT_EQ(plat::readFile(f), good);
    EXPECT_EQ(namesIn(t.path()), std::vector<std::string>{"muted.mute"});
}

TEST(WriteFileAtomic, UnwritablePlacesReportAndChangeNothing) {
    TempDir t;
    QuietLog log;
    fs::path folder = t.path() / "decks";
    fs::create_directory(folder);
    fs::path inside = folder / "keep";
    ASSERT_TRUE(plat::writeFileAtomic(inside, std::string("kept")));

    std::string error;
    EXPECT_FALSE(plat::writeFileAtomic(t.path() / "missing" / "x", std::string("a"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(plat::writeFileAtomic(folder, std::string("a"), &error));  // a folder is in the way
    EXPECT_EQ(plat::readFile(inside), "kept");
    EXPECT_EQ(namesIn(t.path()), std::vector<std::string>{"decks"});
    // One line for each of the two failed writes.
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST(ReadFile, RefusesMissingAndOversizedFiles) {
    TempDir t;
    fs::path f = t.path() / "f";
    EXPECT_EQ(plat::readFile(f), std::nullopt);
    ASSERT_TRUE(plat::writeFileAtomic(f, std::string(10, 'a')));
    // The limit is inclusive: 10 bytes pass at 10 and are refused at 9.
    EXPECT_EQ(plat::readFile(f, 10), std::string(10, 'a'));
    EXPECT_EQ(plat::readFile(f, 9), std::nullopt);
}

}  // namespace
