// Crates that must step aside: a raise of the matching bound for a crate
// that has to leave its axis before a crate next to it can move at all.
//
// In a two-wide hall or at the foot of a two-wide way, a crate A off its
// storage place may have every push blocked by walls, by dead squares ahead,
// or by one crate B next to it (B on the square ahead of A or on the square
// the player would need behind A). A must move and cannot before B does, so
// B's first push is made with A still beside it, and then B can go neither
// towards A nor away from it (the player would stand on A's square): it goes
// across. Where every such push leaves B farther from every storage place
// than it is now, B needs more than its one-crate pushes, and the matching
// (solver_bound) prices it too low by two or more.
//
// The raise of B: the least, over the storage places g that some push
// across still leads to, of (1 + the one-crate pushes from the square of
// B's first push across onto g, the player standing on B's square) less B's
// one-crate pushes onto g now, and never below 0; `far` when B has no such
// push at all (then neither crate ever moves) or none leads to any place.
// The bound is the matching plus the raise of every crate.
//
// Keeps true: the matching plus the raises never exceeds the pushes still
// needed, and is `far` only for a position without a solution.
//
// Why (σ any solution of the position, the one-crate pushes those of the
// table the matching uses, walls and crates standing on storage for good):
// 1. A is off every storage place, so σ pushes A. Every push of A needs B off
//    its square (the other ways are walls, dead squares, which no solution
//    pushes a crate onto, or B), so σ pushes B before A's first push, and B's
//    first push in σ finds A where it is now.
// 2. That push cannot go towards A (A stands ahead) nor away from A (the
//    player would stand on A's square): it is one of the pushes across that
//    the raise looks at. Where none exists, or none leads to a storage
//    place, σ cannot exist: the raise is `far`. A place none of them leads
//    to is not B's final place in σ, and 4 needs the raised cost to hold
//    only on σ's own places.
// 3. After it the player stands on B's old square; B's pushes in σ from there
//    onto its final place g are at least the table's pushes from that square
//    with the player there (solver_board, 3). So B's pushes in σ are at least
//    1 + those, which is at least its pushes onto g now plus the raise.
// 4. Adding the raise to every entry of B's row adds it to every assignment
//    alike: the cheapest assignment of the raised costs is the matching plus
//    the raise, and the raises of different crates add up the same way. The
//    assignment σ makes (each crate to the place it ends on) costs, raised,
//    at most σ's pushes (3 for B, solver_bound 1 for the others), and the
//    cheapest costs no more: the sum is a lower bound.
// 5. A raise is 0 where B is already at its least: a solved position (no
//    crate off a storage place, so no A) keeps the bound 0.
// The sum is not consistent: a push of B that sets A free can lower it by
// three. The push search reopens states for that (solver_search, 4), as it
// does for the groups' bound.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/solver_board.h"

namespace trulen::levels::solver {

class Asides {
public:
    explicit Asides(const SolverBoard& b);

    // The raises of every crate of `crates` with the player on `player`, by
    // `table` (the matching's, solver_bound); `far` when a crate can never
    // make its first push.
    int raise(const SquareSet& crates, int player, const PushTable& table) const;

private:
    // Whether the crate on `a` can make no push while the crate on `b` stays.
    bool waits_for(int a, int b) const;

    const SolverBoard& b_;
    // By square s: the slots d for which a crate off its storage place on
    // next(s, d) waits for a crate on s (fixed by the walls and the dead
    // squares alone), and the squares where that slot set is not empty.
    std::vector<std::uint8_t> waiting_;
    SquareSet blockers_;
};

}  // namespace trulen::levels::solver
