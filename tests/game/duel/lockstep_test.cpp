// Two seats of one duel as two processes (duel_seat), driven by bots from one seed; the
// referee relays their game lines over pipes under each relay policy and, after every turn,
// compares both seats' own and peer checksums and state hashes. On a difference it asks both
// for their state dumps and prints where they differ.
//
// ORV_LOCKSTEP_SEEDS (default 3), ORV_LOCKSTEP_FIRST (default 1) and ORV_LOCKSTEP_TURNS
// (default 25) widen the run; ORV_LOCKSTEP_RECRUITS=0 keeps the bots from recruiting.
//
// Both seats' recruits of a turn are made when the turn's orders are applied, the first
// seat's first, so the copies of group cards they take enter the card owners' spells in
// force in the same order on both computers.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kDeck = std::string(ORV_DECK_FIXTURES) + "/lockstep.dck";
constexpr int kTimeoutMs = 20000;
// The turn whose pack the fault policies corrupt or drop.
constexpr int kFaultTurn = 2;
// Orders the bots took back before END TURN (recruits and castle mana), over the whole run.
int g_takenBack = 0;

enum class Policy { InOrder, RemoteFirst, Duplicate, EarlyNext, OneToken, Corrupt, Drop };
const std::pair<Policy, const char*> kPolicies[] = {
    {Policy::InOrder, "in order"},          {Policy::RemoteFirst, "remote pack first"},
    {Policy::Duplicate, "duplicate"},       {Policy::EarlyNext, "next turn's pack early"},
    {Policy::OneToken, "one token a line"}, {Policy::Corrupt, "a field corrupted"},
    {Policy::Drop, "a pack dropped"},
};

