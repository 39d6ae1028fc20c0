// What the squares' colours add to the bound: two crates side by side that
// each wait for the other, and the parity of the pushes still needed.
//
// Colour the squares like a chessboard. A push takes a crate to a square of
// the other colour, so a crate that goes from s to t makes a number of
// pushes of the parity of s and t, and so does its one-crate fewest pushes
// (solver_board: the PushTable the matching reads, with the player's side).
//
// A crate A "waits for" a crate B beside it under an assignment of crates to
// storage places when A is to stay where it is (it stands on its place) or
// every first push of a fewest-push way of A alone to its place (the
// PushTable's game) needs B's square, for the player or for A itself.
// Two crates side by side that each wait for the other, not both staying,
// are a conflict of that assignment. In a room filled through a door a crate
// stands in the door with a second right behind it, on the square the
// player needs to push the first through: one of them must step aside and
// back, two pushes the matching never sees.
//
// Keeps true: extra() is 2 only where every solution of the position has at
// least two pushes more than the matching's cost, and parity_bound() never
// exceeds the pushes still needed when it is given a number that does not.
//
// Why, for a position of n crates and n storage places (build_board refuses
// other counts):
// 1. Each crate's pushes in a solution have the parity of its square and of
//    the place it ends on, and so have the matching's costs. Summed over the
//    crates, the pushes of every solution and the cost of every assignment
//    of finite cost have one parity, that of the crates' squares and the
//    places together: the number of both on squares of one colour.
// 2. Take a solution σ and the assignment a of each crate to the place it
//    ends on. A crate is on course when its pushes in σ are its one-crate
//    fewest pushes c to a's place; otherwise it makes more, so by 1 (for
//    that crate alone) at least c + 2. Until a crate first moves, the
//    player stays in one piece of the floor around it (he never crosses its
//    square), so its pushes in σ are a way of the PushTable's game: a crate
//    on course with c > 0 first moves by a first push of a fewest-push way,
//    and one with c = 0 never moves.
// 3. Let A and B be a conflict of a, and both on course. A does not stay (or
//    B does not, by symmetry), so its first push needs B's square free: B
//    moved before it, and B does not stay. Then B's first push needs A's
//    square free: A moved first. Both cannot be first, so one of them is not
//    on course, and σ has at least two pushes more than a's cost.
// 4. Every assignment costs at least the matching M. Where every assignment
//    of cost M has a conflict, one of cost M has σ at least M + 2 pushes by
//    3, and every other costs M + 2 at least by 1: the pushes still needed
//    are at least M + 2.
// 5. The assignments of cost M are the perfect matchings of the edges whose
//    reduced cost is zero under the matching's potentials (any one optimal
//    set of potentials: complementary slackness). For each pair of crates
//    side by side that is a conflict of the matching found, extra() looks
//    for a perfect matching of those edges that breaks it: A's place one it
//    does not wait on, or B's, or both crates on their own places. Where a
//    pair leaves none, no assignment of cost M breaks it, and 4 holds.
// 6. By 1 every lower bound L rounds up to the parity of the position:
//    parity_bound() adds one where L has the other parity.
// The push search takes the larger of this and its other bounds for a state
// when it first takes it out, like the groups' (solver_group): the bound is
// admissible, not consistent, and the search opens states again.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/solver_board.h"
#include "solver/solver_bound.h"

namespace trulen::levels::solver {

class Conflicts {
public:
    explicit Conflicts(const SolverBoard& b);

    // 2 where every assignment of the matching's cost has a conflict, else 0;
    // `m` holds the matching of the crates on `rows` (Matcher::match), the
    // player's region named by `player`.
    int extra(const Matcher& m, const std::vector<int>& rows, const SquareSet& crates, int player);

    // `bound` (a lower bound on the pushes the crates on `crates` still need)
    // raised to their parity; `far` stays `far`.
    int parity_bound(int bound, const SquareSet& crates) const {
        if (bound >= far) return bound;
        // Only the count's lowest bit matters: the words folded onto one bit.
        std::uint64_t odd = 0;
        for (std::size_t k = 0; k < odd_.w.size(); ++k) odd ^= crates.w[k] & odd_.w[k];
        for (int shift = 32; shift > 0; shift /= 2) odd ^= odd >> shift;
        return bound + ((bound ^ places_odd_ ^ static_cast<int>(odd & 1)) & 1);
    }

    // Conflicts are looked for among at most this many crates (the masks of
    // places are one machine word).
    static constexpr int max_crates = 64;

private:
    bool waits(const Matcher& m, int row, int square, int place, int other) const;
    bool perfect(const std::vector<std::uint64_t>& allowed);
    bool augment(int row, const std::vector<std::uint64_t>& allowed, std::uint64_t& seen);

    const SolverBoard& b_;
    SquareSet odd_;                                // the squares of one colour
    int places_odd_ = 0;                           // storage places on them
    int player_ = 0;                               // of the position extra() is looking at
    std::vector<std::uint64_t> tight_, allowed_;   // places by crate: of least cost, and those tried
    std::vector<int> holder_, place_of_, row_of_;  // crate of a place; place of a crate; crate of a square
};

}  // namespace trulen::levels::solver
