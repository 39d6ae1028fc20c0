// The play loop: one level played to its end, by the player's keys or by the
// demo's autopilot, with its moves kept so that the player can take them back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/board.h"

namespace trulen {

// Plays the level the Board holds on the drawn game screen. Answers whether it
// was solved (true as well for a level that starts solved); false after Esc,
// N, or a key that stops the autopilot.
//
// `keep_solve`, when given, runs the moment the level is solved: the score is
// final then (the solve's 100 included), and the solved signal's seconds of
// text and tones have not begun. What a solve must not lose is kept there,
// since anything may end the game while the signal runs: the window closed,
// a signal, the terminal gone.
bool play_level(bool human, void (*keep_solve)() = nullptr);

// Set by `play_level`: the level was left with N, to be played again from its
// start without the level choice.
extern bool level_restart;

// The next move: from the keyboard, or a random one a second until a key waits.
Direction next_move(bool human);

// The score change of a push, by the cell codes before it; counts crates onto
// and off storage places in `crates_on_target`.
std::int16_t push_score(CellCode ahead, CellCode beyond, std::int16_t& crates_on_target);

// ---- The moves of one level -----------------------------------------------
// What `play_level` is made of: the moves on the Board, the screen and the
// score, and the table they are taken back from.

enum class Moved : std::uint8_t { Nothing, Step, Push };

// The moves that can be taken back. Steps at -600 cost nothing, so nothing
// bounds the moves of a level: beyond this many, the oldest can no longer be
// taken back (the solutions of hard levels run to a few thousand moves).
inline constexpr std::size_t move_history_capacity = 16384;

// Counts the crates, sets the starting score and empties the move table.
void begin_level();
// The move rules for one move: None is the zero step of the first pass.
// A step or push made is kept to be taken back.
Moved make_move(Direction direction);
// The newest kept move taken back; Nothing when none is left. It costs a
// point as a step does, and a push taken back undoes its score change.
Moved take_back();
bool level_solved();

// The moves standing, pushes included, and the pushes among them.
struct MoveCounts {
    std::int32_t steps;
    std::int32_t pushes;
};
MoveCounts move_counts();

}  // namespace trulen
