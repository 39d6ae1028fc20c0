// The one random generator of the run. Seeded once by the demo; only the demo
// and its autopilot draw from it.
#pragma once

#include <cstdint>

namespace trulen {

void randomize(std::uint32_t seed);
// A whole number from 0 to n - 1; 0 for n = 0.
std::uint16_t random_below(std::uint16_t n);
void reset_random();

}  // namespace trulen
