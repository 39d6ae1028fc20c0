// The level as the solver sees it: the player's room as a square graph, the
// storage places, the crates' start, and for every storage place how many
// pushes at least bring a crate to it from each square.
//
// Those push distances come from pulling a crate away from each storage place
// with the walls alone in its way; a square no pull reaches is dead (a crate
// there can never be stored), and the distances are the costs of the lower
// bound's matching.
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
    int next(int s, int d) const { return floor.next[static_cast<std::size_t>(s)][static_cast<std::size_t>(d)]; }
    bool is_live(int s) const { return live[static_cast<std::size_t>(s)] != 0; }
};

// Answers an empty text when the level could be read, otherwise why it
// cannot be solved at all ("-" prefix) or cannot be read.
std::string build_board(const TextLevel& level, Board& b);

// The push distances [storage place][square] with the squares of `blocked`
// as walls, for crates that stand there for good; a blocked storage place is
// at distance 0 from its own square and out of reach from every other one.
void pull_distances(const Board& b, const SquareSet& blocked, std::vector<std::vector<int>>& out);

}  // namespace trulen::levels::solver
