// The fewest moves among the fewest-push solutions: a search from both ends.
//
// Once the fewest pushes P are known, every solution left has exactly P
// pushes, so the fewest moves are the fewest walks. Two Dijkstra searches by
// walks run towards each other:
// - forward from the start by pushes, a state being the crates and the square
//   the last push left the player on (the start's square for the root), a
//   child costing the walks to the square behind the crate;
// - backward from the solved position by pulls, a state being the crates and
//   the square the player pushes from next, its roots every position one
//   pull from solved, a child costing the walks from where the pull leaves
//   the player to the parent's square.
// A state's depth is its pushes from the start, or on the backward side its
// pulls from the solved position (each pull one push of the solution, so a
// forward and a backward state with the same crates make a solution when
// their depths add up to P).
//
// Keeps true:
// 1. Only states of depth plus bound at most P are stored (the backward bound
//    matches the crates to the start's crate squares); no other state lies on
//    a P-push solution.
// 2. A stored state's label is its (depth, walks), best first by fewer depth
//    and then fewer walks, and its parent link spells out a path with that
//    label; an open state has an entry in the bucket of its walks (entries
//    whose state is closed or whose walks have since changed are stale).
// 3. Each side takes its states out in order of walks, never falling: a
//    child's walks are its parent's or more, also for a state opened again.
// 4. best_ is the walks of a whole P-push solution: the caller's (the push
//    search's, its walks the fewest to each push in turn) to begin with, then
//    each one found with fewer. On expanding a state, each state of the other
//    side with the same crates, a player's square in the expanded one's
//    region, and depths adding up to P is joined to it, the walk between the
//    two squares counted; a forward state that is solved is one by itself.
// 5. Each side's filter holds a name for every record's crate set at the
//    record's depth, the same name for all images of the set under that
//    side's maps (solver_symmetry). A crate set whose name at the depth
//    sought is not in the other side's filter has no record there with any
//    player's square, so the look-ups of step 4 are skipped for it and no
//    join is lost. (A name in the filter may belong to another set: then the
//    look-ups run and find nothing.)
//
// Why a state reached with fewer pushes is searched again, even when closed:
// 1. On a solution of exactly P pushes, the part up to any of its states
//    uses the fewest pushes to that state: with fewer, the rest of that
//    solution would make a solution of fewer than P pushes.
// 2. So a state's fewest depth is the only one that can matter: reached with
//    fewer, it takes the new label and is opened again (its walks may be
//    more than before). Reached with the same depth and fewer walks it is
//    never closed already: by 3 above it would have come out at more walks
//    than the state expanded now.
//
// Why the stop rule proves the fewest walks (the loop stops when the smallest
// open walks of the two sides, tf and tb, add up to best_ or more, or when
// one side is empty and best_ is set):
// 1. Take any P-push solution with W walks, W < best_. Call F_i the forward
//    state after its i-th push (F_0 the start) and B_i the backward state
//    before its (i+1)-th push (i from 0 to P - 1); f_i is the solution's walks
//    up to F_i, g_i its walks from B_i to the end, d_i the walk from F_i's
//    square to B_i's, so W = f_i + d_i + g_i, f never falls and g never rises
//    along the solution.
// 2. By step 1 of the argument above, each of these states has depth i (or
//    P - i pulls) on the solution, the fewest it can have, and passes the
//    bound test; nothing that prunes (dead positions) removes one.
// 3. Forward, the states F_0 .. F_a closed with a label at least as good as
//    the solution's (depth i, walks at most f_i) form a prefix: when F_i is
//    expanded with such a label, F_(i+1) gets one, and by step 3 of what it
//    keeps true it comes out with it, not with a worse one; a worse label
//    left from an earlier visit was replaced and the state opened again.
//    (a is -1 while none is.) If a < P, F_(a+1) is open with walks at most
//    f_(a+1), so tf <= f_(a+1).
//    Backward likewise: B_b .. B_(P-1) closed with good labels (b is P while
//    none is), and if b > 0, B_(b-1) open with walks at most g_(b-1), so
//    tb <= g_(b-1).
// 4. If some i has both F_i and B_i closed with good labels, the later of the
//    two to be expanded found the other (its square is next to a crate, or
//    the start's) and offered at most f_i + d_i + g_i = W. If F_P is reached
//    with a good label, it was offered by itself at f_P = W. Either way
//    best_ <= W, against W < best_.
// 5. Otherwise a + 1 <= b, and both sides are open on the solution:
//    tf + tb <= f_(a+1) + g_(b-1) <= W (for a + 1 = b that sum is exactly
//    f_b + g_(b-1) = W; for a + 1 < b, f and g only meet further in). So
//    tf + tb < best_ and neither side is empty: the loop goes on.
// So when it stops, no P-push solution has fewer walks than best_: the
// caller's solution is a fewest-moves one when none with fewer was found.
// The caller's walks are known from the start, so the rule can stop the
// search before the two sides have met at all.
//
// The side with fewer open states goes next, so each searches only about
// half the walks.
//
// In a room with mirror images (solver_symmetry) each side keeps one record
// for a state and its images: forward under the maps that keep the start,
// backward under those that keep the storage places and the start's crates,
// and a partner is looked up by the other side's folded key. The argument
// above holds on the folded graph, whose walk and push counts are the
// game's; the pushes are read back by replaying from the real start.
#pragma once

#include <chrono>
#include <deque>
#include <utility>
#include <vector>

#include "solver/solver.h"
#include "solver/solver_board.h"
#include "solver/solver_bound.h"
#include "solver/solver_corral.h"
#include "solver/solver_deadlock.h"
#include "solver/solver_symmetry.h"
#include "solver/solver_table.h"

