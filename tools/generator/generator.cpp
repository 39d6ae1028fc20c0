// The level generator. Rooms are put together from 3 x 3 templates, turned
// and mirrored at random; a room is kept when its floor is one piece, it
// has no dead ends and no wide open hall. The crates start on their storage
// places, and a breadth-first search over pulls finds every start from which
// the room can be solved, each with its fewest pushes. The start kept is the
// one that scores highest by pushes and by the number of times its solution
// turns to another crate or direction; the solver then confirms it. With a
// beam width the pull search is a beam search instead (see deep_start).
#include "generator/generator.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

#include "levels/moves.h"
#include "solver/grid.h"
#include "solver/solver.h"
#include "solver/solver_board.h"
#include "solver/solver_bound.h"
#include "solver/splitmix.h"

namespace trulen::levels {
namespace {

class Random {
public:
    // Neighbouring seeds must not give shifted copies of one sequence.
    explicit Random(std::uint64_t seed) : state_(seed) { state_ = next() ^ 0x632BE59BD9B4E019ULL; }
    std::uint64_t next() { return splitmix64(state_); }
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t state_;
};

// Our templates: '.' floor, '#' wall. Each is used turned and mirrored.
constexpr std::array<const char*, 16> templates = {
    "........."
    "",
    "#........",
    "##.......",
    "#..#.....",
    "....#....",
    "###......",
    "#.......#",
    "...###...",
    "#.#...#.#",
    "#########",
    ".....#..#",
    "#.##..###",
    ".#.......",
    "##.#.....",
    "......##.",
    "#.#......",
};

using Grid = std::vector<std::string>;

Grid make_room(Random& rng, int bw, int bh) {
    const int w = 3 * bw + 2, h = 3 * bh + 2;
    Grid g(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), '#'));
    for (int by = 0; by < bh; ++by) {
        for (int bx = 0; bx < bw; ++bx) {
            const char* t = templates[rng.below(static_cast<int>(templates.size()))];
            const int turn = rng.below(4), mirror = rng.below(2);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 3; ++x) {
                    int sx = mirror ? 2 - x : x, sy = y;
                    for (int k = 0; k < turn; ++k) {
                        const int nx = 2 - sy, ny = sx;
                        sx = nx;
                        sy = ny;
                    }
                    g[1 + 3 * by + y][1 + 3 * bx + x] = t[sy * 3 + sx];
                }
            }
        }
    }
    return g;
}

bool floor_at(const Grid& g, int r, int c) {
    return r >= 0 && r < static_cast<int>(g.size()) && c >= 0 && c < static_cast<int>(g[0].size()) && g[r][c] != '#';
}

// Fills dead ends, which only waste the player's steps, and checks the rest.
bool tidy_room(Grid& g, SquareGraph& floor) {
    const int h = static_cast<int>(g.size()), w = static_cast<int>(g[0].size());
    for (bool changed = true; changed;) {
        changed = false;
        for (int r = 1; r < h - 1; ++r)
            for (int c = 1; c < w - 1; ++c) {
                if (!floor_at(g, r, c)) continue;
                const int open =
                    floor_at(g, r - 1, c) + floor_at(g, r + 1, c) + floor_at(g, r, c - 1) + floor_at(g, r, c + 1);
                if (open <= 1) {
                    g[r][c] = '#';
                    changed = true;
                }
            }
    }
    // No hall of 4 x 3 floor or wider: such space makes crates too easy to move.
    for (int r = 0; r + 3 <= h; ++r)
        for (int c = 0; c + 3 <= w; ++c) {
            bool open3 = true;
            for (int y = 0; y < 3 && open3; ++y)
                for (int x = 0; x < 3 && open3; ++x) open3 = floor_at(g, r + y, c + x);
            if (!open3) continue;
            bool wider = true, taller = true;
            for (int y = 0; y < 3; ++y) wider = wider && floor_at(g, r + y, c + 3);
            for (int x = 0; x < 3; ++x) taller = taller && floor_at(g, r + 3, c + x);
            if (wider || taller) return false;
        }
    // The floor is one piece, and no larger than the level tool's rooms.
    int floor_count = 0, first_row = -1, first_column = -1;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (floor_at(g, r, c)) {
                ++floor_count;
                if (first_row < 0) first_row = r, first_column = c;
            }
    if (first_row < 0) return false;
    return flood_floor(g, first_row, first_column, floor) == FloorProblem::None && floor.size() == floor_count;
}

