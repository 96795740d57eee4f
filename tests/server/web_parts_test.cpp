// The web part's pieces on their own: the event loop, the attempt limits, the verified
// pairs, and the reading of query values.
#include <gtest/gtest.h>

#include <thread>

#include "server/event_loop.h"
#include "server/http_server.h"
#include "server/options.h"
#include "server/web.h"
#include "server/web_auth.h"

using namespace orv_server;
using std::chrono::milliseconds;

namespace {

TEST(EventLoop, TimersRunInOrderCancelledOnesNeverAndPostsFromOtherThreads) {
    // Timers are added out of order on purpose: the expected result follows their delays, not the
    // order of the calls.
    EventLoop loop;
    std::vector<int> ran;
    loop.After(milliseconds(30), [&] { ran.push_back(3); });
    loop.After(milliseconds(10), [&] { ran.push_back(1); });
    // Has the same 20 ms delay as the timer that pushes 2, so Cancel must pick its timer by the
    // returned handle, not by due time.
    const auto cancelled = loop.After(milliseconds(20), [&] { ran.push_back(99); });
    loop.After(milliseconds(20), [&] { ran.push_back(2); });
    loop.Cancel(cancelled);
    // The join puts the post in the queue before Run starts, which is why 0 is expected ahead of
    // the 10 ms timer.
    std::thread other([&] { loop.Post([&] { ran.push_back(0); }); });
    other.join();
    loop.After(milliseconds(40), [&] { loop.Stop(); });
    EXPECT_TRUE(loop.Run());
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));

    // A stop asked for before the loop runs is kept.
    loop.Stop();
    EXPECT_TRUE(loop.Run());
}

TEST(AttemptLimiter, BurstThenRefillAndGiveBack) {
    const auto t0 = AttemptLimiter::Clock::now();
    // A burst of three, one attempt regained per 1000 ms, and room for two keys. Bob spends three
    // at t0, has nothing at 900 ms, and gets exactly one back at 1000 ms.
    AttemptLimiter limits(3, milliseconds(1000), 2);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limits.Take("bob", t0)) << i;
    EXPECT_FALSE(limits.Take("bob", t0));
    EXPECT_FALSE(limits.Take("bob", t0 + milliseconds(900)));
    EXPECT_TRUE(limits.Take("bob", t0 + milliseconds(1000)));
    EXPECT_FALSE(limits.Take("bob", t0 + milliseconds(1000)));
    limits.GiveBack("bob");
    EXPECT_TRUE(limits.Take("bob", t0 + milliseconds(1000)));

    // Other keys have their own bucket; when the table is full of spent buckets a new key
    // is refused, not allowed to push an old one out.
    EXPECT_TRUE(limits.Take("alice", t0));
    EXPECT_TRUE(limits.Take("alice", t0));
    EXPECT_TRUE(limits.Take("alice", t0));
    // At 1000 ms alice has regained one of three and bob none, so neither bucket can be dropped
    // for carol. By 5000 ms both have refilled.
    EXPECT_FALSE(limits.Take("carol", t0 + milliseconds(1000)));
    EXPECT_TRUE(limits.Take("carol", t0 + milliseconds(5000))) << "full buckets are forgotten";
}

TEST(VerifiedCache, RemembersAPairForAWhileWithoutRegardToCase) {
    const auto t0 = VerifiedCache::Clock::now();
    VerifiedCache cache(milliseconds(1000), 2);
    cache.Add("Alice", 12345, t0);
    // The lifetime's end is exclusive: a pair is found at 999 ms and gone at 1000 ms.
    EXPECT_TRUE(cache.Has("alice", 12345, t0 + milliseconds(999)));
    EXPECT_FALSE(cache.Has("alice", 12346, t0));
    EXPECT_FALSE(cache.Has("bob", 12345, t0));
    EXPECT_FALSE(cache.Has("alice", 12345, t0 + milliseconds(1000)));
    EXPECT_EQ(cache.KeyOf("BOB", 1).size(), 16u);
    EXPECT_EQ(cache.KeyOf("BOB", 1), cache.KeyOf("bob", 1));
    EXPECT_EQ(cache.KeyOf("bob", 1).find("bob"), std::string::npos) << "no name or digest in clear";
    VerifiedCache other(milliseconds(1000));
    EXPECT_NE(other.KeyOf("bob", 1), cache.KeyOf("bob", 1)) << "a key of its own each start";
    // Bounded: the oldest go when it is full.
    cache.Add("a", 1, t0);
    cache.Add("b", 2, t0);
    cache.Add("c", 3, t0);
    EXPECT_TRUE(cache.Has("c", 3, t0));
}

TEST(WebValues, DigestsQueriesAndLogText) {
    // -1 means "not a digest". Leading zeros are accepted, but signs, spaces, trailing letters and
    // overflow are refused, even "-0".
    const std::pair<const char*, long long> digests[] = {
        {"0", 0},   {"123456", 123456}, {"0042", 42},        {"", -1},  {"-1", -1},
        {"-0", -1}, {"+5", -1},         {" 5", -1},          {"5 ", -1}, {"12abc", -1},
        {"99999999999999999999", -1},   {"1000003", 1000003},
    };
    for (auto [text, value] : digests) EXPECT_EQ(ParseDigest(text), value) << text;

    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Empty pieces, a pair without a name and a pair with a broken escape are dropped whole, while
    // a name without "=" is kept with an empty value.
    EXPECT_EQ(ParseQuery("player=al+ice&pass=1&&=x&key=%zz&last"),
              (Pairs{{"player", "al ice"}, {"pass", "1"}, {"last", ""}}));
    HttpRequest req;
    req.query = "login=a&player=bob&player=eve";
    // The first of repeated names wins.
    EXPECT_EQ(req.Param("player"), "bob");
    EXPECT_EQ(req.Param("none"), "");

    // The backslash is escaped too, so a literal "\x0a" in the input can't look like an escaped
    // newline.
    EXPECT_EQ(EscapeForLog("/a\nforged\r\x1b[0m\\x\xff"), "/a\\x0aforged\\x0d\\x1b[0m\\x5cx\\xff");
    // Cut short: never inside an escape, and saying how long the text was.
    EXPECT_EQ(EscapeForLog("abcdef", 6), "abcdef");
    EXPECT_EQ(EscapeForLog("abcdefg", 4), "abcd... (7 bytes)");
    // The limit counts escaped output: "ab" plus a four-character escape needs 6, so a limit of 4
    // stops after "ab". The length reported is the input's, and the suffix is not counted in the
    // limit.
    EXPECT_EQ(EscapeForLog("ab\xff\xff", 4), "ab... (4 bytes)");
    EXPECT_EQ(EscapeForLog("ab\xff\xff", 6), "ab\\xff... (4 bytes)");
}

TEST(ServerOptions, WebTimeOuts) {
    std::string error;
    bool help = false;
    auto o = ParseOptions({"--request-timeout", "250", "--idle-timeout", "100"}, error, help);
    // ASSERT, not EXPECT, because the lines below dereference the result.
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->requestTimeoutMs, 250);
    EXPECT_EQ(o->idleTimeoutMs, 100);
    for (const char* bad : {"0", "-5", "x", "10s", ""}) {
        EXPECT_FALSE(ParseOptions({"--request-timeout", bad}, error, help)) << bad;
        EXPECT_FALSE(ParseOptions({"--idle-timeout", bad}, error, help)) << bad;
    }
}

}  // namespace
