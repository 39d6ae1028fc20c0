// Finding the gates of a room once, before the search.
#include "solver/solver_gate.h"

namespace trulen::levels::solver {

Gates::Gates(const SolverBoard& b) : b_(b), gates_(static_cast<std::size_t>(b.floor.size()) * 4) {
    Reach reach(b.floor);
    for (int t = 0; t < b.floor.size(); ++t) {
        for (int d = 0; d < 4; d += 2) {
            // d and d ^ 1 are one axis (up and down, left and right); the other
            // two slots are the axis across.
            const int across = d ^ 2;
            if (b.next(t, across) >= 0 || b.next(t, across ^ 1) >= 0) continue;
            const int one = b.next(t, d), other = b.next(t, d ^ 1);
            if (one < 0 || other < 0) continue;
            SquareSet walls;
            walls.set(t);
            reach.run(walls, one);
            if (reach.reached(other)) continue;
            // The far side of a push in slot d is the part that holds next(t, d).
            auto far_side = [&](int slot, int from) {
                Gate& g = gates_[t * 4 + slot];
                g.gate = true;
                reach.run(walls, from);
                for (int k = 0; k < reach.count(); ++k)
                    if (b.targets.test(reach.order()[k])) g.far_targets.set(reach.order()[k]);
            };
            far_side(d, one);
            far_side(d ^ 1, other);
            any_ = true;
        }
    }
}

}  // namespace trulen::levels::solver