// The largest room, walls included, has a number for each of its squares in
// the square graph and the crate sets.
constexpr int room_squares(int width, int height) { return (3 * width + 2) * (3 * height + 2); }
static_assert(room_squares(max_room_width, max_room_height) <= max_squares);

struct CratesHash {
    std::size_t operator()(const std::pair<SquareSet, int>& k) const {
        return static_cast<std::size_t>(hash_squares(k.first, static_cast<std::uint64_t>(k.second)));
    }
};

// Crates and players are on the room's squares (see grid.h).
struct PullState {
    SquareSet crates;
    int player;  // where the player stands after the last pull
    int depth;
    int changes;
    int last_crate;  // square the last pulled crate went to
    int last_dir;
};

struct Candidate {
    SquareSet crates;
    int player = -1;
    int score = -1;
    int depth = 0;
    int changes = 0;
};

// Every pull open to the player: a crate on `c`, the player on the reached
// square `p` beside it in direction `d`, and the square `q` behind the player
// free to step back onto. The pull takes the crate to `p`.
template <class Visit>
void each_pull(const SquareGraph& f, const Reach& reach, const SquareSet& crates, const std::vector<int>& crate_list,
               Visit&& visit) {
    for (int c : crate_list) {
        for (int d = 0; d < 4; ++d) {
            const int p = f.next[c][d];
            if (p < 0 || !reach.reached(p)) continue;
            const int q = f.next[p][d];
            if (q < 0 || crates.test(q)) continue;
            visit(c, d, p, q);
        }
    }
}

// Breadth first from the solved room over pulls; the best-scoring start.
// Crates are taken in the grid's reading order, as the candidates' order
// decides between starts of equal score.
Candidate farthest_start(const SquareGraph& f, const std::vector<int>& targets, std::uint64_t max_states) {
    SquareSet solved;
    for (int t : targets) solved.set(t);
    Reach parent(f), child(f);
    std::vector<PullState> states;
    std::unordered_map<std::pair<SquareSet, int>, int, CratesHash> seen;
    std::vector<int> by_cell(static_cast<std::size_t>(f.size()));
    for (int i = 0; i < f.size(); ++i) by_cell[i] = i;
    std::sort(by_cell.begin(), by_cell.end(), [&](int a, int b) { return f.cell[a] < f.cell[b]; });
    // Solved, the player may stand in any region the stored crates leave.
    for (int at : by_cell) {
        if (solved.test(at)) continue;
        const int first = child.run(solved, at);
        if (seen.emplace(std::make_pair(solved, first), 0).second) states.push_back({solved, at, 0, 0, -1, -1});
    }
    Candidate best;
    std::vector<int> crate_list;
    for (std::size_t k = 0; k < states.size() && states.size() < max_states; ++k) {
        const PullState s = states[k];
        parent.run(s.crates, s.player);
        crate_list.clear();
        for (int at : by_cell)
            if (s.crates.test(at)) crate_list.push_back(at);
        each_pull(f, parent, s.crates, crate_list, [&](int c, int d, int p, int q) {
            PullState t{s.crates, q, s.depth + 1, s.changes, p, d};
            t.crates.reset(c);
            t.crates.set(p);
            if (s.last_crate != c || s.last_dir != d) ++t.changes;
            const int first = child.run(t.crates, q);
            if (!seen.emplace(std::make_pair(t.crates, first), 0).second) return;
            states.push_back(t);
            bool stored = true;
            for (int tg : targets) stored = stored && t.crates.test(tg);
            const int score = t.depth + 4 * t.changes;
            if (!stored && score > best.score) best = {t.crates, q, score, t.depth, t.changes};
        });
    }
    return best;
}

