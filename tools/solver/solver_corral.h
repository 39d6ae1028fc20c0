// Corral pruning: a region the player cannot enter that must be opened first.
//
// A corral is a piece of free floor the player cannot reach, fenced by crates
// (its fence) and walls.
//
// Keeps true: of an expanded state's pushes, examine() drops only pushes
// whose loss leaves at least one fewest-push solution from that state (when
// it has one), and calls Deadlock only a state that has none. dead_fence()
// answers true only for a position without a solution.
//
// Why examine() may keep only the fence pushes of one corral (OnlyInto):
// 1. Take a corral whose fence crates can be pushed only into it, each such
//    push possible from where the player stands now, that is not solved yet
//    (a free storage place in it, or a fence crate off its place), and that
//    no other crate reaches into. A fence push from or into another piece of
//    unreached floor joins that piece to the corral: nothing outside reaches
//    either before a fence push, so all below holds for the union. A corral
//    with another kind of push on its fence is unusable here, never pruned.
// 2. Every solution pushes a fence crate at some time: the corral is not
//    solved, and nothing gets into it before a fence crate moves.
// 3. Take a solution's first fence push. The pushes before it never touch the
//    corral or its fence, and that push is possible now; made first, it
//    leaves each of the earlier ones possible (the crate goes into the
//    corral, where the player never walked before it). So a solution with as
//    many pushes starts with a fence push.
// 4. Hence only one corral's fence pushes need be searched (the corral with
//    the fewest), and a corral with none possible can never be opened: a
//    deadlock.
// This keeps the fewest pushes, not the fewest walks, so only the push search
// uses it.
//
// Why dead_fence() may call a position dead although its fence can be pushed:
// 1. Take the fence crates of a small corral alone (all other crates taken
//    away), the player where he stands.
// 2. Whatever a solution of the whole position does, the same moves with the
//    other crates missing are still possible (a push of a missing crate
//    becomes a walk onto the square it left) and end with the fence crates
//    on storage places.
// 3. So when a search of the fence crates alone runs out of positions before
//    all of them stand on storage places, the whole position is dead. The
//    search is bounded; one cut short proves nothing.
// 4. It is asked only of corrals next to the crate pushed last: any other one
//    had the same fence and the same player's region in the parent, which was
//    asked already. A crate taken on through a gate (solver_gate) leaves only
//    squares the player then reaches, so the same holds for it.
// 5. Answers are kept by the fence's crates and the player's square, and
//    every position a dead search met reaches only positions it met, so they
//    are all kept as dead too.
// A dead position is dead for any search: the moves search's forward side
// asks too (solver_meet), with a smaller bound.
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

    // A piece of free floor the player cannot reach, the crates around it,
    // and whether it holds a free storage place.
    struct Region {
        SquareSet area, fence;
        bool open_goal = false;
    };
    // The pieces the last examine() found, each as flooded (before a fence
    // push joined any two).
    const std::vector<Region>& regions() const { return regions_; }

private:
    // The player's square names his region in a position of the fence's crates
    // alone: any square of it will do, so the same answer may be kept under
    // the square that named his region among all crates.
    struct Position {
        SquareSet crates;
        int player;
        bool operator==(const Position&) const = default;
    };
    // A small value (never 0) kept by position: open addressing, grown to a
    // cap and emptied when full there (a value lost is only asked again).
    // The answers of past fence searches and the positions one search has met.
    class PositionTable {
    public:
        std::uint8_t find(const Position& p) const;  // 0 for none
        void put(const Position& p, std::uint8_t value);
        void reset(std::size_t slots);  // empty, with that many slots (a power of two)
        std::size_t bytes() const { return slots_.capacity() * sizeof(Slot); }

    private:
        struct Slot {
            SquareSet crates;
            std::int16_t player = -1;
            std::uint8_t value = 0;
        };
        static std::size_t slot_of(const Position& p) {
            return static_cast<std::size_t>(hash_squares(p.crates, p.player));
        }
        static constexpr std::size_t most = std::size_t{1} << 18;
        std::vector<Slot> slots_;
        std::size_t used_ = 0;
    };
    enum : std::uint8_t { unknown = 0, answer_live = 1, answer_dead = 2 };

    // Floods the free squares from `start` under a label of their own (into
    // area_), until more than `most` are found; answers the crates around.
    SquareSet flood(int start, const SquareSet& crates, std::size_t most);

    // Whether `crates` alone, with the player on `player` (any square of the
    // region he has with all crates there), can never all be brought onto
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
    std::vector<int> nearest_;    // pushes from each square to the nearest storage place
    std::vector<Position> seen_;  // in the order met
    PositionTable met_;           // the same, to look up
    PositionTable known_;
};

}  // namespace trulen::levels::solver
