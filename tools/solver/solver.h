// A push-optimal solver: fewest pushes first, then fewest moves among those.
//
// Its parts, each in a file of its own with its idea at the top: the board
// (solver_board: the room as squares, dead squares, push distances that know
// which side of a crate the player is on), the lower bound (solver_bound: a
// minimum matching of crates to storage places, updated per push), the
// deadlock tests (solver_deadlock: frozen crates), corral pruning and dead
// corrals (solver_corral), the transposition table (solver_table: packed
// states), the search by the player's reach for the fewest pushes
// (solver_search), and the search from both ends for the fewest moves within
// that push count (solver_meet). grid.h holds the square graph and the reach
// flood that the generator shares.
#pragma once

#include <cstdint>
#include <string>

#include "levels/level_text.h"

namespace trulen::levels {

struct SolveLimits {
    // Per search (the moves search counts both its ends). The two run one
    // after the other, and at this many states one stays well within 1 GiB
    // (at most 28 bytes a record with sixteen crates, 4 a slot of an index
    // that is not grown past 2^25 slots, 4 a queue entry).
    std::uint64_t max_states = 20'000'000;
    double max_seconds = 60.0;
};

enum class SolveStatus { Solved, Unsolvable, Unknown, Invalid };

struct SolveResult {
    SolveStatus status = SolveStatus::Unknown;
    int crates = 0;
    int pushes = 0;
    int moves = 0;
    bool moves_optimal = false;  // false when the moves search hit a limit
    std::string solution;        // u d l r walking, U D L R pushing
    std::uint64_t states = 0;    // states stored by both searches
    double seconds = 0.0;
    std::size_t peak_bytes = 0;  // the larger search's tables and queues at their fullest
    std::uint64_t peak_states = 0;  // the states of that search
    std::string reason;          // for Invalid and Unknown
};

SolveResult solve(const TextLevel& level, const SolveLimits& limits = {});

const char* status_name(SolveStatus status);

// Plays `moves` on the level by the game's rules; answers whether every move
// was possible and the level ends solved, and how many pushes it took.
bool replay_solves(const TextLevel& level, const std::string& moves, int* pushes = nullptr);

}  // namespace trulen::levels