// Beam search over pulls from the solved room. The breadth-first search
// keeps every position, so with five crates or more its state cap stops it
// a few dozen pulls from solved. Here each layer keeps only the `beam`
// positions that the solver's matching bound puts farthest from solved, so
// the crates are pulled on, away from storage, for hundreds of layers. The
// start kept is the position of highest bound in any layer: its fewest
// pushes are at least that bound, and the solver measures them, since a
// path of pulls may wander and is no measure. `max_states` caps the
// positions kept over all layers, which is what the search's memory holds.
Candidate deep_start(const solver::SolverBoard& b, int beam, std::uint64_t max_states) {
    const SquareGraph& f = b.floor;
    struct Position {
        SquareSet crates;
        int player;
        int changes;
        int last_crate;
        int last_dir;
    };
    struct Scored {
        Position at;
        int bound;
    };
    using Key = std::pair<SquareSet, int>;  // crates and the lowest square of the player's region
    std::unordered_set<Key, CratesHash> kept, in_layer;
    Reach parent(f), child(f);
    solver::Matcher matcher(b);
    std::vector<Position> layer;
    for (int at = 0; at < f.size(); ++at) {
        if (b.targets.test(at)) continue;
        if (kept.emplace(b.targets, child.run(b.targets, at)).second) layer.push_back({b.targets, at, 0, -1, -1});
    }
    Candidate best;
    std::vector<Scored> next;
    std::vector<int> crate_list, squares;
    for (int depth = 1; !layer.empty() && kept.size() < max_states; ++depth) {
        next.clear();
        in_layer.clear();
        for (const Position& s : layer) {
            parent.run(s.crates, s.player);
            crate_list.clear();
            s.crates.each([&](int c) { crate_list.push_back(c); });
            each_pull(f, parent, s.crates, crate_list, [&](int c, int d, int p, int q) {
                Position t{s.crates, q, s.changes, p, d};
                t.crates.reset(c);
                t.crates.set(p);
                if (s.last_crate != c || s.last_dir != d) ++t.changes;
                // Positions of earlier layers are never taken again, so
                // the beam cannot circle back towards solved.
                const Key key{t.crates, child.run(t.crates, q)};
                if (kept.count(key) || !in_layer.insert(key).second) return;
                squares.clear();
                t.crates.each([&](int sq) { squares.push_back(sq); });
                const int bound = matcher.match(squares, q);
                if (bound >= solver::far) return;
                next.push_back({t, bound});
            });
        }
        // Highest bound first, equals in the order found: a seed always
        // gives the same level.
        std::stable_sort(next.begin(), next.end(), [](const Scored& x, const Scored& y) { return x.bound > y.bound; });
        const std::size_t room_left =
            static_cast<std::size_t>(max_states - std::min<std::uint64_t>(max_states, kept.size()));
        next.resize(std::min({next.size(), static_cast<std::size_t>(beam), room_left}));
        layer.clear();
        for (const Scored& n : next) {
            kept.emplace(n.at.crates, child.run(n.at.crates, n.at.player));
            layer.push_back(n.at);
        }
        // A bound of 0 is the solved room itself.
        if (!next.empty() && next[0].bound > 0 && next[0].bound > best.score)
            best = {next[0].at.crates, next[0].at.player, next[0].bound, depth, next[0].at.changes};
    }
    return best;
}

// The beam search needs the push distances of the solver's board, whose
// squares are numbered afresh on the room's text; the start it finds is
// taken back to the room's own squares.
Candidate deep_start_in_room(const Grid& g, const SquareGraph& f, const std::vector<int>& targets, int beam,
                             std::uint64_t max_states);

