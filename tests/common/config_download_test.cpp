// The configuration download against the real server and canned answers on loopback.
#include "common/config_download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>

#include "common/current_player.h"
#include "common/registry.h"
#include "platform/net/http.h"
#include "platform/ui/control.h"
#include "url_file_test_util.h"

namespace {

using orv_test::CannedServer;

constexpr const char* kMaintenance = "The game server is currently off-line for maintenance.";
constexpr const char* kTrouble = "Having trouble connecting to that server. Do you want to try another server?";

std::vector<std::string> WwwList() {
    std::vector<std::string> out;
    for (int i = 0; i < QM_Misc::GetWwwServerCount(); ++i) out.push_back(QM_Misc::FormatHostPort(QM_Misc::GetWwwServer(i)));
    return out;
}

std::vector<std::string> LobbyList() {
    std::vector<std::string> out;
    for (int i = 0; i < QM_Misc::GetLobbyServerCount(); ++i)
        out.push_back(QM_Misc::FormatHostPort(QM_Misc::GetLobbyServer(i)));
    return out;
}

class ConfigDownload : public orv_test::DownloadTest {
protected:
    int CountBoxes(const std::string& text) const {
        return static_cast<int>(
            std::count_if(m_boxes.begin(), m_boxes.end(), [&](const auto& b) { return b.text == text; }));
    }
};

std::vector<std::string> WithAddress(std::vector<std::string> list, const std::string& address) {
    for (auto& e : list)
        if (e == "@") e = address;
    return list;
}

// One canned answer per row: what ReadConfigFile gives, then the lists EnsureConfig leaves
// with that server as the built-in address and no further hosts ("@" is the server itself,
// added when nothing usable came or no www line came before "lobby down").
TEST_F(ConfigDownload, EveryKindOfLineAndAnswer) {
    struct Case {
        const char* what;
        std::string answer;
        bool result;
        std::vector<std::string> www, lobby;
        bool down;
    };
    const Case cases[] = {
        {"www and lobby lines", CannedServer::Answer(200, "www w.example:8080\nlobby a:8061\nlobby b\n"), true,
         {"w.example:8080"}, {"a:8061", "b:8061"}, false},
        {"CRLF lines, strange and wrongly cased keywords ignored",
         CannedServer::Answer(200, "* comment\r\nWWW x\r\nwww w\r\nLobby y\r\nlobby l:7001\r\n"), true, {"w:80"},
         {"l:7001"}, false},
        {"bad entries skipped", CannedServer::Answer(200, "www a/b\nwww w:99999\nwww ok\nlobby l;rm\nlobby l\n"), true,
         {"ok:80"}, {"l:8061"}, false},
        {"two lobby lines, no www: the built-in addresses are added", CannedServer::Answer(200, "lobby a\nlobby b\n"),
         false, {"@"}, {"a:8061", "b:8061", "127.0.0.1:8061"}, false},
        {"lobby down first", CannedServer::Answer(200, "lobby down\nwww w\n"), false, {"@"}, {}, true},
        {"lobby down after www", CannedServer::Answer(200, "www w\nlobby l\nlobby down\nlobby m\n"), true, {"w:80"}, {},
         true},
        {"not found", CannedServer::Answer(404, "www w\nlobby l\n"), false, {"@"}, {"127.0.0.1:8061"}, false},
        {"transfer broken off: what came stays", CannedServer::BrokenOff("www w\nlobby l\n"), false, {"w:80", "@"},
         {"l:8061", "127.0.0.1:8061"}, false},
        {"no answer at all", "", false, {"@"}, {"127.0.0.1:8061"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_boxes.clear();
        CannedServer server([&](const std::string&) { return c.answer; });
        UseConfigServer(server.address());
        EXPECT_EQ(QM_Misc::ReadConfigFile(server.address(), 2000, 1), c.result);
        EXPECT_EQ(CountBoxes(kMaintenance), c.down ? 1 : 0);

        QM_Misc::ResetConfig();
        EXPECT_EQ(WwwList(), WithAddress(c.www, server.address()));
        EXPECT_EQ(LobbyList(), c.lobby);
        EXPECT_EQ(QM_Misc::IsLobbyDown(), c.down);
        EXPECT_EQ(CountBoxes(kMaintenance), c.down ? 2 : 0);
        EXPECT_EQ(CountBoxes(kTrouble), 0);
        QM_Misc::ResetConfig();
    }
}

// A transfer that breaks off is logged as the internet error it is, then the read's failure.
TEST_F(ConfigDownload, ABrokenTransferIsLoggedAsAnInternetError) {
    CannedServer server([](const std::string&) { return CannedServer::BrokenOff("www w\nlobby l\n"); });
    EXPECT_FALSE(QM_Misc::ReadConfigFile(server.address(), 2000, 1));
    const std::string log = LogText();
    const auto thrown = log.find("  CInternetException thrown: Config file transfer from http://" + server.address());
    ASSERT_NE(thrown, std::string::npos) << log;
    EXPECT_NE(log.find("  Error in QM_Misc::ReadConfigFile\n", thrown), std::string::npos) << log;
}

TEST_F(ConfigDownload, QueryCarriesDevServerAndTheEncodedLogin) {
    CannedServer server([](const std::string&) { return CannedServer::Answer(200, "www w\nlobby l\n"); });
    QM_Misc::WriteProfileInt("", "DevServer", 3);
    QM_Misc::SetCurrentPlayerName("a b&c=d#");
    EXPECT_TRUE(QM_Misc::ReadConfigFile(server.address(), 2000, 1));
    QM_Misc::WriteProfileInt("", "DevServer", 0);
    QM_Misc::SetCurrentPlayerName("");
    EXPECT_TRUE(QM_Misc::ReadConfigFile(server.address(), 2000, 1));
    const auto targets = server.targets();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].rfind("/config/servers?dev=3&login=a%20b%26c%3Dd%23&randSeed=", 0), 0u) << targets[0];
    EXPECT_EQ(targets[1].rfind("/config/servers?randSeed=", 0), 0u) << targets[1];
}

// "obsolete" asks whether to get the new version; Yes opens the download page of the named
// host, and a browser that cannot start is reported.
TEST_F(ConfigDownload, ObsoleteClientIsOfferedTheDownloadPage) {
    QM_Misc::SetCurrentPlayerName("alice");
    CannedServer server([](const std::string&) { return CannedServer::Answer(200, "www w\nobsolete upd.example:8081\n"); });
    const std::string question =
        "The version of Orvalis which you are running is obsolete. Would you like to download an updated version?";
    const std::string browserFailed = "Unable to launch your web browser. Please check your browser's configuration.";

    m_defaultAnswer = plat::id::No;
    EXPECT_TRUE(QM_Misc::ReadConfigFile(server.address(), 2000, 1));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, question);

