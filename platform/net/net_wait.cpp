/*
 * Bridges network waits to the layer's clock, so that time-outs hold whichever mode the clock is
 * in.
 */
#include "platform/net/net_wait.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/clock.h"

namespace plat::netdetail {

PumpResult pumpWhileWaiting(const std::function<bool()>& done, std::int64_t timeoutMs) {
    const bool wasVirtual = clockMode() == ClockMode::Virtual;
    if (wasVirtual) setClockMode(ClockMode::Real);
    struct Restore {
        bool on;
        ~Restore() {
            // A mode that a callback chose during the wait is left alone.
            if (on && clockMode() == ClockMode::Real) setClockMode(ClockMode::Virtual);
        }
    } restore{wasVirtual};
    int ms = -1;
    if (timeoutMs >= 0) ms = static_cast<int>(std::min<std::int64_t>(timeoutMs, std::numeric_limits<int>::max()));
    return pumpUntil(done, ms);
}

std::int64_t layerMsFromRealMs(std::int64_t realMs) {
    if (clockMode() != ClockMode::Scaled) return realMs;
    // Rounds up so no wait ends early: 3 ms at scale 1.5 gives 4.5, so 5.
    return static_cast<std::int64_t>(std::ceil(static_cast<double>(realMs) * clockScale()));
}

}  // namespace plat::netdetail
