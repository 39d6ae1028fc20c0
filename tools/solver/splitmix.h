// The one small random-number step of the level tool: a 64-bit counter
// stepped by an odd constant and mixed, so that every value comes once per
// 2^64 steps and neighbouring states give unrelated numbers. The solver's
// Zobrist keys and the generator's rooms both draw from it.
#pragma once

#include <cstdint>

namespace trulen::levels {

inline std::uint64_t splitmix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace trulen::levels
