// The level as the solver sees it: the player's room as a square graph, the
// storage places, the crates' start, and for every storage place how many
// pushes at least bring a crate to it from each square.
//
// Those push distances come from pulling a crate away from each storage place
// with the walls alone in its way; a square no pull reaches is dead (a crate
// there can never be stored).
//
// The costs of the lower bound's matching also know where the player stands:
// a crate alone in the room, the player on one side of it, may have to be
// pushed out of a door and back again before the player can get round it.
// The floor without the crate's square falls into at most four pieces (one
// per side), named by its lowest direction, and a `PushTable` holds the
// fewest pushes of that crate alone with the player in that piece, from a
// search over (crate square, piece). The player walks from one side of a
// crate to another only around it, and any solution moves each crate in a way
// this one-crate game allows, so that count is a bound for the crate; a push
// leaves every other crate's piece as it was. Crates that stand for good can
// be walls of that game too.
#pragma once

#include <string>
#include <vector>

#include "solver/grid.h"
#include "levels/level_text.h"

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
    std::vector<std::uint8_t> sides;            // [crate square * size + player square]: the piece's name
    std::vector<std::vector<int>> distance;     // [storage place][square * pieces + piece], `far` when none
    int size = 0;
    int side(int s, int p) const { return sides[static_cast<std::size_t>(s * size + p)]; }
    int pushes(int target_index, int s, int p) const {
        return distance[static_cast<std::size_t>(target_index)][static_cast<std::size_t>(s * pieces + side(s, p))];
    }
    std::size_t bytes() const {
        return sides.size() + distance.size() * static_cast<std::size_t>(size) * pieces * sizeof(int);
    }
};

// The table with the squares of `blocked` as walls (crates standing on
// storage places for good: such a place is at distance 0 from its own square
// and out of reach from every other one).
void player_distances(const SolverBoard& b, const SquareSet& blocked, PushTable& out);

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
    int next(int s, int d) const { return floor.next[static_cast<std::size_t>(s)][static_cast<std::size_t>(d)]; }
    bool is_live(int s) const { return live[static_cast<std::size_t>(s)] != 0; }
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
