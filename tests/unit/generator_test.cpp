// The level generator: its levels are valid and solvable with the figures it
// reports, its pull search agrees with the solver, and a seed always gives
// the same level.
#include <gtest/gtest.h>

#include <utility>

#include "generator.h"
#include "solver.h"

namespace trulen::levels {
namespace {

GeneratorOptions small(std::uint64_t seed, int crates) {
    GeneratorOptions o;
    o.seed = seed;
    o.crates = crates;
    o.width = 3;
    o.height = 2;
    o.tries = 6;
    return o;
}

TEST(Generator, LevelsAreValidAndSolvedAsReported) {
    for (std::uint64_t seed : {3u, 4u, 5u}) {
        for (int crates : {1, 3}) {
            GeneratedLevel g;
            ASSERT_TRUE(generate_level(small(seed, crates), g)) << "seed " << seed;
            ASSERT_FALSE(validate(g.level)) << validate(g.level)->text();
            // The pull search's depth and the solver agree, or the title says so.
            EXPECT_EQ(g.level.title.find("differs"), std::string::npos) << g.level.title;
            const SolveResult r = solve(g.level);
            ASSERT_EQ(r.status, SolveStatus::Solved);
            EXPECT_EQ(r.pushes, g.pushes);
            EXPECT_EQ(r.moves, g.moves);
            EXPECT_LE(r.moves, 400);
            EXPECT_GE(r.pushes, 1);
            EXPECT_LE(g.crates, crates);  // a crate that never has to move is walled in
        }
    }
}

TEST(Generator, SameSeedSameLevel) {
    GeneratedLevel a, b, c;
    ASSERT_TRUE(generate_level(small(11, 2), a));
    ASSERT_TRUE(generate_level(small(11, 2), b));
    ASSERT_TRUE(generate_level(small(12, 2), c));
    EXPECT_EQ(a.level.rows, b.level.rows);
    EXPECT_NE(a.level.rows, c.level.rows);
}

TEST(Generator, RoomSizesOutsideTheBoardAreRefusedAndTheLargestRuns) {
    // Rooms of 17 x 17 squares and more once overran the pull search's crate sets.
    for (auto [w, h] : {std::pair{5, 5}, {4, 6}, {6, 5}, {6, 6}, {0, 3}, {-3, 3}, {3, 0}}) {
        GeneratorOptions o = small(1, 3);
        o.width = w;
        o.height = h;
        o.tries = 200;
        GeneratedLevel g;
        EXPECT_FALSE(generate_level(o, g)) << w << "x" << h;
    }
    GeneratorOptions o = small(1, 3);
    o.width = max_room_width;
    o.height = max_room_height;
    o.max_pull_states = 20'000;
    GeneratedLevel g;
    if (generate_level(o, g)) {
        EXPECT_FALSE(validate(g.level)) << validate(g.level)->text();
    }
}

}  // namespace
}  // namespace trulen::levels
