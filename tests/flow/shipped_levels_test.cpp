// Every level of the shipped level file is solved by the level tool's solver,
// and that solution, typed as cursor keys, solves it in the game itself with
// the score the rules give.
#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "board/level_file.h"
#include "console/console.h"
#include "fixtures.h"
#include "levels/level_io.h"
#include "levels/level_text.h"
#include "levels/moves.h"
#include "play/key_wait.h"
#include "play/play.h"
#include "scripted_device.h"
#include "solver/solver.h"

namespace trulen {
namespace {

using levels::SolveResult;
using levels::SolveStatus;
using levels::TextLevel;
using testing::ScriptedDevice;

// The searches here have no clock: a loaded machine must not turn a slow
// search into a failure (ctest's timeout bounds one that never ends).
const levels::SolveLimits without_clock{.max_seconds = 1e9, .max_moves_seconds = 1e9};

LevelRecord shipped_record(int level) {
    std::string bytes, error;
    EXPECT_TRUE(levels::read_whole_file(TRULEN_SOURCE_DIR "/data/trulen.dat", bytes, error)) << error;
    EXPECT_EQ(bytes.size(), level_count * level_record_size);
    LevelRecord record{};
    const std::size_t at = static_cast<std::size_t>(level - 1) * level_record_size;
    for (std::size_t k = 0; k < level_record_size && at + k < bytes.size(); ++k)
        record[k] = static_cast<std::uint8_t>(bytes[at + k]);
    return record;
}

// The score by the rules, worked out on the text: 70 a stored crate and 101
// to start, the first step of none costs one, each step one (never below
// -600), a crate onto a storage place +70, off one -70, solved +100.
int rules_score(const TextLevel& level, const std::string& moves) {
    TextLevel t = levels::normalised(level);
    std::size_t width = 0;
    for (auto& row : t.rows) width = std::max(width, row.size());
    for (auto& row : t.rows) row.resize(width, ' ');
    int r = 0, c = 0, score = 101;
    for (int y = 0; y < static_cast<int>(t.rows.size()); ++y)
        for (int x = 0; x < static_cast<int>(width); ++x) {
            const char ch = t.rows[y][x];
            if (ch == '@' || ch == '+') r = y, c = x;
            if (ch == '*') score += 70;
        }
    auto stored = [](char ch) { return ch == '.' || ch == '*' || ch == '+'; };
    auto step = [&] {
        if (score > -600) --score;
    };
    step();
    for (char m : moves) {
        const Step way = step_of(levels::direction_of_move(m));
        const int dr = way.row, dc = way.column;
        char& ahead = t.rows[r + dr][c + dc];
        if (ahead == '$' || ahead == '*') {
            char& beyond = t.rows[r + 2 * dr][c + 2 * dc];
            score += (stored(beyond) ? 70 : 0) - (stored(ahead) ? 70 : 0);
            beyond = stored(beyond) ? '*' : '$';
            ahead = stored(ahead) ? '.' : ' ';
        } else {
            step();
        }
        r += dr;
        c += dc;
    }
    return score + 100;
}

class ShippedLevel : public ::testing::TestWithParam<int> {};

TEST_P(ShippedLevel, SolutionSolvesItInTheGame) {
    const int number = GetParam();
    const LevelRecord record = shipped_record(number);
    const TextLevel level = levels::decode_record(record, "Level " + std::to_string(number));
    ASSERT_FALSE(levels::validate(level)) << levels::validate(level)->text();

    const SolveResult solved = levels::solve(level, without_clock);
    ASSERT_EQ(solved.status, SolveStatus::Solved) << solved.reason;
    ASSERT_TRUE(solved.moves_optimal);
    // Every step costs a point, so a long walk would bring a good player's
    // score near the step floor; and walking is not the puzzle.
    EXPECT_LE(solved.moves, 500);
    // The levels before 36 are older than that rule and stay as they are, so
    // that the best scores players keep for them still mean the same.
    if (number >= 36) {
        EXPECT_LE(2 * solved.moves, 7 * solved.pushes) << "more than 3.5 moves a push";
    }

    ScriptedDevice dev;
    ASSERT_TRUE(testing::set_up_level(dev, record));
    for (char m : solved.solution) {
        switch (levels::direction_of_move(m)) {
        case Direction::Up: dev.up(); break;
        case Direction::Down: dev.down(); break;
        case Direction::Left: dev.left(); break;
        default: dev.right(); break;
        }
    }
    EXPECT_TRUE(play_level(true));
    EXPECT_EQ(dev.keys_left(), 0u);
    EXPECT_EQ(testing::screen_line(24).substr(25, 9), "GESCHAFFT");
    EXPECT_EQ(current_score, rules_score(level, solved.solution));
    set_console_device(nullptr);
}

INSTANTIATE_TEST_SUITE_P(All, ShippedLevel, ::testing::Range(1, level_count + 1));

TEST(ShippedSet, FirstLevelTeachesOnePushOntoAStoragePlace) {
    const TextLevel level = levels::decode_record(shipped_record(1), "Level 1");
    const SolveResult solved = levels::solve(level);
    ASSERT_EQ(solved.status, SolveStatus::Solved);
    EXPECT_EQ(solved.crates, 1);
    EXPECT_LE(solved.pushes, 4);
}

}  // namespace
}  // namespace trulen
