// The harness's own cases: both seats agree after every step, the probes hold and nothing is
// left alive after the duel's release.
#include <gtest/gtest.h>

#include "card_harness.h"

namespace card_harness {
namespace {

TEST(CardHarness, EveryNamedCaseHoldsOnBothSeats) {
    for (const std::string& name : CaseNames()) {
        SCOPED_TRACE(name);
        const CaseReport report = RunBothSeats((*FindCase(name))());
        EXPECT_TRUE(report.ok()) << report.Text();
        ASSERT_EQ(report.runs.size(), 2u);
        EXPECT_EQ(report.runs[0].hashes, report.runs[1].hashes);
    }
}

}  // namespace
}  // namespace card_harness
