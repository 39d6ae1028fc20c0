// The level as the solver sees it: the player's room as a square graph, the
// storage places, the crates' start, and for every storage place how many
// pushes at least bring a crate to it from each square.
//
// Keeps true (for the whole solve; nothing here changes once built):
// 1. `push_distance[k][s]` is the fewest pushes of a crate alone in the room
//    from s onto storage place k, wherever the player starts: it comes from
//    pulling a crate away from the place with the walls alone in its way,
//    each pull needing the square beyond for the player.
// 2. A square is live when some storage place is at a finite push distance
//    from it; a crate on a dead square can never be stored, so no solution
//    pushes one there.
// 3. `with_player` (a PushTable) holds the same fewest pushes knowing where
//    the player stands, and is never more than the true pushes of that crate
//    in the whole position.
//
// Why 3 holds: the floor without the crate's square falls into at most four
// pieces (one per side), named by the lowest slot they touch. The table is a
// breadth-first search over (crate square, piece of the player) in which the
// player walks only within his piece and a push moves him onto the crate's
// old square. In any solution each crate moves as this one-crate game allows
// (the other crates only take squares away), so its pushes there are at least
// the table's. A push leaves every other crate's piece as it was. Crates that
// stand on storage places for good can be walls of that game too.
#pragma once

#include <string>
#include <vector>

#include "levels/level_text.h"
#include "solver/grid.h"

namespace trulen::levels::solver {

constexpr int far = 1 << 20;  // no way from a square to a storage place

struct SolverBoard;

// The one-crate game's fewest pushes to each storage place, by the crate's
// square and the piece of the floor around it that holds the player.
struct PushTable {
    // A piece is named by the lowest side of the crate it touches; `cut_off`
    // names the floor that touches none (walled off by standing crates): the
    // player there never gets to the crate, which stays where it is.
    static constexpr int cut_off = 4, pieces = 5;
    std::vector<std::uint8_t> sides;         // [crate square * size + player square]: the piece's name
    std::vector<std::vector<int>> distance;  // [storage place][square * pieces + piece], `far` when none
    // The same by (square, piece), every storage place side by side, so that
    // a crate's row of the matching is one read; made by `index` once the
    // distances are in.
    std::vector<int> by_square;  // [(square * pieces + piece) * places + storage place]
    int size = 0;
    int side(int s, int p) const { return sides[s * size + p]; }
    int pushes(int target_index, int s, int p) const { return distance[target_index][s * pieces + side(s, p)]; }
    // The fewest pushes of a crate on s, the player on p, to each storage place in turn.
    const int* row(int s, int p) const { return &by_square[(s * pieces + side(s, p)) * distance.size()]; }
    void index() {
        const std::size_t places = distance.size(), cells = static_cast<std::size_t>(size) * pieces;
        by_square.assign(cells * places, far);
        for (std::size_t k = 0; k < places; ++k)
            for (std::size_t c = 0; c < cells; ++c) by_square[c * places + k] = distance[k][c];
    }
    std::size_t bytes() const {
        return sides.size() + 2 * distance.size() * static_cast<std::size_t>(size) * pieces * sizeof(int);
    }
};

// The table with the squares of `blocked` as walls (crates standing on
// storage places for good: such a place is at distance 0 from its own square
// and out of reach from every other one).
void player_distances(const SolverBoard& b, const SquareSet& blocked, PushTable& out);

// The one-crate game breadth first from the crate on `root`, over (crate
// square, piece of the player) by the pieces of `pieces`, the squares of
// `blocked` as walls: into `dist` [square * pieces + piece] the fewest pushes
// from there onto the root (Towards::Root, the storage places' tables) or
// from the root to there (Away, the backward search's, whose pulls retrace
// pushes), `far` when none. `queue` is scratch.
enum class Towards { Root, Away };
void piece_distances(const SolverBoard& b, const SquareSet& blocked, const PushTable& pieces, int root, Towards towards,
                     std::vector<int>& dist, std::vector<int>& queue);

// The solver's view of one level, fixed for the whole solve (the game's
// `Board` of cell codes is another thing: the grid being played).
struct SolverBoard {
    SquareGraph floor;
    SquareSet targets;
    std::vector<int> target_list;
    SquareSet crates;
    int player = 0;  // square 0: the flood of the floor starts where the player stands
    int crate_count = 0;
    std::vector<std::uint8_t> live;               // a crate here can still reach a storage place
    std::vector<std::vector<int>> push_distance;  // [storage place][square], `far` when none
    PushTable with_player;                        // the walls alone
    int next(int s, int d) const { return floor.next[s][d]; }
    // The slot of `to` among the neighbours of `from`, -1 when it is none.
    int slot_towards(int from, int to) const {
        for (int d = 0; d < 4; ++d)
            if (from >= 0 && next(from, d) == to) return d;
        return -1;
    }
    bool is_live(int s) const { return live[s] != 0; }
};

// What reading a level into the board found: Ready, a level the solver
// cannot read (Invalid), or one it can tell unsolvable without a search.
enum class BoardStatus { Ready, Invalid, Unsolvable };
struct BoardBuilt {
    BoardStatus status = BoardStatus::Ready;
    std::string reason;  // why, when not Ready
    bool ready() const { return status == BoardStatus::Ready; }
};

BoardBuilt build_board(const TextLevel& level, SolverBoard& b);

// The push distances [storage place][square] with the walls alone, wherever
// the player is: what tells live squares from dead ones.
void pull_distances(const SolverBoard& b, std::vector<std::vector<int>>& out);

}  // namespace trulen::levels::solver
