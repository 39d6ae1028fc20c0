// The solver's entry: both searches, the moves they spell out, and a replay
// by the game's rules to check any solution.
#include "solver/solver.h"

#include <algorithm>
#include <chrono>

#include "levels/moves.h"
#include "solver/solver_meet.h"
#include "solver/solver_search.h"

namespace trulen::levels {
namespace {

// The moves of a push sequence: the shortest walk to each push, then the push.
// The walk is read back from the flood's distances, nearest square first.
std::string spell_out(const solver::SolverBoard& b, const std::vector<std::pair<int, int>>& pushes) {
    std::string out;
    SquareSet crates = b.crates;
    int player = b.player;
    Reach reach(b.floor);
    for (auto [square, d] : pushes) {
        const int goal = b.next(square, d ^ 1);
        reach.run(crates, player);
        std::string walk;
        for (int s = goal; s != player;) {
            const int was = s;
            for (int k = 0; k < 4 && s == was; ++k) {
                const int t = b.next(s, k ^ 1);  // the square a step in direction k comes from
                if (t >= 0 && reach.reached(t) && reach.distance(t) + 1 == reach.distance(s)) {
                    walk += move_letter(direction_of_slot(k), false);
                    s = t;
                }
            }
            if (s == was) return out;  // cannot happen for pushes a search found
        }
        out.append(walk.rbegin(), walk.rend());
        out += move_letter(direction_of_slot(d), true);
        crates.reset(square);
        crates.set(b.next(square, d));
        player = square;
    }
    return out;
}

}  // namespace

const char* status_name(SolveStatus status) {
    switch (status) {
    case SolveStatus::Solved: return "solved";
    case SolveStatus::Unsolvable: return "unsolvable";
    case SolveStatus::Unknown: return "unknown";
    default: return "invalid";
    }
}

SolveResult solve(const TextLevel& level, const SolveLimits& limits) {
    using namespace solver;
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + std::chrono::microseconds(static_cast<std::int64_t>(limits.max_seconds * 1e6));
    SolveResult result;
    auto finish = [&]() {
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return result;
    };
    if (auto error = validate(level)) {
        result.status = SolveStatus::Invalid;
        result.reason = error->message;
        return finish();
    }
    SolverBoard b;
    const BoardBuilt built = build_board(level, b);
    result.crates = census_of(level).crates;
    if (!built.ready()) {
        result.status = built.status == BoardStatus::Unsolvable ? SolveStatus::Unsolvable : SolveStatus::Invalid;
        result.reason = built.reason;
        return finish();
    }
    std::vector<std::pair<int, int>> pushes;
    {
        // The crate pushed last first, within a budget of states; the order
        // as generated from the start when the budget runs out (solver_search:
        // either order gives the fewest pushes, and either finds a level
        // unsolvable only when it is).
        SolveLimits budget = limits;
        budget.max_states = std::min(limits.max_states, limits.same_crate_states);
        Search same_crate(b, budget, deadline, Search::Order::SameCrateFirst);
        Outcome outcome = same_crate.run();
        result.states = same_crate.states();
        result.peak_bytes = same_crate.peak_bytes();
        result.peak_states = same_crate.states();
        bool out_of_memory = same_crate.out_of_memory();
        if (outcome == Outcome::Found) pushes = same_crate.pushes();
        if (outcome == Outcome::Limit && !out_of_memory && result.states < limits.max_states) {
            // Both together keep to the limit of one search.
            SolveLimits rest = limits;
            rest.max_states = limits.max_states - std::min(limits.max_states, result.states);
            Search by_reach(b, rest, deadline);
            outcome = by_reach.run();
            result.states += by_reach.states();
            out_of_memory = by_reach.out_of_memory();
            if (by_reach.peak_bytes() > result.peak_bytes) {
                result.peak_bytes = by_reach.peak_bytes();
                result.peak_states = by_reach.states();
            }
            if (outcome == Outcome::Found) pushes = by_reach.pushes();
        }
        result.push_states = result.states;
        result.push_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (outcome != Outcome::Found) {
            result.status = outcome == Outcome::Exhausted ? SolveStatus::Unsolvable : SolveStatus::Unknown;
            if (outcome == Outcome::Limit) result.reason = out_of_memory ? "out of memory" : "limit reached";
            return finish();
        }
    }
    result.status = SolveStatus::Solved;
    result.pushes = static_cast<int>(pushes.size());
    result.solution = spell_out(b, pushes);
    if (result.pushes == 0) {
        result.moves_optimal = true;
    } else {
        const auto moves_deadline =
            std::min(deadline, std::chrono::steady_clock::now() + std::chrono::microseconds(static_cast<std::int64_t>(
                                                                      std::min(limits.max_moves_seconds, 1e9) * 1e6)));
        // Only solutions of fewer walks than the one at hand are looked for.
        const int walks = static_cast<int>(result.solution.size()) - result.pushes;
        Meet by_moves(b, result.pushes, walks, limits, moves_deadline);
        const Meet::Outcome second = by_moves.run();
        result.states += by_moves.states();
        if (by_moves.peak_bytes() > result.peak_bytes) {
            result.peak_bytes = by_moves.peak_bytes();
            result.peak_states = by_moves.states();
        }
        if (second == Meet::Outcome::Proven && !by_moves.found()) {
            result.moves_optimal = true;  // none has fewer walks than the one at hand
        } else if (second != Meet::Outcome::Limit) {
            // A solution found but not proven is kept only when it is shorter.
            std::string fewer = spell_out(b, by_moves.pushes());
            // Its moves are read back from the search's records (through
            // their mirror images in a symmetric room): they must play.
            int replayed = 0;
            if (replay_solves(level, fewer, &replayed) && replayed == result.pushes) {
                result.moves_optimal = second == Meet::Outcome::Proven;
                if (result.moves_optimal || fewer.size() < result.solution.size()) result.solution = std::move(fewer);
            }
        }
    }
    result.moves = static_cast<int>(result.solution.size());
    return finish();
}

bool replay_solves(const TextLevel& level, const std::string& moves, int* pushes) {
    TextLevel t = normalised(level);
    int pr = -1, pc = -1, w = 0;
    for (auto& row : t.rows) w = std::max(w, static_cast<int>(row.size()));
    for (auto& row : t.rows) row.resize(static_cast<std::size_t>(w), ' ');
    const int h = static_cast<int>(t.rows.size());
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (t.rows[r][c] == '@' || t.rows[r][c] == '+') pr = r, pc = c;
    if (pr < 0) return false;
    auto cell = [&](int r, int c) -> char& {
        static char outside = '#';
        outside = '#';
        return (r < 0 || r >= h || c < 0 || c >= w) ? outside : t.rows[r][c];
    };
    auto ground = [](char ch) { return (ch == '.' || ch == '*' || ch == '+') ? '.' : ' '; };
    auto solved = [&]() {
        for (auto& row : t.rows)
            if (row.find('$') != std::string::npos) return false;
        return true;
    };
    int count = 0;
    for (char m : moves) {
        if (solved()) return false;
        const Direction d = direction_of_move(m);
        if (d == Direction::None) return false;
        const int dr = step_of(d).row, dc = step_of(d).column;
        char& ahead = cell(pr + dr, pc + dc);
        if (ahead == '#') return false;
        const bool push = ahead == '$' || ahead == '*';
        if (push != is_push_move(m)) return false;
        if (push) {
            char& beyond = cell(pr + 2 * dr, pc + 2 * dc);
            if (beyond != ' ' && beyond != '.') return false;
            beyond = beyond == '.' ? '*' : '$';
            ahead = ground(ahead) == '.' ? '+' : '@';
            ++count;
        } else {
            ahead = ground(ahead) == '.' ? '+' : '@';
        }
        char& was = t.rows[pr][pc];
        was = ground(was);
        pr += dr;
        pc += dc;
    }
    if (pushes) *pushes = count;
    return solved();
}

}  // namespace trulen::levels
