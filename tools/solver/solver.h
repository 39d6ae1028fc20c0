// A push-optimal solver: fewest pushes first, then fewest moves among those.
//
// Words, used in this sense in every name and comment of the solver:
//   square    a floor square of the player's room, numbered 0..n-1 (grid.h);
//             walls are not squares.
//   slot      one of a square's four neighbour indexes, up, down, left, right
//             (d ^ 1 is the slot across); a Direction in the game's terms.
//   walk      one step of the player onto a free square; a walk never moves
//             a crate.
//   push      the player steps into a crate and it goes one square on; the
//             step is a move, not a walk.
//   pull      a push read backwards: the player steps away from a crate and
//             it follows. Only the backward side of the moves search pulls;
//             each of its pulls is one push of the solution it builds.
//   move      a walk or a push; a solution's moves are its walks plus its
//             pushes, written u d l r and U D L R (levels/moves.h).
//   state     the crates' squares and one square of the player, kept in the
//             table (solver_table); its depth is its pushes from the start
//             (or pulls from the solved position), its walks the walks so far.
//   room      all floor the player could ever reach, walls around it.
//   region    the squares the player can walk to now, without a push; a
//             region is named by its lowest square.
//   bound     a lower bound on the pushes still needed (solver_bound); `far`
//             means no way at all.
//   dead      a square no crate can leave towards any storage place, or a
//             position from which the crates can never all be stored.
//   open, closed   a state waiting in a search's queue, or one taken out and
//             expanded; a closed state of the moves search is opened again
//             when fewer pushes reach it.
//   corral    free floor the player cannot reach, fenced by crates and walls
//             (solver_corral).
//   group     a few crates searched alone, every other crate taken away, for
//             the pushes they need among themselves (solver_group).
//   aside     a crate's push across its axis that the crate beside it, which
//             cannot move before it, leaves it as its only first push; where
//             it leads away from every storage place the bound rises by the
//             detour (solver_aside).
//   gate      a one-wide square that is the only link between two parts of
//             the room; a crate pushed onto one is pushed on through it at
//             once where no solution could leave it there (solver_gate).
//   conflict  two crates side by side that each wait for the other: each
//             crate's fewest-push way needs the other's square first, so one
//             of them must step aside (solver_conflict).
//   parity    the squares coloured like a chessboard: every push changes one
//             crate's colour, so the pushes still needed have a parity the
//             position tells (solver_conflict).
//   P         the fewest pushes, which the push search proves first.
//
// Its parts, each in a file of its own with what it keeps true and why at the
// top: the board (solver_board: the room as squares, dead squares, push
// distances that know which side of a crate the player is on), the lower
// bound (solver_bound: a minimum matching of crates to storage places,
// updated per push; solver_aside: its raise for crates that must step
// aside), the deadlock tests (solver_deadlock: frozen crates),
// corral pruning and dead corrals (solver_corral), gates (solver_gate: a
// crate pushed into a one-wide dead end or door goes on through in one
// child of the push search), the groups of crates in each other's way that
// raise the bound (solver_group), the conflicts of crates side by side and
// the parity that raise it too (solver_conflict), the transposition table
// (solver_table: packed states), the search by the player's reach for the
// fewest pushes (solver_search), and the search from both ends for the fewest
// walks within P pushes (solver_meet), which keeps one record for a state and
// its mirror images in a symmetric room (solver_symmetry). grid.h holds the
// square graph and the reach flood that the generator shares.
//
// solve() runs the two searches one after the other (the push search in two
// tie orders side by side, see SolveLimits::same_crate_states): the push
// search gives P and one solution of P pushes; the moves search then looks
// among all solutions of exactly P pushes for the fewest walks, so the answer
// is optimal by pushes first and by moves second. A moves search cut short by
// a limit keeps the shorter of the two solutions and says its moves are not
// proven.
#pragma once

#include <cstdint>
#include <string>

#include "levels/level_text.h"

namespace trulen::levels {

struct SolveLimits {
    // Per search (the moves search counts both its ends). The two run one
    // after the other, and at this many states one stays well within 1 GiB
    // (at most 28 bytes a record with sixteen crates, 4 a slot of an index
    // that is not grown past 2^25 slots, 4 a queue entry, and in the moves
    // search 2 to 4 for its filter of crate sets).
    std::uint64_t max_states = 20'000'000;
    double max_seconds = 60.0;
    // The push search first pushes the crate pushed last again first, alone
    // for this many of its states; then the order as generated joins it, the
    // two side by side within max_states together, until either ends
    // (solver_search: either finds the fewest pushes). Where that first order
    // wins (corridors filled in one order) it needs a few thousand; 0 leaves
    // it out.
    std::uint64_t same_crate_states = 50'000;
    // The moves search's own time, within max_seconds, once the fewest pushes
    // are proven; cut short, it keeps the fewest pushes and marks the moves
    // not proven. Most levels prove their moves in a small fraction of a
    // second; the few that do not (long corridors filled in one order,
    // symmetric chambers, dense rooms) need minutes.
    // Four seconds keeps a level whose pushes come within a few seconds
    // under ten, a collection of a hundred and fifty levels with a handful
    // of those within a minute, and the game's own fifty proven (the
    // slowest of them needs two seconds on a loaded machine).
    double max_moves_seconds = 4.0;
    // At the latest this long after the level's start the moves search ends,
    // whatever is left of max_moves_seconds: a level whose pushes took long
    // keeps the time it takes in all near that of its push search, and the
    // levels that leave their moves search the least time are those whose
    // moves it seldom proves (dense rooms, long corridors). Off (as good as
    // unlimited) unless set; the level tool sets it.
    double moves_end_seconds = 1e9;
    // A crate pushed onto a gate goes on through it in one child of the push
    // search (solver_gate); off only to measure what it saves.
    bool gates = true;
    // Two crates side by side that each wait for the other raise the bound
    // by two, and every raised bound keeps the parity of the pushes
    // (solver_conflict), in the first tie order's search (solve() runs the
    // other without them); off only to measure what it saves.
    bool conflicts = true;
    // The matching raised for crates that must step aside (solver_aside);
    // off only to measure what it saves.
    bool asides = true;
    // Off: the first order stops at its budget, and the order as generated
    // goes on alone (only to measure what the pair saves).
    bool both_orders = true;
};

enum class SolveStatus { Solved, Unsolvable, Unknown, Invalid };

struct SolveResult {
    SolveStatus status = SolveStatus::Unknown;
    int crates = 0;
    int pushes = 0;
    int moves = 0;
    bool moves_optimal = false;     // false when the moves search hit a limit
    std::string solution;           // u d l r walking, U D L R pushing
    std::uint64_t states = 0;       // states stored by both searches
    std::uint64_t push_states = 0;  // of them the fewest-push search's
    double push_seconds = 0.0;      // and its time
    double seconds = 0.0;
    std::size_t peak_bytes = 0;     // the larger search's tables and queues at their fullest
    std::uint64_t peak_states = 0;  // the states of that search
    std::string reason;             // for Invalid and Unknown
};

SolveResult solve(const TextLevel& level, const SolveLimits& limits = {});

const char* status_name(SolveStatus status);

// Plays `moves` on the level by the game's rules; answers whether every move
// was possible and the level ends solved, and how many pushes it took.
bool replay_solves(const TextLevel& level, const std::string& moves, int* pushes = nullptr);

}  // namespace trulen::levels
