// The freeze test.
#include "solver/solver_deadlock.h"

namespace trulen::levels::solver {

// Tests recursively whether a crate is blocked on both axes, with walls_ marking the crates
// already under test so that two leaning on each other cannot recurse forever.
bool Deadlocks::frozen_off_target(int to, const SquareSet& crates) {
    bool off = false;
    return frozen(to, crates, off) && off;
}

SquareSet Deadlocks::frozen_on_targets(const SquareSet& crates) {
    SquareSet out;
    crates.each([&](int s) {
        bool off = false;
        if (b_.targets.test(s) && frozen(s, crates, off)) out.set(s);
    });
    return out;
}

bool Deadlocks::frozen(int s, const SquareSet& crates, bool& loose) {
    walls_.set(s);
    bool off = !b_.targets.test(s);
    bool stuck = true;
    for (int axis = 0; axis < 2 && stuck; ++axis) {
        const int a = b_.next(s, 2 * axis), c = b_.next(s, 2 * axis + 1);
        // One dead square is not enough to block an axis, since the crate could still be pushed to
        // the other side.
        bool blocked = a < 0 || c < 0 || walls_.test(a) || walls_.test(c) || (!b_.is_live(a) && !b_.is_live(c));
        if (!blocked) {
            bool sub_a = false, sub_c = false;
            if (crates.test(a) && frozen(a, crates, sub_a)) {
                blocked = true;
                off = off || sub_a;
            } else if (crates.test(c) && frozen(c, crates, sub_c)) {
                blocked = true;
                off = off || sub_c;
            }
        }
        stuck = blocked;
    }
    // Unmarked on the way out, so walls_ is empty again when the outermost call returns.
    walls_.reset(s);
    loose = stuck && off;
    return stuck;
}

}  // namespace trulen::levels::solver
