// The fewest moves among the fewest-push solutions: a search from both ends.
//
// Once the fewest pushes P are known, every solution left has exactly P
// pushes, so the fewest moves are the fewest walking steps. Two searches by
// walking steps (Dijkstra) run towards each other: forward from the start,
// a state being the crates and the square where the last push left the
// player; backward from the solved position by pulls, a state being the
// crates and the square the player pushes from next. Both keep only states
// whose pushes so far plus a bound on those still needed stay within P (the
// backward bound matches crates to the crates' starting squares), and only
// the fewest pushes to a state can lie on such a solution, so a state reached
// later with fewer is searched again. A forward and a backward state with the
// same crates and the player's squares in one region, whose pushes add up to
// P, make a solution of the forward walks, the walk between the two squares
// and the backward walks. Each side looks for such partners whenever it
// expands a state; once the two smallest open walk counts add up to the best
// solution found, none with fewer walking steps is left: on any better one,
// the forward state after the last of its pushes the forward side has
// expanded and the backward state before the next one are either both
// expanded (and were joined by whichever came second) or each still open,
// with walks of at least its side's smallest. The side with fewer open
// states goes next, so each searches only about half the walks.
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
#include "solver/solver_table.h"

namespace trulen::levels::solver {

class Meet {
public:
    Meet(const SolverBoard& b, int pushes, const SolveLimits& limits, std::chrono::steady_clock::time_point deadline);

    enum class Outcome { Proven, Found, Limit };
    // Proven: the fewest moves; Found: a solution of P pushes, its moves not
    // proven fewest; Limit: none found.
    Outcome run();
    std::size_t states() const { return forward_.table.size() + backward_.table.size(); }
    std::size_t peak_bytes() const { return peak_bytes_; }
    // The pushes of the best solution found: (square of the crate, direction).
    std::vector<std::pair<int, int>> pushes() const;

private:
    // The open states by their walks, one bucket for each count, the latest
    // on top; an entry is stale once its state is closed or walks differ.
    struct Side {
        explicit Side(int crates) : table(crates) {}
        StateTable table;
        std::vector<std::deque<std::uint32_t>> buckets;
        std::size_t entries = 0;
        std::size_t lowest = 0;  // no bucket below holds an entry
        int top();               // the smallest walks of an open state, or -1 when none is left
        std::uint32_t pop();     // the state of top()
        std::size_t bytes() const { return table.bytes() + entries * sizeof(std::uint32_t) + buckets.size() * 640; }
    };

    // A state of either side taken up for expanding: its crates unpacked, the
    // player's reach flooded, its partners on the other side looked for.
    struct Opened {
        int player = 0, pushes = 0, walks = 0, region = 0;
        std::uint64_t crate_hash = 0;
    };
    Opened open_state(bool forward, std::uint32_t i);
    bool expand_forward(std::uint32_t i);
    bool expand_backward(std::uint32_t i);
    // Stores or improves a state of `side` reached with `pushes` and `walks`:
    // the crate of `row` moved onto `to`, the player then on `player`.
    bool reach_state(Side& side, Matcher& matcher, int row, int player, int to, std::uint32_t parent, int pushes,
                     int walks, std::uint64_t hash);
    // The children in moves_ of the state `parent`, each with `pushes`.
    bool settle(Side& side, Matcher& matcher, std::uint32_t parent, int pushes);
    void partners(bool forward, std::uint32_t me, int pushes, int walks, std::uint64_t crate_hash);
    void offer(int walks, std::uint32_t forward, std::uint32_t backward);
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
    Reach reach_;
    SquareSet crates_, start_crates_;
    std::vector<int> rows_, candidates_;
    struct Move {
        int row, from, to, player, walks;  // the crate's row and squares, the player's square after it
        std::uint64_t hash;
    };
    std::vector<Move> moves_;  // of the state being expanded
    std::vector<std::uint8_t> key_;
    int best_ = -1;  // walks of the best solution found
    std::uint32_t best_forward_ = StateTable::none, best_backward_ = StateTable::none;
    bool matched_ = false;  // the expanded state's matching is the matcher's parent
    int parent_player_ = 0;
    std::size_t peak_bytes_ = 0;
};

}  // namespace trulen::levels::solver
