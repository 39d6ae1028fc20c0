// Deadlock tests: positions from which the crates can never all be stored,
// found without searching them.
//
// Dead squares (no pull from a storage place reaches them) are the board's;
// the matching bound already refuses crate sets no assignment can store.
//
// Keeps true: a position called dead has no solution; a crate called frozen
// on a storage place stays on it in every solution from here.
//
// Why:
// 1. A crate is frozen when it can move along neither axis: on each axis a
//    wall or a frozen crate blocks one side, or both squares beside it are
//    dead (a push along that axis would put it on a dead square).
// 2. A frozen crate never moves again, whatever the other crates do: its
//    blockers are walls or crates frozen by the same test.
// 3. So a frozen group holding a crate off a storage place is a deadlock, and
//    a frozen crate on a storage place stands there for good.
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
