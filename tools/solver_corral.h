// Corral pruning: a region the player cannot enter that must be opened first.
//
// A corral is a piece of free floor the player cannot reach, fenced by crates
// (its fence) and walls. When every push the player could make on a fence
// crate goes into the corral, is possible from where he stands now, and the
// corral is not already solved (a storage place in it, or a fence crate off
// its place), then some fewest-push solution next pushes one of those fence
// crates: whatever other pushes came first never touch the corral or its
// fence, so that push can be made first and the rest after it with as many
// pushes in all. Only those pushes are searched. With none of them possible
// the corral can never be opened: a deadlock. A fence push from or into
// another piece of unreached floor joins that piece to the corral (nothing
// outside can reach either before a fence push, so the argument holds for
// the union). Other pushes on the fence or a crate of another region in the
// way make the corral unusable here, never wrongly pruned. This
// keeps the fewest pushes, not the fewest moves, so only the search by reach
// uses it.
#pragma once

#include <vector>

#include "solver_board.h"

namespace trulen::levels::solver {

class Corrals {
public:
    explicit Corrals(const Board& b);

    enum class Verdict { AnyPush, OnlyInto, Deadlock };

    // With the player's reach already flooded: OnlyInto leaves in `fence` the
    // crates to push and in `inside` the squares they may go to.
    Verdict examine(const SquareSet& crates, const Reach& reach, SquareSet& fence, SquareSet& inside);

private:
    struct Region {
        SquareSet area, fence;
        bool open_goal = false;
    };

    const Board& b_;
    std::vector<std::uint32_t> label_;
    std::uint32_t stamp_ = 0;
    std::vector<int> area_;
    std::vector<Region> regions_;
};

}  // namespace trulen::levels::solver