// The room as text; targets, crates and the player are squares of `f`, which
// is `g`'s floor or holds it.
TextLevel to_text(const Grid& g, const SquareGraph& f, const std::vector<int>& targets, const SquareSet& crates,
                  int player) {
    const int h = static_cast<int>(g.size()), w = static_cast<int>(g[0].size());
    Grid out(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), ' '));
    std::vector<char> target(static_cast<std::size_t>(f.size()), 0);
    for (int t : targets) target[t] = 1;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const int at = f.square_at[r * w + c];
            char ch = ' ';
            if (!floor_at(g, r, c)) {
                // A wall shows only where it borders the floor, so the room keeps its shape.
                bool borders = false;
                for (int y = -1; y <= 1; ++y)
                    for (int x = -1; x <= 1; ++x) borders = borders || floor_at(g, r + y, c + x);
                ch = borders ? '#' : ' ';
            } else if (at < 0) {
                ch = ' ';
            } else if (crates.test(at)) {
                ch = target[at] ? '*' : '$';
            } else if (at == player) {
                ch = target[at] ? '+' : '@';
            } else if (target[at]) {
                ch = '.';
            }
            out[r][c] = ch;
        }
    TextLevel level;
    level.rows = out;
    return normalised(level);
}

Candidate deep_start_in_room(const Grid& g, const SquareGraph& f, const std::vector<int>& targets, int beam,
                             std::uint64_t max_states) {
    SquareSet solved;
    for (int t : targets) solved.set(t);
    int player = 0;
    while (player < f.size() && solved.test(player)) ++player;
    if (player == f.size()) return {};
    solver::SolverBoard b;
    if (!solver::build_board(to_text(g, f, targets, solved, player), b).ready()) return {};
    // The board's square 0 is where the player stands, which gives the
    // offset of its text in the room.
    const int bw = b.floor.width;
    const int row_shift = f.cell[player] / f.width - b.floor.cell[0] / bw;
    const int column_shift = f.cell[player] % f.width - b.floor.cell[0] % bw;
    auto to_room = [&](int s) {
        const int cell = b.floor.cell[s];
        return f.square_at[(cell / bw + row_shift) * f.width + cell % bw + column_shift];
    };
    Candidate c = deep_start(b, beam, max_states);
    if (c.player < 0) return c;
    SquareSet crates;
    c.crates.each([&](int s) { crates.set(to_room(s)); });
    c.crates = crates;
    c.player = to_room(c.player);
    return c;
}

// The change of grid cell (row * w + column) that move letter `m` makes.
int offset_of(char m, int w) {
    const Step step = step_of(direction_of_move(m));
    return step.row * w + step.column;
}

// Whether the player, walking `moves` from `start`, ever stands on `square`.
bool player_visited(const std::string& moves, int start, int w, int square) {
    int at = start;
    for (char m : moves) {
        at += offset_of(m, w);
        if (at == square) return true;
    }
    return start == square;
}

}  // namespace