namespace trulen::levels::solver {

class Meet {
public:
    // `known_walks`: the walks of a P-push solution the caller holds (or -1):
    // only fewer are looked for.
    Meet(const SolverBoard& b, int pushes, int known_walks, const SolveLimits& limits,
         std::chrono::steady_clock::time_point deadline);

    enum class Outcome { Proven, Found, Limit };
    // Proven: the fewest moves (those of the caller's solution when found()
    // is false); Found: a solution of P pushes with fewer walks than the
    // caller's, its moves not proven fewest; Limit: none better found.
    Outcome run();
    bool found() const { return best_forward_ != StateTable::none; }
    std::size_t states() const { return forward_.table.size() + backward_.table.size(); }
    std::size_t peak_bytes() const { return peak_bytes_; }
    // The pushes of the best solution found (when found()): (square of the
    // crate, direction).
    std::vector<std::pair<int, int>> pushes() const;

private:
    // The open states by their walks, one bucket for each count, the latest
    // on top; an entry is stale once its state is closed or walks differ.
    struct Side {
        explicit Side(int crates) : table(crates) {}
        StateTable table;
        // A filter of the crate sets stored, each with its depth: a set it
        // does not hold is stored with no player square, and one it holds
        // almost always is (one in about seventy is not).
        std::vector<std::uint64_t> sets;
        std::size_t set_count = 0;
        void note_set(std::uint64_t h);
        bool may_hold(std::uint64_t h) const;
        std::vector<std::deque<std::uint32_t>> buckets;
        std::size_t entries = 0;
        std::size_t lowest = 0;  // no bucket below holds an entry
        int top();               // the smallest walks of an open state, or -1 when none is left
        std::uint32_t pop();     // the state of top()
        std::size_t bytes() const {
            return table.bytes() + entries * sizeof(std::uint32_t) + buckets.size() * StateTable::empty_bucket_bytes +
                   sets.size() * sizeof(std::uint64_t);
        }
    };

    // A state of either side taken up for expanding: its crates unpacked, the
    // player's reach flooded, its partners on the other side looked for.
    struct Opened {
        int player = 0, depth = 0, walks = 0, region = 0;
        std::uint64_t crate_hash = 0;
    };
    Opened open_state(bool forward, std::uint32_t i);
    bool expand_forward(std::uint32_t i);
    bool expand_backward(std::uint32_t i);
    // Stores or improves a state of `side` reached with `depth` and `walks`:
    // the crate of `row` moved onto `to`, the player then on `player`.
    bool reach_state(Side& side, Matcher& matcher, int row, int player, int to, std::uint32_t parent, int depth,
                     int walks, std::uint64_t hash);
    // The children in children_ of the state `parent`, each at `depth`.
    bool settle(Side& side, Matcher& matcher, std::uint32_t parent, int depth);
    // The squares of the expanded state's region where a state of either
    // side can have its player, into candidates_.
    void gather_candidates();
    // The records of crates_ with each candidate's square on `side`, folded
    // under `group`, into `out` (none where there is no record).
    void look_up(const Side& side, Symmetry& group, std::uint64_t crate_hash, std::vector<std::uint32_t>& out);
    void partners(bool forward, std::uint32_t me, int depth, int walks, std::uint64_t crate_hash);
    void offer(int walks, std::uint32_t forward, std::uint32_t backward);
    // The filter's name for `crates` (squares) at `depth` on the side whose
    // records fold under `group`: the same for every image of the set.
    template <class Squares>
    std::uint64_t set_name(const Symmetry& group, const Squares& crates, int depth) const;
    // Records state i of `side` in its filter (the filter grows as needed).
    void note_record(Side& side, std::uint32_t i);
    // key_ in its side's canonical form (solver_symmetry); answers its hash.
    std::uint64_t fold(const Symmetry& group, std::uint64_t hash);
    std::vector<std::pair<int, int>> unfolded_pushes() const;
    void push_entry(Side& side, std::uint32_t i);
    void note_bytes();

    const SolverBoard& b_;
    SolverBoard reverse_;  // the start's crate squares as the backward search's storage places
    int push_count_;
    SolveLimits limits_;
    std::chrono::steady_clock::time_point deadline_;
    Matcher forward_matcher_, backward_matcher_;
    Deadlocks deadlocks_;
    Corrals corrals_;  // dead corrals, for the forward side
    Side forward_, backward_;
    // Mirror images share a record: forward ones under the maps that keep
    // the start, backward ones under those that keep its crates.
    Symmetry forward_fold_, backward_fold_;
    bool folding_;
    Reach reach_;
    SquareSet crates_, start_crates_;
    std::vector<int> rows_, candidates_;
    struct Child {
        int row, from, to, player, walks;  // the crate's row and squares, the player's square after it
        std::uint64_t hash;
    };
    std::vector<Child> children_;  // of the state being expanded
    std::vector<std::uint8_t> key_;
    std::vector<std::uint8_t> folded_;  // the folded keys of the children or partners being looked up
    std::vector<std::uint64_t> hashes_;
    std::vector<std::uint32_t> found_;  // the records of the candidates looked up
    int best_ = -1;                     // walks of the best solution found, or of the caller's
    std::uint32_t best_forward_ = StateTable::none, best_backward_ = StateTable::none;
    bool matched_ = false;  // the expanded state's matching is the matcher's parent
    int parent_player_ = 0;
    std::size_t peak_bytes_ = 0;
};

}  // namespace trulen::levels::solver
