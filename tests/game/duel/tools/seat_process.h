#pragma once
// One seat of a lockstep duel as a duel_seat process, seen by the referee: its lines read
// into turn reports, sent turns, what it told its player, and its game lines as messages.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_util.h"

namespace duel_lockstep {

// How long a seat may take over one step. Every wait ends on what a seat says (a lost pack is
// asked for with STALL), so this bounds only a seat that hangs; a sanitized seat on the window
// takes several seconds a turn, and many times that on a loaded machine.
constexpr int kTimeoutMs = 120000;
// Login, challenge and the duel's set-up through the server, which checks each login's
// password in turn (a deliberately slow hash): on a loaded machine that takes a while.
constexpr int kSetUpMs = 90000;
// Orders the bots took back before END TURN (recruits and castle mana), over the whole run.
inline int g_takenBack = 0;

// One message as game lines: its type and components.
struct Message {
    int type = 0;
    std::vector<std::string> tokens;
};

struct TurnReport {
    long long checksum = 0, peer = 0;
    std::string hash;
};

class Seat {
public:
    // Starts duel_seat with the arguments (after the program's name) and ORVALIS_HOME at `home`;
    // its standard error goes to a file there, read by Finish.
    Seat(int seat, const std::vector<std::string>& args, const std::filesystem::path& home)
        : m_seat(seat), m_home(home), m_errPath(home / "seat.stderr") {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        std::filesystem::create_directories(home);
        std::vector<char*> argv{const_cast<char*>(ORV_DUEL_SEAT)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            const int err = open(m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0) dup2(err, 2);
            setenv("ORVALIS_HOME", home.c_str(), 1);
            execv(ORV_DUEL_SEAT, argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_to = in[1];
        m_from = out[0];
    }
    ~Seat() { Finish(); }
    // Sends QUIT and waits for the process to end. Returns what went wrong: an exit other than
    // 0 (unless Kill ended it), no end in time, or a sanitizer's report on its standard error
    // (shown whole); empty when it ended cleanly.
    std::string Finish() {
        if (m_to >= 0) {
            Write("QUIT");
            close(m_to);
            m_to = -1;
        }
        if (m_from >= 0) close(m_from);
        m_from = -1;
        if (m_pid <= 0) return {};
        std::string problem;
        int status = 0;
        bool ended = false;
        // Room for the leak check, which takes a while in an instrumented build.
        for (int i = 0; i < kTimeoutMs / 10 && !ended; ++i) {
            ended = waitpid(m_pid, &status, WNOHANG) == m_pid;
            if (!ended) usleep(10000);
        }
        if (!ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            problem = "did not end after QUIT";
        } else if (!m_killed && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            problem = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                        : "ended by signal " + std::to_string(WTERMSIG(status));
        }
        m_pid = -1;
        std::ifstream in(m_errPath);
        const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!err.empty()) std::fprintf(stderr, "seat %d standard error:\n%s", m_seat, err.c_str());
        for (const char* mark : {"ERROR: LeakSanitizer", "ERROR: AddressSanitizer", "runtime error:"}) {
            if (err.find(mark) != std::string::npos) problem += (problem.empty() ? "" : ", ") + std::string(mark);
        }
        return problem.empty() ? problem : "seat " + std::to_string(m_seat) + ": " + problem;
    }
    bool Started() const { return m_pid > 0; }
    // The last `count` lines of each of the seat's logs (the lobby's, then the duel's), of its
    // standard error and of what it said to the referee, each under its name: what a failing
    // referee shows.
    std::string LastLines(int count = 60) {
        namespace fs = std::filesystem;
        // What it has said by now, without waiting.
        for (pollfd p{m_from, POLLIN, 0}; m_from >= 0 && poll(&p, 1, 0) > 0;) {
            char chunk[8192];
            const ssize_t n = read(m_from, chunk, sizeof chunk);
            if (n <= 0) break;
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
        Pump([] { return false; }, 0);
        std::vector<fs::path> files;
        std::error_code ec;
        for (fs::directory_iterator it(m_home, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().find("_log") != std::string::npos) files.push_back(it->path());
        // The lobby's log is begun first; the duel's when the duel launches.
        std::sort(files.begin(), files.end(), [](const fs::path& x, const fs::path& y) {
            return x.filename().string().rfind("qm_", 0) == 0 && y.filename().string().rfind("qm_", 0) != 0;
        });
        files.push_back(m_errPath);
        std::string text;
        for (const fs::path& file : files) {
            std::ifstream in(file);
            const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            text += "---- seat " + std::to_string(m_seat) + ", last lines of " + file.filename().string() + ":\n" +
                    orv::test::LastLines(all, count);
            if (!text.empty() && text.back() != '\n') text += "\n";
        }
        text += "---- seat " + std::to_string(m_seat) + ", last lines of its output:\n";
        for (std::size_t i = m_said.size() > static_cast<std::size_t>(count) ? m_said.size() - count : 0;
             i < m_said.size(); ++i)
            text += m_said[i] + "\n";
        return text;
    }
    void Write(const std::string& line) {
        const std::string text = line + "\n";
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(m_to, text.data() + done, text.size() - done);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }
    // Reads lines until `done` holds; false on time-out (ms of real time) or end of output.
    template <class Done>
    bool Pump(Done done, int ms = kTimeoutMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            std::size_t eol = m_buffer.find('\n');
            if (eol != std::string::npos) {
                Take(m_buffer.substr(0, eol));
                m_buffer.erase(0, eol + 1);
                continue;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{m_from, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[8192];
            const ssize_t n = read(m_from, chunk, sizeof chunk);
            if (n <= 0) return false;
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
        return true;
    }
    bool Go(int turn) {
        if (m_sent.count(turn)) return true;
        Write("GO");
        return Pump([&] { return m_sent.count(turn) > 0 || !m_told.empty(); }) &&
               m_sent.count(turn);
    }
    bool WaitTurn(int turn) {
        return Pump([&] { return m_turns.count(turn) > 0; });
    }
    std::string Dump() {
        m_dump.reset();
        Write("DUMP");
        Pump([&] { return m_dump.has_value(); });
        return m_dump.value_or("(no dump)");
    }
    std::deque<Message>& Outbox() { return m_outbox; }
    const std::map<int, TurnReport>& Turns() const { return m_turns; }
    const std::vector<std::string>& Told() const { return m_told; }
    int Result() const { return m_result; }
    // The seed a seat through the server started its duel from; empty before.
    const std::string& StartedSeed() const { return m_started; }
    const std::vector<int>& Verdicts() const { return m_verdicts; }
    // Ends the process at once, as a crash would.
    void Kill() {
        if (m_pid > 0) kill(m_pid, SIGKILL);
        m_killed = true;
    }
    int Number() const { return m_seat; }

private:
    void Take(const std::string& line) {
        m_said.push_back(line);
        if (m_said.size() > kSaidKept) m_said.pop_front();
        if (m_inDump) {
            if (line == "DUMPEND") {
                m_inDump = false;
                m_dump = m_dumpText;
            } else {
                m_dumpText += line + "\n";
            }
            return;
        }
        if (line.rfind("G_", 0) == 0) {
            TakeGameLine(line);
        } else if (line.rfind("SENT ", 0) == 0) {
            m_sent.insert(std::atoi(line.c_str() + 5));
        } else if (line.rfind("TURN ", 0) == 0) {
            int turn = 0;
            TurnReport r;
            char hash[32] = {};
            if (std::sscanf(line.c_str(), "TURN %d checksum %lld peer %lld hash %31s", &turn,
                            &r.checksum, &r.peer, hash) == 4) {
                r.hash = hash;
                m_turns[turn] = r;
            }
        } else if (line.rfind("BOT ", 0) == 0) {
            for (const char* word : {" undo", " mana-back"}) {
                for (std::size_t at = line.find(word); at != std::string::npos; at = line.find(word, at + 1)) {
                    ++g_takenBack;
                }
            }
        } else if (line.rfind("TOLD ", 0) == 0) {
            m_told.push_back(line.substr(5));
        } else if (line.rfind("RESULT ", 0) == 0) {
            m_result = std::atoi(line.c_str() + 7);
        } else if (line.rfind("STARTED ", 0) == 0) {
            m_started = line.substr(8);
        } else if (line.rfind("VERDICT ", 0) == 0) {
            m_verdicts.push_back(std::atoi(line.c_str() + 8));
        } else if (line == "DUMPBEGIN") {
            m_inDump = true;
            m_dumpText.clear();
        }
    }
    // Game lines are gathered into whole messages, so that policies act on messages.
    void TakeGameLine(const std::string& line) {
        std::vector<std::string> parts;
        std::stringstream in(line.substr(2));
        for (std::string part; std::getline(in, part, '_');) {
            if (!part.empty()) parts.push_back(part);
        }
        if (parts.size() < 2) return;
        if (m_left == 0) {
            m_partial = Message{std::atoi(parts[0].c_str()), {}};
            m_left = std::atoi(parts[1].c_str());
        }
        for (std::size_t i = 2; i < parts.size(); ++i) {
            m_partial.tokens.push_back(parts[i]);
            --m_left;
        }
        if (m_left <= 0) {
            m_left = 0;
            m_outbox.push_back(m_partial);
        }
    }

    int m_seat;
    std::filesystem::path m_home;
    std::filesystem::path m_errPath;
    pid_t m_pid = -1;
    bool m_killed = false;
    int m_to = -1, m_from = -1;
    std::string m_buffer;
    // The last lines the seat said, for LastLines.
    static constexpr std::size_t kSaidKept = 200;
    std::deque<std::string> m_said;
    std::deque<Message> m_outbox;
    Message m_partial;
    int m_left = 0;
    std::set<int> m_sent;
    std::map<int, TurnReport> m_turns;
    std::vector<std::string> m_told;
    int m_result = 0;
    std::string m_started;
    std::vector<int> m_verdicts;
    bool m_inDump = false;
    std::string m_dumpText;
    std::optional<std::string> m_dump;
};

}  // namespace duel_lockstep