bool generate_level(const GeneratorOptions& options, GeneratedLevel& out) {
    if (options.width < 1 || options.width > max_room_width || options.height < 1 || options.height > max_room_height ||
        options.beam < 0 || options.beam > max_beam)
        return false;
    Random rng(options.seed);
    bool found = false;
    int best_score = -1;
    for (int attempt = 0; attempt < options.tries; ++attempt) {
        Grid g = make_room(rng, options.width, options.height);
        SquareGraph f;
        if (!tidy_room(g, f) || f.size() < options.crates + 6) continue;
        const int w = static_cast<int>(g[0].size());
        std::vector<int> cells;
        for (int at = 0; at < static_cast<int>(g.size()) * w; ++at)
            if (floor_at(g, at / w, at % w)) cells.push_back(at);
        std::vector<int> targets;
        while (static_cast<int>(targets.size()) < options.crates) {
            const int at = cells[rng.below(static_cast<int>(cells.size()))];
            if (std::find(targets.begin(), targets.end(), at) == targets.end()) targets.push_back(at);
        }
        std::vector<int> target_squares;
        for (int t : targets) target_squares.push_back(f.square_at[t]);
        const Candidate c = options.beam > 0
                                ? deep_start_in_room(g, f, target_squares, options.beam, options.max_pull_states)
                                : farthest_start(f, target_squares, options.max_pull_states);
        if (c.player < 0 || c.score <= best_score) continue;
        TextLevel level = to_text(g, f, target_squares, c.crates, c.player);
        if (validate(level)) continue;
        SolveLimits limits;
        limits.max_states = 2'000'000;
        limits.max_seconds = 20;
        limits.max_moves_seconds = limits.max_seconds;  // a level is kept only with its fewest moves proven
        SolveResult r = solve(level, limits);
        if (r.status != SolveStatus::Solved || !r.moves_optimal || r.moves > options.max_moves) continue;
        if (options.trim) {
            // Floor that the fewest-push solution never uses is walled up: the
            // solution stays, and walls open no shorter one.
            Grid used = g;
            std::vector<char> touched(static_cast<std::size_t>(static_cast<int>(g.size()) * w), 0);
            std::vector<int> boxes;
            c.crates.each([&](int s) { boxes.push_back(f.cell[s]); });
            for (int b : boxes) touched[b] = 1;
            const int start = f.cell[c.player];
            int player = start;
            touched[player] = 1;
            for (char m : r.solution) {
                const int d = offset_of(m, w);
                player += d;
                touched[player] = 1;
                for (int& b : boxes)
                    if (b == player) b += d, touched[b] = 1;
            }
            // A crate that starts stored and never moves is only in the way: it becomes wall.
            std::vector<int> kept_targets;
            SquareSet kept = c.crates;
            for (int t : targets) {
                // The player stands where a pushed crate stood, so a crate he never
                // reaches has never moved.
                const int square = f.square_at[t];
                const bool idle = c.crates.test(square) && !player_visited(r.solution, start, w, t);
                if (idle) {
                    kept.reset(square);
                    touched[t] = 0;
                } else {
                    kept_targets.push_back(square);
                }
            }
            for (int at = 0; at < static_cast<int>(g.size()) * w; ++at)
                if (!touched[at]) used[at / w][at % w] = '#';
            TextLevel tight = to_text(used, f, kept_targets, kept, c.player);
            const SolveResult again = solve(tight, limits);
            if (again.status == SolveStatus::Solved && again.moves_optimal && again.pushes == r.pushes) {
                level = tight;
                r = again;
            }
        }
        best_score = c.score;
        out.level = level;
        out.level.title = "Generated " + std::to_string(options.seed);
        out.crates = r.crates;
        out.pushes = r.pushes;
        out.moves = r.moves;
        out.changes = c.changes;
        out.solver_states = r.states;
        // Only the breadth-first search knows the fewest pushes of its start.
        if (options.beam == 0 && r.pushes != c.depth)
            out.level.title += " (pull depth " + std::to_string(c.depth) + " differs)";
        found = true;
    }
    return found;
}

bool pull_start(const TextLevel& solved, int beam, std::uint64_t max_states, TextLevel& start) {
    if (beam < 0 || beam > max_beam) return false;
    solver::SolverBoard b;
    if (!solver::build_board(solved, b).ready() || b.crates != b.targets) return false;
    const Candidate c = beam > 0 ? deep_start(b, beam, max_states) : farthest_start(b.floor, b.target_list, max_states);
    if (c.player < 0) return false;
    // The board's squares are cells of the normalised text: the crates and
    // the player are taken off it and put where the start has them.
    TextLevel t = normalised(solved);
    for (std::string& row : t.rows) {
        row.resize(static_cast<std::size_t>(b.floor.width), ' ');
        for (char& ch : row) ch = ch == '*' || ch == '+' ? '.' : ch == '$' || ch == '@' ? ' ' : ch;
    }
    auto put = [&](int s, char plain, char stored) {
        const int cell = b.floor.cell[s];
        char& ch = t.rows[cell / b.floor.width][cell % b.floor.width];
        ch = ch == '.' ? stored : plain;
    };
    c.crates.each([&](int s) { put(s, '$', '*'); });
    put(c.player, '@', '+');
    start = normalised(t);
    return true;
}

}  // namespace trulen::levels
