// The main loop: ranking list, login, level after level; and the level
// choice dialog.
#pragma once

#include <cstdint>

namespace trulen {

[[noreturn]] void main_loop();

// A level from 1 to the highest reached, or 0 for another player; a negative
// number ends the game.
std::int16_t choose_level();

}  // namespace trulen
