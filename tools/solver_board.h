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
// per side); `side` names the piece the player is in by its lowest direction,
// and `player_distance` holds the fewest pushes of that crate alone with the
// player in that piece, from a search over (crate square, piece). The player
// walks from one side of a crate to another only around it, and any solution
// moves each crate in a way this one-crate game allows, so that count is a
// bound for the crate; a push leaves every other crate's piece as it was.
#pragma once

#include <string>
#include <vector>

#include "grid.h"
#include "level_text.h"

namespace trulen::levels::solver {

constexpr int far = 1 << 20;  // no way from a square to a storage place

struct Board {
    Floor floor;
    SquareSet targets;
    std::vector<int> target_list;
    SquareSet crates;
    int player = 0;  // square 0: the flood of the floor starts where the player stands
    int crate_count = 0;
    std::vector<std::uint8_t> live;               // a crate here can still reach a storage place
    std::vector<std::vector<int>> push_distance;  // [storage place][square], `far` when none
    std::vector<std::uint8_t> sides;              // [crate square * size + player square]: the player's piece
    std::vector<std::vector<int>> player_distance;  // [storage place][square * 4 + piece], `far` when none
    int next(int s, int d) const { return floor.next[static_cast<std::size_t>(s)][static_cast<std::size_t>(d)]; }
    bool is_live(int s) const { return live[static_cast<std::size_t>(s)] != 0; }
    // The lowest side of crate square `s` in the piece of the floor around it
    // that holds player square `p` (p != s).
    int side(int s, int p) const { return sides[static_cast<std::size_t>(s * floor.size() + p)]; }
    int distance_with_player(int target_index, int s, int p) const {
        return player_distance[static_cast<std::size_t>(target_index)][static_cast<std::size_t>(s * 4 + side(s, p))];
    }
};

// Answers an empty text when the level could be read, otherwise why it
// cannot be solved at all ("-" prefix) or cannot be read.
std::string build_board(const TextLevel& level, Board& b);

// The pieces around every square and the push distances that know the
// player's piece (`sides`, `player_distance`), from the floor and targets.
void player_distances(Board& b);

// The push distances [storage place][square] with the squares of `blocked`
// as walls, for crates that stand there for good; a blocked storage place is
// at distance 0 from its own square and out of reach from every other one.
void pull_distances(const Board& b, const SquareSet& blocked, std::vector<std::vector<int>>& out);

}  // namespace trulen::levels::solver
