// The lower bound: a minimum-cost matching of crates to storage places.
//
// Keeps true:
// 1. The bound never exceeds the pushes still needed; `far` or more means
//    the crates can never all be stored.
// 2. It is consistent: a push lowers it by one at most, so the push search's
//    depth plus bound never falls along a path.
// 3. It is 0 exactly when every crate stands on a storage place.
//
// Why:
// 1. Each crate needs at least its one-crate pushes to the storage place it
//    ends on (the board's PushTable, the player where he stands), and no two
//    crates end on one place, so the cheapest assignment (Hungarian method)
//    of crates to places never overestimates; without any assignment below
//    `far` no solution exists.
// 2. A push moves one crate one square, which changes that crate's costs by
//    one at most and leaves every other crate's cost as it was (its piece of
//    the floor is unchanged), so no assignment gets cheaper by more than one.
// 3. A cost is 0 only for a crate on that place.
//
// Crates frozen on storage places never move again (solver_deadlock), so they
// are walls of the one-crate game for the others (one table per set of such
// crates, kept for the search). More walls never shorten a distance, a frozen
// crate stays frozen, and a push changes no other crate's piece of the floor,
// so a child's bound under its parent's walls is still at least the parent's
// less one, and step 2 holds with them.
//
// A child's matching starts from its parent's: the moved crate's row is taken
// out and matched again, one augmenting path instead of a whole new
// assignment; when the crate's own assigned cost fell by one, the parent's
// assignment is still a cheapest one and nothing is searched.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "solver/solver_board.h"

namespace trulen::levels::solver {

class Matcher {
public:
    explicit Matcher(const SolverBoard& b);

    // Matches the crates on `squares` (one row each), the player on square
    // `player`, from scratch and keeps the result as the parent of later
    // calls to after_crate_moved.
    int match(const std::vector<int>& squares, int player);

    // The same with the crates on the squares of `free` free of cost on any
    // place: what the others need at least while those take places of their
    // own (solver_group). The parent of after_crate_moved stays as it was.
    int match_others(const std::vector<int>& squares, int player, const SquareSet& free);

    // The bound after the crate of row `row` went to square `to`, the player
    // then on `player`: after a push (he stands where the crate stood), or on
    // the backward side of the moves search after a pull. The parent's
    // matching stays as it was.
    int after_crate_moved(int row, int player, int to);

    // The matching of the last match() (rows are crates in the order given,
    // columns storage places, both from 0): a crate's cost to a place, whether
    // that edge's reduced cost is zero under the potentials (the edges of the
    // assignments of least cost), the row a place went to, and the table of
    // one-crate pushes the costs come from (the walls', or theirs and the
    // standing crates').
    int cost(int row, int place) const { return cost_[(row + 1) * (n_ + 1) + place + 1]; }
    bool tight(int row, int place) const { return cost(row, place) - u_[row + 1] - v_[place + 1] == 0; }
    int row_of(int place) const { return p_[place + 1] - 1; }
    const PushTable& table() const { return *table_; }

    // The crates standing for good from now on (match and after_crate_moved use
    // them as walls until the next call).
    void stand(const SquareSet& frozen);
    std::size_t bytes() const { return table_bytes_; }

private:
    struct SetHash {
        std::size_t operator()(const SquareSet& s) const { return static_cast<std::size_t>(hash_squares(s, 0)); }
    };

    void fill_row(int row, int square, int player, std::vector<int>& cost) const;
    void augment(int row, const std::vector<int>& cost, std::vector<int>& u, std::vector<int>& v, std::vector<int>& p);
    int total(const std::vector<int>& cost, const std::vector<int>& p) const;
    int assign(const std::vector<int>& cost, int rows, std::vector<int>& u, std::vector<int>& v, std::vector<int>& p);

    const SolverBoard& b_;
    int n_;
    const PushTable* table_;  // the walls', or theirs and the standing crates'

    std::unordered_map<SquareSet, std::unique_ptr<PushTable>, SetHash> walled_;
    std::size_t table_bytes_ = 0;
    std::vector<int> cost_, u_, v_, p_;  // the parent's matching; rows and columns from 1, p_ column -> row
    int total_ = 0;                      // its cost
    std::vector<int> u2_, v2_, p2_;      // a child's, on scratch copies, or the others' of match_others
    std::vector<int> others_;            // match_others' costs, its rows packed from 1
    std::vector<int> saved_row_;         // the parent's row while a child's stands in for it
    std::vector<int> way_, minv_, unmatched_;
    std::vector<std::uint8_t> used_;
};

}  // namespace trulen::levels::solver
