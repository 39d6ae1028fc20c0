// The key wait that every dialog and the human game share, and the score
// display in the star box.
#pragma once

#include <cstdint>

namespace trulen {

// The score of the level being played.
extern std::int16_t current_score;

// A key: an ordinary key's character code, an extended key's scan code.
// Ctrl-C (and an extended key of scan code 3) ends the game through `quit_game`.
std::uint8_t wait_key();

// The score at (28, 20), right-justified in 5.
void show_score();

void reset_key_wait();

}  // namespace trulen
