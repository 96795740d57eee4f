#pragma once
// Shared by the download tests: a canned HTTP server on loopback that answers from a
// function (and can break a transfer off), an address where nothing listens, and a fixture
// that gives each test its own per-user folder, log, settings and scripted message boxes.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server_process.h"

namespace orv_test {

class CannedServer {
public:
    // The whole raw answer for a request target; an empty answer closes the connection
    // without one.
    using Responder = std::function<std::string(const std::string& target)>;

    explicit CannedServer(Responder responder);
    ~CannedServer();
    CannedServer(const CannedServer&) = delete;
    CannedServer& operator=(const CannedServer&) = delete;

    int port() const { return m_port; }
    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::vector<std::string> targets() const;

    // A complete answer.
    static std::string Answer(int status, const std::string& body);
    // A 200 answer that announces more body than it sends, then closes.
    static std::string BrokenOff(const std::string& body);

private:
    void Serve();
    void Handle(int fd);

    Responder m_responder;
    int m_listen = -1;
    int m_stopPipe[2] = {-1, -1};
    int m_port = -1;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_targets;
};

// Writes a file, making its folder first.
bool WriteFile(const std::filesystem::path& path, const std::string& text);

// "127.0.0.1:<port>" of a port that refuses connections while the test runs.
std::string DeadAddress();

// The real server, one per test process, started on first use.
ServerProcess& RealServer(const std::vector<std::string>& extraArgs = {});
std::string RealAddress();

struct ShownBox {
    std::string text;
    unsigned type;
};

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& home() const { return m_home->path(); }
    // Machine settings under the product's key (the installation's server addresses).
    void SetMachineValue(const std::string& name, const std::string& value);
    // The built-in configuration and web address, as a test or a local set-up names it.
    void UseConfigServer(const std::string& address);
    std::string LogText() const;

    // A browser that writes each address it is given as a line of a file.
    void InstallRecordingBrowser();
    // The addresses the browser was given, waiting up to a few seconds for `count` of them.
    std::vector<std::string> BrowserCalls(std::size_t count);

    std::vector<ShownBox> m_boxes;
    std::deque<int> m_answers;  // answers to Yes/No boxes, in order; then m_defaultAnswer
    int m_defaultAnswer = 7;    // No

private:
    std::unique_ptr<TempFolder> m_home;
    std::vector<std::unique_ptr<orv::test::ScopedEnv>> m_env;  // put back by TearDown
    int m_savedLogLevel = 1;
    std::filesystem::path m_savedLogFolder;
};

}  // namespace orv_test
