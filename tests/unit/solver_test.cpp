// The solver: fewest pushes, then fewest moves, on levels whose answers were
// found by an exhaustive search over every player square and crate position;
// levels without a solution; limits; and the moves it spells out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "level_text.h"
#include "solver.h"

namespace trulen::levels {
namespace {

TextLevel level_of(const std::vector<std::string>& rows) {
    TextLevel level;
    level.title = "test";
    level.rows = rows;
    return level;
}

struct KnownCase {
    const char* name;
    std::vector<std::string> rows;
    int pushes;
    int moves;
};

const KnownCase known_cases[] = {
    {"one_push", {"#####", "#@$.#", "#####"}, 1, 1},
    {"around_the_corner", {"######", "#@   #", "# $  #", "#   .#", "######"}, 3, 6},
    {"two_in_a_row", {"#######", "#     #", "# $$  #", "#  @  #", "# ..  #", "#######"}, 4, 11},
    {"player_on_storage", {"#####", "#+$ #", "# $ #", "#.  #", "#####"}, 3, 11},
    {"crate_on_storage_in_the_way", {"######", "#@$ .#", "# * ##", "#   #", "#####"}, 2, 2},
    {"two_pushes_same_count_fewer_moves", {"######", "#@   #", "# $$ #", "# ..##", "#   #", "#####"}, 2, 5},
    {"pushes_before_moves", {"#######", "#.   .#", "# $ $ #", "#  @  #", "#######"}, 4, 11},
    {"side_store", {"  ####", "###  ####", "#     $ #", "# #  #$ #", "# . .#@ #", "#########"}, 13, 41},
    {"three_crates_open_room", {"#########", "#@$   ..#", "# $   # #", "#*. $ # #", "#########"}, 12, 20},
    {"pocket_outside_the_room", {"########", "#.   # #", "#   #  #", "# *# $ #", "#  $  @#", "#.     #", "########"}, 11, 25},
};

template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

class Known : public ::testing::TestWithParam<KnownCase> {};

TEST_P(Known, FewestPushesThenFewestMoves) {
    const TextLevel level = level_of(GetParam().rows);
    const SolveResult r = solve(level);
    ASSERT_EQ(r.status, SolveStatus::Solved) << r.reason;
    EXPECT_EQ(r.pushes, GetParam().pushes);
    EXPECT_EQ(r.moves, GetParam().moves);
    EXPECT_TRUE(r.moves_optimal);
    EXPECT_EQ(static_cast<int>(r.solution.size()), r.moves);
    EXPECT_EQ(std::count_if(r.solution.begin(), r.solution.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); }),
              r.pushes);
    int pushes = 0;
    EXPECT_TRUE(replay_solves(level, r.solution, &pushes)) << r.solution;
    EXPECT_EQ(pushes, r.pushes);
    EXPECT_GT(r.states, 0u);
}

INSTANTIATE_TEST_SUITE_P(Levels, Known, ::testing::ValuesIn(known_cases),
                         case_name<KnownCase>);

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

struct UnsolvableCase {
    const char* name;
    std::vector<std::string> rows;
};

const UnsolvableCase unsolvable_cases[] = {
    {"crate_in_a_corner", {"#####", "#@ .#", "#$  #", "#####"}},
    {"crates_block_each_other", {"########", "#      #", "# .$$. #", "#   @  #", "########"}},
    {"storage_behind_a_crate_in_a_corridor", {"########", "#   #  #", "#.$$  @#", "#.  ####", "#####"}},
    {"storage_place_no_crate_can_reach", {"########", "#  #.  #", "# # # ##", "# .    #", "#      #", "# $ $  #", "#@    ##", "########"}},
    {"crate_outside_the_room", {"##########", "#@ $.#$.##", "##########"}},
};

class Unsolvable : public ::testing::TestWithParam<UnsolvableCase> {};

TEST_P(Unsolvable, IsReportedAfterAFewStates) {
    const SolveResult r = solve(level_of(GetParam().rows));
    EXPECT_EQ(r.status, SolveStatus::Unsolvable);
    EXPECT_LT(r.states, 1000u);
    EXPECT_TRUE(r.solution.empty());
}

INSTANTIATE_TEST_SUITE_P(Levels, Unsolvable, ::testing::ValuesIn(unsolvable_cases),
                         case_name<UnsolvableCase>);

TEST(Solver, StateLimitGivesUnknownNotUnsolvable) {
    SolveLimits limits;
    limits.max_states = 20;
    const SolveResult r = solve(level_of({"  ####", "###  ####", "#     $ #", "# #  #$ #", "# . .#@ #", "#########"}), limits);
    EXPECT_EQ(r.status, SolveStatus::Unknown);
    EXPECT_LE(r.states, 20u);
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

TEST(Solver, InvalidLevelIsNotSearched) {
    const SolveResult r = solve(level_of({"######", "#@$$.#", "######"}));
    EXPECT_EQ(r.status, SolveStatus::Invalid);
    EXPECT_EQ(r.states, 0u);
}

TEST(Replay, RefusesMovesTheGameWouldNotMake) {
    const TextLevel level = level_of({"######", "#@ $.#", "######"});
    EXPECT_TRUE(replay_solves(level, "rR"));
    EXPECT_FALSE(replay_solves(level, "rr"));    // the push written as a walk
    EXPECT_FALSE(replay_solves(level, "Rr"));    // a walk written as a push
    EXPECT_FALSE(replay_solves(level, "urR"));   // into the wall
    EXPECT_FALSE(replay_solves(level, "rRl"));   // on after the level is solved
    EXPECT_FALSE(replay_solves(level, "r"));     // not solved
}

}  // namespace
}  // namespace trulen::levels
