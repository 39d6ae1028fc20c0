// The lower bound: a minimum-cost matching of crates to storage places.
//
// Each crate needs at least its push distance to the storage place it ends
// on, and no two crates share one, so the cheapest assignment (Hungarian
// method, with the push distances as costs) never overestimates the pushes
// left; no assignment at all (a cost of `far` or more) means the crates can
// never all be stored. A push moves one crate, so a child's matching starts
// from its parent's: the moved crate's row is taken out and matched again,
// one augmenting path instead of a whole new assignment. A push changes
// each of that crate's push distances by one at most, so no matching gets
// cheaper by more than one: when the crate's own assignment got one cheaper,
// the parent's assignment is still a cheapest one and nothing is searched.
#pragma once

#include <vector>

#include "solver_board.h"

namespace trulen::levels::solver {

class Matcher {
public:
    explicit Matcher(const Board& b);

    // Matches the crates on `squares` (one row each) from scratch and keeps
    // the result as the parent of later calls to after_push.
    int match(const std::vector<int>& squares);

    // The bound after the crate of row `row` moved to square `to`; the
    // parent's matching stays as it was.
    int after_push(int row, int to);

private:
    void fill_row(int row, int square, std::vector<int>& cost) const;
    int augment(int row, std::vector<int>& cost, std::vector<int>& u, std::vector<int>& v, std::vector<int>& p);
    int total(const std::vector<int>& cost, const std::vector<int>& p) const;

    const Board& b_;
    int n_;
    std::vector<int> cost_, u_, v_, p_;       // the parent's matching; rows and columns from 1, p_ column -> row
    int total_ = 0;                           // its cost
    std::vector<int> u2_, v2_, p2_;           // a child's, on scratch copies
    std::vector<int> saved_row_;              // the parent's row while a child's stands in for it
    std::vector<int> way_, minv_;
    std::vector<std::uint8_t> used_;
};

}  // namespace trulen::levels::solver
