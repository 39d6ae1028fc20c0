// A push-optimal solver: fewest pushes first, then fewest moves among those.
//
// A* over states of crates plus the player's reach, with a Zobrist-hashed
// table of visited states, dead squares found by pulling from the storage
// places, freeze deadlocks, and the minimum matching of crates to storage
// places as its lower bound. A first search on the player's reach (one state
// per region) finds the fewest pushes or proves there is no solution; a second
// one on exact player positions, bounded by that push count, finds the fewest
// moves.
#pragma once

#include <cstdint>
#include <string>

#include "level_text.h"

namespace trulen::levels {

struct SolveLimits {
    std::uint64_t max_states = 4'000'000;  // per search; a state costs about 100 bytes with its share of table and queue
    double max_seconds = 60.0;
};

enum class SolveStatus { Solved, Unsolvable, Unknown, Invalid };

struct SolveResult {
    SolveStatus status = SolveStatus::Unknown;
    int crates = 0;
    int pushes = 0;
    int moves = 0;
    bool moves_optimal = false;  // false when the second search hit a limit
    std::string solution;        // u d l r walking, U D L R pushing
    std::uint64_t states = 0;    // states stored by both searches
    double seconds = 0.0;
    std::string reason;          // for Invalid and Unknown
};

SolveResult solve(const TextLevel& level, const SolveLimits& limits = {});

const char* status_name(SolveStatus status);

// Plays `moves` on the level by the game's rules; answers whether every move
// was possible and the level ends solved, and how many pushes it took.
bool replay_solves(const TextLevel& level, const std::string& moves, int* pushes = nullptr);

}  // namespace trulen::levels
