// The raise for crates that must step aside.
#include "solver/solver_aside.h"

#include <algorithm>

namespace trulen::levels::solver {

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
    int sum = 0;
    crates.each([&](int b) {
        if (sum >= far) return;
        // The axes B cannot push along while a waiting crate stays beside it.
        bool barred[2] = {false, false};
        for (int d = 0; d < 4; ++d) {
            const int a = b_.next(b, d);
            if (a >= 0 && crates.test(a) && !b_.targets.test(a) && waits_for(a, b)) barred[d >> 1] = true;
        }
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
