/*
 * Turns the steady system clock into the layer's time, which runs at real speed, at a factor, or
 * only when advanced. The public functions share one state and read the environment setting once,
 * before first use. A mode switch makes the current reading the new base, so time goes on from
 * there.
 */
#include "platform/core/clock.h"

#include <chrono>
#include <cstdlib>
#include <string>

namespace plat {
namespace {

struct ClockState {
    ClockMode mode = ClockMode::Real;
    double scale = 1.0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    // The clock reads base + (real time since realBase) x scale, or virtualNow.
    std::int64_t base = 0;
    std::int64_t realBase = 0;
    std::int64_t virtualNow = 0;
    bool configured = false;
};

ClockState& state() {
    static ClockState s;
    return s;
}

std::int64_t realMs() {
    auto d = std::chrono::steady_clock::now() - state().start;
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// With base 1000, realBase 400 and scale 2.0, a real reading of 650 gives 1000 + 250 x 2 = 1500.
std::int64_t readClock(const ClockState& s, std::int64_t real) {
    switch (s.mode) {
        case ClockMode::Virtual: return s.virtualNow;
        case ClockMode::Scaled: return s.base + static_cast<std::int64_t>(static_cast<double>(real - s.realBase) * s.scale);
        case ClockMode::Real: break;
    }
    return s.base + (real - s.realBase);
}

void configureFromEnvironment() {
    ClockState& s = state();
    if (s.configured) return;
    s.configured = true;
    const char* env = std::getenv("ORVALIS_CLOCK");
    if (!env || !*env) return;
    std::string v = env;
    if (v == "virtual") {
        s.mode = ClockMode::Virtual;
    } else if (v != "real") {
        char* end = nullptr;
        double f = std::strtod(env, &end);
        // The whole text must be a number above 0 and up to 1000: "2x", "0" or "nan" leaves the
        // clock real.
        if (end && *end == 0 && f > 0.0 && f <= 1000.0) {
            s.mode = ClockMode::Scaled;
            s.scale = f;
        }
    }
}

}  // namespace

void setClockMode(ClockMode mode, double scale) {
    // Uses up the single environment read first, so that no later call overrides the mode set
    // here.
    configureFromEnvironment();
    ClockState& s = state();
    // One reading of the real clock for both: a millisecond passing between two would be lost.
    const std::int64_t real = realMs();
    const std::int64_t now = readClock(s, real);
    // The negated test also catches NaN, which a plain scale <= 0.0 would let through.
    if (!(scale > 0.0) || scale > 1000.0) scale = 1.0;
    s.mode = mode;
    s.scale = mode == ClockMode::Scaled ? scale : 1.0;
    s.base = now;
    s.realBase = real;
    s.virtualNow = now;
}

ClockMode clockMode() {
    configureFromEnvironment();
    return state().mode;
}

double clockScale() {
    configureFromEnvironment();
    return state().scale;
}

std::int64_t nowMs() {
    configureFromEnvironment();
    return readClock(state(), realMs());
}

// Keeps the low 32 bits: after 4294967295 ms, about 49.7 days, it starts again at 0.
std::uint32_t tickCount() { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(nowMs())); }

void advanceVirtualTime(std::int64_t ms) {
    configureFromEnvironment();
    ClockState& s = state();
    if (s.mode == ClockMode::Virtual && ms > 0) s.virtualNow += ms;
}

}  // namespace plat
