// The play loop on the scripted device: move rules, scores, the solved
// signal with its waits and tones, Esc, and the autopilot.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "board/board.h"
#include "board/level_file.h"
#include "console/console.h"
#include "fixtures.h"
#include "play/key_wait.h"
#include "play/play.h"
#include "play/random.h"
#include "scripted_device.h"

namespace trulen {
namespace {

using testing::level_from_text;
using testing::screen_line;
using testing::ScriptedDevice;

// The board of `rows` loaded and drawn, as the game does before play.
void load(ScriptedDevice& dev, const std::vector<std::string>& rows) {
    ASSERT_TRUE(testing::set_up_level(dev, level_from_text(rows)));
}

std::string score_field() { return screen_line(20).substr(27, 5); }

struct MoveCase {
    const char* name;
    std::vector<std::string> level;  // the player moves along row 2
    Key key;
    const char* row_after;  // row 2 of the screen after the move ("▓" is shown as '|' here)
    int score_after;
    int player_column_after;
};

std::string with_bars(const std::string& row) {
    std::string out;
    for (std::size_t i = 0; i < row.size();) {
        if (row.compare(i, 3, "▓") == 0) {
            out += '|';
            i += 3;
        } else {
            out += row[i++];
        }
    }
    return out;
}

// Each level keeps one crate away from its storage place, so no move solves it.
const MoveCase move_cases[] = {
    {"step onto floor", {"#####", "#@  #", "#$.##", "#####"}, keys::right, "| @ |", 99, 3},
    {"step onto a storage place", {"#####", "#@. #", "#$ .#", "#####"}, keys::right, "| @ |", 99, 3},
    {"step off a storage place", {"#####", "#+  #", "#$ .#", "#####"}, keys::right, "|+@ |", 99, 3},
    {"digit 6 steps right", {"#####", "#@  #", "#$.##", "#####"}, {'6', 0}, "| @ |", 99, 3},
    {"capital M steps right", {"#####", "#@  #", "#$.##", "#####"}, {'M', 0}, "| @ |", 99, 3},
    {"small m is no move", {"#####", "#@  #", "#$.##", "#####"}, {'m', 0}, "|@  |", 100, 2},
    {"bump into a wall", {"#####", "#@# #", "#$.##", "#####"}, keys::right, "|@| |", 100, 2},
    {"push onto floor", {"######", "#@$  #", "#$..##", "######"}, keys::right, "| @# |", 100, 3},
    {"push onto a storage place", {"######", "#@$. #", "#$. ##", "######"}, keys::right, "| @# |", 170, 3},
    {"push off a storage place", {"######", "#@*  #", "#$..##", "######"}, keys::right, "| @# |", 100, 3},
    {"push from storage to storage", {"######", "#@*. #", "#$ .##", "######"}, keys::right, "| @# |", 170, 3},
    {"step up off a storage place", {"######", "#  . #", "#$+.##", "######"}, keys::up, "| @+ |", 99, 3},
    {"push against a crate", {"######", "#@$$ #", "#..  #", "######"}, keys::right, "|@## |", 100, 2},
    {"push against a wall", {"######", "#@$# #", "#.   #", "######"}, keys::right, "|@#| |", 100, 2},
};

class MoveRules : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveRules, OneMoveThenEsc) {
    const MoveCase& c = GetParam();
    ScriptedDevice dev;
    dev.key(c.key).esc();
    ASSERT_TRUE(testing::set_up_level(dev, level_from_text(c.level)));

