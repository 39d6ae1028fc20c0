// The search for the fewest pushes: A* over pushes.
//
// A state is the crates plus the player's region (named by its lowest
// square): walking inside a region costs no push, so one state stands for
// every square of it. A child is one push of a crate the region touches.
// The open states wait in buckets by depth plus bound, and among equal sums
// the deepest first, the earliest stored first within one depth, a state's
// children stored in the order its Order names (the end of this header).
//
// Keeps true:
// 1. A stored state's depth is the fewest pushes to it found so far, and its
//    parent link spells out a path of that many pushes from the start.
// 2. Every open state has an entry in the bucket of its depth plus bound;
//    an entry whose state is closed or has since got a smaller depth is
//    stale and skipped when it comes up.
// 3. The bound never exceeds the pushes still needed, and it is 0 only where
//    every crate stands on a storage place. It is the matching (solver_bound,
//    consistent: a push lowers it by one at most), raised for crates that
//    must step aside for a crate beside them (solver_aside), where groups of
//    crates in each other's way need more (solver_group) and by conflicts of
//    crates side by side and the parity (solver_conflict), none of them
//    consistent; each raise is a bound of its own and the larger is taken.
//    A child's is never below its parent's less the pushes it holds (the
//    parent needs at most those more than the child).
// 4. A closed state has been expanded with its depth. A state reached with
//    fewer pushes than it holds takes them and is opened again, closed or
//    not; a state whose groups or conflicts raise its bound when it is taken
//    out is opened again under the higher sum, unexpanded.
//
// Why the first solved state taken out has the fewest pushes, P:
// 1. The pruning removes no solution of fewest pushes: dead squares and
//    frozen crates off storage places (solver_deadlock), dead corrals
//    (solver_corral), groups that can never be stored (solver_group) and
//    crates that must step aside and cannot (solver_aside) are positions no
//    solution passes; corral pruning keeps at least one fewest-push
//    solution from each state it prunes (its argument is in
//    solver_corral), and so does a crate pushed on through a gate
//    (solver_gate), a child of as many pushes as it holds, over which the
//    bound falls by no more. A crate frozen on a storage place only makes
//    the bound larger (solver_bound), never wrong. So some solution of P
//    pushes passes only children the search makes.
// 2. Until a solved state is taken out, one of that solution's states is open
//    with its fewest pushes from the start as its depth: the start is stored
//    with depth 0; take the solution's first state not closed with its
//    fewest pushes. The state before it on the solution was, so it was
//    expanded with them, and this one got them then (a new state, or by 4
//    above, opened again if it was closed). Its sum is at most its depth plus
//    the pushes still needed (3 above): at most P.
// 3. The buckets give out the lowest sum first (a sum lower than the lowest
//    so far, after a state was opened again, is given out next), and a
//    solved state's sum is its depth (bound 0). So no solved state of more
//    than P pushes comes out while the state of 2 waits: the first one out
//    has P, and its parent links are the pushes.
// 4. A start with a crate already frozen off its storage place (solver_deadlock)
//    has no solution: the search says so without a state.
// 5. When the buckets run empty without a solved state, no position reachable
//    from the start (less the pruned ones, none of them on a solution) is
//    solved: the level is unsolvable.
// A state may be expanded more than once (opened again with fewer pushes);
// that costs time, never the answer.
//
// The tie order decides nothing about the answer (step 3 needs only that the
// sums come out in order), only how many states are expanded on the way.
// Where the bound is exact at the start, as in a long corridor filled in one
// order, pushing the crate pushed last again first (Order::SameCrateFirst)
// takes each crate to its place before the next and never stacks two crates
// in a narrow way where the player can no longer get behind the first; in
// open rooms it can follow one crate into a dead end that the order as
// generated never enters. solve() runs it alone first within a small budget
// of states (SolveLimits::same_crate_states); past it the order as generated
// joins from the start, a search with a table of its own and without the
// conflicts' raise (3 above: each search's bound is a bound, whichever
// raises it takes part), and the two go on side by side in steps of states, one of the first order's for every two
// of the other's (run() pauses at a number of states and goes on where it
// stopped). Steps 1 to 5 hold for either order, so whichever takes out a
// solved state first has P pushes, and either finds the level unsolvable
// only when it is; a search cut short by its limit says nothing. Side by
// side, the pair costs at most three times the states of the first order
// where it wins, and half as much again as the other where that one wins.
//
// No walks are counted here (the records' walks stay 0 and the floods keep no
// distances): the solution's walks are spelled out from its pushes, and the
// fewest among the P-push solutions are the moves search's (solver_meet).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "solver/solver.h"
#include "solver/solver_aside.h"
#include "solver/solver_board.h"
#include "solver/solver_bound.h"
#include "solver/solver_conflict.h"
#include "solver/solver_corral.h"
#include "solver/solver_deadlock.h"
#include "solver/solver_gate.h"
#include "solver/solver_group.h"
#include "solver/solver_table.h"

