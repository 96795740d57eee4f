// Work split over helper threads: every index done once, in every round, whatever the
// helpers' timing.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "server/work_split.h"

namespace {

TEST(WorkSplit, EveryIndexOnceInEveryRound) {
    for (int helpers : {0, 1, 3}) {
        SCOPED_TRACE(helpers);
        orv_server::WorkSplit split(helpers);
        EXPECT_EQ(split.Helpers(), helpers);
        for (std::size_t count : {0u, 1u, 16u, 17u, 1000u, 5u, 4099u}) {
            std::vector<std::atomic<int>> seen(count);
            split.ForEach(count, [&](std::size_t i) { seen[i].fetch_add(1); });
            for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(seen[i].load(), 1) << i << " of " << count;
        }
    }
    EXPECT_GE(orv_server::WorkSplit::HelpersForThisMachine(), 0);
    EXPECT_LE(orv_server::WorkSplit::HelpersForThisMachine(), 3);
}

}  // namespace