    m_boxes.clear();
    m_defaultAnswer = plat::id::Yes;
    InstallRecordingBrowser();
    EXPECT_TRUE(QM_Misc::ReadConfigFile(server.address(), 2000, 1));
    EXPECT_EQ(CountBoxes(browserFailed), 0);
    EXPECT_EQ(BrowserCalls(1), std::vector<std::string>{"http://upd.example:8081/config/Orvalis/urls?Download&login=alice"});

    m_boxes.clear();
    ::setenv("ORVALIS_BROWSER", (home() / "no-such-browser").c_str(), 1);
    EXPECT_TRUE(QM_Misc::ReadConfigFile(server.address(), 2000, 1));
    // The message names the page, so the user can open it by hand.
    EXPECT_EQ(CountBoxes(browserFailed + "\n\nYou can open this address in a web browser yourself:\n"
                                         "http://upd.example:8081/config/Orvalis/urls?Download&login=alice"),
              1);

    // Held: the lists are not read again, and nothing is asked again.
    m_boxes.clear();
    m_defaultAnswer = plat::id::No;
    UseConfigServer(server.address());
    QM_Misc::ResetConfig();
    EXPECT_EQ(QM_Misc::GetLobbyServerCount(), 0);
    EXPECT_EQ(WwwList(), std::vector<std::string>{"w:80"});
    EXPECT_EQ(m_boxes.size(), 1u);
}

