// The solver's entry: both searches, the moves they spell out, and a replay
// by the game's rules to check any solution.
#include "solver/solver.h"

#include <algorithm>
#include <chrono>
#include <optional>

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
        // The crate pushed last first, alone within a budget of states; then
        // that search and one in the order as generated side by side until
        // either ends (solver_search: either order gives the fewest pushes,
        // and either finds a level unsolvable only when it is). Neither order
        // can trap the other: where one is lost, the pair costs a bounded
        // multiple of the other's states.
        const std::uint64_t total = limits.max_states;
        // One cache of group answers for both orders: each group searched
        // once however many of the two ask it.
        GroupPushes groups(b);
        Search same_crate(b, groups, limits, deadline, Search::Order::SameCrateFirst);
        // Side by side the first order keeps to a third of the limit (its share
        // below), the other to the rest.
        const std::uint64_t budget = std::min(total, limits.same_crate_states);
        const std::uint64_t first_cap = limits.both_orders ? std::max(budget, total / 3) : budget;
        same_crate.allow(first_cap);
        // A budget of none leaves the first order out.
        Outcome first = limits.same_crate_states > 0 ? same_crate.run(limits.same_crate_states) : Outcome::Limit;
        if (first == Outcome::Paused && !limits.both_orders) first = Outcome::Limit;
        std::optional<Search> by_reach;
        Outcome second = Outcome::Limit;
        auto over = [&]() {
            return first == Outcome::Found || first == Outcome::Exhausted || second == Outcome::Found ||
                   second == Outcome::Exhausted || same_crate.out_of_memory() ||
                   (by_reach && by_reach->out_of_memory());
        };
        if (!over() && same_crate.states() < total) {
            // This one prices no conflicts of crates side by side: where they
            // make the bound exact, a search is left to its tie order within
            // one sum, and in a room filled through doors that sum is full of
            // dead ends the bound cannot see; without them the lower sums are
            // ruled out one after the other. Both bounds are bounds, so
            // whichever search ends first has the answer, and a room that
            // defeats the one is the other's.
            SolveLimits without_conflicts = limits;
            without_conflicts.conflicts = false;
            by_reach.emplace(b, groups, without_conflicts, deadline);
            by_reach->allow(total - (first == Outcome::Paused ? first_cap : same_crate.states()));
            second = Outcome::Paused;
        }
        // Each takes steps of this many states, the first order one for every
        // `share` of the other's past its budget: where the order as generated
        // wins (dense rooms) the pair costs half as much again, where the first
        // wins (corridors) share + 1 times its states. One that stops leaves
        // the other what is left of the limit.
        constexpr std::uint64_t step = 1 << 14, share = 2;  // the third above
        const std::uint64_t alone = same_crate.states();
        auto first_next = [&]() {
            return first == Outcome::Paused &&
                   (second != Outcome::Paused || (same_crate.states() - alone) * share <= by_reach->states());
        };
        while (!over() && (first == Outcome::Paused || second == Outcome::Paused)) {
            if (first_next()) {
                first = same_crate.run(same_crate.states() + step);
                if (first != Outcome::Paused) by_reach->allow(total - std::min(total, same_crate.states()));
            } else {
                second = by_reach->run(by_reach->states() + step);
                if (second != Outcome::Paused) same_crate.allow(total - std::min(total, by_reach->states()));
            }
        }
        const bool out_of_memory = same_crate.out_of_memory() || (by_reach && by_reach->out_of_memory());
        Outcome outcome = Outcome::Limit;
        if (first == Outcome::Found) {
            outcome = first;
            pushes = same_crate.pushes();
        } else if (second == Outcome::Found) {
            outcome = second;
            pushes = by_reach->pushes();
        } else if (first == Outcome::Exhausted || second == Outcome::Exhausted) {
            outcome = Outcome::Exhausted;
        }
        // Both tables are held at once.
        result.states = same_crate.states() + (by_reach ? by_reach->states() : 0);
        result.peak_bytes = same_crate.peak_bytes() + (by_reach ? by_reach->peak_bytes() : 0) + groups.peak_bytes();
        result.peak_states = result.states;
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
        auto after = [](std::chrono::steady_clock::time_point from, double seconds) {
            return from + std::chrono::microseconds(static_cast<std::int64_t>(std::min(seconds, 1e9) * 1e6));
        };
        const auto moves_deadline =
            std::min({deadline, after(std::chrono::steady_clock::now(), limits.max_moves_seconds),
                      after(started, limits.moves_end_seconds)});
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
