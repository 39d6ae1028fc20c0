// The search for the fewest pushes: A* over pushes.
//
// A state is the crates plus the region the player can walk in (named by
// its lowest square): one state per region, which proves the fewest pushes
// soonest. States are ordered by pushes plus bound, deeper ones first among
// equals, which reaches the goal with fewer pops. The bound is consistent (a
// push changes it by at most one), so a state once popped is never improved
// on. Corral pruning keeps one fewest-push solution; the fewest moves among
// them are solver_meet's.
#pragma once

#include <chrono>
#include <deque>
#include <utility>
#include <vector>

#include "solver/solver.h"
#include "solver/solver_board.h"
#include "solver/solver_bound.h"
#include "solver/solver_corral.h"
#include "solver/solver_deadlock.h"
#include "solver/solver_table.h"

namespace trulen::levels::solver {

enum class Outcome { Found, Exhausted, Limit };

class Search {
public:
    Search(const SolverBoard& b, const SolveLimits& limits, std::chrono::steady_clock::time_point deadline);

    Outcome run();
    bool out_of_memory() const { return out_of_memory_; }
    std::size_t states() const { return table_.size(); }
    std::size_t peak_bytes() const { return peak_bytes_; }
    // The pushes of the path found: (square of the crate, direction).
    std::vector<std::pair<int, int>> pushes() const;

private:

    Outcome search();
    bool expand(std::uint32_t index);
    int region_after_push(int parent_first, int s, int to, const SquareSet& child);
    void queue(std::uint32_t index);
    void note_bytes();

    const SolverBoard& b_;
    SolveLimits limits_;
    std::chrono::steady_clock::time_point deadline_;
    Matcher matcher_;
    Deadlocks deadlocks_;
    Corrals corrals_;
    StateTable table_;
    // The open states by pushes plus bound, then by pushes, one bucket for
    // each pair: the lowest sum first and among equals the most pushes, the
    // earliest first (as the heap it replaced had it: the newest first cost
    // O07 1.7M states where this takes 700). An entry is stale once its state
    // is closed or reached with fewer pushes.
    std::vector<std::vector<std::deque<std::uint32_t>>> open_;
    std::size_t open_entries_ = 0, lowest_ = 0;
    bool pop(std::uint32_t& index);
    Reach parent_reach_, child_reach_;
    SquareSet crates_;         // of the state being expanded
    std::vector<int> rows_;    // its crates' squares in rising order
    std::vector<std::uint8_t> key_;
    struct Move {
        int row, from, to, player, moves;  // the crate's row and squares, the player's region after it
        std::uint64_t hash;
    };
    std::vector<Move> moves_;  // of the state being expanded
    std::uint32_t goal_ = StateTable::none;
    std::size_t peak_bytes_ = 0;
    bool out_of_memory_ = false;
};

}  // namespace trulen::levels::solver
