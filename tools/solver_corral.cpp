// Finding the corral whose fence has the fewest pushes to try.
#include "solver_corral.h"

namespace trulen::levels::solver {

Corrals::Corrals(const Board& b) : b_(b), label_(static_cast<std::size_t>(b.floor.size()), 0) {}

Corrals::Verdict Corrals::examine(const SquareSet& crates, const Reach& reach, SquareSet& fence, SquareSet& inside) {
    const int n = b_.floor.size();
    // Every piece of free floor the player cannot reach, with its fence.
    const std::uint32_t first = stamp_ + 1;
    regions_.clear();
    for (int start = 0; start < n; ++start) {
        if (crates.test(start) || reach.reached(start) || label_[static_cast<std::size_t>(start)] >= first) continue;
        const std::uint32_t me = ++stamp_;
        Region r;
        area_.assign(1, start);
        label_[static_cast<std::size_t>(start)] = me;
        for (std::size_t k = 0; k < area_.size(); ++k) {
            const int s = area_[k];
            r.area.set(s);
            r.open_goal = r.open_goal || b_.targets.test(s);
            for (int d = 0; d < 4; ++d) {
                const int t = b_.next(s, d);
                if (t < 0) continue;
                if (crates.test(t)) {
                    r.fence.set(t);
                } else if (label_[static_cast<std::size_t>(t)] != me) {
                    label_[static_cast<std::size_t>(t)] = me;
                    area_.push_back(t);
                }
            }
        }
        regions_.push_back(r);
    }
    auto region_of = [&](int s) { return static_cast<int>(label_[static_cast<std::size_t>(s)] - first); };
    int best = -1;
    for (std::size_t seed = 0; seed < regions_.size(); ++seed) {
        // Grow the corral by the regions its fence pushes come from or go to
        // until its fence has none that leave it, or give it up.
        SquareSet area = regions_[seed].area, around = regions_[seed].fence;
        bool open_goal = regions_[seed].open_goal;
        bool usable = true, grown = true;
        int pushes = 0;
        while (usable && grown) {
            grown = false;
            pushes = 0;
            around.each([&](int c) {
                if (!usable || grown) return;
                for (int d = 0; d < 4 && usable && !grown; ++d) {
                    const int behind = b_.next(c, d ^ 1), to = b_.next(c, d);
                    if (behind < 0 || to < 0 || area.test(behind)) continue;
                    if (crates.test(behind)) {
                        usable = around.test(behind);  // a fence crate moves only by a fence push
                        continue;
                    }
                    // A push from or into another piece of unreached floor:
                    // the two are one corral.
                    int other = -1;
                    if (!reach.reached(behind)) other = region_of(behind);
                    else if (!crates.test(to) && !area.test(to) && !reach.reached(to)) other = region_of(to);
                    if (other >= 0) {
                        const Region& o = regions_[static_cast<std::size_t>(other)];
                        area |= o.area;
                        around |= o.fence;
                        open_goal = open_goal || o.open_goal;
                        grown = true;
                        continue;
                    }
                    if (crates.test(to)) {
                        usable = around.test(to);
                        continue;
                    }
                    if (!area.test(to)) {
                        usable = false;  // a push out to where the player walks
                        continue;
                    }
                    pushes += b_.is_live(to) ? 1 : 0;
                }
            });
        }
        if (!usable) continue;
        bool needed = open_goal;
        around.each([&](int c) { needed = needed || !b_.targets.test(c); });
        if (!needed) continue;
        if (pushes == 0) return Verdict::Deadlock;
        if (best < 0 || pushes < best) {
            best = pushes;
            fence = around;
            inside = area;
        }
    }
    return best < 0 ? Verdict::AnyPush : Verdict::OnlyInto;
}

}  // namespace trulen::levels::solver
