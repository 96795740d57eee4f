#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace orv::data {

// The samples (mono, 16 bits, kWaveRate per second) of a named sound.
std::vector<std::int16_t> synthesiseSound(std::string_view name);

}  // namespace orv::data
