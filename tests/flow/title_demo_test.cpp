// The title picture and the demo that open every run, on the scripted device:
// the picture cell for cell, the nine-second wait, the demo player, and which
// keys end the wait and the demo without reaching the login.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/startup.h"
#include "app/title.h"
#include "board/board.h"
#include "console/console.h"
#include "fixtures.h"
#include "players/player_file.h"
#include "scripted_device.h"

namespace trulen {
namespace {

using testing::ScriptedDevice;

// The crate sits in a corner off its storage place: no random walk solves it,
// so the demo runs until a key stops it.
LevelRecord stuck_level() { return testing::level_from_text({"#####", "#$@.#", "#####"}); }

std::string trimmed_row(const ScreenModel& model, int row) {
    std::string line = model.row_text(row - 1);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

class TitleDemo : public ::testing::Test {
protected:
    TitleDemo() {
        reset_program_state();
        testing::write_level_file({stuck_level()});
    }
    testing::TempFolder folder{testing::TempFolder::entered};
};

TEST_F(TitleDemo, TitlePictureCellForCell) {
    ScriptedDevice dev;
    dev.key_at(0, {'x', 0}).key_at(0, {'x', 0}).key(keys::escape);
    std::optional<ScreenModel> title;
    dev.on_event = [&](const std::string& event) {
        if (!title && event == "wait 1000") title = screen();
    };

    EXPECT_EQ(run_game(dev), 0);

    ASSERT_TRUE(title.has_value());
    // The picture as the player sees it, written out here rather than taken
    // from the game's own table, so that a slip in the table shows.
    const std::vector<std::string> expected = {
        "▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓", "▓                                     ▓",
        "▓ ▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓  #####    ▓", "▓ ▓   ▓▓▓▓▓▓   ▓▓▓▓▓▓  +++▓    #      ▓",
        "▓ ▓ ▓#       #  #      +++▓    #      ▓", "▓ ▓ ▓ ▓▓ ▓▓▓▓▓▓▓▓▓▓▓▓  +++▓    #      ▓",
        "▓ ▓ ▓ ▓▓    ▓▓▓  ▓▓▓▓▓▓▓▓▓▓    #      ▓", "▓ ▓ ▓ ▓▓  #      # ▓▓   # ▓    R      ▓",
        "▓ ▓ ▓▓▓▓▓▓▓▓▓▓▓▓▓▓ ▓▓▓▓▓▓ ▓    U      ▓", "▓ ▓       # #         @   ▓    L      ▓",
        "▓ ▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓    E      ▓", "▓                              N      ▓",
        "▓  Das sind Sie -> @ !                ▓", "▓  Schieben Sie die Trulen  -> #      ▓",
        "▓  zu ihren Lagerplaetzen -> +        ▓", "▓                                     ▓",
        "▓   Ein Lagerhausspiel fuer Knobler   ▓", "▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓",
        "▓                                     ▓", "▓ version 1.2          PC             ▓",
        "▓                      Textmodus      ▓", "▓ Dank an alle, die die Ebenen        ▓",
        "▓   geprueft und geloest haben.       ▓", "▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓",
    };
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(title_rows));
    for (int row = 0; row < title_rows; ++row) {
        ASSERT_EQ(std::strlen(TitlePicture[row]), static_cast<std::size_t>(title_columns)) << "row " << row + 1;
        EXPECT_EQ(title->row_text(row), expected[row] + " ") << "row " << row + 1;
        EXPECT_EQ(title->cell(title_columns, row), ' ') << "column 40, row " << row + 1;
    }
    EXPECT_EQ(trimmed_row(*title, 25), "");
    EXPECT_EQ(title->cursor_column(), 0);
    EXPECT_EQ(title->cursor_row(), 24);

    std::string frame;
    for (int i = 0; i < title_columns; ++i) frame += "▓";
    for (int row : {1, 18, 24}) EXPECT_EQ(trimmed_row(*title, row), frame) << "row " << row;
    EXPECT_EQ(trimmed_row(*title, 2), "▓                                     ▓");
    EXPECT_EQ(trimmed_row(*title, 3), "▓ ▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓  #####    ▓");
    EXPECT_EQ(trimmed_row(*title, 10), "▓ ▓       # #         @   ▓    L      ▓");
    EXPECT_EQ(trimmed_row(*title, 13), "▓  Das sind Sie -> @ !                ▓");
    EXPECT_EQ(trimmed_row(*title, 14), "▓  Schieben Sie die Trulen  -> #      ▓");
    EXPECT_EQ(trimmed_row(*title, 15), "▓  zu ihren Lagerplaetzen -> +        ▓");
    EXPECT_EQ(trimmed_row(*title, 20), "▓ version 1.2          PC             ▓");
    EXPECT_EQ(trimmed_row(*title, 21), "▓                      Textmodus      ▓");
    // Under the large T the letters spell the name downwards.
    std::string downwards;
    for (int row = 3; row <= 12; ++row) downwards += static_cast<char>(title->cell(31, row - 1));
    EXPECT_EQ(downwards, "#####RULEN");
}

TEST_F(TitleDemo, NineSecondsWithNoKeyThenTheDemoStepsOnceASecond) {
    ScriptedDevice dev;
    dev.key_at(20000, {'x', 0}).key(keys::escape);
    std::vector<std::string> rows_at_wait;  // rows 13 and 18 as each wait begins
    dev.on_event = [&](const std::string& event) {
        if (event.rfind("wait", 0) == 0)
            rows_at_wait.push_back(testing::screen_line(13) + "/" + testing::screen_line(18));
    };

    EXPECT_EQ(run_game(dev), 0);

    // Nine seconds of title, then a step a second until the key at 20 s.
    ASSERT_EQ(dev.waits.size(), 20u);
    for (std::size_t i = 0; i < dev.waits.size(); ++i) {
        EXPECT_EQ(dev.waits[i].start_ms, static_cast<std::int64_t>(1000 * i)) << "wait " << i;
        EXPECT_EQ(dev.waits[i].length_ms, 1000) << "wait " << i;
    }
    std::string frame;
    for (int i = 0; i < title_columns; ++i) frame += "▓";
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(rows_at_wait[i], "▓  Das sind Sie -> @ !                ▓/" + frame) << "wait " << i;
    for (std::size_t i = 9; i < rows_at_wait.size(); ++i)
        EXPECT_EQ(rows_at_wait[i].substr(rows_at_wait[i].find('/'), 12), "/  Tamlor R.") << "wait " << i;
    EXPECT_EQ(dev.keys_left(), 0u);
}

// The keys that end the title wait and the demo, and when they come; the login
// afterwards must see only the name the script types.
struct EndingKeysCase {
    const char* name;
    friend void PrintTo(const EndingKeysCase& c, std::ostream* os) { *os << c.name; }
    std::int64_t title_key_at;
    Key title_key;
    std::int64_t demo_key_at;
    Key demo_key;
    std::size_t waits;  // one-second waits in all: title and demo
};

class EndingKeys : public TitleDemo, public ::testing::WithParamInterface<EndingKeysCase> {};

TEST_P(EndingKeys, AreTakenAndTheLoginSeesNothingOfThem) {
    const EndingKeysCase& c = GetParam();
    ScriptedDevice dev;
    dev.key_at(c.title_key_at, c.title_key).key_at(c.demo_key_at, c.demo_key);
    dev.type("Anna").key(keys::escape);
    std::int64_t demo_seen_at = -1;
    dev.on_event = [&](const std::string&) {
        if (demo_seen_at < 0 && testing::screen_line(18).find("Tamlor R.") == 2) demo_seen_at = dev.clock_ms;
    };

    EXPECT_EQ(run_game(dev), 0);

    EXPECT_EQ(dev.keys_left(), 0u);
    // The title's key, whenever in the first second, ends the wait after that second.
    EXPECT_EQ(demo_seen_at, 1000) << "the demo did not start after the first second";
    ASSERT_EQ(dev.waits.size(), c.waits);
    for (const testing::Wait& wait : dev.waits) EXPECT_EQ(wait.length_ms, 1000);
    // Esc at the name keeps what was typed.
    EXPECT_EQ(current_player.name.view(), "Anna");
    EXPECT_EQ(testing::screen_line(13).substr(10), "Anna                   |");
}

template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EndingKeys,
    ::testing::Values(
        // Both keys at once: the title ends after its first second, the demo before its first step.
        EndingKeysCase{"BothAtOnce", 0, {'x', 0}, 0, {'y', 0}, 1},
        // A key in the first second ends the title after that second; the demo steps
        // at 1 s and 2 s and sees the key at 2.5 s before its third step.
        EndingKeysCase{"OrdinaryKeys", 500, {'x', 0}, 2500, {'y', 0}, 3},
        EndingKeysCase{"UpArrows", 500, keys::up, 2500, keys::up, 3},
        EndingKeysCase{"UpArrowsAtOnce", 0, keys::up, 0, keys::up, 1},
        EndingKeysCase{"UpArrowThenOrdinaryKey", 500, keys::up, 2500, {'y', 0}, 3},
        EndingKeysCase{"OrdinaryKeyThenUpArrow", 500, {'x', 0}, 2500, keys::up, 3}),
    case_name<EndingKeysCase>);

struct DemoRun {
    PlayerRecord player;
    std::int16_t level = 0;
};

// One run up to the login, ended there with Esc; the demo player as the demo
// left it (the login's Esc empties the name, so it is caught while it stands).
DemoRun demo_run(std::uint32_t time_of_day, std::uint32_t ticks) {
    reset_program_state();
    ScriptedDevice dev;
    dev.time_of_day = time_of_day;
    dev.ticks = ticks;
    dev.key_at(0, {'x', 0}).key_at(0, {'x', 0}).key(keys::escape);
    DemoRun run;
    dev.on_event = [&](const std::string&) {
        if (current_player.name.view() == "Tamlor R.") run = {current_player, current_level};
    };
    EXPECT_EQ(run_game(dev), 0);
    return run;
}

void expect_demo_player(const DemoRun& run) {
    const PlayerRecord& p = run.player;
    ASSERT_GE(run.level, 1);
    ASSERT_LE(run.level, 50);
    EXPECT_EQ(p.name.view(), "Tamlor R.");
    if (run.level == 50) {
        EXPECT_EQ(p.highest_level, 50);
    } else {
        EXPECT_GE(p.highest_level, run.level);
        EXPECT_LE(p.highest_level, 49);
    }
    for (int level = 1; level <= last_level; ++level) {
        if (level <= p.highest_level) {
            EXPECT_GE(p.best_score[level], 100) << "level " << level;
            EXPECT_LE(p.best_score[level], 439) << "level " << level;
        } else {
            EXPECT_EQ(p.best_score[level], 0) << "level " << level;
        }
    }
    EXPECT_EQ(p.pin_code, 0);
    EXPECT_EQ(p.reserved, (std::array<std::uint8_t, 14>{}));
}

TEST_F(TitleDemo, DemoPlayerIsTheSameForTheSameSeed) {
    DemoRun first = demo_run(45296789u, 77u);
    expect_demo_player(first);
    DemoRun again = demo_run(45296789u, 77u);
    EXPECT_EQ(again.level, first.level);
    EXPECT_EQ(again.player.highest_level, first.player.highest_level);
    EXPECT_EQ(again.player.best_score, first.player.best_score);
    // Only the low byte of the tick count counts.
    DemoRun wrapped = demo_run(45296789u, 77u + 256u * 9u);
    EXPECT_EQ(wrapped.level, first.level);
    EXPECT_EQ(wrapped.player.best_score, first.player.best_score);
    // Never stored.
    EXPECT_TRUE(testing::read_file_bytes("spieler.dat").empty());
}

TEST_F(TitleDemo, DemoPlayerFieldsOverManySeedsIncludingTheLastLevels) {
    bool seen_first = false, seen_49 = false, seen_50 = false;
    for (std::uint32_t seed = 1; seed <= 4000 && !(seen_first && seen_49 && seen_50); ++seed) {
        DemoRun run = demo_run(seed * 2654435761u, seed % 3 == 0 ? 255u : seed % 256u);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", level " + std::to_string(run.level));
        expect_demo_player(run);
        if (::testing::Test::HasFailure()) return;
        seen_first |= run.level == 1;
        seen_49 |= run.level == 49;
        seen_50 |= run.level == 50;
        if (run.level == 49) {
            EXPECT_EQ(run.player.highest_level, 49);
        }
    }
    EXPECT_TRUE(seen_first && seen_49 && seen_50) << "the demo levels did not reach both ends";
}

}  // namespace
}  // namespace trulen
