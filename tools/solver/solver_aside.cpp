// The raise for crates that must step aside.
#include "solver/solver_aside.h"

#include <algorithm>

namespace trulen::levels::solver {

Asides::Asides(const SolverBoard& b) : b_(b), waiting_(static_cast<std::size_t>(b.floor.size()), 0) {
    for (int s = 0; s < b.floor.size(); ++s)
        for (int d = 0; d < 4; ++d)
            if (const int a = b.next(s, d); a >= 0 && !b.targets.test(a) && waits_for(a, s)) {
                waiting_[s] |= static_cast<std::uint8_t>(1 << d);
                blockers_.set(s);
            }
}

bool Asides::waits_for(int a, int b) const {
    bool by_b = false;
    for (int d = 0; d < 4; ++d) {
        const int behind = b_.next(a, d ^ 1), to = b_.next(a, d);
        if (behind < 0 || to < 0 || !b_.is_live(to)) continue;
        if (behind != b && to != b) return false;
        by_b = true;
    }
    return by_b;
}

int Asides::raise(const SquareSet& crates, int player, const PushTable& table) const {
    const int places = static_cast<int>(b_.target_list.size());
    SquareSet blockers;
    for (std::size_t k = 0; k < blockers.w.size(); ++k) blockers.w[k] = crates.w[k] & blockers_.w[k];
    int sum = 0;
    blockers.each([&](int b) {
        if (sum >= far) return;
        // The axes B cannot push along while a waiting crate stays beside it.
        bool barred[2] = {false, false};
        for (int d = 0; d < 4; ++d)
            if ((waiting_[b] >> d & 1) != 0 && crates.test(b_.next(b, d))) barred[d >> 1] = true;
        if (!barred[0] && !barred[1]) return;
        int firsts[4], count = 0;
        for (int d = 0; d < 4; ++d) {
            const int behind = b_.next(b, d ^ 1), to = b_.next(b, d);
            if (!barred[d >> 1] && behind >= 0 && to >= 0 && b_.is_live(to)) firsts[count++] = to;
        }
        if (count == 0) {
            sum = far;
            return;
        }
        // A place no push across leads to is one B never ends on: it does
        // not lower the raise, and with none left B is never stored.
        int least = far;
        for (int g = 0; g < places && least > 0; ++g) {
            const int now = table.pushes(g, b, player);
            if (now >= far) continue;
            int after = far;
            for (int k = 0; k < count; ++k) after = std::min(after, table.pushes(g, firsts[k], b));
            if (after < far) least = std::min(least, 1 + after - now);
        }
        sum = least >= far ? far : std::min(far, sum + std::max(least, 0));
    });
    return sum;
}

}  // namespace trulen::levels::solver
