// The order and the bounds of the lobby's password checks, on a clock the test moves.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "server/check_queue.h"

namespace {

using orv_server::CheckQueue;
using std::chrono::seconds;

struct QueueFixture {
    explicit QueueFixture(CheckQueue::Limits limits) : queue(limits) {}
    bool Add(std::uint64_t id, const std::string& address, const std::string& account) {
        CheckQueue::Job job{id, address, account, "secret", {}};
        pushedOut.reset();
        const bool added = queue.Add(job, now, pushedOut);
        EXPECT_TRUE(job.password.find_first_not_of('\0') == std::string::npos) << "the caller's copy is wiped";
        return added;
    }
    // The ids Take gives until it gives none.
    std::vector<std::uint64_t> TakeAll() {
        std::vector<std::uint64_t> ids;
        while (auto job = queue.Take(now)) {
            EXPECT_EQ(job->password, "secret");
            ids.push_back(job->id);
        }
        return ids;
    }
    CheckQueue queue;
    CheckQueue::Clock::time_point now = CheckQueue::Clock::now();
    std::optional<std::uint64_t> pushedOut;
};

TEST(CheckQueue, TurnsGoToWhatCostLeastAndEachAccountCostsSoManyAMinute) {
    QueueFixture f({64, 240, 2, seconds(60)});
    // A crowd behind one address, then a lone player: the player goes first, the crowd in turn.
    for (std::uint64_t id = 1; id <= 3; ++id) ASSERT_TRUE(f.Add(id, "10.0.0.1", "crowd" + std::to_string(id)));
    ASSERT_TRUE(f.Add(4, "10.0.0.2", "player"));
    EXPECT_EQ(f.TakeAll(), (std::vector<std::uint64_t>{4, 1, 2, 3}));
    // One account from many addresses: two a minute, the third when a token is back, and a
    // newcomer's check before the account's next.
    for (std::uint64_t id = 10; id <= 12; ++id) ASSERT_TRUE(f.Add(id, "10.1.0." + std::to_string(id), "owner"));
    EXPECT_EQ(f.TakeAll(), (std::vector<std::uint64_t>{10, 11}));
    const auto next = f.queue.NextChange(f.now, true);
    ASSERT_TRUE(next);
    EXPECT_EQ(std::chrono::ceil<seconds>(*next - f.now), seconds(30));
    EXPECT_EQ(f.queue.NextChange(f.now, false), f.now + seconds(60)) << "busy workers: only the expiry";
    ASSERT_TRUE(f.Add(13, "10.2.0.1", "other"));
    f.now += seconds(30);
    EXPECT_EQ(f.TakeAll(), (std::vector<std::uint64_t>{13, 12}));
    EXPECT_FALSE(f.queue.NextChange(f.now, true));
}

TEST(CheckQueue, AFullQueueMakesRoomFromTheCostliestAndNothingWaitsPastTheBound) {
    QueueFixture f({3, 240, 20, seconds(20)});
    for (std::uint64_t id = 1; id <= 3; ++id) ASSERT_TRUE(f.Add(id, "10.0.0.1", "a" + std::to_string(id)));
    EXPECT_FALSE(f.Add(4, "10.0.0.1", "a4")) << "the crowd's own newcomer finds no room";
    EXPECT_FALSE(f.pushedOut);
    ASSERT_TRUE(f.Add(5, "10.0.0.2", "b"));
    EXPECT_EQ(f.pushedOut, std::optional<std::uint64_t>(3)) << "the crowd's newest makes room";
    EXPECT_TRUE(f.queue.Remove(2));
    EXPECT_FALSE(f.queue.Remove(2));
    f.now += seconds(10);
    ASSERT_TRUE(f.Add(6, "10.0.0.3", "c"));
    f.now += seconds(10);
    EXPECT_EQ(f.queue.TakeExpired(f.now), (std::vector<std::uint64_t>{1, 5}));
    EXPECT_EQ(f.TakeAll(), (std::vector<std::uint64_t>{6}));
}

// Guesses from elsewhere spend an account's checks down to the quarter kept for the addresses
// that have logged in to it; an address that has asked for more checks lately waits behind one
// that has asked for fewer, whichever came first.
TEST(CheckQueue, AnAccountKeepsAShareForItsOwnersAddresses) {
    QueueFixture f({64, 240, 8, seconds(20)});
    f.queue.Succeeded("10.9.0.1", "owner", f.now);
    for (std::uint64_t id = 1; id <= 8; ++id)
        ASSERT_TRUE(f.Add(id, "10.0.0." + std::to_string(1 + (id - 1) % 4), "owner"));
    EXPECT_EQ(f.TakeAll().size(), 6u) << "two of eight kept";
    ASSERT_TRUE(f.Add(20, "10.9.0.2", "owner"));
    EXPECT_TRUE(f.TakeAll().empty()) << "a new address has no share of what is kept";
    ASSERT_TRUE(f.Add(21, "10.9.0.1", "owner"));
    EXPECT_EQ(f.TakeAll(), (std::vector<std::uint64_t>{21}));
    // The next token: the new address before the guessers that have had a check.
    f.now += seconds(15);
    EXPECT_EQ(f.TakeAll(), (std::vector<std::uint64_t>{20}));
}

}  // namespace
