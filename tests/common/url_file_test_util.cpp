/*
 * Gives the download tests a loopback HTTP server with scripted answers, started real servers, and
 * a fixture that keeps each test's state in its own folder. A CannedServer answers on its own
 * thread: Serve waits for connections, Handle notes the requested target and sends what the
 * responder returns, and the destructor stops the thread through a pipe. The mutex guards the list
 * of targets, which the test thread and the serving thread share. DownloadTest redirects the
 * environment, log and message boxes in SetUp, and TearDown undoes this before the folder goes.
 */
#include "url_file_test_util.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "common/config_download.h"
#include "common/current_player.h"
#include "common/log.h"
#include "common/registry.h"
#include "common/spell_cost.h"
#include "common/web_pages.h"
#include "platform/sys/files.h"
#include "platform/sys/settings.h"
#include "platform/ui/control.h"
#include "platform/ui/message_box.h"

namespace orv_test {

namespace {

// A loopback socket listening on a free port.
int BindLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one it was.
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

// One send may take only part of the data, so this loops over the rest. MSG_NOSIGNAL turns a
// connection closed by the client into an error return instead of a SIGPIPE that would end the
// test program; the remaining data is then dropped.
void SendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

CannedServer::CannedServer(Responder responder) : m_responder(std::move(responder)) {
    m_listen = BindLoopback(m_port);
    if (m_listen < 0 || ::pipe(m_stopPipe) != 0) {
        ADD_FAILURE() << "canned server could not listen";
        return;
    }
    // Started last, since Serve polls both the listening socket and the pipe. After a failed
    // set-up there is no thread, and the destructor skips the join.
    m_thread = std::thread([this] { Serve(); });
}

// The byte in the pipe wakes the poll in Serve. The join must come before the closes, or the
// thread could still be using these descriptors.
CannedServer::~CannedServer() {
    if (m_thread.joinable()) {
        const char c = 'x';
        [[maybe_unused]] auto n = ::write(m_stopPipe[1], &c, 1);
        m_thread.join();
    }
    for (int fd : {m_listen, m_stopPipe[0], m_stopPipe[1]})
        if (fd >= 0) ::close(fd);
}

std::vector<std::string> CannedServer::targets() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_targets;
}

std::string CannedServer::Answer(int status, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: text/plain\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The announced length is 5000 more than what is sent: a body of "abc" announces 5003 bytes and
// delivers 3.
std::string CannedServer::BrokenOff(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size() + 5000) +
           "\r\nConnection: close\r\n\r\n" + body;
}

void CannedServer::Serve() {
    for (;;) {
        pollfd p[2] = {{m_listen, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) continue;
        // The pipe is looked at before the listener, so a connection still waiting at shutdown is
        // not served. Connections are handled one at a time, and one already in Handle is finished
        // first.
        if (p[1].revents) return;
        if (p[0].revents & POLLIN) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                Handle(fd);
                ::close(fd);
            }
        }
    }
}

void CannedServer::Handle(int fd) {
    std::string request;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Reads up to the blank line that ends the headers. Polling in steps of 100 ms keeps the
    // five-second limit in force for a silent client, which would otherwise block the destructor's
    // join.
    while (request.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[2048];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        request.append(buf, static_cast<std::size_t>(n));
    }
    // The target is the second word of the request line: "GET /a/b HTTP/1.1" gives "/a/b".
    std::istringstream first(request.substr(0, request.find("\r\n")));
    std::string method, target;
    first >> method >> target;
    {
        // Noted before the answer goes out, so a client that has its answer finds its target in
        // targets(). The lock ends before the responder runs, which may therefore call targets()
        // itself.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_targets.push_back(target);
    }
    const std::string answer = m_responder(target);
    if (!answer.empty()) SendAll(fd, answer);
    ::shutdown(fd, SHUT_RDWR);
}

bool WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    return plat::writeFileAtomic(path, text);
}

std::string DeadAddress() {
    const std::string address = orv::test::DeadAddress();
    if (address.empty()) ADD_FAILURE() << "no port to keep dead";
    return address;
}