int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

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
    Seat(int seat, int seed, const std::filesystem::path& home) : m_seat(seat) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        std::filesystem::create_directories(home);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            setenv("ORVALIS_HOME", home.c_str(), 1);
            const std::string seatText = std::to_string(seat);
            const std::string seedText = std::to_string(seed);
            const std::string bot = std::to_string(seed * 2 + seat);
            const std::string local = std::to_string(seed * 7 + seat);
            execl(ORV_DUEL_SEAT, ORV_DUEL_SEAT, "--seat", seatText.c_str(), "--seed",
                  seedText.c_str(), "--deck", kDeck.c_str(), "--bot", bot.c_str(), "--local-seed",
                  local.c_str(), "--stall-ms", "10000", "--recruits",
                  std::getenv("ORV_LOCKSTEP_RECRUITS") ? std::getenv("ORV_LOCKSTEP_RECRUITS") : "1",
                  nullptr);
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_to = in[1];
        m_from = out[0];
    }
    ~Seat() {
        if (m_to >= 0) {
            Write("QUIT");
            close(m_to);
        }
        if (m_from >= 0) close(m_from);
        if (m_pid > 0) {
            for (int i = 0; i < 200; ++i) {
                if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) return;
                usleep(10000);
            }
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool Started() const { return m_pid > 0; }
    void Write(const std::string& line) {
        const std::string text = line + "\n";
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(m_to, text.data() + done, text.size() - done);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }
    // Reads lines until `done` holds; false on time-out or end of output.
    template <class Done>
    bool Pump(Done done) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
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
    int Number() const { return m_seat; }

private:
    void Take(const std::string& line) {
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
    pid_t m_pid = -1;
    int m_to = -1, m_from = -1;
    std::string m_buffer;
    std::deque<Message> m_outbox;
    Message m_partial;
    int m_left = 0;
    std::set<int> m_sent;
    std::map<int, TurnReport> m_turns;
    std::vector<std::string> m_told;
    int m_result = 0;
    bool m_inDump = false;
    std::string m_dumpText;
    std::optional<std::string> m_dump;
};

std::vector<std::string> Lines(const Message& m, bool oneTokenALine) {
    std::vector<std::string> out;
    if (oneTokenALine) {
        int left = static_cast<int>(m.tokens.size());
        for (const std::string& t : m.tokens) {
            out.push_back("G_" + std::to_string(m.type) + "_" + std::to_string(left--) + "__" + t +
                          "_");
        }
        return out;
    }
    std::string line = "G_" + std::to_string(m.type) + "_" + std::to_string(m.tokens.size()) + "__";
    for (const std::string& t : m.tokens) line += t + "_";
    out.push_back(line);
    return out;
}

// Where the two dumps differ, line by line.
std::string DumpDiff(const std::string& a, const std::string& b) {
    std::vector<std::string> la, lb;
    std::stringstream sa(a), sb(b);
    for (std::string l; std::getline(sa, l);) la.push_back(l);
    for (std::string l; std::getline(sb, l);) lb.push_back(l);
    std::string out;
    int shown = 0;
    for (std::size_t i = 0; i < std::max(la.size(), lb.size()) && shown < 60; ++i) {
        const std::string x = i < la.size() ? la[i] : "(none)";
        const std::string y = i < lb.size() ? lb[i] : "(none)";
        if (x == y) continue;
        out += "line " + std::to_string(i + 1) + "\n  seat 1: " + x + "\n  seat 2: " + y + "\n";
        ++shown;
    }
    return out.empty() ? "(the dumps are equal)\n" : out;
}

class Referee {
public:
    Referee(int seed, Policy policy, int turns, const std::filesystem::path& home)
        : m_policy(policy),
          m_turns(turns),
          m_a(1, seed, home / "seat1"),
          m_b(2, seed, home / "seat2") {}

    // Turns compared; -1 on a failure (described in `failure`).
    int Run(std::string& failure) {
        if (!m_a.Started() || !m_b.Started()) return Fail(failure, "seats did not start");
        for (int n = 0; n < m_turns; ++n) {
            const bool fault =
                (m_policy == Policy::Corrupt || m_policy == Policy::Drop) && n == kFaultTurn;
            if (m_policy == Policy::RemoteFirst) {
                if (!m_a.Go(n))
                    return Fail(failure, "seat 1 did not send turn " + std::to_string(n));
                Relay(m_a, m_b, n);
                if (!m_b.Go(n))
                    return Fail(failure, "seat 2 did not send turn " + std::to_string(n));
                Relay(m_b, m_a, n);
            } else if (m_policy == Policy::EarlyNext) {
                if (!m_a.Go(n) || !m_b.Go(n))
                    return Fail(failure, "no orders for turn " + std::to_string(n));
                Relay(m_b, m_a, n);
                if (!m_a.WaitTurn(n))
                    return Fail(failure, "seat 1 did not execute turn " + std::to_string(n));
                const bool ended = m_a.Result() || m_b.Result();
                if (n + 1 < m_turns && !ended && !m_a.Go(n + 1)) {
                    return Fail(failure, "seat 1 did not send turn " + std::to_string(n + 1));
                }
                Relay(m_a, m_b, n);
            } else {
                if (!m_a.Go(n) || !m_b.Go(n))
                    return Fail(failure, "no orders for turn " + std::to_string(n));
                Relay(m_b, m_a, n);
                Relay(m_a, m_b, fault ? n : -1);
            }
            if (fault) {
                // The refused or lost pack: seat 1 goes on, seat 2 tells its player.
                if (!m_a.WaitTurn(n)) return Fail(failure, "seat 1 did not execute the fault turn");
                if (!m_b.Pump([&] { return !m_b.Told().empty(); })) {
                    return Fail(failure, "seat 2 hung without telling its player");
                }
                if (m_b.Turns().count(n))
                    return Fail(failure, "seat 2 executed a turn without the pack");
                return n;
            }
            if (!m_a.WaitTurn(n) || !m_b.WaitTurn(n)) {
                return Fail(failure,
                            "turn " + std::to_string(n) + " was not executed on both seats");
            }
            const TurnReport& ra = m_a.Turns().at(n);
            const TurnReport& rb = m_b.Turns().at(n);
            if (ra.checksum != rb.checksum || ra.peer != rb.checksum || rb.peer != ra.checksum ||
                ra.hash != rb.hash) {
                return Fail(failure, "turn " + std::to_string(n) + ": checksums " +
                                         std::to_string(ra.checksum) + "/" +
                                         std::to_string(rb.checksum) + " hashes " + ra.hash + "/" +
                                         rb.hash + "\n" + DumpDiff(m_a.Dump(), m_b.Dump()));
            }
            if (!m_a.Told().empty() || !m_b.Told().empty()) {
                return Fail(failure, "a seat told its player: " +
                                         (m_a.Told().empty() ? m_b.Told()[0] : m_a.Told()[0]));
            }
            if (m_a.Result() || m_b.Result()) return n + 1;
        }
        return m_turns;
    }

private:
    int Fail(std::string& failure, const std::string& text) {
        failure = text;
        return -1;
    }
    // Hands the sender's messages to the receiver under the policy; `faultTurn` names the
    // turn whose pack is corrupted or dropped (-1: none).
    void Relay(Seat& from, Seat& to, int faultTurn) {
        std::vector<Message> messages(from.Outbox().begin(), from.Outbox().end());
        from.Outbox().clear();
        if (m_policy == Policy::EarlyNext) {
            // The later pack first: it arrives before this turn's.
            std::stable_sort(
                messages.begin(), messages.end(), [](const Message& x, const Message& y) {
                    const bool px = x.type == 20 && !x.tokens.empty();
                    const bool py = y.type == 20 && !y.tokens.empty();
                    return px && py &&
                           std::atoi(x.tokens[0].c_str()) > std::atoi(y.tokens[0].c_str());
                });
        }
        for (Message m : messages) {
            const bool isPack = m.type == 20 && !m.tokens.empty();
            if (isPack && faultTurn >= 0 && &from == &m_a &&
                std::atoi(m.tokens[0].c_str()) == faultTurn) {
                if (m_policy == Policy::Drop) continue;
                if (m_policy == Policy::Corrupt && m.tokens.size() > 1) m.tokens[1] = "12x";
            }
            const int copies = m_policy == Policy::Duplicate ? 2 : 1;
            for (int c = 0; c < copies; ++c) {
                for (const std::string& line : Lines(m, m_policy == Policy::OneToken))
                    to.Write(line);
            }
        }
    }

    Policy m_policy;
    int m_turns;
    Seat m_a;
    Seat m_b;
};

TEST(DuelLockstep, SeedsUnderEveryRelayPolicy) {
    // A seat that died must fail the run, not end the referee.
    signal(SIGPIPE, SIG_IGN);
    const int seeds = EnvInt("ORV_LOCKSTEP_SEEDS", 3);
    const int turns = EnvInt("ORV_LOCKSTEP_TURNS", 25);
    char pattern[] = "/tmp/orv-lockstep-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path root = pattern;
    const int first = EnvInt("ORV_LOCKSTEP_FIRST", 1);
    for (int seed = first; seed < first + seeds; ++seed) {
        int compared = 0;
        bool ok = true;
        for (const auto& [policy, name] : kPolicies) {
            std::string failure;
            const std::filesystem::path home =
                root / (std::to_string(seed) + "-" + std::to_string(static_cast<int>(policy)));
            const int played = Referee(seed, policy, turns, home).Run(failure);
            if (played < 0) {
                ADD_FAILURE() << "seed " << seed << ", policy " << name << ": " << failure;
                ok = false;
            } else if (policy == Policy::InOrder) {
                compared = played;
            }
        }
        if (ok) std::printf("seed %d: %d turns, checksums and hashes equal\n", seed, compared);
    }
    std::filesystem::remove_all(root);
    const char* recruits = std::getenv("ORV_LOCKSTEP_RECRUITS");
    if (!recruits || std::string(recruits) != "0") {
        EXPECT_GT(g_takenBack, 0) << "the bots took nothing back before END TURN";
    }
    std::printf("orders taken back before END TURN: %d\n", g_takenBack);
}

}  // namespace
