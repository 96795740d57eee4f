#pragma once
// Internal to plat_net: the pumping wait that sockets and HTTP requests use
// while they wait on the network.
#include <cstdint>
#include <functional>

#include "platform/core/event_loop.h"

namespace plat::netdetail {

// Pumps the event loop until done() holds, timeoutMs of layer time pass
// (-1: no limit) or a quit is pending. A virtual clock would jump to the
// deadline without ever polling the network, so the wait runs on the real
// clock and the virtual clock resumes from there afterwards.
PumpResult pumpWhileWaiting(const std::function<bool()>& done, std::int64_t timeoutMs);

// Layer milliseconds for a span of real milliseconds (a scaled clock runs
// faster than real time).
std::int64_t layerMsFromRealMs(std::int64_t realMs);

}  // namespace plat::netdetail