// With VMPort 7001 the entries with that port go first, keeping their order; a portless
// entry is served with 8061, moving it to the front stores VMPort 0; an index outside the
// list gives the built-in address.
TEST_F(ConfigDownload, PreferredLobbyPortAndTheAccessors) {
    CannedServer server([](const std::string&) {
        return CannedServer::Answer(200, "www w1\nwww w2:8090\nlobby a:8061\nlobby b:7001\nlobby c:7001\nlobby d\n");
    });
    UseConfigServer(server.address());
    SetMachineValue("LobbyServer", "lobby.example:9000");
    QM_Misc::WriteProfileInt("", "VMPort", 7001);
    EXPECT_EQ(LobbyList(), (std::vector<std::string>{"b:7001", "c:7001", "a:8061", "d:8061"}));
    EXPECT_EQ(WwwList(), (std::vector<std::string>{"w1:80", "w2:8090"}));
    EXPECT_EQ(QM_Misc::GetLobbyServer(4), (CServerEntry{"lobby.example", 9000}));
    EXPECT_EQ(QM_Misc::GetLobbyServer(-1), (CServerEntry{"lobby.example", 9000}));
    EXPECT_EQ(QM_Misc::GetWwwServer(2), (CServerEntry{"127.0.0.1", server.port()}));

    QM_Misc::MoveLobbyServerToFront(2);
    EXPECT_EQ(QM_Misc::GetProfileInt("", "VMPort", -1), 8061);
    QM_Misc::MoveLobbyServerToFront(3);
    EXPECT_EQ(QM_Misc::GetProfileInt("", "VMPort", -1), 0);
    EXPECT_EQ(LobbyList(), (std::vector<std::string>{"d:8061", "a:8061", "b:7001", "c:7001"}));
    QM_Misc::MoveWwwServerToFront(1);
    QM_Misc::MoveWwwServerToFront(7);
    EXPECT_EQ(WwwList(), (std::vector<std::string>{"w2:8090", "w1:80"}));
    EXPECT_EQ(server.targets().size(), 1u);
}

