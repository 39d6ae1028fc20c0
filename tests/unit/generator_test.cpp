// The level generator: its levels are valid and solvable with the figures it
// reports, its pull search agrees with the solver, and a seed always gives
// the same level.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "generator/generator.h"
#include "solver/solver.h"

namespace trulen::levels {
namespace {

TextLevel room(std::string title, std::vector<std::string> rows) {
    TextLevel t;
    t.title = std::move(title);
    t.rows = std::move(rows);
    return t;
}

GeneratorOptions small(std::uint64_t seed, int crates, int beam = 0) {
    GeneratorOptions o;
    o.beam = beam;
    o.seed = seed;
    o.crates = crates;
    o.width = 3;
    o.height = 2;
    o.tries = 6;
    return o;
}

TEST(Generator, LevelsAreValidAndSolvedAsReported) {
    for (int beam : {0, 1, 40}) {
        for (std::uint64_t seed : {3u, 4u, 5u}) {
            for (int crates : {1, 3}) {
                SCOPED_TRACE("beam " + std::to_string(beam) + ", seed " + std::to_string(seed) + ", crates " +
                             std::to_string(crates));
                GeneratedLevel g;
                ASSERT_TRUE(generate_level(small(seed, crates, beam), g));
                ASSERT_FALSE(validate(g.level)) << validate(g.level)->text();
                // The breadth-first search's depth and the solver agree, or the title says so.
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
}

TEST(Generator, SameSeedSameLevel) {
    for (int beam : {0, 40}) {
        GeneratedLevel a, b, c;
        ASSERT_TRUE(generate_level(small(11, 2, beam), a)) << beam;
        ASSERT_TRUE(generate_level(small(11, 2, beam), b)) << beam;
        ASSERT_TRUE(generate_level(small(12, 2, beam), c)) << beam;
        EXPECT_EQ(a.level.rows, b.level.rows) << beam;
        EXPECT_NE(a.level.rows, c.level.rows) << beam;
    }
}

TEST(Generator, BeamWidthsOutsideTheLimitsAreRefused) {
    for (int beam : {-1, max_beam + 1}) {
        GeneratedLevel g;
        EXPECT_FALSE(generate_level(small(3, 2, beam), g)) << beam;
        TextLevel start;
        EXPECT_FALSE(pull_start(room("Room", {"####", "#@*#", "####"}), beam, 1000, start)) << beam;
    }
}

// Our room, solved: four crates stored in the middle, side rooms around.
const TextLevel stored_room = room("Stored", {"##########", "#   #    #", "# #   ## #", "#   **   #", "### **# ##",
                                              "#     #  #", "# ##     #", "#@   #   #", "##########"});

TEST(Generator, TheBeamSearchStartsAtLeastAsDeepAsTheBreadthFirstOne) {
    // With the same cap on states, the breadth-first search spends them on
    // every shallow position; the beam goes deep.
    constexpr std::uint64_t cap = 4000;
    TextLevel plain, deep;
    ASSERT_TRUE(pull_start(stored_room, 0, cap, plain));
    ASSERT_TRUE(pull_start(stored_room, 60, cap, deep));
    for (const TextLevel* start : {&plain, &deep}) ASSERT_FALSE(validate(*start)) << validate(*start)->text();
    const SolveResult p = solve(plain), d = solve(deep);
    ASSERT_EQ(p.status, SolveStatus::Solved);
    ASSERT_EQ(d.status, SolveStatus::Solved);
    // On this room the cap stops the breadth-first search short (9 pushes
    // against 16), so a beam that fell back to it would show here.
    EXPECT_GT(d.pushes, p.pushes);
    EXPECT_EQ(d.crates, 4);
    // The room stays as it was: only crates and the player moved.
    auto walls = [](const TextLevel& t) {
        std::string out;
        for (const std::string& row : t.rows)
            for (char ch : row) out += ch == '#' ? '#' : ch == '.' || ch == '*' || ch == '+' ? '.' : ' ';
        return out;
    };
    EXPECT_EQ(walls(deep), walls(normalised(stored_room)));
    // A room that is not solved, or has nowhere to pull to, gives no start.
    TextLevel none;
    EXPECT_FALSE(pull_start(room("Unsolved", {"#####", "#@$.#", "#####"}), 60, cap, none));
    EXPECT_FALSE(pull_start(room("Tight", {"####", "#@*#", "####"}), 60, cap, none));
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
