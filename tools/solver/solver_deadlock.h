// Deadlock tests: positions from which the crates can never all be stored,
// found without searching them.
//
// Dead squares (no pull from a storage place reaches them) are the board's;
// the matching bound already refuses crate sets no assignment can store.
// Here: a frozen crate, one that can move along neither axis because a wall
// or a frozen neighbour blocks it (or both squares beside it are dead), is a
// deadlock when its frozen group holds a crate off a storage place. A frozen
// crate on a storage place is not, but it stays there in every solution.
#pragma once

#include "solver/solver_board.h"

namespace trulen::levels::solver {

class Deadlocks {
public:
    explicit Deadlocks(const SolverBoard& b) : b_(b) {}

    // Whether the crate just pushed to `to` froze a crate off its storage place.
    bool frozen_off_target(int to, const SquareSet& crates);

    // The crates on storage places that can never move again: they stand
    // for good, as walls for every other crate (the bound's business).
    SquareSet frozen_on_targets(const SquareSet& crates);

private:
    bool frozen(int s, const SquareSet& crates, bool& off);

    const SolverBoard& b_;
    SquareSet walls_;  // crates under test count as walls
};

}  // namespace trulen::levels::solver
