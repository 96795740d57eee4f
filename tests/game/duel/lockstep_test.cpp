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

#include "seat_process.h"

namespace {

using namespace duel_lockstep;

const std::string kDeck = std::string(ORV_DECK_FIXTURES) + "/lockstep.dck";
// The turn whose pack the fault policies corrupt or drop.
constexpr int kFaultTurn = 2;

enum class Policy { InOrder, RemoteFirst, Duplicate, EarlyNext, OneToken, Corrupt, Drop, Mismatch };
const std::pair<Policy, const char*> kPolicies[] = {
    {Policy::InOrder, "in order"},          {Policy::RemoteFirst, "remote pack first"},
    {Policy::Duplicate, "duplicate"},       {Policy::EarlyNext, "next turn's pack early"},
    {Policy::OneToken, "one token a line"}, {Policy::Corrupt, "a field corrupted"},
    {Policy::Drop, "a pack dropped"},       {Policy::Mismatch, "another checksum"},
};

int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// A seat's arguments: bots and local generators from the seed; with `onWindow` the seat plays
// on the program's duel window. A waiting seat's clock moves a second for each 200 ms the
// referee is silent: the patience is long, so a referee slowed by a busy machine never reads
// as a stalled peer.
std::vector<std::string> SeatArgs(int seat, int seed, bool onWindow) {
    const char* recruits = std::getenv("ORV_LOCKSTEP_RECRUITS");
    return {"--seat",       std::to_string(seat),
            "--seed",       std::to_string(seed),
            "--deck",       kDeck,
            "--bot",        std::to_string(seed * 2 + seat),
            "--local-seed", std::to_string(seed * 7 + seat),
            "--stall-ms",   "600000",
            "--recruits",   recruits ? recruits : "1",
            "--window",     onWindow ? "1" : "0"};
}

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
    Referee(int seed, Policy policy, int turns, const std::filesystem::path& home, bool onWindow = false)
        : m_policy(policy),
          m_turns(turns),
          m_a(1, SeatArgs(1, seed, onWindow), home / "seat1"),
          m_b(2, SeatArgs(2, seed, onWindow), home / "seat2") {}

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
                const bool altered = fault || (m_policy == Policy::Mismatch && n == kFaultTurn);
                Relay(m_a, m_b, altered ? n : -1);
            }
            if (m_policy == Policy::Mismatch && n == kFaultTurn) {
                // Both play the turn; the seat that got the other checksum tells its player.
                if (!m_a.WaitTurn(n) || !m_b.WaitTurn(n))
                    return Fail(failure, "the turn with another checksum was not executed on both seats");
                if (!m_b.Pump([&] { return !m_b.Told().empty(); }))
                    return Fail(failure, "seat 2 did not tell its player of the other checksum");
                if (m_b.Told()[0].find("out of sync") == std::string::npos)
                    return Fail(failure, "seat 2 told: " + m_b.Told()[0]);
                if (!m_a.Told().empty()) return Fail(failure, "seat 1 told: " + m_a.Told()[0]);
                return n;
            }
            if (fault) {
                // The refused or lost pack: seat 1 goes on, seat 2 tells its player.
                if (!m_a.WaitTurn(n)) return Fail(failure, "seat 1 did not execute the fault turn");
                // The lost pack shows once the seat has waited past its patience.
                m_b.Write("STALL");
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
    // Ends both seats; what went wrong with either (see Seat::Finish), empty when both ended cleanly.
    std::string Finish() {
        const std::string a = m_a.Finish(), b = m_b.Finish();
        return a.empty() || b.empty() ? a + b : a + "; " + b;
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
                if (m_policy == Policy::Mismatch && m.tokens.size() > 1)
                    m.tokens[1] = std::to_string(std::atoll(m.tokens[1].c_str()) ^ 1);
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
            Referee referee(seed, policy, turns, home);
            const int played = referee.Run(failure);
            const std::string ending = referee.Finish();
            EXPECT_EQ(ending, "") << "seed " << seed << ", policy " << name;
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

// The same duels with each seat on the program's duel window: END TURN pressed on it, the
// results shown and the window back in the lobby at the end.
TEST(DuelLockstep, TheDuelWindowInEachSeat) {
    signal(SIGPIPE, SIG_IGN);
    const int seeds = EnvInt("ORV_LOCKSTEP_WINDOW_SEEDS", 2);
    const int turns = EnvInt("ORV_LOCKSTEP_TURNS", 25);
    char pattern[] = "/tmp/orv-lockstep-window-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path root = pattern;
    for (int seed = 1; seed <= seeds; ++seed) {
        for (const auto& [policy, name] : kPolicies) {
            std::string failure;
            const std::filesystem::path home =
                root / (std::to_string(seed) + "-" + std::to_string(static_cast<int>(policy)));
            Referee referee(seed, policy, turns, home, true);
            const int played = referee.Run(failure);
            const std::string ending = referee.Finish();
            EXPECT_EQ(ending, "") << "seed " << seed << ", policy " << name;
            if (played < 0)
                ADD_FAILURE() << "seed " << seed << ", policy " << name << ": " << failure;
            else if (policy == Policy::InOrder)
                std::printf("seed %d: %d turns on the duel window, checksums and hashes equal\n", seed, played);
        }
    }
    std::filesystem::remove_all(root);
}

}  // namespace
