#pragma once
// The layer's clock. Every timer, time-out and tick count reads it.
//
//   Real     milliseconds of the monotonic system clock since the layer started.
//   Scaled   real time multiplied by a factor (2.0 runs twice as fast).
//   Virtual  time moves only when advanced: an idle event loop jumps straight
//            to the next timer or pump deadline, so animations run at full
//            speed and always the same way. Runs that wait on sockets keep a
//            real or scaled clock so no time-out fires early.
//
// ORVALIS_CLOCK chooses the mode at start: "real" (default), "virtual", or a
// number, the factor of a scaled clock.
#include <cstdint>

namespace plat {

enum class ClockMode { Real, Scaled, Virtual };

// Switching keeps the current time: nowMs() never jumps backwards.
void setClockMode(ClockMode mode, double scale = 1.0);
ClockMode clockMode();
double clockScale();

// Milliseconds since the layer started, in the current mode.
std::int64_t nowMs();

// A 32-bit millisecond count that wraps, for callers that keep one.
std::uint32_t tickCount();

// Virtual mode only: moves the clock forward (negative values are ignored).
void advanceVirtualTime(std::int64_t ms);

}  // namespace plat
