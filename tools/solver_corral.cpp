// Finding the corral whose fence has the fewest pushes to try.
#include "solver_corral.h"

namespace trulen::levels::solver {

Corrals::Corrals(const Board& b) : b_(b), label_(static_cast<std::size_t>(b.floor.size()), 0) {}

Corrals::Verdict Corrals::examine(const SquareSet& crates, const Reach& reach, SquareSet& fence, SquareSet& inside) {
    const int n = b_.floor.size();
    const std::uint32_t first = stamp_ + 1;  // labels of this call's corrals start here
    int best = -1;
    for (int start = 0; start < n; ++start) {
        if (crates.test(start) || reach.reached(start) || label_[static_cast<std::size_t>(start)] >= first) continue;
        const std::uint32_t me = ++stamp_;
        area_.assign(1, start);
        label_[static_cast<std::size_t>(start)] = me;
        SquareSet around;
        bool open_goal = false;
        for (std::size_t k = 0; k < area_.size(); ++k) {
            const int s = area_[k];
            open_goal = open_goal || b_.targets.test(s);
            for (int d = 0; d < 4; ++d) {
                const int t = b_.next(s, d);
                if (t < 0) continue;
                if (crates.test(t)) {
                    around.set(t);
                } else if (label_[static_cast<std::size_t>(t)] != me) {
                    label_[static_cast<std::size_t>(t)] = me;
                    area_.push_back(t);
                }
            }
        }
        bool usable = true, needed = open_goal;
        int pushes = 0;
        around.each([&](int c) {
            if (!usable) return;
            needed = needed || !b_.targets.test(c);
            for (int d = 0; d < 4 && usable; ++d) {
                const int behind = b_.next(c, d ^ 1), to = b_.next(c, d);
                if (behind < 0 || to < 0 || label_[static_cast<std::size_t>(behind)] == me) continue;
                if (crates.test(behind)) {
                    usable = around.test(behind);  // a fence crate moves only by a fence push
                    continue;
                }
                if (!reach.reached(behind)) {
                    usable = false;
                    continue;
                }
                if (crates.test(to)) {
                    usable = around.test(to);
                    continue;
                }
                if (label_[static_cast<std::size_t>(to)] != me) {
                    usable = false;
                    continue;
                }
                pushes += b_.is_live(to) ? 1 : 0;
            }
        });
        if (!usable || !needed) continue;
        if (pushes == 0) return Verdict::Deadlock;
        if (best < 0 || pushes < best) {
            best = pushes;
            fence = around;
            inside = SquareSet{};
            for (int s : area_) inside.set(s);
        }
    }
    return best < 0 ? Verdict::AnyPush : Verdict::OnlyInto;
}

}  // namespace trulen::levels::solver
