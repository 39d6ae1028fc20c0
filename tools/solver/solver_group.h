// The pushes a group of crates needs alone: a stronger bound where crates
// stand in each other's way.
//
// The matching bound (solver_bound) prices every crate as if it were alone in
// the room. In a dense room that is far too low: a crate next to its storage
// place may have to leave it to let the player into a corral, and come back.
// Here a few crates (the fence of a corral) are searched together, every
// other crate taken away, for the fewest pushes that store all of them.
//
// Keeps true: least() never answers more than the pushes of the group's
// crates in any solution of the whole position, and answers `far` only for a
// position without a solution.
//
// Why:
// 1. Take a solution of the whole position and leave out every crate not in
//    the group: a push of a missing crate becomes a walk onto the square it
//    left, which is free now, and every push of a group crate is still
//    possible (its square ahead was free with more crates about). What is
//    left is a solution of the group alone, with exactly the group's pushes
//    of the whole solution, and it ends with the group on storage places.
// 2. The search of the group alone is A* over (crates, player's region) with
//    the sum of each crate's one-crate pushes to its nearest storage place
//    (the board's PushTable, knowing the player's side) as its estimate: a
//    push changes one crate's term by one at most and leaves the others' as
//    they were (the player walked to where he stands, so his side of every
//    other crate is unchanged); the estimate is consistent. It drops only
//    pushes onto dead squares and pushes that freeze a crate off its place
//    (solver_deadlock), which no solution of the group alone makes.
// 3. So when it takes out a stored group it has the fewest pushes of the
//    group alone; when it runs dry, the group can never be stored, nor the
//    whole position (by 1); and when it is cut short by its limit, the sum
//    of depth and estimate it was taking out is still at most the fewest
//    pushes (every open state on a cheapest path has no larger sum).
//
// The push search (Search::lifted_bound) adds the answers of groups that
// share no crate and prices the other crates by the matching with the
// groups' crates free to take any place at no cost (Matcher::match_others):
// 4. A solution's pushes are its groups' pushes plus the others'; each
//    group's are at least least() (by 1 to 3), and the others end on places
//    the groups leave, one crate a place, each with at least its one-crate
//    pushes (solver_bound), an assignment that matching allows for.
// 5. So the sum never exceeds the pushes still needed, and it is 0 only when
//    every crate is stored. It is not consistent (a push may take a crate out
//    of a group, or put one in), which the push search allows for
//    (solver_search: states are opened again when reached with fewer pushes).
//
// One GroupPushes serves both tie orders' searches (solver.cpp): least()
// depends only on the board, the limit, the group and the player's region
// (a search cut short answers the same sum each time), so an answer kept
// for one search is the answer the other would have found: steps 1 to 5
// hold as for a cache of its own. The only difference is which groups are
// known where a search's allowance is spent.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "solver/solver_board.h"
#include "solver/solver_deadlock.h"

namespace trulen::levels::solver {

class GroupPushes {
public:
    // `limit`: the states one search of a group may store before it answers
    // the lower bound it has reached.
    explicit GroupPushes(const SolverBoard& b, int limit = 10000);

    // At most the fewest pushes that store every crate of `group`, the other
    // crates gone and the player on `player`; `far` when they never can be.
    // A group not searched before is searched only when `may_search`, and is
    // otherwise `unknown`.
    static constexpr int unknown = -1;
    int least(const SquareSet& group, int player, bool may_search = true);
    // The states all searches so far have stored.
    std::uint64_t spent() const { return spent_; }

    // The sum of the group's one-crate pushes to their nearest places, the
    // search's estimate at the start: least() is never below it.
    int estimate(const SquareSet& group, int player) const;

    std::size_t bytes() const;
    // The most bytes() has been at the end of a question.
    std::size_t peak_bytes() const { return peak_bytes_; }

    // Groups of more crates are not searched: their searches cost more than
    // they win.
    static constexpr int max_crates = 8;

private:
    struct Position {
        SquareSet crates;
        int player;
        bool operator==(const Position&) const = default;
    };
    struct PositionHash {
        std::size_t operator()(const Position& p) const {
            return static_cast<std::size_t>(hash_squares(p.crates, static_cast<std::uint64_t>(p.player)));
        }
    };
    struct Node {
        Position at;
        int depth, estimate;
        bool closed;
    };

    int search(const Position& root);

    const SolverBoard& b_;
    int limit_;
    Deadlocks deadlocks_;
    Reach reach_;
    std::vector<Node> nodes_;
    std::unordered_map<Position, int, PositionHash> index_;  // node of each position met, by the square its crate left
    std::unordered_set<Position, PositionHash> taken_;       // positions taken out, by their regions' names
    std::vector<std::vector<int>> open_;                     // nodes by depth plus estimate
    std::unordered_map<Position, int, PositionHash> known_;  // answers so far, by group and region
    std::uint64_t spent_ = 0;
    std::size_t peak_bytes_ = 0;
};

}  // namespace trulen::levels::solver