// The built-in address fails; the config hosts are tried in rounds, with a question
// before each further host and, from the third round, before the first one.
TEST_F(ConfigDownload, FallsBackThroughTheConfigHosts) {
    struct Case {
        const char* what;
        std::deque<int> answers;
        int defaultAnswer;
        int questions;
    };
    const Case cases[] = {
        {"every question answered Yes: five rounds", {}, plat::id::Yes, 2 * 5 + 3},
        {"No at the first question", {}, plat::id::No, 1},
        {"No in the third round, before the first host", {plat::id::Yes, plat::id::Yes, plat::id::Yes, plat::id::Yes},
         plat::id::No, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_boxes.clear();
        m_answers = c.answers;
        m_defaultAnswer = c.defaultAnswer;
        UseConfigServer(orv_test::DeadAddress());
        SetMachineValue("LobbyServer", "127.0.0.1:9061");
        for (int i = 1; i <= 3; ++i) SetMachineValue("ConfigHost" + std::to_string(i), orv_test::DeadAddress());
        const std::string builtIn = std::getenv("ORVALIS_WEB_SERVER");

        EXPECT_EQ(WwwList(), std::vector<std::string>{builtIn});
        EXPECT_EQ(LobbyList(), std::vector<std::string>{"127.0.0.1:9061"});
        EXPECT_EQ(CountBoxes(kTrouble), c.questions);
        EXPECT_NE(LogText().find("Couldn't read any config site, using hardwired server addresses"),
                  std::string::npos);
        // The fallback is held for a while: the next calls neither read nor ask.
        m_boxes.clear();
        EXPECT_EQ(QM_Misc::GetLobbyServerCount(), 1);
        EXPECT_TRUE(m_boxes.empty());
        QM_Misc::ResetConfig();
    }
}

TEST_F(ConfigDownload, RealServerAnswersAfterAFailedHost) {
    const auto& real = orv_test::RealServer();
    ASSERT_GT(real.port(), 0) << real.output();
    UseConfigServer(orv_test::DeadAddress());
    SetMachineValue("ConfigHost1", orv_test::DeadAddress());
    SetMachineValue("ConfigHost2", orv_test::RealAddress());
    m_defaultAnswer = plat::id::Yes;

    EXPECT_EQ(WwwList(), std::vector<std::string>{orv_test::RealAddress()});
    // The server announces the lobby port it listens on.
    const int lobbyPort = real.PortOf("lobby");
    ASSERT_GT(lobbyPort, 0) << real.output();
    EXPECT_EQ(LobbyList(), std::vector<std::string>{"127.0.0.1:" + std::to_string(lobbyPort)});
    EXPECT_EQ(CountBoxes(kTrouble), 1);

    // One lobby line is a complete answer: it is kept, even when every host is gone.
    m_boxes.clear();
    SetMachineValue("ConfigHost2", orv_test::DeadAddress());
    EXPECT_EQ(QM_Misc::GetLobbyServerCount(), 1);
    EXPECT_EQ(QM_Misc::GetLobbyServer(0), (CServerEntry{"127.0.0.1", lobbyPort}));
    EXPECT_EQ(WwwList(), std::vector<std::string>{orv_test::RealAddress()});
    EXPECT_TRUE(m_boxes.empty());
}

// "lobby down" is a final answer: no other host is asked, no built-in lobby is put in its
// place, and the user is told once.
TEST_F(ConfigDownload, LobbyDownEndsTheSearch) {
    const auto& down = orv_test::RealServer({"--lobby-down"});
    ASSERT_GT(down.port(), 0) << down.output();
    CannedServer other([](const std::string&) { return CannedServer::Answer(200, "www o\nlobby o\n"); });
    UseConfigServer("127.0.0.1:" + std::to_string(down.port()));
    SetMachineValue("ConfigHost1", other.address());
    m_defaultAnswer = plat::id::Yes;

    EXPECT_TRUE(QM_Misc::IsLobbyDown());
    EXPECT_EQ(QM_Misc::GetLobbyServerCount(), 0);
    EXPECT_EQ(WwwList(), std::vector<std::string>{"127.0.0.1:" + std::to_string(down.port())});
    EXPECT_EQ(CountBoxes(kMaintenance), 1);
    EXPECT_EQ(CountBoxes(kTrouble), 0);
    EXPECT_TRUE(other.targets().empty());
}

TEST_F(ConfigDownload, SessionOptionsAndEncoding) {
    const plat::HttpOptions o = QM_Misc::MakeSessionOptions(6000, 1);
    EXPECT_EQ(o.userAgent, "Orvalis/1020");
    EXPECT_EQ(o.connectTimeoutMs, 6000);
    EXPECT_EQ(o.receiveTimeoutMs, 6000);
    EXPECT_EQ(o.retries, 1);
    plat::HttpOptions keep;
    keep.retries = 4;
    EXPECT_TRUE(QM_Misc::SetSessionOption(keep, QM_Misc::SessionOption::ConnectRetries, 0, "retries"));
    EXPECT_EQ(keep.retries, 4);
    EXPECT_FALSE(QM_Misc::SetSessionOption(keep, QM_Misc::SessionOption::ConnectRetries, -2, "retries"));
    EXPECT_EQ(keep.retries, 4);
    EXPECT_NE(LogText().find("****GLITCH: Failed to set CInternetSession retries to -2"), std::string::npos);

    EXPECT_EQ(QM_Misc::UrlEncode("Az09-._~"), "Az09-._~");
    EXPECT_EQ(QM_Misc::UrlEncode("a b&c=%/?#+\n\xC3\xA9"), "a%20b%26c%3D%25%2F%3F%23%2B%0A%C3%A9");
}

}  // namespace