namespace trulen::levels::solver {

// Paused: at the number of states run() was given; run() again goes on.
enum class Outcome { Found, Exhausted, Limit, Paused };

class Search {
public:
    // The tie order among a state's children: as generated, or the pushes
    // of the crate pushed last first (Order::SameCrateFirst).
    enum class Order { AsGenerated, SameCrateFirst };
    // `groups`: the answers of groups of crates, shared with the other
    // order's search (an answer depends only on the group, its crates'
    // squares and the player's region, never on the search that asked).
    Search(const SolverBoard& b, GroupPushes& groups, const SolveLimits& limits,
           std::chrono::steady_clock::time_point deadline, Order order = Order::AsGenerated);

    // Searches until it ends or stores `pause_at` states; again to go on.
    Outcome run(std::uint64_t pause_at = UINT64_MAX);
    // A new limit of states for the rest of the search.
    void allow(std::uint64_t states) { limits_.max_states = states; }
    bool out_of_memory() const { return out_of_memory_; }
    std::size_t states() const { return table_.size(); }
    // Not counting the shared groups' answers (GroupPushes::peak_bytes).
    std::size_t peak_bytes() const { return peak_bytes_; }
    // The pushes of the path found: (square of the crate, direction).
    std::vector<std::pair<int, int>> pushes() const;

private:
    Outcome search(std::uint64_t pause_at);
    bool started_ = false;
    std::uint64_t pops_ = 0;
    bool expand(std::uint32_t index);
    int region_after_push(int parent_first, int s, int to, const SquareSet& child);
    int lifted_bound(int player);
    int with_asides(int matched, const SquareSet& crates, int player) const;
    int groups_by(const std::vector<SquareSet>& first, const std::vector<SquareSet>& then, int player,
                  SquareSet& taken);
    void queue(std::uint32_t index);
    void note_bytes();

    const SolverBoard& b_;
    SolveLimits limits_;
    Order order_;
    std::chrono::steady_clock::time_point deadline_;
    Matcher matcher_;
    Deadlocks deadlocks_;
    Corrals corrals_;
    Gates gates_;
    Conflicts conflicts_;
    Asides asides_;
    GroupPushes& groups_;
    std::uint64_t group_spent_ = 0;  // the group states this search's questions cost
    StateTable table_;
    std::vector<std::uint8_t> lifted_;      // by record: its groups and conflicts were priced
    std::vector<SquareSet> fences_, runs_;  // groups to search, of the state being expanded
    std::vector<int> cluster_;
    // A group's state costs about a tenth of an expansion. Each search has
    // this allowance of its own and pays only for the groups it searches:
    // an answer the other order paid for is free, so sharing the answers
    // leaves each search at least its old allowance for new groups.
    static constexpr std::uint64_t group_allowance = 20'000, group_states_per_expansion = 10;
    // The open states by depth plus bound, then by depth, one bucket for
    // each pair: the lowest sum first and among equals the deepest, within a
    // bucket the earliest stored. An entry is stale once its state is closed
    // or reached with fewer pushes.
    std::vector<std::vector<std::deque<std::uint32_t>>> open_;
    std::size_t open_entries_ = 0, lowest_ = 0;
    bool pop(std::uint32_t& index);
    Reach parent_reach_, child_reach_;
    SquareSet crates_;       // of the state being expanded
    std::vector<int> rows_;  // its crates' squares in rising order
    std::vector<std::uint8_t> key_;
    struct Child {
        int row, from, to, player;  // the pushed crate's row and squares, the player's region after it
        int pushes, stand;          // more than one where a gate takes the crate on; the player's square after
        std::uint64_t hash;
    };
    std::vector<Child> children_;  // of the state being expanded
    std::uint32_t goal_ = StateTable::none;
    std::size_t peak_bytes_ = 0;
    bool out_of_memory_ = false;
};

}  // namespace trulen::levels::solver
