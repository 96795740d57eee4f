// Page paths and opening pages in the browser (a recording script stands in for it).
#include "common/web_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/config_download.h"
#include "common/current_player.h"
#include "common/registry.h"
#include "platform/sys/files.h"
#include "url_file_test_util.h"

namespace {

using orv_test::CannedServer;

// SetUp points the configuration server at a dead address, so a test that needs a web server from
// the configuration calls UseConfigServer first.
class WebPages : public orv_test::DownloadTest {};

TEST_F(WebPages, ServerPagePaths) {
    struct Case {
        const char* page;
        const char* login;
        int docVersion;
        const char* path;
    };
    // An empty login or a version of 0 leaves its parameter out. The last login contains
    // "&status1=9", which must come out escaped as part of the login value and not as a parameter
    // of its own.
    const Case cases[] = {
        {"HelpGamePlay", "", 0, "config/Orvalis/urls?HelpGamePlay"},
        {"CreateAccount", "bob", 0, "config/Orvalis/urls?CreateAccount&login=bob"},
        {"TopTen", "bob", 250, "config/Orvalis/urls?TopTen&login=bob&status1=127"},
        {"BuyCards", "", 1999, "config/Orvalis/urls?BuyCards&status1=144"},
        {"EditAccount", "a b&status1=9", 0, "config/Orvalis/urls?EditAccount&login=a%20b%26status1%3D9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Both values are set for every case, empty and 0 included, because they would otherwise
        // carry over from the case before.
        QM_Misc::SetCurrentPlayerName(c.login);
        QM_Misc::WriteProfileInt("", "DocVersion", c.docVersion);
        EXPECT_EQ(QM_Misc::BuildPagePath(c.page, false), c.path);
    }
}

TEST_F(WebPages, LocalHelpPagesAreFoundWithoutRegardToCase) {
    const auto cwd = std::filesystem::current_path();
    ASSERT_TRUE(orv_test::WriteFile(home() / "help" / "HelpChooseDeck.htm", "<html></html>"));
    // The local page is looked up from the working directory. It is put back at the end, before
    // TearDown drops the folder it points to.
    std::filesystem::current_path(home());
    EXPECT_EQ(QM_Misc::BuildPagePath("HelpChooseDeck", true), (home() / "help" / "HelpChooseDeck.htm").string());
    EXPECT_EQ(QM_Misc::BuildPagePath("../secret", true), "");
    std::filesystem::current_path(cwd);
}

// The address each call hands the browser; web server 0 comes from the configuration.
TEST_F(WebPages, OpenUrlBuildsTheAddress) {
    // The same configuration text answers every request; its www line supplies the host and port
    // expected in the cases below.
    CannedServer config([](const std::string&) { return CannedServer::Answer(200, "www pages.example:8090\nlobby l\n"); });
    UseConfigServer(config.address());
    InstallRecordingBrowser();
    ASSERT_TRUE(orv_test::WriteFile(home() / "Help" / "Help Me.htm", "<html></html>"));
    const std::string local = (home() / "Help" / "Help Me.htm").string();
    // The file address keeps its slashes and escapes the rest.
    std::string fileUrl = "file://" + QM_Misc::UrlEncode(local);
    // UrlEncode escapes slashes as well, so each "%2F" is turned back: "%2FHelp%2FHelp%20Me.htm"
    // becomes "/Help/Help%20Me.htm". The assertion after it checks this expected value, not the
    // code under test.
    for (std::size_t i = 0; (i = fileUrl.find("%2F", i)) != std::string::npos; ++i) fileUrl.replace(i, 3, "/");
    ASSERT_NE(fileUrl.find("/Help/Help%20Me.htm"), std::string::npos);
    int popups = 0;
    QM_Misc::SetBrowserPopup([&popups] { ++popups; });

    struct Case {
        std::string path;
        bool local, useServer;
        std::string opened;
    };
    // With useServer set, an address with an empty host, a rooted path and a bare path all end up
    // on the configured host, the bare one gaining its slash. Without it, a full address passes
    // unchanged and a local path becomes a file address.
    const Case cases[] = {
        {"http:///config/Orvalis/urls?X", false, true, "http://pages.example:8090/config/Orvalis/urls?X"},
        {"/a/b", false, true, "http://pages.example:8090/a/b"},
        {"a/b", false, true, "http://pages.example:8090/a/b"},
        {"http://other.example/p", false, false, "http://other.example/p"},
        {local, true, false, fileUrl},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_TRUE(QM_Misc::OpenURL(c.path, c.local, c.useServer));
        expected.push_back(c.opened);
    }
    // Each browser runs detached, so their lines may land in any order.
    const auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(BrowserCalls(expected.size())), sorted(expected));
    // One popup call for each opened address, counted before OpenHelpPage below opens another.
    EXPECT_EQ(popups, static_cast<int>(std::size(cases)));

    EXPECT_TRUE(QM_Misc::OpenHelpPage("HelpGamePlay", false));
    // The recording file still holds the first five lines, so the help page is expected as a
    // sixth.
    expected.push_back("http://pages.example:8090/config/Orvalis/urls?HelpGamePlay");
    EXPECT_EQ(sorted(BrowserCalls(expected.size())), sorted(expected));
}

TEST_F(WebPages, AddressesTheBrowserMustNotGetAreRefused) {
    // The recorder is in place so that an address wrongly let through would leave a line in its
    // file.
    InstallRecordingBrowser();
    for (const std::string url : {"javascript:alert(1)", "http://a b/", "http://a/\"x", "file:///etc/passwd",
                                  "/no/such/file.htm", "relative.htm"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(QM_Misc::ShowURL(url));
    }
    ::setenv("ORVALIS_BROWSER", (home() / "no-such-browser").c_str(), 1);
    // This address is acceptable, so the failure comes from the browser program that does not
    // exist.
    EXPECT_FALSE(QM_Misc::ShowURL("http://example.org/"));
    EXPECT_TRUE(BrowserCalls(0).empty());
}

// When no browser starts, the message names the address, so the user can open it by hand;
// an address that was refused is never shown as one to open.
TEST_F(WebPages, TheMessageForNoBrowserNamesTheAddress) {
    ::setenv("ORVALIS_BROWSER", (home() / "no-such-browser").c_str(), 1);
    // BrowserFailedText takes no address and relies on the one remembered from the last ShowURL,
    // so the failed call has to come first.
    EXPECT_FALSE(QM_Misc::ShowURL("http://pages.example:8090/config/Orvalis/urls?TopTen&login=bob"));
    const std::string text = QM_Misc::BrowserFailedText();
    // rfind with position 0 can match only at the start, which makes this a prefix check.
    EXPECT_EQ(text.rfind("Unable to launch your web browser.", 0), 0u) << text;
    EXPECT_NE(text.find("\nhttp://pages.example:8090/config/Orvalis/urls?TopTen&login=bob"), std::string::npos) << text;
    EXPECT_NE(QM_Misc::BrowserFailedText("No browser.").find("http://pages.example:8090/"), std::string::npos);

    // A refused address must also displace the one remembered from the failed launch above; the
    // caller's text then comes back with nothing added.
    EXPECT_FALSE(QM_Misc::ShowURL("javascript:alert(1)"));
    EXPECT_EQ(QM_Misc::BrowserFailedText("No browser."), "No browser.");
}

}  // namespace
