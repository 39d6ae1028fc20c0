// The level generator: a room of random small templates, storage places set
// at random, then a search that pulls the crates away from their storage
// places to find the start farthest from solved.
#pragma once

#include <cstdint>

#include "levels/level_text.h"

namespace trulen::levels {

// The largest room: with its outer wall it still fits the 19 x 16 playing
// area, so every square of it has a place in the pull search's crate sets.
inline constexpr int max_room_width = 5;  // templates
inline constexpr int max_room_height = 4;

// The beam search's width: wider finds deeper starts but costs time and
// memory in proportion.
inline constexpr int max_beam = 100'000;

struct GeneratorOptions {
    std::uint64_t seed = 1;
    int crates = 3;
    int width = 3;  // in templates of 3 x 3 squares
    int height = 3;
    int tries = 20;  // rooms to try; the best start of all is kept
    std::uint64_t max_pull_states = 300'000;
    // 0: the breadth-first pull search, which knows every start's fewest
    // pushes but runs out of states after some 40 pushes with many crates.
    // Above 0: a beam search over pulls that keeps this many positions a
    // layer, those farthest from solved by the solver's matching bound; it
    // reaches far deeper starts, which the solver then measures.
    int beam = 0;
    int max_moves = 400;  // longer solutions are refused
    bool trim = true;     // wall up floor the solution never uses
};

struct GeneratedLevel {
    TextLevel level;
    int crates = 0;
    int pushes = 0;  // push-optimal, by the solver
    int moves = 0;
    int changes = 0;  // times the solution turns to another crate or direction
    std::uint64_t solver_states = 0;
};

// Answers false when no try gave a level, and at once for a room size
// outside 1 to max_room_width by 1 to max_room_height.
bool generate_level(const GeneratorOptions& options, GeneratedLevel& out);

// The start either pull search picks for a room given solved (every crate on
// a storage place, the player anywhere): `beam` as in GeneratorOptions.
// Answers false when the room cannot be read or no pull leaves it solved.
bool pull_start(const TextLevel& solved, int beam, std::uint64_t max_states, TextLevel& start);

}  // namespace trulen::levels
