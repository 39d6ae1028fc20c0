// Reading a level into the solver's board, and the push distances.
#include "solver_board.h"

namespace trulen::levels::solver {

// Turns a text level into the solver's board and works out from which squares a crate can still be
// stored. The player's square seeds the flood that numbers the floor, and the crates, storage
// places and distances are then kept by those numbers. The checks run in order and the first to
// fail gives the answer. Storage places and the crate count are added to what b holds, so b must
// come in fresh; sides and player_distance are left to player_distances.
std::string build_board(const TextLevel& level, Board& b) {
    const TextLevel t = normalised(level);
    const int h = static_cast<int>(t.rows.size());
    int pr = -1, pc = -1;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < static_cast<int>(t.rows[static_cast<std::size_t>(r)].size()); ++c) {
            const char ch = t.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            if (ch == '@' || ch == '+') pr = r, pc = c;
        }
    switch (flood_floor(t.rows, pr, pc, b.floor)) {
    case FloorProblem::Open: return "the walls do not close the player in";
    case FloorProblem::TooLarge: return "too many squares";
    case FloorProblem::None: break;
    }
    const Floor& f = b.floor;
    // A row may be shorter than the floor is wide; what lies past its end reads as blank.
    auto at = [&](int cell) -> char {
        const std::string& row = t.rows[static_cast<std::size_t>(cell / f.width)];
        const int c = cell % f.width;
        return c < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(c)] : ' ';
    };
    for (int i = 0; i < f.size(); ++i) {
        const char ch = at(f.cell[static_cast<std::size_t>(i)]);
        if (ch == '.' || ch == '*' || ch == '+') b.targets.set(i), b.target_list.push_back(i);
        if (ch == '$' || ch == '*') b.crates.set(i), ++b.crate_count;
    }
    b.player = 0;
    // A crate or storage place outside the player's room can never be used.
    for (int cell = 0; cell < f.width * f.height; ++cell)
        if (f.square_at[static_cast<std::size_t>(cell)] < 0 && (at(cell) == '$' || at(cell) == '.'))
            return "-a crate or storage place outside the player's room";
    // A '*' outside the room passed the check above: it was counted neither as a crate nor as a
    // storage place, so the two numbers still agree.
    if (static_cast<int>(b.target_list.size()) != b.crate_count) return "crates and storage places differ in number";
    b.live.assign(static_cast<std::size_t>(f.size()), 0);
    pull_distances(b, SquareSet{}, b.push_distance);
    for (const std::vector<int>& dist : b.push_distance)
        for (int s = 0; s < f.size(); ++s)
            if (dist[static_cast<std::size_t>(s)] < far) b.live[static_cast<std::size_t>(s)] = 1;
    bool stuck = false;
    // Looks at each crate alone: a start that passes may still be unsolvable because of the crates
    // together.
    b.crates.each([&](int s) { stuck = stuck || !b.is_live(s); });
    if (stuck) return "-a crate stands where it can never reach a storage place";
    return {};
}

void pull_distances(const Board& b, const SquareSet& blocked, std::vector<std::vector<int>>& out) {
    const auto squares = static_cast<std::size_t>(b.floor.size());
    // far also marks a square as not yet visited. The search goes breadth first, so the first
    // distance written is the fewest pushes.
    out.assign(b.target_list.size(), std::vector<int>(squares, far));
    for (std::size_t k = 0; k < b.target_list.size(); ++k) {
        std::vector<int>& dist = out[k];
        std::vector<int> queue{b.target_list[k]};
        // Set before the blocked test, so that a blocked storage place keeps 0 at its own square
        // and far everywhere else.
        dist[static_cast<std::size_t>(queue[0])] = 0;
        // A blocked storage place holds its crate for good: nothing else reaches it.
        if (blocked.test(queue[0])) continue;
        for (std::size_t q = 0; q < queue.size(); ++q) {
            const int s = queue[q];
            for (int d = 0; d < 4; ++d) {
                // Pulling from s to p needs the player's room one square further.
                const int p = b.next(s, d);
                if (p < 0 || blocked.test(p) || dist[static_cast<std::size_t>(p)] != far) continue;
                // In a corridor of squares 0, 1, 2 with the storage place on 2, a pull to 1 has
                // square 0 beyond it and gives distance 1. A pull to 0 has a wall beyond, so 0
                // stays far: no player can stand behind a crate there to push it.
                const int beyond = b.next(p, d);
                if (beyond < 0 || blocked.test(beyond)) continue;
                dist[static_cast<std::size_t>(p)] = dist[static_cast<std::size_t>(s)] + 1;
                queue.push_back(p);
            }
        }
    }
}

}  // namespace trulen::levels::solver
