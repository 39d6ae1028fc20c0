// The play loop: one level played to its end, by the player's keys or by the
// demo's autopilot.
#pragma once

#include <cstdint>

#include "board/board.h"

namespace trulen {

// Plays the level the Board holds on the drawn game screen. Answers whether it
// was solved (true as well for a level that starts solved); false after Esc or
// a key that stops the autopilot.
bool play_level(bool human);

// The next move: from the keyboard, or a random one a second until a key waits.
Direction next_move(bool human);

// The score change of a push, by the cell codes before it; counts crates onto
// and off storage places in `crates_on_target`.
std::int16_t push_score(CellCode ahead, CellCode beyond, std::int16_t& crates_on_target);

}  // namespace trulen
