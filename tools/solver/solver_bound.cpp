// The matching bound, from scratch per expanded state and per push after it.
#include "solver/solver_bound.h"

#include <algorithm>
#include <climits>

namespace trulen::levels::solver {

Matcher::Matcher(const SolverBoard& b) : b_(b), n_(b.crate_count), table_(&b.with_player) {
    const auto n1 = static_cast<std::size_t>(n_ + 1);
    cost_.assign(n1 * n1, 0);
    others_.assign(n1 * n1, 0);
    u2_.assign(n1, 0);
    v2_.assign(n1, 0);
    p2_.assign(n1, 0);
    u_.assign(n1, 0);
    v_.assign(n1, 0);
    p_.assign(n1, 0);
    way_.assign(n1, 0);
    minv_.assign(n1, 0);
    used_.assign(n1, 0);
    saved_row_.assign(n1, 0);
}

void Matcher::fill_row(int row, int square, int player, std::vector<int>& cost) const {
    int* out = &cost[row * (n_ + 1)];
    std::copy_n(table_->row(square, player), n_, out + 1);
}

// One augmenting path for `row`, which is unmatched and whose potential
// keeps every reduced cost of its row at zero or more.
void Matcher::augment(int row, const std::vector<int>& cost, std::vector<int>& u, std::vector<int>& v,
                      std::vector<int>& p) {
    const int w = n_ + 1;
    p[0] = row;
    int j0 = 0;
    std::fill(minv_.begin(), minv_.end(), INT_MAX);
    std::fill(used_.begin(), used_.end(), 0);
    do {
        used_[j0] = 1;
        const int i0 = p[j0];
        int delta = INT_MAX, j1 = 0;
        for (int j = 1; j <= n_; ++j) {
            if (used_[j]) continue;
            const int cur = cost[i0 * w + j] - u[i0] - v[j];
            if (cur < minv_[j]) minv_[j] = cur, way_[j] = j0;
            if (minv_[j] < delta) delta = minv_[j], j1 = j;
        }
        for (int j = 0; j <= n_; ++j) {
            if (used_[j]) {
                u[p[j]] += delta;
                v[j] -= delta;
            } else {
                minv_[j] -= delta;
            }
        }
        j0 = j1;
    } while (p[j0] != 0);
    do {
        const int j1 = way_[j0];
        p[j0] = p[j1];
        j0 = j1;
    } while (j0);
}

int Matcher::total(const std::vector<int>& cost, const std::vector<int>& p) const {
    int sum = 0;
    for (int j = 1; j <= n_; ++j)
        if (p[j] != 0) sum += cost[p[j] * (n_ + 1) + j];
    return std::min(sum, far);
}

void Matcher::stand(const SquareSet& frozen) {
    if (frozen == SquareSet{}) {
        table_ = &b_.with_player;
        return;
    }
    auto& slot = walled_[frozen];
    if (!slot) {
        slot = std::make_unique<PushTable>();
        player_distances(b_, frozen, *slot);
        table_bytes_ += slot->bytes() + 96;
    }
    table_ = slot.get();
}

int Matcher::match(const std::vector<int>& squares, int player) {
    for (int i = 1; i <= n_; ++i) fill_row(i, squares[i - 1], player, cost_);
    total_ = assign(cost_, n_, u_, v_, p_);
    return total_;
}

// A crate free of cost takes whatever place the others leave, so only the
// others are matched, to places of their own among all: the same total as
// with the free rows in, and fewer rows to augment.
int Matcher::match_others(const std::vector<int>& squares, int player, const SquareSet& free) {
    int rows = 0;
    for (int i = 1; i <= n_; ++i)
        if (!free.test(squares[i - 1])) fill_row(++rows, squares[i - 1], player, others_);
    return rows == 0 ? 0 : assign(others_, rows, u2_, v2_, p2_);
}

// The cheapest assignment of rows 1 .. `rows` of `cost` to distinct places
// among all n. A start that leaves few augmenting paths to search: each
// row's potential is its cheapest place (and, when every place is taken,
// each place's the cheapest reduced cost left in it), so no reduced cost is
// below zero; then each row takes a free place of reduced cost zero where it
// has one. Only the rows left over are augmented. With places to spare their
// potentials stay at zero, as the augmenting paths need for the places left
// free. The optimal total is the same whatever assignment reaches it, so the
// bound does not depend on this start.
int Matcher::assign(const std::vector<int>& cost, int rows, std::vector<int>& u, std::vector<int>& v,
                    std::vector<int>& p) {
    const int w = n_ + 1;
    std::fill(p.begin(), p.end(), 0);
    std::fill(v.begin(), v.end(), 0);
    u[0] = 0;
    for (int i = 1; i <= rows; ++i) u[i] = *std::min_element(cost.begin() + i * w + 1, cost.begin() + i * w + w);
    if (rows == n_)
        for (int j = 1; j <= n_; ++j) {
            int least = INT_MAX;
            for (int i = 1; i <= n_; ++i) least = std::min(least, cost[i * w + j] - u[i]);
            v[j] = least;
        }
    unmatched_.clear();
    for (int i = 1; i <= rows; ++i) {
        int j = 1;
        while (j <= n_ && (p[j] != 0 || cost[i * w + j] - u[i] - v[j] != 0)) ++j;
        if (j <= n_)
            p[j] = i;
        else
            unmatched_.push_back(i);
    }
    for (int i : unmatched_) augment(i, cost, u, v, p);
    return total(cost, p);
}

int Matcher::after_crate_moved(int row, int player, int to) {
    const int i = row + 1, w = n_ + 1;
    if (total_ < far) {
        int column = 1;
        while (p_[column] != i) ++column;
        const int was = cost_[i * w + column];
        const int now = table_->pushes(column - 1, to, player);
        if (now == was - 1) return total_ - 1;
    }
    // The parent's cost matrix takes the moved crate's row for this one call
    // and gets its own back after it: the other rows are shared.
    std::copy_n(cost_.begin() + i * w, w, saved_row_.begin());
    u2_ = u_;
    v2_ = v_;
    p2_ = p_;
    fill_row(i, to, player, cost_);
    for (int j = 1; j <= n_; ++j)
        if (p2_[j] == i) p2_[j] = 0;
    // The other rows' reduced costs are untouched; the new row's potential is
    // its smallest reduced cost, so that none of them goes below zero.
    int least = INT_MAX;
    for (int j = 1; j <= n_; ++j) least = std::min(least, cost_[i * w + j] - v2_[j]);
    u2_[i] = least;
    augment(i, cost_, u2_, v2_, p2_);
    const int sum = total(cost_, p2_);
    std::copy_n(saved_row_.begin(), w, cost_.begin() + i * w);
    return sum;
}

}  // namespace trulen::levels::solver
