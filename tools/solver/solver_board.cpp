// Reading a level into the solver's board, and the push distances.
#include "solver/solver_board.h"

namespace trulen::levels::solver {

BoardBuilt build_board(const TextLevel& level, SolverBoard& b) {
    auto invalid = [](const char* why) { return BoardBuilt{BoardStatus::Invalid, why}; };
    auto unsolvable = [](const char* why) { return BoardBuilt{BoardStatus::Unsolvable, why}; };
    const TextLevel t = normalised(level);
    const int h = static_cast<int>(t.rows.size());
    int pr = -1, pc = -1;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < static_cast<int>(t.rows[r].size()); ++c) {
            const char ch = t.rows[r][c];
            if (ch == '@' || ch == '+') pr = r, pc = c;
        }
    switch (flood_floor(t.rows, pr, pc, b.floor)) {
    case FloorProblem::Open: return invalid("the walls do not close the player in");
    case FloorProblem::TooLarge: return invalid("too many squares");
    case FloorProblem::None: break;
    }
    const SquareGraph& f = b.floor;
    auto at = [&](int cell) -> char {
        const std::string& row = t.rows[cell / f.width];
        const int c = cell % f.width;
        return c < static_cast<int>(row.size()) ? row[c] : ' ';
    };
    for (int i = 0; i < f.size(); ++i) {
        const char ch = at(f.cell[i]);
        if (ch == '.' || ch == '*' || ch == '+') b.targets.set(i), b.target_list.push_back(i);
        if (ch == '$' || ch == '*') b.crates.set(i), ++b.crate_count;
    }
    b.player = 0;
    // A crate or storage place outside the player's room can never be used.
    for (int cell = 0; cell < f.width * f.height; ++cell)
        if (f.square_at[cell] < 0 && (at(cell) == '$' || at(cell) == '.'))
            return unsolvable("a crate or storage place outside the player's room");
    if (static_cast<int>(b.target_list.size()) != b.crate_count)
        return invalid("crates and storage places differ in number");
    b.live.assign(static_cast<std::size_t>(f.size()), 0);
    pull_distances(b, b.push_distance);
    for (const std::vector<int>& dist : b.push_distance)
        for (int s = 0; s < f.size(); ++s)
            if (dist[s] < far) b.live[s] = 1;
    player_distances(b, SquareSet{}, b.with_player);
    bool stuck = false;
    b.crates.each([&](int s) { stuck = stuck || !b.is_live(s); });
    if (stuck) return unsolvable("a crate stands where it can never reach a storage place");
    return {};
}

void pull_distances(const SolverBoard& b, std::vector<std::vector<int>>& out) {
    const auto squares = static_cast<std::size_t>(b.floor.size());
    out.assign(b.target_list.size(), std::vector<int>(squares, far));
    for (std::size_t k = 0; k < b.target_list.size(); ++k) {
        std::vector<int>& dist = out[k];
        std::vector<int> queue{b.target_list[k]};
        dist[queue[0]] = 0;
        for (std::size_t q = 0; q < queue.size(); ++q) {
            const int s = queue[q];
            for (int d = 0; d < 4; ++d) {
                // Pulling from s to p needs a square for the player one further.
                const int p = b.next(s, d);
                if (p < 0 || dist[p] != far || b.next(p, d) < 0) continue;
                dist[p] = dist[s] + 1;
                queue.push_back(p);
            }
        }
    }
}

void player_distances(const SolverBoard& b, const SquareSet& blocked, PushTable& out) {
    const int n = b.floor.size();
    const auto un = static_cast<std::size_t>(n);
    auto next = [&](int s, int d) {
        const int t = b.next(s, d);
        return t >= 0 && blocked.test(t) ? -1 : t;
    };
    out.size = n;
    // The pieces: the player's reach with s blocked, from each side of s not
    // yet in one. A blocked square holds its crate for good; its one piece is 0.
    out.sides.assign(un * un, PushTable::cut_off);
    std::vector<int> queue;
    Reach reach(b.floor);
    for (int s = 0; s < n; ++s) {
        std::uint8_t* piece = &out.sides[static_cast<std::size_t>(s) * un];
        if (blocked.test(s)) {
            std::fill(piece, piece + n, std::uint8_t{0});
            continue;
        }
        SquareSet walls = blocked;
        walls.set(s);
        for (int d = 0; d < 4; ++d) {
            const int start = next(s, d);
            if (start < 0 || piece[start] != PushTable::cut_off) continue;
            reach.run(walls, start);
            for (int k = 0; k < reach.count(); ++k) piece[reach.order()[k]] = static_cast<std::uint8_t>(d);
        }
    }
    // Backwards from each storage place over (crate square, piece).
    out.distance.assign(b.target_list.size(), {});
    for (std::size_t k = 0; k < b.target_list.size(); ++k)
        piece_distances(b, blocked, out, b.target_list[k], Towards::Root, out.distance[k], queue);
    out.index();
}

void piece_distances(const SolverBoard& b, const SquareSet& blocked, const PushTable& pieces, int root, Towards towards,
                     std::vector<int>& dist, std::vector<int>& queue) {
    const int n = b.floor.size();
    auto next = [&](int s, int d) {
        const int t = b.next(s, d);
        return t >= 0 && blocked.test(t) ? -1 : t;
    };
    constexpr int m = PushTable::pieces;
    dist.assign(static_cast<std::size_t>(n) * m, far);
    for (int d = 0; d < m; ++d) dist[root * m + d] = 0;
    if (blocked.test(root)) return;
    // The root's pieces, each under its name (the lowest side it touches).
    queue.clear();
    for (int d = 0; d < 4; ++d)
        if (next(root, d) >= 0 && pieces.side(root, next(root, d)) == d) queue.push_back(root * m + d);
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const int y = queue[q] / m, piece = queue[q] % m;
        const int here = dist[queue[q]];
        for (int e = 0; e < 4; ++e) {
            // The one push between the crate on y, the player in `piece`, and
            // the crate on the square x on side e: towards the root it was
            // pushed from x onto y (the player behind x, then on x); away
            // from it, it is pushed from y onto x (the player on side e ^ 1).
            const int x = next(y, e);
            if (x < 0) continue;
            int before;
            if (towards == Towards::Root) {
                const int behind = next(x, e);
                if (behind < 0 || pieces.side(y, x) != piece) continue;
                before = pieces.side(x, behind);
            } else {
                const int z = next(y, e ^ 1);
                if (z < 0 || pieces.side(y, z) != piece) continue;
                before = pieces.side(x, y);
            }
            const auto at = static_cast<std::size_t>(x * m + before);
            if (dist[at] != far) continue;
            dist[at] = here + 1;
            queue.push_back(x * m + before);
        }
    }
    // Every side of a piece answers for it.
    for (int s = 0; s < n; ++s)
        for (int d = 0; d < 4; ++d) {
            const int t = next(s, d);
            if (t >= 0) dist[s * m + d] = dist[s * m + pieces.side(s, t)];
        }
}

}  // namespace trulen::levels::solver