    EXPECT_FALSE(play_level(true));
    EXPECT_EQ(with_bars(screen_line(2)), c.row_after);
    EXPECT_EQ(current_score, c.score_after);
    EXPECT_EQ(score_field(),
              std::string(5 - std::to_string(c.score_after).size(), ' ') + std::to_string(c.score_after));
    EXPECT_EQ(player_column, c.player_column_after);
    EXPECT_EQ(dev.keys_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Play, MoveRules, ::testing::ValuesIn(move_cases), [](const auto& test_info) {
    std::string n = test_info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(Play, FirstScoreShownIsHundredPlusSeventyPerCrateOnStorage) {
    ScriptedDevice dev;
    dev.esc();
    load(dev, {"#######", "#@*$ .#", "#######"});
    EXPECT_FALSE(play_level(true));
    EXPECT_EQ(score_field(), "  170");
}

TEST(Play, StepsStopAtMinusSixHundredButPushesGoBelow) {
    ScriptedDevice dev;
    // 770 steps down and up take 170 to the floor; ten more change nothing.
    for (int i = 0; i < 390; ++i) dev.down().up();
    load(dev, {"#######", "#@*  .#", "#  $  #", "#######"});
    std::vector<int> shown;
    dev.key({'6', 0});  // crate off its storage place: -670
    dev.key({'2', 0});  // a step at -670 costs nothing
    dev.key({'8', 0});
    dev.key({'6', 0});  // floor to floor: still -670
    dev.key({'6', 0});  // onto the storage place: -600
    dev.esc();
    dev.on_event = [&](const std::string& event) {
        if (event == "present") shown.push_back(current_score);
    };
    EXPECT_FALSE(play_level(true));
    ASSERT_GE(shown.size(), 786u);
    EXPECT_EQ(shown[769], -599);
    EXPECT_EQ(shown[770], -600);
    EXPECT_EQ(shown[780], -600);
    std::vector<int> tail(shown.end() - 6, shown.end());
    // Shown before each key read: the push off (-670), a step down and up at
    // -670, floor to floor, then onto the storage place (-600).
    EXPECT_EQ(tail, (std::vector<int>{-600, -670, -670, -670, -670, -600}));
    EXPECT_EQ(score_field(), " -600");
}

TEST(Play, LevelThatStartsSolvedEndsAtOnceWithNothingShown) {
    for (const std::vector<std::string>& rows :
         {std::vector<std::string>{"#####", "#@* #", "#####"}, std::vector<std::string>{"#####", "#@ .#", "#####"}}) {
        ScriptedDevice dev;
        dev.esc();
        load(dev, rows);
        EXPECT_TRUE(play_level(true));
        EXPECT_EQ(screen_line(20), "");
        EXPECT_EQ(dev.keys_left(), 1u);
        EXPECT_TRUE(dev.waits.empty());
        EXPECT_TRUE(dev.tones.empty());
    }
}

TEST(Play, SolvedSignalInItsOrder) {
    ScriptedDevice dev;
    dev.right().right();
    load(dev, {"######", "#@ $.#", "######"});
    std::vector<std::string> trace;
    dev.on_event = [&](const std::string& event) {
        if (event == "present") {
            trace.push_back("score " + std::to_string(current_score) +
                            (dev.bells ? " bells " + std::to_string(dev.bells) : "") +
                            (screen_line(24).find("GESCHAFFT") != std::string::npos ? " text" : ""));
        } else {
            trace.push_back(event + " at " + std::to_string(dev.clock_ms));
        }
    };
    EXPECT_TRUE(play_level(true));
    std::vector<std::string> from_signal(trace.end() - 11, trace.end());
    EXPECT_EQ(from_signal, (std::vector<std::string>{
                               "score 269",  // +70 for the push and +100, shown before the first wait
                               "wait 100 at 0",
                               "score 269 bells 3",  // three bells, then the second wait
                               "wait 100 at 100",
                               "tone 300 at 200",  // GESCHAFFT already written when the tone starts
                               "score 269 bells 3 text",
                               "wait 1000 at 200",
                               "tone 400 at 1200",
                               "score 269 bells 3 text",
                               "wait 1000 at 1200",
                               "tone off at 2200",
                           }));
    EXPECT_EQ(screen_line(24), std::string(25, ' ') + "GESCHAFFT");
    EXPECT_EQ(screen().cursor_column(), 34);
    EXPECT_EQ(screen().cursor_row(), 23);

    // The same moments as the device recorded them: the steps take no time;
    // then 100 ms, the bells, 100 ms, the text, and the two tones of a second each.
    ASSERT_EQ(dev.waits.size(), 4U);
    const std::int64_t start = dev.waits[0].start_ms;
    const std::int64_t tone_at = start + 200;
    const std::vector<std::pair<std::int64_t, std::int64_t>> expected_waits = {
        {start, 100}, {start + 100, 100}, {tone_at, 1000}, {tone_at + 1000, 1000}};
    for (std::size_t i = 0; i < expected_waits.size(); ++i) {
        EXPECT_EQ(dev.waits[i].start_ms, expected_waits[i].first) << i;
        EXPECT_EQ(dev.waits[i].length_ms, expected_waits[i].second) << i;
    }
    ASSERT_EQ(dev.tones.size(), 3U);
    EXPECT_EQ(dev.tones[0].at_ms, tone_at);
    EXPECT_EQ(dev.tones[0].hertz, 300);
    EXPECT_EQ(dev.tones[1].at_ms, tone_at + 1000);
    EXPECT_EQ(dev.tones[1].hertz, 400);
    EXPECT_EQ(dev.tones[2].at_ms, tone_at + 2000);
    EXPECT_EQ(dev.tones[2].hertz, 0);
    EXPECT_EQ(dev.clock_ms, tone_at + 2000);
    EXPECT_EQ(dev.bells, 3);  // the bells stay bells, beside the tones
}

TEST(Play, AutopilotStepsOncePerSecondAndLeavesTheKeyWaiting) {
    ScriptedDevice dev;
    dev.key_at(2500, {'x', 0});
    load(dev, {"#########", "#   $  .#", "#   @   #", "#       #", "#########"});
    randomize(12345);
    EXPECT_FALSE(play_level(false));
    // Moves after the waits ending at 1000, 2000 and 3000: the key that came
    // during the third wait stops the autopilot only before the next one.
    ASSERT_EQ(dev.waits.size(), 3u);
    for (const testing::Wait& w : dev.waits) EXPECT_EQ(w.length_ms, 1000);
    EXPECT_EQ(dev.clock_ms, 3000);
    EXPECT_EQ(dev.keys_left(), 1u);
    EXPECT_TRUE(key_pressed());
    EXPECT_EQ(read_key(), 'x');
}

}  // namespace
}  // namespace trulen
