// The lower bound: a minimum-cost matching of crates to storage places.
//
// Each crate needs at least its push distance to the storage place it ends
// on (alone in the room, the player where he stands: the board's
// player_distance), and no two crates share one, so the cheapest assignment
// (Hungarian method, with the push distances as costs) never overestimates
// the pushes left; no assignment at all (a cost of `far` or more) means the crates can
// never all be stored. A push moves one crate, so a child's matching starts
// from its parent's: the moved crate's row is taken out and matched again,
// one augmenting path instead of a whole new assignment. A push changes
// each of that crate's push distances by one at most, so no matching gets
// cheaper by more than one: when the crate's own assignment got one cheaper,
// the parent's assignment is still a cheapest one and nothing is searched.
//
// Crates frozen on storage places never move again, so they are walls of
// the one-crate game for the others (one table per set of such crates, kept
// for the search). More walls never shorten a distance, a frozen crate stays
// frozen, and a push changes no other crate's piece of the floor, so a
// child's bound under its parent's walls is still at least the parent's less
// one.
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
    // calls to after_push.
    int match(const std::vector<int>& squares, int player);

    // The bound after the crate of row `row` moved from square `from` to
    // `to` (the player now on `from`); the parent's matching stays as it was.
    int after_push(int row, int from, int to);

    // The crates standing for good from now on (match and after_push use
    // them as walls until the next call).
    void stand(const SquareSet& frozen);
    std::size_t bytes() const { return table_bytes_; }

private:
    struct SetHash {
        std::size_t operator()(const SquareSet& s) const {
            return static_cast<std::size_t>((s.w[0] ^ s.w[1] * 0x9E3779B97F4A7C15ull ^ s.w[2] * 0xC2B2AE3D27D4EB4Full ^ s.w[3]) *
                                            0xFF51AFD7ED558CCDull >> 16);
        }
    };

    void fill_row(int row, int square, int player, std::vector<int>& cost) const;
    int augment(int row, std::vector<int>& cost, std::vector<int>& u, std::vector<int>& v, std::vector<int>& p);
    int total(const std::vector<int>& cost, const std::vector<int>& p) const;

    const SolverBoard& b_;
    int n_;
    const PushTable* table_;  // the walls', or theirs and the standing crates'

    std::unordered_map<SquareSet, std::unique_ptr<PushTable>, SetHash> walled_;
    std::size_t table_bytes_ = 0;
    std::vector<int> cost_, u_, v_, p_;       // the parent's matching; rows and columns from 1, p_ column -> row
    int total_ = 0;                           // its cost
    std::vector<int> u2_, v2_, p2_;           // a child's, on scratch copies
    std::vector<int> saved_row_;              // the parent's row while a child's stands in for it
    std::vector<int> way_, minv_;
    std::vector<std::uint8_t> used_;
};

}  // namespace trulen::levels::solver
