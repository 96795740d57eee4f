#include <gtest/gtest.h>

#include "platform/backend/sdl/x11_connection.h"

namespace plat::sdl {

// Failure messages name the way of logging instead of dumping its bytes.
static void PrintTo(ProtocolErrorLog log, std::ostream* os) {
    switch (log) {
        case ProtocolErrorLog::Full: *os << "Full"; return;
        case ProtocolErrorLog::NoMore: *os << "NoMore"; return;
        case ProtocolErrorLog::Nothing: *os << "Nothing"; return;
    }
    *os << "ProtocolErrorLog(" << static_cast<int>(log) << ")";
}

namespace {

// The first refused requests are logged in full, the next one says that no more are, and
// however many come after, nothing more is logged and the count stays where it stopped.
TEST(X11ErrorLog, TheFirstInFullThenOneLineThenNothing) {
    constexpr int kCap = kLoggedProtocolErrors;
    const struct {
        int seen;
        ProtocolErrorLog log;
        int counted;
    } rows[] = {
        {0, ProtocolErrorLog::Full, 1},
        {kCap - 1, ProtocolErrorLog::Full, kCap},
        {kCap, ProtocolErrorLog::NoMore, kCap + 1},
        {kCap + 1, ProtocolErrorLog::Nothing, kCap + 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seen);
        int count = row.seen;
        EXPECT_EQ(countProtocolError(count), row.log);
        EXPECT_EQ(count, row.counted);
    }
}

}  // namespace
}  // namespace plat::sdl
