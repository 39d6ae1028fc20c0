// The main loop: ranking list, login, level after level; and the level
// choice dialog.
#pragma once

#include <cstdint>

namespace trulen {

// The level being played or chosen, 1..50 (0 from the level choice: another
// player). The main loop owns it; the demo sets it for its one level.
extern std::int16_t current_level;

[[noreturn]] void main_loop();

// A level from 1 to the highest reached, or 0 for another player; a negative
// number ends the game.
std::int16_t choose_level();

}  // namespace trulen
