// The search of a group of crates alone, and the answers kept by group.
#include "solver/solver_group.h"

#include <algorithm>
#include <unordered_set>

namespace trulen::levels::solver {

GroupPushes::GroupPushes(const SolverBoard& b, int limit)
    : b_(b), limit_(limit), deadlocks_(b), reach_(b.floor, Reach::Walks::Uncounted) {}

int GroupPushes::estimate(const SquareSet& group, int player) const {
    int sum = 0;
    const auto places = static_cast<std::ptrdiff_t>(b_.target_list.size());
    group.each([&](int s) {
        const int* row = b_.with_player.row(s, player);
        sum = std::min(sum + (places == 0 ? far : *std::min_element(row, row + places)), far);
    });
    return sum;
}

std::size_t GroupPushes::bytes() const {
    // The tables' nodes, roughly: the key and a value, a link, the hash.
    constexpr std::size_t per_entry = sizeof(Position) + 3 * sizeof(void*);
    return (index_.size() + taken_.size() + known_.size()) * per_entry + nodes_.capacity() * sizeof(Node);
}

int GroupPushes::least(const SquareSet& group, int player, bool may_search) {
    // Kept under the square asked for and under the region's name in the
    // group alone: asked again from that square, no flood is needed.
    const Position asked{group, player};
    if (const auto it = known_.find(asked); it != known_.end()) return it->second;
    const Position root{group, reach_.run(group, player)};
    int answer = unknown;
    if (const auto it = known_.find(root); it != known_.end()) {
        answer = it->second;
    } else {
        if (!may_search) return unknown;
        answer = search(root);
        spent_ += nodes_.size();
    }
    // The answers are kept until there are many; one lost is only searched again.
    if (known_.size() >= (std::size_t{1} << 19)) known_.clear();
    known_.emplace(root, answer);
    known_.emplace(asked, answer);
    peak_bytes_ = std::max(peak_bytes_, bytes());
    return answer;
}

int GroupPushes::search(const Position& root) {
    nodes_.clear();
    index_.clear();
    taken_.clear();
    for (auto& bucket : open_) bucket.clear();
    const int h0 = estimate(root.crates, root.player);
    if (h0 >= far) return far;
    // A child is met under the square its crate left; it is named by its
    // region's lowest square only when taken out, which floods it anyway.
    auto open = [&](const Position& p, int depth, int h) {
        const auto [it, fresh] = index_.try_emplace(p, static_cast<int>(nodes_.size()));
        if (!fresh) {
            Node& n = nodes_[it->second];
            if (n.closed || n.depth <= depth) return;
            n.depth = depth;
        } else {
            nodes_.push_back({p, depth, h, false});
        }
        const auto f = static_cast<std::size_t>(depth + h);
        if (f >= open_.size()) open_.resize(f + 1);
        open_[f].push_back(it->second);
    };
    open(root, 0, h0);
    for (std::size_t f = static_cast<std::size_t>(h0); f < open_.size(); ++f) {
        while (!open_[f].empty()) {
            const int i = open_[f].back();
            open_[f].pop_back();
            Node& n = nodes_[i];
            if (n.closed || static_cast<std::size_t>(n.depth + n.estimate) != f) continue;
            n.closed = true;
            const SquareSet crates = n.at.crates;
            const int depth = n.depth;
            // The estimate is consistent and the same on every square of a
            // region: the first of a region's names taken out has its fewest
            // pushes.
            if (!taken_.insert(Position{crates, reach_.run(crates, n.at.player)}).second) continue;
            if (f == static_cast<std::size_t>(depth)) return depth;  // every crate on a storage place
            if (nodes_.size() >= static_cast<std::size_t>(limit_)) return static_cast<int>(f);
            crates.each([&](int s) {
                for (int d = 0; d < 4; ++d) {
                    const int behind = b_.next(s, d ^ 1), to = b_.next(s, d);
                    if (behind < 0 || to < 0 || !reach_.reached(behind) || crates.test(to) || !b_.is_live(to)) continue;
                    SquareSet child = crates;
                    child.reset(s);
                    child.set(to);
                    if (deadlocks_.frozen_off_target(to, child)) continue;
                    const int h = estimate(child, s);
                    if (h < far) open(Position{child, s}, depth + 1, h);
                }
            });
        }
    }
    return far;
}

}  // namespace trulen::levels::solver
