// The random generator: a 32-bit xorshift, small and good enough for a demo.
#include "play/random.h"

namespace trulen {
namespace {

std::uint32_t state = 0;

std::uint32_t next() {
    // xorshift never leaves 0, so a zero seed is bent to a fixed odd value.
    if (state == 0) state = 0x9E3779B9u;
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

}  // namespace

void randomize(std::uint32_t seed) { state = seed; }

std::uint16_t random_below(std::uint16_t n) {
    if (n == 0) return 0;
    return static_cast<std::uint16_t>((static_cast<std::uint64_t>(next()) * n) >> 32);
}

void reset_random() { state = 0; }

}  // namespace trulen
