// The solver: fewest pushes, then fewest moves, checked against a plain
// exhaustive search over every player square and crate position (below) on
// hand-made and random small levels; levels without a solution; limits; and
// the moves it spells out.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <map>
#include <queue>
#include <random>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "levels/level_text.h"
#include "solver/solver.h"
#include "solver/solver_aside.h"
#include "solver/solver_bound.h"
#include "solver/solver_conflict.h"
#include "solver/solver_corral.h"
#include "solver/solver_deadlock.h"
#include "solver/solver_gate.h"
#include "solver/solver_group.h"
#include "solver/solver_symmetry.h"
#include "solver/solver_table.h"

namespace trulen::levels {
namespace {

TextLevel level_of(const std::vector<std::string>& rows) {
    TextLevel level;
    level.title = "test";
    level.rows = rows;
    return level;
}

// The reference: Dijkstra over whole positions (the rows as text), a push
// costing one push and one move, a walk one move, compared as (pushes,
// moves). Nothing of the solver's; slow, and fine for small rooms.
struct Reference {
    bool solved = false;
    int pushes = 0, moves = 0;
    std::size_t positions = 0;
};

Reference reference_search(const TextLevel& level) {
    std::vector<std::string> start = normalised(level).rows;
    std::size_t w = 0;
    for (const auto& row : start) w = std::max(w, row.size());
    for (auto& row : start) row.resize(w, ' ');
    using Cost = std::pair<int, int>;
    std::unordered_map<std::string, Cost> best;
    using Item = std::tuple<Cost, std::string>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    auto flat = [](const std::vector<std::string>& rows) {
        std::string out;
        for (const auto& row : rows) out += row;
        return out;
    };
    const int h = static_cast<int>(start.size()), iw = static_cast<int>(w);
    best[flat(start)] = {0, 0};
    open.emplace(Cost{0, 0}, flat(start));
    Reference r;
    while (!open.empty()) {
        // Named copies, not a structured binding: clang before 16 cannot capture one in the lambdas below.
        const Cost cost = std::get<0>(open.top());
        const std::string board = std::get<1>(open.top());
        open.pop();
        if (best[board] != cost) continue;
        ++r.positions;
        if (board.find('$') == std::string::npos) {
            r.solved = true;
            r.pushes = cost.first;
            r.moves = cost.second;
            return r;
        }
        const int at = static_cast<int>(board.find_first_of("@+"));
        const int row = at / iw, col = at % iw;
        const int dr[4] = {-1, 1, 0, 0}, dc[4] = {0, 0, -1, 1};
        auto cell = [&](int y, int x) -> char { return y < 0 || y >= h || x < 0 || x >= iw ? '#' : board[y * iw + x]; };
        auto put = [&](std::string& b, int y, int x, char ch) { b[y * iw + x] = ch; };
        auto ground = [](char ch) { return ch == '.' || ch == '*' || ch == '+'; };
        for (int d = 0; d < 4; ++d) {
            const int y = row + dr[d], x = col + dc[d];
            const char ahead = cell(y, x);
            if (ahead == '#') continue;
            std::string next = board;
            Cost c{cost.first, cost.second + 1};
            if (ahead == '$' || ahead == '*') {
                const char beyond = cell(y + dr[d], x + dc[d]);
                if (beyond != ' ' && beyond != '.') continue;
                put(next, y + dr[d], x + dc[d], beyond == '.' ? '*' : '$');
                ++c.first;
            }
            put(next, y, x, ground(ahead) ? '+' : '@');
            put(next, row, col, ground(board[at]) ? '.' : ' ');
            auto found = best.find(next);
            if (found != best.end() && found->second <= c) continue;
            best[next] = c;
            open.emplace(c, next);
        }
    }
    return r;
}

// What a solved result must hold whatever the level: the reference's figures,
// and a solution that replays with those figures.
void expect_as_reference(const TextLevel& level, const SolveResult& r, const Reference& ref) {
    ASSERT_EQ(r.status, ref.solved ? SolveStatus::Solved : SolveStatus::Unsolvable) << format_level(level) << r.reason;
    if (!ref.solved) {
        EXPECT_TRUE(r.solution.empty());
        return;
    }
    EXPECT_EQ(r.pushes, ref.pushes) << format_level(level);
    EXPECT_EQ(r.moves, ref.moves) << format_level(level);
    EXPECT_TRUE(r.moves_optimal);
    EXPECT_EQ(static_cast<int>(r.solution.size()), r.moves);
    EXPECT_EQ(std::count_if(r.solution.begin(), r.solution.end(),
                            [](char c) { return std::isupper(static_cast<unsigned char>(c)); }),
              r.pushes);
    int pushes = 0;
    EXPECT_TRUE(replay_solves(level, r.solution, &pushes)) << format_level(level) << r.solution;
    EXPECT_EQ(pushes, r.pushes);
}

struct KnownCase {
    const char* name;
    std::vector<std::string> rows;
};

const KnownCase known_cases[] = {
    {"one_push", {"#####", "#@$.#", "#####"}},
    {"around_the_corner", {"######", "#@   #", "# $  #", "#   .#", "######"}},
    {"two_in_a_row", {"#######", "#     #", "# $$  #", "#  @  #", "# ..  #", "#######"}},
    {"player_on_storage", {"#####", "#+$ #", "# $ #", "#.  #", "#####"}},
    {"crate_on_storage_in_the_way", {"######", "#@$ .#", "# * ##", "#   #", "#####"}},
    {"two_pushes_same_count_fewer_moves", {"######", "#@   #", "# $$ #", "# ..##", "#   #", "#####"}},
    {"pushes_before_moves", {"#######", "#.   .#", "# $ $ #", "#  @  #", "#######"}},
    {"side_store", {"  ####", "###  ####", "#     $ #", "# #  #$ #", "# . .#@ #", "#########"}},
    {"three_crates_open_room", {"#########", "#@$   ..#", "# $   # #", "#*. $ # #", "#########"}},
    {"pocket_outside_the_room", {"########", "#.   # #", "#   #  #", "# *# $ #", "#  $  @#", "#.     #", "########"}},
    // A one-wide goal corridor filled from its far end, crates brought in
    // one at a time: the bound is exact at the start, and orders of the
    // crates that block the way in cost more pushes.
    {"goal_corridor_filled_from_its_far_end",
     {"##########", "#...     #", "#######  #", "#  $ $ $ #", "#    @   #", "##########"}},
};

template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

class Known : public ::testing::TestWithParam<KnownCase> {};

TEST_P(Known, FewestPushesThenFewestMovesAsTheReference) {
    const TextLevel level = level_of(GetParam().rows);
    const Reference ref = reference_search(level);
    ASSERT_TRUE(ref.solved);
    const SolveResult r = solve(level);
    expect_as_reference(level, r, ref);
    EXPECT_GT(r.states, 0u);
}

INSTANTIATE_TEST_SUITE_P(Levels, Known, ::testing::ValuesIn(known_cases), case_name<KnownCase>);

// The crate nearest the storage places stands in the other's way: it has to
// go up out of the row first, and be brought back along the top.
TEST(Solver, MovesCratesOutOfEachOthersWay) {
    const TextLevel level = level_of({"#######", "#.    #", "#.$$ @#", "###  ##", "  ####"});
    const SolveResult r = solve(level);
    ASSERT_EQ(r.status, SolveStatus::Solved);
    EXPECT_EQ(r.pushes, 4);
    EXPECT_EQ(r.moves, 10);
    EXPECT_EQ(r.solution, "ldlULrruLL");
}

// A random small room, solvable or not: walls scattered in a closed box
// (a wall on one square in `wall_one_in`), crates, storage places anywhere on
// the floor (under a crate already there unless one time in `free_one_in`)
// and the player too. Empty when the floor is too small for them.
struct RoomShape {
    int least_width, widths, least_height, heights, least_crates, crate_counts;
    unsigned wall_one_in, free_one_in;
};

std::vector<std::string> random_room(std::mt19937& rng, const RoomShape& shape) {
    auto pick = [&](int least, int count) { return least + static_cast<int>(rng() % static_cast<unsigned>(count)); };
    const int w = pick(shape.least_width, shape.widths), h = pick(shape.least_height, shape.heights);
    const int crates = pick(shape.least_crates, shape.crate_counts);
    std::vector<std::string> rows(static_cast<std::size_t>(h + 2), std::string(static_cast<std::size_t>(w + 2), '#'));
    std::vector<std::pair<int, int>> floor;
    for (int y = 1; y <= h; ++y)
        for (int x = 1; x <= w; ++x)
            if (rng() % shape.wall_one_in != 0) {
                rows[y][x] = ' ';
                floor.emplace_back(y, x);
            }
    if (static_cast<int>(floor.size()) < 2 * crates + 1) return {};
    std::shuffle(floor.begin(), floor.end(), rng);
    auto put = [&](std::size_t k, char ch) { rows[floor[k].first][floor[k].second] = ch; };
    for (int k = 0; k < crates; ++k) put(static_cast<std::size_t>(k), '$');
    for (int k = 0; k < crates; ++k) {
        const std::size_t at = static_cast<std::size_t>(rng() % shape.free_one_in != 0 ? k : crates + k);
        put(at, rows[floor[at].first][floor[at].second] == '$' ? '*' : '.');
    }
    put(static_cast<std::size_t>(2 * crates), '@');
    return rows;
}

// A random room (random_room) that is a level the solver's board takes, read
// into `b`; false for one that is not.
bool random_board(std::mt19937& rng, const RoomShape& shape, std::vector<std::string>& rows, solver::SolverBoard& b) {
    rows = random_room(rng, shape);
    return !rows.empty() && !validate(level_of(rows)) && solver::build_board(level_of(rows), b).ready();
}

// Random small rooms, solvable or not: walls scattered in a closed box,
// crates, storage places and the player anywhere on the floor; one to three
// crates with a wall on one square in five, and in narrow rooms on one in
// three (corridors and doors, where the player must get round a crate); and
// three or four crates in narrow rooms, where pairs freeze on their places.
struct RoomKind {
    unsigned walls;    // one square in this many
    int fewest, most;  // crates
    // Left at its default the push search's first tie order solves these
    // rooms; after a handful of states the two orders go on side by side,
    // and at none the second order goes alone: each is judged too.
    std::uint64_t same_crate_states = SolveLimits{}.same_crate_states;
};

class RandomRooms : public ::testing::TestWithParam<RoomKind> {};

TEST_P(RandomRooms, SolvedAsTheReference) {
    const unsigned walls = GetParam().walls;
    const int fewest = GetParam().fewest, most = GetParam().most;
    std::mt19937 rng(walls == 5 ? 20261224u : 20261224u + walls + static_cast<unsigned>(10 * fewest));
    int checked = 0, solvable = 0;
    for (int round = 0; round < 6000 && (checked < 300 || solvable < 80); ++round) {
        const std::vector<std::string> rows = random_room(rng, {.least_width = 5,
                                                                .widths = 3,
                                                                .least_height = 4,
                                                                .heights = 3,
                                                                .least_crates = fewest,
                                                                .crate_counts = most - fewest + 1,
                                                                .wall_one_in = walls,
                                                                .free_one_in = 2});
        if (rows.empty()) continue;
        const TextLevel level = level_of(rows);
        if (validate(level)) continue;
        const Reference ref = reference_search(level);
        SolveLimits limits;
        limits.same_crate_states = GetParam().same_crate_states;
        // No clock: a loaded machine must not turn a slow search into a failure.
        limits.max_seconds = 1e9;
        limits.max_moves_seconds = 1e9;
        const SolveResult r = solve(level, limits);
        if (r.status == SolveStatus::Invalid) continue;
        ++checked;
        solvable += ref.solved;
        expect_as_reference(level, r, ref);
        if (testing::Test::HasFailure()) return;
    }
    EXPECT_GE(checked, 300);
    EXPECT_GE(solvable, 80);
}

INSTANTIATE_TEST_SUITE_P(Walls, RandomRooms,
                         ::testing::Values(RoomKind{5, 1, 3}, RoomKind{3, 1, 3}, RoomKind{3, 3, 4},
                                           RoomKind{3, 1, 3, 6}, RoomKind{3, 3, 4, 0}),
                         [](const ::testing::TestParamInfo<RoomKind>& kind) {
                             return "one_in_" + std::to_string(kind.param.walls) + "_crates_" +
                                    std::to_string(kind.param.fewest) + "_to_" + std::to_string(kind.param.most) +
                                    (kind.param.same_crate_states < SolveLimits{}.same_crate_states
                                         ? "_first_order_for_" + std::to_string(kind.param.same_crate_states)
                                         : "");
                         });

// One crate alone: the bound knows where the player stands, so it is the
// crate's fewest pushes exactly, also where the player must first get round
// it (rooms with many walls, for corridors and doors). The pull distance
// alone is lower in some of them.
TEST(Bound, OneCrateAloneIsItsFewestPushes) {
    std::mt19937 rng(1224);
    int solvable = 0, above_pull = 0;
    for (int round = 0; round < 20000 && (solvable < 200 || above_pull < 12); ++round) {
        const int w = 5 + static_cast<int>(rng() % 4), h = 4 + static_cast<int>(rng() % 3);
        std::vector<std::string> rows(static_cast<std::size_t>(h + 2),
                                      std::string(static_cast<std::size_t>(w + 2), '#'));
        std::vector<std::pair<int, int>> floor;
        for (int y = 1; y <= h; ++y)
            for (int x = 1; x <= w; ++x)
                if (rng() % 4 != 0) {
                    rows[y][x] = ' ';
                    floor.emplace_back(y, x);
                }
        if (floor.size() < 3) continue;
        std::shuffle(floor.begin(), floor.end(), rng);
        const char marks[3] = {'$', '.', '@'};
        for (std::size_t k = 0; k < 3; ++k) rows[floor[k].first][floor[k].second] = marks[k];
        const TextLevel level = level_of(rows);
        if (validate(level)) continue;
        solver::SolverBoard b;
        const solver::BoardBuilt built = solver::build_board(level, b);
        if (built.status == solver::BoardStatus::Invalid) continue;
        const Reference ref = reference_search(level);
        if (!built.ready()) {
            EXPECT_FALSE(ref.solved) << format_level(level);
            continue;
        }
        const int crate = b.crates.count() == 1 ? [&] { int c = -1; b.crates.each([&](int s) { c = s; }); return c; }() : -1;
        solver::Matcher matcher(b);
        const int bound = matcher.match({crate}, b.player);
        if (ref.solved) {
            ++solvable;
            EXPECT_EQ(bound, ref.pushes) << format_level(level);
            above_pull += bound > b.push_distance[0][crate];
        } else {
            EXPECT_GE(bound, solver::far) << format_level(level);
        }
        if (testing::Test::HasFailure()) return;
    }
    EXPECT_GE(solvable, 200);
    EXPECT_GE(above_pull, 12);
}

// The matching against every assignment tried in turn: from scratch, with
// some crates free of cost (the groups' others), and after each push of one
// crate, on random rooms with crates and the player anywhere (dead
// squares and cut-off pieces included, where costs are `far`), also with
// crates standing for good as walls.
int cheapest_assignment(const solver::PushTable& t, std::vector<int> squares, int player, const SquareSet& free) {
    std::vector<int> places(squares.size());
    for (std::size_t k = 0; k < places.size(); ++k) places[k] = static_cast<int>(k);
    long best = LONG_MAX;
    do {
        long sum = 0;
        for (std::size_t k = 0; k < squares.size(); ++k)
            sum += free.test(squares[k]) ? 0 : t.pushes(places[k], squares[k], player);
        best = std::min(best, sum);
    } while (std::next_permutation(places.begin(), places.end()));
    return static_cast<int>(std::min<long>(best, solver::far));
}

TEST(Bound, MatchingIsTheCheapestOfAllAssignments) {
    std::mt19937 rng(20261226);
    const SquareSet free0;
    int compared = 0, finite = 0, pushes = 0;
    for (int round = 0; round < 1500; ++round) {
        const std::vector<std::string> rows = random_room(rng, {.least_width = 4,
                                                                .widths = 4,
                                                                .least_height = 3,
                                                                .heights = 3,
                                                                .least_crates = 1,
                                                                .crate_counts = 6,
                                                                .wall_one_in = 5,
                                                                .free_one_in = 2});
        if (rows.empty()) continue;
        const TextLevel level = level_of(rows);
        if (validate(level)) continue;
        solver::SolverBoard b;
        if (!solver::build_board(level, b).ready() || b.crate_count == 0) continue;
        const int n = b.crate_count, size = b.floor.size();
        solver::Matcher matcher(b);
        solver::PushTable walled;
        for (int trial = 0; trial < 8; ++trial) {
            // Distinct squares for the crates, the player on another.
            std::vector<int> all(static_cast<std::size_t>(size));
            for (int k = 0; k < size; ++k) all[k] = k;
            std::shuffle(all.begin(), all.end(), rng);
            if (size < n + 1) break;
            std::vector<int> squares(all.begin(), all.begin() + n);
            const int player = all[n];
            SquareSet standing, free;
            const solver::PushTable* table = &b.with_player;
            if (trial % 3 == 2) {
                standing.set(squares[0]);
                solver::player_distances(b, standing, walled);
                table = &walled;
            }
            matcher.stand(standing);
            for (int s : squares)
                if (rng() % 3 == 0) free.set(s);
            EXPECT_EQ(matcher.match_others(squares, player, free), cheapest_assignment(*table, squares, player, free))
                << format_level(level);
            const int parent = matcher.match(squares, player);
            ASSERT_EQ(parent, cheapest_assignment(*table, squares, player, free0)) << format_level(level);
            finite += parent < solver::far;
            // Every push of one crate (the backward side's pulls are pushes
            // on the reversed board), the parent matched with the player
            // behind the crate: the one-step shortcut relies on a push. A
            // crate standing for good never moves.
            SquareSet taken;
            for (int c : squares) taken.set(c);
            auto open = [&](int x) { return x >= 0 && !taken.test(x); };
            for (int row = standing == SquareSet{} ? 0 : 1; row < n; ++row)
                for (int d = 0; d < 4; ++d) {
                    const int from = squares[row], to = b.next(from, d), behind = b.next(from, d ^ 1);
                    if (!open(to) || !open(behind)) continue;
                    std::vector<int> child = squares;
                    child[row] = to;
                    matcher.match(squares, behind);
                    // The groups' matching between leaves the parent as it was.
                    if (d % 2 == 1) matcher.match_others(squares, behind, free);
                    EXPECT_EQ(matcher.after_crate_moved(row, from, to), cheapest_assignment(*table, child, from, free0))
                        << format_level(level) << " row " << row << " direction " << d;
                    ++pushes;
                }
            ++compared;
            if (testing::Test::HasFailure()) return;
        }
    }
    EXPECT_GE(compared, 2000);
    EXPECT_GE(finite, 150);
    EXPECT_GE(pushes, 5000);
}

// The flood by grid rows against the breadth-first one, on random rooms up
// to 70 squares wide or high (past the masks the rows flood is not used), with random
// crates as blocks and the player anywhere, also on a crate: the same lowest
// square and the same squares reached (and left unreached).
TEST(Reach, RowsFloodAsTheBreadthFirstOne) {
    std::mt19937 rng(1226);
    int compared = 0;
    for (int round = 0; round < 300; ++round) {
        // One room in ten too wide for the masks, one in ten too high.
        const bool wide = round % 10 == 0, high = round % 10 == 5;
        const int w = high ? 1 + static_cast<int>(rng() % 3) : 2 + static_cast<int>(rng() % (wide ? 68u : 18u)),
                  h = 1 + static_cast<int>(rng() % (high ? 70u : 14u));
        std::vector<std::string> rows(static_cast<std::size_t>(h + 2),
                                      std::string(static_cast<std::size_t>(w + 2), '#'));
        for (int y = 1; y <= h; ++y)
            for (int x = 1; x <= w; ++x)
                if (rng() % 4 != 0) rows[y][x] = ' ';
        const int y = 1 + static_cast<int>(rng() % static_cast<unsigned>(h)),
                  x = 1 + static_cast<int>(rng() % static_cast<unsigned>(w));
        rows[y][x] = ' ';
        SquareGraph floor;
        if (flood_floor(rows, y, x, floor) != FloorProblem::None) continue;
        Reach counted(floor), by_rows(floor, Reach::Walks::Uncounted);
        for (int trial = 0; trial < 20; ++trial) {
            SquareSet blocked;
            const auto one_in = 2 + static_cast<unsigned>(rng() % 6);
            for (int s = 0; s < floor.size(); ++s)
                if (rng() % one_in == 0) blocked.set(s);
            const int from = static_cast<int>(rng() % static_cast<unsigned>(floor.size()));
            ASSERT_EQ(by_rows.run(blocked, from), counted.run(blocked, from)) << round << " " << trial;
            for (int s = 0; s < floor.size(); ++s) ASSERT_EQ(by_rows.reached(s), counted.reached(s)) << s;
            ASSERT_TRUE(by_rows.unreached(blocked) == counted.unreached(blocked));
            ++compared;
        }
    }
    EXPECT_GE(compared, 4000);
}

struct UnsolvableCase {
    const char* name;
    std::vector<std::string> rows;
};

const UnsolvableCase unsolvable_cases[] = {
    {"crate_in_a_corner", {"#####", "#@ .#", "#$  #", "#####"}},
    {"crates_block_each_other", {"########", "#      #", "# .$$. #", "#   @  #", "########"}},
    {"storage_behind_a_crate_in_a_corridor", {"########", "#   #  #", "#.$$  @#", "#.  ####", "#####"}},
    {"storage_place_no_crate_can_reach",
     {"########", "#  #.  #", "# # # ##", "# .    #", "#      #", "# $ $  #", "#@    ##", "########"}},
    {"crate_outside_the_room", {"##########", "#@ $.#$.##", "##########"}},
    // Two crates side by side under a wall from the start: neither ever
    // moves, while the others could roam the room.
    {"start_with_a_frozen_pair",
     {"###########", "#.  $$   .#", "#         #", "# $  @  $ #", "#   $     #", "#  .  . . #", "###########"}},
};

class Unsolvable : public ::testing::TestWithParam<UnsolvableCase> {};

TEST_P(Unsolvable, IsReportedAfterAFewStates) {
    EXPECT_FALSE(reference_search(level_of(GetParam().rows)).solved);
    const SolveResult r = solve(level_of(GetParam().rows));
    EXPECT_EQ(r.status, SolveStatus::Unsolvable);
    EXPECT_LT(r.states, 1000u);
    EXPECT_TRUE(r.solution.empty());
}

INSTANTIATE_TEST_SUITE_P(Levels, Unsolvable, ::testing::ValuesIn(unsolvable_cases), case_name<UnsolvableCase>);

TEST(Solver, StateLimitGivesUnknownNotUnsolvable) {
    SolveLimits limits;
    limits.max_states = 20;
    const SolveResult r =
        solve(level_of({"  ####", "###  ####", "#     $ #", "# #  #$ #", "# . .#@ #", "#########"}), limits);
    EXPECT_EQ(r.status, SolveStatus::Unknown);
    EXPECT_LE(r.states, 20u);
}

// With fewer states than the moves search needs, the fewest pushes are still
// The two orders side by side hold no more states together than the limit,
// whatever the first order's budget alone, and a limit met is no answer.
TEST(Solver, BothOrdersTogetherKeepToTheStateLimit) {
    const TextLevel level =
        level_of({"###################", "#     #     #     #", "#  *..*...      $ #", "#  .$*.* .  #   $ #",
                  "#     #@$   #     #", "### ##### ##### ###", "#     #     # $   #", "#      $    # $ $ #",
                  "#     #     #     #", "###################"});
    for (const std::uint64_t cap : {1u, 2u, 5u, 40u, 333u, 2000u})
        for (const std::uint64_t alone : {0u, 1u, 3u, 2000u}) {
            SCOPED_TRACE("limit " + std::to_string(cap) + ", first order alone " + std::to_string(alone));
            const SolveResult r =
                solve(level, SolveLimits{.max_states = cap, .max_seconds = 1e9, .same_crate_states = alone});
            EXPECT_EQ(r.status, SolveStatus::Unknown);
            EXPECT_EQ(r.reason, "limit reached");
            EXPECT_LE(r.push_states, cap);
        }
}

// told, with a solution of that many pushes and its moves not claimed fewest.
TEST(Solver, MovesSearchCutShortKeepsTheFewestPushes) {
    const TextLevel level = level_of({"#########", "#@$   ..#", "# $   # #", "#*. $ # #", "#########"});
    const Reference ref = reference_search(level);
    ASSERT_TRUE(ref.solved);
    const SolveResult full = solve(level);
    int cut_short = 0;
    for (std::uint64_t cap = full.states - 1; cap > 0; cap = cap * 3 / 4) {
        SolveLimits limits;
        limits.max_states = cap;
        const SolveResult r = solve(level, limits);
        if (r.status != SolveStatus::Solved) break;
        SCOPED_TRACE("states " + std::to_string(cap));
        EXPECT_EQ(r.pushes, ref.pushes);
        EXPECT_GE(r.moves, ref.moves);
        if (r.moves_optimal) {
            EXPECT_EQ(r.moves, ref.moves);
        }
        cut_short += !r.moves_optimal;
        int pushes = 0;
        EXPECT_TRUE(replay_solves(level, r.solution, &pushes)) << r.solution;
        EXPECT_EQ(pushes, ref.pushes);
    }
    EXPECT_GT(cut_short, 0);
}

// The moves search given no time of its own, or ending before it starts: the
// fewest pushes still come proven, with moves that play and are marked not
// proven fewest.
TEST(Solver, NoTimeForTheMovesSearchKeepsTheFewestPushes) {
    const TextLevel level = level_of({"#########", "#@$   ..#", "# $   # #", "#*. $ # #", "#########"});
    const Reference ref = reference_search(level);
    ASSERT_TRUE(ref.solved);
    for (const SolveLimits limits :
         {SolveLimits{.max_moves_seconds = 0}, SolveLimits{.max_moves_seconds = 1e9, .moves_end_seconds = 0}}) {
        const SolveResult r = solve(level, limits);
        ASSERT_EQ(r.status, SolveStatus::Solved);
        EXPECT_EQ(r.pushes, ref.pushes);
        EXPECT_FALSE(r.moves_optimal);
        EXPECT_GE(r.moves, ref.moves);
        int pushes = 0;
        EXPECT_TRUE(replay_solves(level, r.solution, &pushes)) << r.solution;
        EXPECT_EQ(pushes, ref.pushes);
    }
}

TEST(Solver, TimeLimitGivesUnknown) {
    SolveLimits limits;
    limits.max_seconds = 0;
    std::vector<std::string> rows(14, "#                 #");
    rows.front() = rows.back() = std::string(19, '#');
    rows[2] = "#  $ $ $ $ $ $ $  #";
    rows[11] = "#  . . . . . . .  #";
    rows[7] = "#        @        #";
    const SolveResult r = solve(level_of(rows), limits);
    EXPECT_EQ(r.status, SolveStatus::Unknown);
}

// A search larger than the memory the process may have stops as at a limit
// instead of ending the program. The address sanitizer reserves far more
// address space than such a limit leaves, so its build skips the test.
// (g++ names the address sanitizer one way, clang another.)
#if defined(__SANITIZE_ADDRESS__)
#define TRULEN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRULEN_ADDRESS_SANITIZER 1
#endif
#endif
TEST(Solver, OutOfMemoryGivesUnknown) {
#if defined(TRULEN_ADDRESS_SANITIZER)
    GTEST_SKIP() << "no address space limit under the address sanitizer";
#else
    // Twelve crates in a wide store: millions of states before an answer.
    const std::vector<std::string> rows = {"###################", "#     #     #     #", "#  *..*...      $ #",
                                           "#  .$*.* .  #   $ #", "#     #@$   #     #", "### ##### ##### ###",
                                           "#     #     # $   #", "#      $    # $ $ #", "#     #     #     #",
                                           "###################"};
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // What the process maps already, and 64 MiB more.
        unsigned long pages = 0;
        FILE* statm = std::fopen("/proc/self/statm", "r");
        if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) _exit(2);
        std::fclose(statm);
        const rlimit limit{static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{64} << 20),
                           RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
        SolveLimits limits;
        limits.max_states = 1'000'000'000;
        limits.max_seconds = 1e9;  // the memory runs out, however slow the machine
        try {
            const SolveResult r = solve(level_of(rows), limits);
            _exit(r.status == SolveStatus::Unknown && r.reason == "out of memory" ? 0 : 1);
        } catch (...) {
            _exit(3);  // the child never returns into the test runner
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the search ended the process";
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

TEST(Solver, InvalidLevelIsNotSearched) {
    const SolveResult r = solve(level_of({"######", "#@$$.#", "######"}));
    EXPECT_EQ(r.status, SolveStatus::Invalid);
    EXPECT_EQ(r.states, 0u);
}

// Corrals: which pushes the search by reach keeps. Squares are named by
// their row and column in the level.
struct CorralCase {
    const char* name;
    std::vector<std::string> rows;
    solver::Corrals::Verdict verdict;
    std::vector<std::pair<int, int>> fence, inside;  // for OnlyInto
};

const CorralCase corral_cases[] = {
    {"crate_before_a_dead_end_with_its_storage",
     {"########", "#@  $ .#", "########"},
     solver::Corrals::Verdict::OnlyInto,
     {{1, 4}},
     {{1, 5}, {1, 6}}},
    {"solved_dead_end_is_left_alone", {"########", "#@  * ##", "########"}, solver::Corrals::Verdict::AnyPush, {}, {}},
    {"corral_that_goes_round_a_corner",
     {"#######", "#@ $ .#", "# #   #", "#######"},
     solver::Corrals::Verdict::OnlyInto,
     {{1, 3}},
     {{1, 4}, {1, 5}, {2, 3}, {2, 4}, {2, 5}}},
    {"a_fence_crate_can_be_pushed_along_the_fence",
     {"#######", "#   # #", "#@ $ .#", "#   # #", "#######"},
     solver::Corrals::Verdict::AnyPush,
     {},
     {}},
    {"a_crate_of_another_corral_behind_the_fence",
     {"######", "#@ $.#", "###$##", "  #.#", "  ###"},
     solver::Corrals::Verdict::OnlyInto,
     {{1, 3}},
     {{1, 4}}},
    {"fence_that_cannot_be_pushed_in",
     {"#####", "###.#", "#@ $#", "#####"},
     solver::Corrals::Verdict::Deadlock,
     {},
     {}},
    // The second crate is pushed only from the first corral into the second:
    // the two are one, and the crate in the player's room waits.
    {"two_corrals_one_fence_push_apart",
     {"##########", "#@ $ $ ..#", "#  #######", "#   $.   #", "##########"},
     solver::Corrals::Verdict::OnlyInto,
     {{1, 3}, {1, 5}},
     {{1, 4}, {1, 6}, {1, 7}, {1, 8}}},
};

class Corral : public ::testing::TestWithParam<CorralCase> {};

TEST_P(Corral, KeepsOnlyThePushesIntoTheCorralToOpenFirst) {
    const CorralCase& c = GetParam();
    solver::SolverBoard b;
    solver::build_board(level_of(c.rows), b);  // a dead crate square is no matter here
    Reach reach(b.floor);
    reach.run(b.crates, b.player);
    solver::Corrals corrals(b);
    SquareSet fence, inside;
    ASSERT_EQ(corrals.examine(b.crates, reach, fence, inside), c.verdict);
    if (c.verdict != solver::Corrals::Verdict::OnlyInto) return;
    auto squares = [&](const std::vector<std::pair<int, int>>& cells) {
        SquareSet set;
        for (auto [r, col] : cells) set.set(b.floor.square_at[r * b.floor.width + col]);
        return set;
    };
    EXPECT_TRUE(fence == squares(c.fence));
    EXPECT_TRUE(inside == squares(c.inside));
}

INSTANTIATE_TEST_SUITE_P(Boards, Corral, ::testing::ValuesIn(corral_cases), case_name<CorralCase>);

// Dead corrals that only a search of the fence's crates alone shows: their
// fences can be pushed, but every way on freezes a crate off its storage
// place or sticks. The live ones are corrals whose crates that search can
// store. The reference search over the whole position is the judge.
struct FenceCase {
    const char* name;
    std::vector<std::string> rows;
    bool dead;
};

const FenceCase fence_cases[] = {
    {"crate_pushed_in_leaves_the_other_against_the_wall",
     {"#######", "#   # #", "##$ * #", "#. * @#", "#######"},
     true},
    {"two_crates_over_a_narrow_gap", {"########", "#*#@$. #", "#.  $  #", "####  ##", "########"}, true},
    {"pair_in_a_side_room", {"######", "##@* #", "#  # #", "#.$  #", "#.$  #", "######"}, true},
    {"crate_pushed_in_makes_way_for_the_other",
     {"#########", "#. .$@# #", "# #  $  #", "###*    #", "#########"},
     false},
    {"corral_its_fence_can_store",
     {"#######", "# *  .#", "#  $# #", "# *  ##", "#   @ #", "##    #", "#######"},
     false},
};

class Fence : public ::testing::TestWithParam<FenceCase> {};

TEST_P(Fence, DeadCorralsAreThoseTheReferenceCannotSolve) {
    const FenceCase& c = GetParam();
    const TextLevel level = level_of(c.rows);
    solver::SolverBoard b;
    ASSERT_TRUE(solver::build_board(level, b).ready());
    Reach reach(b.floor);
    const int region = reach.run(b.crates, b.player);
    ASSERT_LT(reach.count() + b.crate_count, b.floor.size()) << "no corral";
    solver::Corrals corrals(b);
    SquareSet fence, inside;
    EXPECT_NE(corrals.examine(b.crates, reach, fence, inside), solver::Corrals::Verdict::Deadlock);
    EXPECT_EQ(corrals.dead_fence(b.crates, reach, region, -1), c.dead);
    const Reference ref = reference_search(level);
    EXPECT_EQ(ref.solved, !c.dead) << format_level(level);
    expect_as_reference(level, solve(level), ref);
}

INSTANTIATE_TEST_SUITE_P(Boards, Fence, ::testing::ValuesIn(fence_cases), case_name<FenceCase>);

// Whatever the room, a corral found dead is one the reference cannot solve.
TEST(Fence, DeadCorralsInRandomRoomsAreUnsolvable) {
    std::mt19937 rng(1224);
    int dead = 0;
    for (int round = 0; round < 4000; ++round) {
        std::vector<std::string> rows;
        solver::SolverBoard b;
        if (!random_board(rng,
                          {.least_width = 4,
                           .widths = 4,
                           .least_height = 3,
                           .heights = 3,
                           .least_crates = 2,
                           .crate_counts = 2,
                           .wall_one_in = 4,
                           .free_one_in = 3},
                          rows, b))
            continue;
        const TextLevel level = level_of(rows);
        Reach reach(b.floor);
        const int region = reach.run(b.crates, b.player);
        solver::Corrals corrals(b);
        if (!corrals.dead_fence(b.crates, reach, region, -1)) continue;
        ++dead;
        EXPECT_FALSE(reference_search(level).solved) << format_level(level);
        if (testing::Test::HasFailure()) return;
    }
    EXPECT_GE(dead, 40);
}

// A group's pushes searched alone: never more than the reference needs for
// the group alone, `far` only where it can never be stored. In the rows an
// `o` is a crate of the position outside the group (the group alone has it
// taken away); the group is every other crate. `more` says whether the
// crates in each other's way need more than their one-crate pushes.
struct GroupCase {
    const char* name;
    std::vector<std::string> rows;
    bool more;
};

const GroupCase group_cases[] = {
    // The crate on the storage place must step aside for the one behind it.
    {"stored_crate_steps_aside", {"#######", "#     #", "#     #", "#.*$@ #", "#     #", "#     #", "#######"}, true},
    {"pair_in_a_two_wide_bay", {"#######", "#.*   #", "#.$ $@#", "#######"}, true},
    // Two such bays: the whole search lifts its bound by each bay's crates.
    {"two_bays", {"###########", "#.*     *.#", "#.$ $@$ $.#", "###########"}, true},
    // A corral between two stores: a crate goes in to let the player in, and
    // comes back out.
    {"pocket_between_two_stores", {"########", "#  ##  #", "#.$  $.#", "#  ##  #", "#  @   #", "########"}, true},
    {"crates_apart_need_their_own_pushes", {"########", "#. $   #", "#   $ .#", "#  @   #", "########"}, false},
    {"others_taken_away_free_the_way", {"#######", "#.$o@ #", "#  #. #", "#######"}, false},
    {"group_that_can_never_be_stored", {"######", "#.  .#", "# $$ #", "#@   #", "######"}, false},
};

std::vector<std::string> rows_with(const std::vector<std::string>& rows, char others) {
    std::vector<std::string> out = rows;
    for (auto& row : out) std::replace(row.begin(), row.end(), 'o', others);
    return out;
}

class Group : public ::testing::TestWithParam<GroupCase> {};

TEST_P(Group, PushesAreThoseOfTheReferenceForTheGroupAlone) {
    const GroupCase& c = GetParam();
    solver::SolverBoard b;
    ASSERT_TRUE(solver::build_board(level_of(rows_with(c.rows, '$')), b).ready());
    SquareSet group;
    for (std::size_t y = 0; y < c.rows.size(); ++y)
        for (std::size_t x = 0; x < c.rows[y].size(); ++x)
            if (c.rows[y][x] == '$' || c.rows[y][x] == '*')
                group.set(b.floor.square_at[static_cast<int>(y) * b.floor.width + static_cast<int>(x)]);
    solver::GroupPushes groups(b);
    const int least = groups.least(group, b.player);
    const Reference alone = reference_search(level_of(rows_with(c.rows, ' ')));
    if (!alone.solved) {
        EXPECT_EQ(least, solver::far);
    } else {
        EXPECT_EQ(least, alone.pushes);  // these rooms are small enough to search to the end
        EXPECT_EQ(least > groups.estimate(group, b.player), c.more) << least << " " << groups.estimate(group, b.player);
    }
    // The whole position: the groups' bound never costs the fewest pushes.
    expect_as_reference(level_of(rows_with(c.rows, '$')), solve(level_of(rows_with(c.rows, '$'))),
                        reference_search(level_of(rows_with(c.rows, '$'))));
}

INSTANTIATE_TEST_SUITE_P(Boards, Group, ::testing::ValuesIn(group_cases), case_name<GroupCase>);

// Whatever the room and the group, its pushes searched alone are the
// reference's for the group alone when the search ends, at most those when
// it is cut short, and `far` only where the reference finds none.
TEST(Group, PushesInRandomRoomsAreNeverAboveTheReference) {
    std::mt19937 rng(2812);
    int solved = 0, unsolvable = 0, exact = 0;
    for (int round = 0; round < 8000 && (solved < 300 || unsolvable < 30); ++round) {
        std::vector<std::string> rows = random_room(rng, {.least_width = 4,
                                                          .widths = 3,
                                                          .least_height = 3,
                                                          .heights = 3,
                                                          .least_crates = 2,
                                                          .crate_counts = 3,
                                                          .wall_one_in = 4,
                                                          .free_one_in = 2});
        if (rows.empty()) continue;
        solver::SolverBoard b;
        if (validate(level_of(rows)) || !solver::build_board(level_of(rows), b).ready()) continue;
        // Leave one crate in three out of the group, at least one in it (a
        // crate walled off from the player's room takes no part).
        SquareSet group;
        bool walled_off = false;
        for (std::size_t y = 0; y < rows.size(); ++y)
            for (std::size_t x = 0; x < rows[y].size(); ++x) {
                char& cell = rows[y][x];
                if (cell != '$' && cell != '*') continue;
                if (b.floor.square_at[static_cast<int>(y) * b.floor.width + static_cast<int>(x)] < 0) {
                    walled_off = true;
                    continue;
                }
                if (group.count() > 0 && rng() % 3 == 0) {
                    cell = cell == '$' ? ' ' : '.';
                    continue;
                }
                group.set(b.floor.square_at[static_cast<int>(y) * b.floor.width + static_cast<int>(x)]);
            }
        if (walled_off) continue;
        solver::GroupPushes groups(b, 200);
        const int least = groups.least(group, b.player);
        const Reference alone = reference_search(level_of(rows));
        if (!alone.solved) {
            ++unsolvable;
            if (least < solver::far) continue;  // cut short, or no proof of it
        } else {
            ++solved;
            EXPECT_LE(least, alone.pushes) << format_level(level_of(rows));
            exact += least == alone.pushes;
        }
        EXPECT_GE(least, groups.estimate(group, b.player));
        if (testing::Test::HasFailure()) return;
    }
    EXPECT_GE(solved, 300);
    EXPECT_GE(unsolvable, 30);
    EXPECT_GE(exact, solved * 9 / 10);
}

// Two crates side by side that each wait for the other (solver_conflict):
// the matching's cost, the two pushes more where every cheapest assignment
// has such a pair, and the parity, all at most what the reference needs.
struct ConflictBound {
    int matching, extra, raised;  // raised: the two with the parity
};

ConflictBound conflict_bound(const solver::SolverBoard& b) {
    std::vector<int> rows;
    b.crates.each([&](int s) { rows.push_back(s); });
    solver::Matcher matcher(b);
    solver::Deadlocks deadlocks(b);
    matcher.stand(deadlocks.frozen_on_targets(b.crates));
    solver::Conflicts conflicts(b);
    ConflictBound out;
    out.matching = matcher.match(rows, b.player);
    out.extra = out.matching < solver::far ? conflicts.extra(matcher, rows, b.crates, b.player) : 0;
    out.raised = conflicts.parity_bound(std::min(out.matching + out.extra, solver::far), b.crates);
    return out;
}

struct ConflictCase {
    const char* name;
    std::vector<std::string> rows;
    int extra;
};

const ConflictCase conflict_cases[] = {
    // The lower crate goes down the corridor with the player where the upper
    // one stands, which cannot go down first: one steps aside and back.
    {"pair_stacked_over_a_corridor", {"######", "#    #", "# $  #", "# $@ #", "##.###", "##.###", "######"}, 2},
    // The same pair with a place for the upper crate down a second way, at
    // the same cost: it goes first, and the lower one needs no detour.
    {"pair_stacked_with_a_second_way", {"######", "#    #", "# $  #", "# $@ #", "##.#.#", "######"}, 0},
    // A stored crate on the square the player needs to push the other in.
    {"stored_crate_behind_the_only_push_in",
     {"########", "#@     #", "# *$  .#", "#      #", "#      #", "########"},
     2},
    // The stored crate is behind the other, but the other has a second way
    // of as few pushes.
    {"stored_crate_beside_a_second_way", {"########", "#@     #", "# *$   #", "#    . #", "#      #", "########"}, 0},
    // Side by side in an open room, each with a way that needs the other's
    // square for nothing.
    {"pair_in_the_open", {"#######", "#     #", "# $$  #", "#  @  #", "# ..  #", "#######"}, 0},
    // Two stacked pairs over one-wide corridors: the pushes count each pair
    // once, not both (the rule adds two at most).
    {"two_stacked_pairs",
     {"#########", "#       #", "# $   $ #", "# $ @ $ #", "##.###.##", "##.###.##", "#########"},
     2},
};

class Conflict : public ::testing::TestWithParam<ConflictCase> {};

TEST_P(Conflict, PushesMoreWhereTheReferenceNeedsThem) {
    const ConflictCase& c = GetParam();
    const TextLevel level = level_of(c.rows);
    solver::SolverBoard b;
    ASSERT_TRUE(solver::build_board(level, b).ready());
    const ConflictBound bound = conflict_bound(b);
    EXPECT_EQ(bound.extra, c.extra);
    const Reference ref = reference_search(level);
    ASSERT_TRUE(ref.solved) << format_level(level);
    EXPECT_LE(bound.raised, ref.pushes) << bound.matching;
    EXPECT_EQ(ref.pushes % 2, bound.matching % 2);
    expect_as_reference(level, solve(level), ref);
}

INSTANTIATE_TEST_SUITE_P(Boards, Conflict, ::testing::ValuesIn(conflict_cases), case_name<ConflictCase>);

// Whatever the room, the raised bound is never above the reference's
// pushes, and it rises where the reference needs it to: narrow rooms with
// crates side by side, where the rule finds such pairs often.
TEST(Conflict, RaisedBoundInRandomRoomsIsNeverAboveTheReference) {
    constexpr RoomShape narrow_rooms{.least_width = 4,
                                     .widths = 3,
                                     .least_height = 3,
                                     .heights = 3,
                                     .least_crates = 2,
                                     .crate_counts = 3,
                                     .wall_one_in = 4,
                                     .free_one_in = 2};
    std::mt19937 rng(2026122611u);
    int solved = 0, raised = 0, exact = 0;
    for (int round = 0; round < 60000 && (solved < 600 || raised < 40); ++round) {
        std::vector<std::string> rows;
        solver::SolverBoard b;
        if (!random_board(rng, narrow_rooms, rows, b)) continue;
        const TextLevel level = level_of(rows);
        // Only rooms with crates side by side can have a conflict.
        bool side_by_side = false;
        b.crates.each([&](int s) {
            for (int d = 0; d < 4; ++d)
                side_by_side = side_by_side || (b.next(s, d) >= 0 && b.crates.test(b.next(s, d)));
        });
        const ConflictBound bound = conflict_bound(b);
        if (!side_by_side || bound.matching >= solver::far) continue;
        const Reference ref = reference_search(level);
        if (!ref.solved) continue;
        ++solved;
        raised += bound.extra > 0;
        exact += bound.extra > 0 && bound.raised == ref.pushes;
        EXPECT_LE(bound.raised, ref.pushes) << format_level(level) << bound.matching << " + " << bound.extra;
        EXPECT_EQ(ref.pushes % 2, bound.matching % 2) << format_level(level);
        if (testing::Test::HasFailure()) return;
    }
    EXPECT_GE(solved, 600);
    EXPECT_GE(raised, 40);
    EXPECT_GE(exact, raised / 4);
}

// Crates frozen on storage places: they stand for good, and the bound takes
// them as walls. Dead means no matching is left with them as walls although
// there is one without them: the rule, not the walls alone, finds it.
struct StandingCase {
    const char* name;
    std::vector<std::string> rows;
    std::vector<std::pair<int, int>> standing;
    bool dead;
};

const StandingCase standing_cases[] = {
    {"frozen_pair_holds_the_square_behind_the_only_push_in",
     {"########", "##**   #", "#   $ @#", "###.####", "########"},
     {{1, 2}, {1, 3}},
     true},
    {"frozen_pair_clear_of_the_way_in",
     {"########", "##   **#", "#   $ @#", "###.####", "########"},
     {{1, 5}, {1, 6}},
     false},
    {"frozen_crate_in_a_corner_closes_a_way_round",
     {"#######", "#*    #", "# ##$ #", "#  .  #", "#@    #", "#######"},
     {{1, 1}},
     false},
    {"crate_on_storage_that_can_still_move", {"#######", "#  *  #", "#  $ .#", "#@    #", "#######"}, {}, false},
    // The two standing crates wall the player off the third, which can then
    // never be pushed.
    {"standing_crates_wall_the_player_off_a_crate",
     {"########", "#  *####", "# ##.$*#", "# ## #*#", "# #### #", "## @   #", "########"},
     {{2, 6}, {3, 6}},
     true},
    {"frozen_block_fills_a_passage",
     {"#########", "#.   ####", "#    ####", "###**####", "###**####", "#    $  #", "#   @   #", "#########"},
     {{3, 3}, {3, 4}, {4, 3}, {4, 4}},
     true},
};

class Standing : public ::testing::TestWithParam<StandingCase> {};

TEST_P(Standing, CratesFrozenOnStorageAreWallsForTheBound) {
    const StandingCase& c = GetParam();
    const TextLevel level = level_of(c.rows);
    solver::SolverBoard b;
    ASSERT_TRUE(solver::build_board(level, b).ready());
    SquareSet expected;
    for (auto [r, col] : c.standing) expected.set(b.floor.square_at[r * b.floor.width + col]);
    solver::Deadlocks deadlocks(b);
    const SquareSet standing = deadlocks.frozen_on_targets(b.crates);
    EXPECT_TRUE(standing == expected);
    std::vector<int> rows;
    b.crates.each([&](int s) { rows.push_back(s); });
    solver::Matcher matcher(b);
    const int open = matcher.match(rows, b.player);
    EXPECT_LT(open, solver::far);
    matcher.stand(standing);
    const int walled = matcher.match(rows, b.player);
    EXPECT_GE(walled, open);
    EXPECT_EQ(walled >= solver::far, c.dead);
    const Reference ref = reference_search(level);
    EXPECT_EQ(ref.solved, !c.dead) << format_level(level);
    if (ref.solved) {
        EXPECT_LE(walled, ref.pushes);
    }
    expect_as_reference(level, solve(level), ref);
}

INSTANTIATE_TEST_SUITE_P(Boards, Standing, ::testing::ValuesIn(standing_cases), case_name<StandingCase>);

// A crate just pushed onto a gate (the player right behind it): pushed on at
// once where the rule says so. The reference judges each position against
// the one after that push: one push more, or no solution at all where the
// push is blocked.
struct GateCase {
    const char* name;
    std::vector<std::string> rows;
    std::pair<int, int> crate;
    int slot;  // the direction of the push that brought it there
    bool forced;
};

const GateCase gate_cases[] = {
    {"crate_in_a_goal_corridor_goes_on_to_its_far_end",
     {"#########", "#. $@   #", "######  #", "#. $    #", "#       #", "#########"},
     {1, 3},
     slot_left,
     true},
    {"storage_place_with_an_empty_one_beyond",
     {"#########", "#.*@    #", "######  #", "#  $    #", "#       #", "#########"},
     {1, 2},
     slot_left,
     true},
    {"last_empty_place_of_the_corridor_keeps_its_crate",
     {"#########", "#**@    #", "######  #", "#  $.   #", "#       #", "#########"},
     {1, 2},
     slot_left,
     false},
    {"no_gate_where_the_way_goes_round",
     {"########", "#. $@  #", "# #### #", "#    $ #", "#  .   #", "########"},
     {1, 3},
     slot_left,
     false},
    {"door_of_a_goal_room", {"#######", "## .###", "##  ###", "###$###", "#  @  #", "#######"}, {3, 3}, slot_up, true},
    {"gate_with_a_crate_ahead_has_no_solution", {"#######", "#.$$@ #", "#### .#", "#######"}, {1, 3}, slot_left, true},
};

class Gate : public ::testing::TestWithParam<GateCase> {};

TEST_P(Gate, PushedOnWhereTheReferenceLosesNothing) {
    const GateCase& c = GetParam();
    const TextLevel level = level_of(c.rows);
    solver::SolverBoard b;
    ASSERT_TRUE(solver::build_board(level, b).ready());
    const int t = b.floor.square_at[c.crate.first * b.floor.width + c.crate.second];
    ASSERT_TRUE(b.crates.test(t));
    ASSERT_EQ(b.floor.square_at[b.floor.cell[b.next(t, c.slot ^ 1)]], b.player);
    const solver::Gates gates(b);
    EXPECT_EQ(gates.forced(t, c.slot, b.crates), c.forced);
    const Reference ref = reference_search(level);
    expect_as_reference(level, solve(level), ref);
    if (!c.forced) return;
    // The position after the forced push, when it can be made.
    const int dr = c.slot == slot_up ? -1 : c.slot == slot_down ? 1 : 0;
    const int dc = c.slot == slot_left ? -1 : c.slot == slot_right ? 1 : 0;
    std::vector<std::string> after = normalised(level).rows;
    auto& ahead = after[c.crate.first + dr][c.crate.second + dc];
    if (ahead != ' ' && ahead != '.') {
        EXPECT_FALSE(ref.solved);
        return;
    }
    auto& on = after[c.crate.first][c.crate.second];
    auto& behind = after[c.crate.first - dr][c.crate.second - dc];
    ahead = ahead == '.' ? '*' : '$';
    on = on == '*' ? '+' : '@';
    behind = behind == '+' ? '.' : ' ';
    const Reference then = reference_search(level_of(after));
    ASSERT_EQ(then.solved, ref.solved);
    if (ref.solved) {
        EXPECT_EQ(ref.pushes, then.pushes + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Boards, Gate, ::testing::ValuesIn(gate_cases), case_name<GateCase>);

// Rooms of one-wide corridors off a small hall, where crates go through gates
// (dead ends, doors) all the time: storage places and crates anywhere, judged
// by the reference, with the gates and without (the first order alone for a
// few states, then both side by side).
TEST(Gate, CorridorRoomsSolvedAsTheReference) {
    std::mt19937 rng(20261226u);
    int checked = 0, solvable = 0;
    for (int round = 0; round < 20000 && (checked < 1500 || solvable < 400); ++round) {
        const int w = 6 + static_cast<int>(rng() % 3), h = 5 + static_cast<int>(rng() % 2);
        std::vector<std::string> rows(static_cast<std::size_t>(h + 2),
                                      std::string(static_cast<std::size_t>(w + 2), '#'));
        const int hall_y = 1 + static_cast<int>(rng() % static_cast<unsigned>(h - 1));
        const int hall_x = 1 + static_cast<int>(rng() % static_cast<unsigned>(w - 2));
        for (int y = hall_y; y < hall_y + 2; ++y)
            for (int x = hall_x; x < hall_x + 3; ++x) rows[y][x] = ' ';
        // Straight corridors from squares already carved, each to a dead end
        // or into another corridor.
        std::vector<std::pair<int, int>> floor;
        for (int corridor = 0; corridor < 4; ++corridor) {
            floor.clear();
            for (int y = 1; y <= h; ++y)
                for (int x = 1; x <= w; ++x)
                    if (rows[y][x] == ' ') floor.emplace_back(y, x);
            auto [y, x] = floor[rng() % floor.size()];
            const int d = static_cast<int>(rng() % 4), length = 2 + static_cast<int>(rng() % 4);
            const int dy = d == 0 ? -1 : d == 1 ? 1 : 0, dx = d == 2 ? -1 : d == 3 ? 1 : 0;
            for (int k = 0; k < length && y + dy >= 1 && y + dy <= h && x + dx >= 1 && x + dx <= w; ++k) {
                y += dy, x += dx;
                rows[y][x] = ' ';
            }
        }
        floor.clear();
        for (int y = 1; y <= h; ++y)
            for (int x = 1; x <= w; ++x)
                if (rows[y][x] == ' ') floor.emplace_back(y, x);
        const int crates = 1 + static_cast<int>(rng() % 3);
        if (static_cast<int>(floor.size()) < 2 * crates + 1) continue;
        // Storage places in dead ends first, so that corridors are filled
        // from their far end; crates and the player anywhere else.
        std::shuffle(floor.begin(), floor.end(), rng);
        auto dead_end = [&](std::pair<int, int> at) {
            const auto [y, x] = at;
            return (rows[y - 1][x] == ' ') + (rows[y + 1][x] == ' ') + (rows[y][x - 1] == ' ') +
                       (rows[y][x + 1] == ' ') ==
                   1;
        };
        std::stable_partition(floor.begin(), floor.end(), dead_end);
        for (int k = 0; k < crates; ++k) rows[floor[k].first][floor[k].second] = '.';
        std::shuffle(floor.begin() + crates, floor.end(), rng);
        for (int k = crates; k < 2 * crates; ++k) rows[floor[k].first][floor[k].second] = '$';
        rows[floor[2 * crates].first][floor[2 * crates].second] = '@';
        const TextLevel level = level_of(rows);
        if (validate(level)) continue;
        const Reference ref = reference_search(level);
        for (const bool gates : {true, false}) {
            SolveLimits limits;
            limits.gates = gates;
            limits.same_crate_states = gates ? SolveLimits{}.same_crate_states : 3;
            // No clock: a loaded machine must not turn a slow search into a failure.
            limits.max_seconds = 1e9;
            limits.max_moves_seconds = 1e9;
            const SolveResult r = solve(level, limits);
            if (r.status == SolveStatus::Invalid) break;
            checked += gates;
            solvable += gates && ref.solved;
            expect_as_reference(level, r, ref);
            if (testing::Test::HasFailure()) return;
        }
    }
    EXPECT_GE(checked, 1500);
    EXPECT_GE(solvable, 400);
}

// A crate that must step aside for the one beside it, which cannot move
// before it does: the matching raised by that crate's detour. The reference
// judges each position: never fewer pushes than the raised bound, and none
// at all where the raise says no first push exists.
struct AsideCase {
    const char* name;
    std::vector<std::string> rows;
    int raise;  // solver::far: the crate can never make its first push
};

const AsideCase aside_cases[] = {
    // The lower crate blocks every push of the upper one in the one-wide way
    // and must go aside and come back: two pushes more than the matching.
    {"crate_below_a_one_wide_way", {"#######", "###.###", "###.###", "###$###", "#  $  #", "#  @  #", "#######"}, 2},
    // The same at the foot of a two-wide way up to a hall, under a goal
    // corridor entered from its far end: the lower crate goes aside in the
    // hall below and comes back.
    {"stack_at_the_foot_of_a_two_wide_way",
     {"##########", "#..      #", "#######  #", "#        #", "#        #", "#  #######", "# $#######", "# $      #",
      "#     @  #", "##########"},
     2},
    // The upper crate stands on a storage place and may stay: no raise,
    // though the reference needs the detour all the same.
    {"stored_crate_above_may_stay", {"#######", "###.###", "### ###", "###*###", "#  $  #", "#  @  #", "#######"}, 0},
    // The lower crate may go aside towards a storage place as near: no raise.
    {"detour_that_costs_nothing", {"#######", "###.###", "###$###", "#  $. #", "#  @  #", "#######"}, 0},
    // Across there is a wall on one side and a dead corner on the other:
    // the lower crate never moves, and the upper one never does either.
    {"no_push_across", {"######", "##.###", "##$###", "# $###", "#.  @#", "######"}, solver::far},
};

class Aside : public ::testing::TestWithParam<AsideCase> {};

TEST_P(Aside, RaisedBoundIsNeverAboveTheReference) {
    const AsideCase& c = GetParam();
    const TextLevel level = level_of(c.rows);
    solver::SolverBoard b;
    ASSERT_TRUE(solver::build_board(level, b).ready());
    std::vector<int> rows;
    b.crates.each([&](int s) { rows.push_back(s); });
    solver::Matcher matcher(b);
    const int matched = matcher.match(rows, b.player);
    const int raise = solver::Asides(b).raise(b.crates, b.player, matcher.table());
    EXPECT_EQ(raise, c.raise);
    const Reference ref = reference_search(level);
    if (raise >= solver::far) {
        EXPECT_FALSE(ref.solved);
    } else {
        ASSERT_TRUE(ref.solved);
        EXPECT_LE(matched + raise, ref.pushes);
    }
    expect_as_reference(level, solve(level), ref);
    SolveLimits without;
    without.asides = false;
    expect_as_reference(level, solve(level, without), ref);
}

INSTANTIATE_TEST_SUITE_P(Boards, Aside, ::testing::ValuesIn(aside_cases), case_name<AsideCase>);

// Narrow random rooms, where crates stand in each other's way in ways and
// halls: the raised bound of the start is never above the reference's
// pushes, `far` only where it finds none, and the whole search with the
// raise gives the reference's figures.
TEST(Aside, RandomRoomsNeverAboveTheReference) {
    std::mt19937 rng(2026122601u);
    int raised = 0, exact = 0, dead = 0;
    constexpr RoomShape narrow_rooms{.least_width = 4,
                                     .widths = 4,
                                     .least_height = 3,
                                     .heights = 4,
                                     .least_crates = 3,
                                     .crate_counts = 2,
                                     .wall_one_in = 3,
                                     .free_one_in = 2};
    for (int round = 0; round < 200000 && (raised < 120 || dead < 10); ++round) {
        std::vector<std::string> rows;
        solver::SolverBoard b;
        if (!random_board(rng, narrow_rooms, rows, b)) continue;
        const TextLevel level = level_of(rows);
        std::vector<int> squares;
        b.crates.each([&](int s) { squares.push_back(s); });
        solver::Matcher matcher(b);
        const int matched = matcher.match(squares, b.player);
        if (matched >= solver::far) continue;
        const int raise = solver::Asides(b).raise(b.crates, b.player, matcher.table());
        if (raise == 0) continue;
        const Reference ref = reference_search(level);
        if (raise >= solver::far) {
            ++dead;
            EXPECT_FALSE(ref.solved) << format_level(level);
        } else {
            ++raised;
            if (ref.solved) {
                EXPECT_LE(matched + raise, ref.pushes) << format_level(level);
                exact += matched + raise == ref.pushes;
            }
        }
        SolveLimits limits;
        limits.max_seconds = 1e9;
        limits.max_moves_seconds = 1e9;
        expect_as_reference(level, solve(level, limits), ref);
        if (testing::Test::HasFailure()) return;
    }
    EXPECT_GE(raised, 100);
    EXPECT_GE(dead, 10);
    EXPECT_GE(exact, 15);
}

// Rooms of our generated set (R0764, R2300) where, some pushes in, a crate's
// only pushes across lead to no storage place it could still reach: the raise
// is `far` there (the position is dead), not a sum the search must give up
// on. Their figures are those the set's titles carry, which the exhaustive
// reference search confirms in half a minute (too long for every run).
TEST(Aside, PushAcrossToNoStoragePlaceIsADeadPosition) {
    const struct {
        std::vector<std::string> rows;
        int pushes, moves;
    } rooms[] = {
        {{" ###", " #.####", " #$ . ###", " #   .$ ###", "##$ #     #", "#   #.##$ #", "#   ####@##", "#####  ###"},
         15,
         35},
        {{"##########", "#.       #", "####  ## #", "#    ### #", "# ##   .$##", "# ## $    #", "#    ##.  #",
          "##$# ###  #", " #   #@$  #", " ###### . #", "      #####"},
         21,
         80},
    };
    for (const auto& room : rooms) {
        const TextLevel level = level_of(room.rows);
        const SolveResult r = solve(level, SolveLimits{.max_seconds = 1e9, .max_moves_seconds = 1e9});
        expect_as_reference(level, r, Reference{.solved = true, .pushes = room.pushes, .moves = room.moves});
    }
}

TEST(Replay, RefusesMovesTheGameWouldNotMake) {
    const TextLevel level = level_of({"######", "#@ $.#", "######"});
    EXPECT_TRUE(replay_solves(level, "rR"));
    EXPECT_FALSE(replay_solves(level, "rr"));   // the push written as a walk
    EXPECT_FALSE(replay_solves(level, "Rr"));   // a walk written as a push
    EXPECT_FALSE(replay_solves(level, "urR"));  // into the wall
    EXPECT_FALSE(replay_solves(level, "rRl"));  // on after the level is solved
    EXPECT_FALSE(replay_solves(level, "r"));    // not solved
}

// The maps of a room that fold mirror images: those of the grid that keep
// the floor, the storage places, the start's crates and (for the forward
// side) the player's square.
struct SymmetryCase {
    const char* name;
    std::vector<std::string> rows;
    int with_player, without_player;  // the group's size, the identity counted
};

const SymmetryCase symmetry_cases[] = {
    {"none", {"######", "#@$ .#", "#    #", "######"}, 1, 1},
    {"mirror_left_right", {"#######", "#. @ .#", "# $ $ #", "#     #", "#######"}, 2, 2},
    {"player_off_the_axis", {"#######", "#.@  .#", "# $ $ #", "#     #", "#######"}, 1, 2},
    {"crates_break_it", {"#######", "#. @ .#", "# $  $#", "#     #", "#######"}, 1, 1},
    {"storage_breaks_it", {"#######", "#. @. #", "# $ $ #", "#     #", "#######"}, 1, 1},
    {"square_room_all_eight", {"#####", "#.$.#", "#$@$#", "#.$.#", "#####"}, 8, 8},
    {"rectangle_four", {"#######", "#.$ $.#", "#  @  #", "#.$ $.#", "#######"}, 4, 4},
    {"a_turn_without_mirrors", {"######", "#.$  #", "#   $#", "#$@ .#", "# .  #", "######"}, 1, 1},
    {"a_half_turn_only", {"######", "#.$  #", "#  @ #", "#  $.#", "######"}, 1, 2},
};

class Symmetric : public ::testing::TestWithParam<SymmetryCase> {};

TEST_P(Symmetric, GroupKeepsTheRoomStorageAndStart) {
    const SymmetryCase& c = GetParam();
    const TextLevel level = level_of(c.rows);
    solver::SolverBoard b;
    ASSERT_TRUE(solver::build_board(level, b).ready());
    const solver::Symmetry forward(b, true), backward(b, false);
    EXPECT_EQ(forward.size(), c.with_player);
    EXPECT_EQ(backward.size(), c.without_player);
    // Every map keeps neighbours neighbours, storage places and crates.
    for (int m = 0; m < backward.size(); ++m)
        for (int s = 0; s < b.floor.size(); ++s) {
            const int t = backward.image(m, s);
            EXPECT_EQ(b.targets.test(s), b.targets.test(t));
            EXPECT_EQ(b.crates.test(s), b.crates.test(t));
            int around = 0, kept = 0;
            for (int d = 0; d < 4; ++d)
                if (b.next(s, d) >= 0) {
                    ++around;
                    for (int e = 0; e < 4; ++e) kept += b.next(t, e) == backward.image(m, b.next(s, d));
                }
            EXPECT_EQ(around, kept);
        }
    // A key and each of its images fold to one key.
    const std::size_t size = static_cast<std::size_t>(b.crate_count) + 1;
    std::vector<std::uint8_t> key(size), image(size);
    solver::pack_state(b.crates, b.player, key);
    backward.canonical(key.data());
    for (int m = 0; m < backward.size(); ++m) {
        SquareSet moved;
        b.crates.each([&](int s) { moved.set(backward.image(m, s)); });
        solver::pack_state(moved, backward.image(m, b.player), image);
        backward.canonical(image.data());
        EXPECT_EQ(image, key);
    }
}

INSTANTIATE_TEST_SUITE_P(Rooms, Symmetric, ::testing::ValuesIn(symmetry_cases), case_name<SymmetryCase>);

// Rooms drawn as one half or one quarter and mirrored (the player on an
// axis, so that the forward side folds too, or now and then not; crates and
// storage places mirrored as well, or now and then not):
// the fewest pushes and moves, and the moves read back from folded records,
// as the reference finds them.
struct MirrorKind {
    bool both_axes;
    int half_width, half_height;
};

std::vector<std::string> mirrored_room(std::mt19937& rng, const MirrorKind& kind) {
    const int w = 2 * kind.half_width + 1, h = kind.both_axes ? 2 * kind.half_height + 1 : kind.half_height;
    std::vector<std::string> rows(static_cast<std::size_t>(h + 2), std::string(static_cast<std::size_t>(w + 2), '#'));
    auto cell = [&](int y, int x) -> char& { return rows[y][x]; };
    const int qh = kind.both_axes ? kind.half_height + 1 : h;
    // The quarter (or half) with its axis column and row: walls, then one
    // crate and one storage place that the mirrors copy.
    std::vector<std::pair<int, int>> floor;
    for (int y = 1; y <= qh; ++y)
        for (int x = 1; x <= kind.half_width + 1; ++x)
            if (rng() % 5 != 0) {
                cell(y, x) = ' ';
                if (x <= kind.half_width) floor.emplace_back(y, x);
            }
    if (floor.size() < 3) return {};
    std::shuffle(floor.begin(), floor.end(), rng);
    cell(floor[0].first, floor[0].second) = '$';
    cell(floor[1].first, floor[1].second) = '.';
    for (int y = 1; y <= h; ++y)
        for (int x = 1; x <= w; ++x) {
            const int qy = kind.both_axes && y > qh ? h + 1 - y : y, qx = x > kind.half_width + 1 ? w + 1 - x : x;
            cell(y, x) = cell(qy, qx);
        }
    // Now and then one mirrored crate moves to a free square: a start only
    // some maps keep.
    if (rng() % 4 == 0) {
        const auto [y, x] = floor[0];
        for (int k = 2; k < static_cast<int>(floor.size()); ++k)
            if (cell(floor[k].first, w + 1 - floor[k].second) == ' ') {
                cell(y, w + 1 - x) = ' ';
                cell(floor[k].first, w + 1 - floor[k].second) = '$';
                break;
            }
    }
    // The player on the axis, or one time in three anywhere: a start the
    // backward side's maps keep and the forward side's may not.
    int py = kind.both_axes ? kind.half_height + 1 : 1 + static_cast<int>(rng() % static_cast<unsigned>(h));
    int px = kind.half_width + 1;
    if (rng() % 3 == 0)
        py = 1 + static_cast<int>(rng() % static_cast<unsigned>(h)),
        px = 1 + static_cast<int>(rng() % static_cast<unsigned>(w));
    if (cell(py, px) != ' ') return {};
    cell(py, px) = '@';
    return rows;
}

class Mirrored : public ::testing::TestWithParam<MirrorKind> {};

TEST_P(Mirrored, FoldedSearchSolvesAsTheReference) {
    const MirrorKind kind = GetParam();
    std::mt19937 rng(kind.both_axes ? 2812u : 2811u + static_cast<unsigned>(kind.half_width));
    int checked = 0, solvable = 0, folded = 0, backward_only = 0;
    for (int round = 0; round < 6000 && (checked < 150 || solvable < 50 || backward_only < 20); ++round) {
        const std::vector<std::string> rows = mirrored_room(rng, kind);
        if (rows.empty()) continue;
        const TextLevel level = level_of(rows);
        if (validate(level)) continue;
        solver::SolverBoard b;
        if (!solver::build_board(level, b).ready()) continue;
        const Reference ref = reference_search(level);
        const SolveResult r = solve(level, {.max_seconds = 1e9, .max_moves_seconds = 1e9});
        ++checked;
        solvable += ref.solved;
        folded += ref.solved && solver::Symmetry(b, true).folds();
        backward_only +=
            ref.solved && ref.pushes > 0 && !solver::Symmetry(b, true).folds() && solver::Symmetry(b, false).folds();
        expect_as_reference(level, r, ref);
        if (testing::Test::HasFailure()) return;
    }
    EXPECT_GE(checked, 150);
    EXPECT_GE(solvable, 50);
    EXPECT_GE(folded, 25);
    EXPECT_GE(backward_only, 20);
}

INSTANTIATE_TEST_SUITE_P(Rooms, Mirrored,
                         ::testing::Values(MirrorKind{false, 2, 3}, MirrorKind{false, 3, 2}, MirrorKind{true, 2, 1}),
                         [](const ::testing::TestParamInfo<MirrorKind>& kind) {
                             return std::string(kind.param.both_axes ? "both_axes_" : "one_axis_") +
                                    std::to_string(2 * kind.param.half_width + 1) + "_wide";
                         });

}  // namespace
}  // namespace trulen::levels