ServerProcess& RealServer(const std::vector<std::string>& extraArgs) {
    // Members are destroyed in reverse order, so the process object goes before the folder its
    // server uses.
    struct Running {
        std::unique_ptr<TempFolder> data;
        std::unique_ptr<ServerProcess> process;
    };
    // One server for each distinct argument list, kept until the test program exits. Map entries
    // do not move when others are added, so returned references stay valid.
    static std::map<std::vector<std::string>, Running> servers;
    Running& r = servers[extraArgs];
    if (!r.process) {
        std::string name = "dl_server";
        for (const auto& a : extraArgs) name += a;
        r.data = std::make_unique<TempFolder>(name);
        std::vector<std::string> args{"--port", "0", "--data", r.data->path().string(), "--seed", SeedDir().string()};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        r.process = std::make_unique<ServerProcess>(args);
    }
    return *r.process;
}

std::string RealAddress() { return "127.0.0.1:" + std::to_string(RealServer().port()); }

void DownloadTest::SetUp() {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    m_home = std::make_unique<TempFolder>("dl_" + name);
    m_env.push_back(std::make_unique<orv::test::ScopedEnv>("ORVALIS_HOME", m_home->path().c_str()));
    // A download that a test does not aim refuses, and never reaches the built-in address.
    m_env.push_back(std::make_unique<orv::test::ScopedEnv>("ORVALIS_WEB_SERVER", DeadAddress().c_str()));
    // Held here so that the setenv in InstallRecordingBrowser is undone too when m_env is cleared.
    m_env.push_back(std::make_unique<orv::test::ScopedEnv>("ORVALIS_BROWSER", nullptr));

    QM_Misc::ResetConfig();
    QM_Misc::SetCurrentPlayerName("");
    m_savedLogLevel = QM_Misc::GetLogLevel();
    m_savedLogFolder = QM_Misc::GetLogFolder();
    QM_Misc::SetLogFolder(m_home->path());
    QM_Misc::OpenLog("downloads_log");
    QM_Misc::SetLogLevel(8);
    GetSpellCostTable().Clear();
    // Records every box and answers it without a user. Only Yes/No boxes use up m_answers: with
    // {6} queued and the default of 7, the first gets 6 and the next 7. The hook captures this
    // fixture, so TearDown has to remove it.
    plat::setMessageBoxHook([this](plat::Window*, std::string_view text, std::string_view, unsigned type) {
        m_boxes.push_back({std::string(text), type});
        if ((type & plat::mb::ButtonMask) != plat::mb::YesNo) return std::optional<int>(plat::id::Ok);
        int answer = m_defaultAnswer;
        if (!m_answers.empty()) {
            answer = m_answers.front();
            m_answers.pop_front();
        }
        return std::optional<int>(answer);
    });
}

void DownloadTest::TearDown() {
    plat::setMessageBoxHook({});
    QM_Misc::SetBrowserPopup({});
    QM_Misc::ResetConfig();
    QM_Misc::SetCurrentPlayerName("");
    QM_Misc::SetLogLevel(m_savedLogLevel);
    QM_Misc::SetLogFolder(m_savedLogFolder);
    m_env.clear();
    m_home.reset();
}

void DownloadTest::SetMachineValue(const std::string& name, const std::string& value) {
    ASSERT_TRUE(plat::settings(plat::Hive::Machine)
                    .setString(QM_Misc::GetMachineKeyPath(QM_Misc::GetProductName()), name, value));
}

void DownloadTest::UseConfigServer(const std::string& address) {
    ::setenv("ORVALIS_WEB_SERVER", address.c_str(), 1);
}

std::string DownloadTest::LogText() const {
    std::ifstream in(QM_Misc::GetLogName());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void DownloadTest::InstallRecordingBrowser() {
    const auto script = home() / "browser.sh";
    // The script appends, so earlier calls are kept, and printf takes the address as an argument,
    // so a "%20" in it is not read as a format. The temporary stream closes the file at the end of
    // this statement, before the script can be run.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (home() / "browser.txt").string() << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    ::setenv("ORVALIS_BROWSER", script.c_str(), 1);
}

// Rereads the whole file every 20 ms until it has enough lines or ten seconds pass. The result can
// hold fewer or more than count, so callers compare it themselves; a count of 0 returns after one
// read.
std::vector<std::string> DownloadTest::BrowserCalls(std::size_t count) {
    std::vector<std::string> calls;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        calls.clear();
        std::ifstream in(home() / "browser.txt");
        for (std::string line; std::getline(in, line);) calls.push_back(line);
        if (calls.size() >= count) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return calls;
}

}  // namespace orv_test
