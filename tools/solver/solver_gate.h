// Gates: one-wide squares that a crate, once pushed onto them, must be pushed
// on through, and the push search's macro that takes it through at once.
//
// A square t is a gate along slot d when both its neighbours across that
// axis are walls, both next(t, d ^ 1) and next(t, d) are floor, and the floor
// without t holds no walk from the one to the other: t is the only link
// between the near side (the part of the floor without t that holds
// next(t, d ^ 1)) and the far side (the part that holds next(t, d)). A
// one-wide corridor that ends in a dead end is a row of gates, and so is the
// one-wide door of a goal room.
//
// The rule: a push that brings a crate onto a gate t in direction d leaves
// the player on s = next(t, d ^ 1), on the near side. When t is not a storage
// place, or the far side has a storage place without a crate, the crate is
// pushed on in direction d at once, a child of two pushes and more while the
// rule holds at its new square; when that push cannot be made (a crate or a
// dead square ahead) no solution passes the position.
//
// Keeps true: every position the rule skips or refuses has a solution of
// fewest pushes through the child it leaves, or none at all.
//
// Why the forced push keeps the fewest pushes (X the position right after
// the push onto t, σ any solution from X):
// 1. The player is on the near side, and with a crate on t he stays there:
//    t is the only way to the far side. So the crate on t can go neither
//    across (walls) nor back (the player would have to stand on the far side).
// 2. It moves again in σ: if t is not a storage place, because a solved
//    position has every crate on one; otherwise because the far side's empty
//    storage place gets a crate in the end, and every crate that could fill
//    it either waits on the far side, where no player comes while t is taken,
//    or comes in over t. By 1, its next push is on in direction d.
// 3. Until that push, the player walks only on the near side, and every push
//    takes a crate of the near side to a square of the near side (t is taken,
//    and the far side is out of his reach); next(t, d) stays as it was in X,
//    free and live, since σ pushes the crate onto it.
// 4. Let σ' be σ with that push moved to the front. It can be made in X (the
//    player on s, the square ahead free), and after it the near side holds the
//    same crates as in X and the player may walk on t as well: every push
//    σ made before it can still be made, in its order.
// 5. After them σ and σ' have the same crates, and the same player's region:
//    in σ he stands on t, in σ' somewhere on the near side that reaches s
//    (σ's push needed him there) and so t. The rest of σ plays on
//    unchanged: σ' is a solution from X of as many pushes whose first push
//    is the forced one.
// 6. So the position after the forced push is as good as X, and X need not
//    be stored; the same holds again at the next square while the rule holds
//    there. Where the forced push is impossible, by 2 and 3 there is no σ.
// The push search's A* counts such a child as the pushes it holds: the bound
// falls by at most one a push, so by at most their number over the child,
// and its argument (solver_search) holds as it stands.
#pragma once

#include <vector>

#include "solver/solver_board.h"

namespace trulen::levels::solver {

class Gates {
public:
    explicit Gates(const SolverBoard& b);

    // Whether a crate just pushed onto t in direction d, the other crates on
    // `crates` (the pushed one among them), must be pushed on at once.
    bool forced(int t, int d, const SquareSet& crates) const {
        const Gate& g = gates_[t * 4 + d];
        if (!g.gate) return false;
        if (!b_.targets.test(t)) return true;
        for (std::size_t k = 0; k < 4; ++k)
            if (g.far_targets.w[k] & ~crates.w[k]) return true;
        return false;
    }
    bool any() const { return any_; }

private:
    struct Gate {
        bool gate = false;
        SquareSet far_targets;  // the storage places of the far side
    };
    const SolverBoard& b_;
    std::vector<Gate> gates_;  // [square * 4 + slot]
    bool any_ = false;
};

}  // namespace trulen::levels::solver
