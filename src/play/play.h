// The play loop: one level played to its end, by the player's keys or by the
// demo's autopilot.
#pragma once

#include <cstdint>

#include "board/board.h"

namespace trulen {

enum class Direction : std::uint8_t { None = 0, Up = 1, Down = 2, Right = 3, Left = 4, Quit = 5 };

// Plays the level the Board holds on the drawn game screen. Answers whether it
// was solved (true as well for a level that starts solved); false after Esc or
// a key that stops the autopilot.
//
// `keep_solve`, when given, runs the moment the level is solved: the score is
// final then (the solve's 100 included), and the solved signal's seconds of
// text and tones have not begun. What a solve must not lose is kept there,
// since anything may end the game while the signal runs: the window closed,
// a signal, the terminal gone.
bool play_level(bool human, void (*keep_solve)() = nullptr);

// The next move: from the keyboard, or a random one a second until a key waits.
Direction next_move(bool human);

// The score change of a push, by the cell codes before it; counts crates onto
// and off storage places in `crates_on_target`.
std::int16_t push_score(CellCode ahead, CellCode beyond, std::int16_t& crates_on_target);

}  // namespace trulen
