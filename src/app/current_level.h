// The level being played or chosen, 1..50 (0 from the level choice: another player).
#pragma once

#include <cstdint>

namespace trulen {

extern std::int16_t current_level;

}  // namespace trulen
