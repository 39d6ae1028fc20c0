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
//
// A corral can be dead although its fence can be pushed: every way of
// pushing its crates about may freeze one off a storage place or end where
// they can go no further. The crates of the fence, searched alone (all other
// crates taken away, from where the player stands), tell it: whatever the
// whole position's solution does, the same moves with the other crates
// missing are still possible (a push of a missing crate becomes a step onto
// the square it left) and bring those crates onto storage places. So when
// that small search runs out of positions before all of its crates stand on
// storage places, the position is dead. It is bounded (an unfinished one
// proves nothing) and asked only of corrals whose fence holds the crate just
// pushed (a corral the push did not touch had the same fence and the same
// player's room in the parent) and of small corrals only. Answers are kept
// by the fence and the player's room, and a dead answer's positions are all
// dead too. A dead position is dead for any search: the moves search's
// forward side asks too (solver_meet), with a smaller bound.
#pragma once

#include <vector>

#include "solver/solver_deadlock.h"

#include "solver/solver_board.h"

namespace trulen::levels::solver {

class Corrals {
public:
    // `sub_limit`: positions a search of a fence may meet before it gives up
    // (it then proves nothing).
    explicit Corrals(const SolverBoard& b, int sub_limit = 16);

    enum class Verdict { AnyPush, OnlyInto, Deadlock };

    // With the player's reach already flooded: OnlyInto leaves in `fence` the
    // crates to push and in `inside` the squares they may go to.
    Verdict examine(const SquareSet& crates, const Reach& reach, SquareSet& fence, SquareSet& inside);

    // Whether a corral next to the crate on `moved` (the one pushed last; any
    // corral when negative) is dead, its fence searched alone. `region` is the
    // lowest square of the player's reach, flooded already.
    bool dead_fence(const SquareSet& crates, const Reach& reach, int region, int moved);

    std::size_t bytes() const { return known_.bytes(); }

    // A corral of more squares is not searched: large ones are seldom dead,
    // and their floods cost more than the answers win.
    static constexpr std::size_t max_area = 24;

private:
    struct Region {
        SquareSet area, fence;
        bool open_goal = false;
    };

    // The player's square names his room in a position of the fence's crates
    // alone: any square of it will do, so the same answer may be kept under
    // the square that named his region among all crates.
    struct Position {
        SquareSet crates;
        int player;
        bool operator==(const Position&) const = default;
    };
    struct PositionHash {
        std::size_t operator()(const Position& p) const {
            return static_cast<std::size_t>((p.crates.w[0] * 0x9E3779B97F4A7C15ull ^ p.crates.w[1] * 0xC2B2AE3D27D4EB4Full ^
                                             p.crates.w[2] * 0x165667B19E3779F9ull ^ p.crates.w[3] ^
                                             static_cast<std::uint64_t>(p.player)) *
                                                0xFF51AFD7ED558CCDull >>
                                            20);
        }
    };

    // Answers kept by position: open addressing, grown to a cap and emptied
    // when full there (an answer lost is only asked again).
    class Answers {
    public:
        enum : std::uint8_t { unknown = 0, live = 1, dead = 2 };
        std::uint8_t find(const Position& p) const;
        void put(const Position& p, bool is_dead);
        std::size_t bytes() const { return slots_.capacity() * sizeof(Slot); }

    private:
        struct Slot {
            SquareSet crates;
            std::int16_t player = -1;
            std::uint8_t answer = unknown;
        };
        static constexpr std::size_t most = std::size_t{1} << 18;
        std::vector<Slot> slots_;
        std::size_t used_ = 0;
    };

    // Floods the free squares from `start` under a label of their own (into
    // area_), until more than `most` are found; answers the crates around.
    SquareSet flood(int start, const SquareSet& crates, std::size_t most);

    // Whether `crates` alone, with the player on `player` (any square of the
    // room he has with all crates there), can never all be brought onto
    // storage places; false when the search was cut short.
    bool never_stored(const SquareSet& crates, int player);

    const SolverBoard& b_;
    int sub_limit_;
    std::vector<std::uint32_t> label_;
    std::uint32_t stamp_ = 0;
    std::vector<int> area_;
    std::vector<Region> regions_;
    // The search of a fence.
    Deadlocks deadlocks_;
    Reach reach_;
    std::vector<int> nearest_;  // pushes from each square to the nearest storage place
    std::vector<Position> seen_;
    std::vector<std::uint32_t> slots_;
    Answers known_;
};

}  // namespace trulen::levels::solver
