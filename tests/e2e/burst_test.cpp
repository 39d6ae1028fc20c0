// Keys that reach the game in one burst, as a remote link delivers held
// arrow keys or a paste: every key is taken, in order, and the game answers
// the next one at once.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "e2e_fixtures.h"

namespace trulen::e2e {
namespace {

// A room to walk up and down in without end: the crate stays off its storage
// place, so the level is never solved.
std::vector<std::uint8_t> room_level_file() {
    return level_file_bytes({level_from_text({
                                 "########",
                                 "#      #",
                                 "#@     #",
                                 "#   $ .#",
                                 "########",
                             }),
                             second_corridor_level()});
}

struct ArrowBurst {
    const char* name;
    int arrows;
    // The forms the arrows take in turn: Up, Down, Up, Down, ...
    std::vector<std::pair<std::string, std::string>> forms;
};

void PrintTo(const ArrowBurst& burst, std::ostream* out) { *out << burst.name; }

class BurstInALevel : public ::testing::TestWithParam<ArrowBurst> {};

TEST_P(BurstInALevel, EveryArrowIsAStepAndNothingElseHappens) {
    const ArrowBurst& burst = GetParam();
    TempFolder folder;
    write_file(folder.file("trulen.dat"), room_level_file());
    PtySession game(game_in(folder));
    ASSERT_TRUE(pass_title_and_demo(game));
    ASSERT_TRUE(log_in_new_player(game, "Bea", "4321"));
    ASSERT_TRUE(shows_text_at(game, 28, 20, "  100"));
    std::vector<std::string> before;
    for (int row = 1; row <= 24; ++row) before.push_back(game.row_text(row));

    std::string bytes;
    for (int i = 0; i < burst.arrows; ++i) {
        const auto& form = burst.forms[static_cast<std::size_t>(i / 2) % burst.forms.size()];
        bytes += i % 2 == 0 ? form.first : form.second;
    }
    game.send(bytes);

    // An even number of steps brings the player back where it stood, so the
    // whole screen is the one before but for the score.
    int score = 100 - burst.arrows;
    std::string score_text = std::string(5 - std::to_string(score).size(), ' ') + std::to_string(score);
    ASSERT_TRUE(shows_text_at(game, 28, 20, score_text));
    before[19].replace(27, 5, score_text);
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(game.row_text(row), before[row - 1]) << "row " << row;
    EXPECT_EQ(game.cursor().column, 33);
    EXPECT_EQ(game.cursor().row, 20);

    // Still in the level: the next arrow is a step.
    game.send(keys::up);
    ASSERT_TRUE(shows_text_at(game, 2, 2, "@"));
    game.send("\x03");
    ASSERT_TRUE(ends_with_status(game, 0));
    EXPECT_TRUE(terminal_given_back(game));
}

INSTANTIATE_TEST_SUITE_P(Bursts, BurstInALevel,
                         ::testing::Values(
                             // Up, Down, ... as a terminal in its normal cursor mode sends them.
                             ArrowBurst{"Reported180", 180, {{"\x1b[A", "\x1b[B"}}},
                             // Every form an arrow comes in, so that the reads end in each place of a sequence.
                             ArrowBurst{"EveryForm300",
                                        300,
                                        {{"\x1b[A", "\x1b[B"},
                                         {"\x1bOA", "\x1bOB"},
                                         {"\x1b[1;5A", "\x1b[1;2B"},
                                         {"\x1b[A", "\x1bOB"},
                                         {"\x1bO5A", "\x1b[1;10B"}}}),
                         [](const ::testing::TestParamInfo<ArrowBurst>& param) {
                             return std::string(param.param.name);
                         });

// A paste far longer than a name: the line editor takes its ten characters and
// ignores the rest, and Enter after it is answered as if typed alone.
TEST(BurstAtTheLogin, TenKibPasteGivesTheFirstTenLettersAndTheNextKeyIsAnswered) {
    TempFolder folder;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    PtySession game(game_in(folder));
    ASSERT_TRUE(pass_title_and_demo(game));
    std::string paste;
    for (int i = 0; i < 10 * 1024; ++i) paste += static_cast<char>((i % 2 == 0 ? 'a' : 'K') + i % 23);
    game.send(paste);
    std::string name = paste.substr(0, 10);
    ASSERT_TRUE(shows_text_at(game, 11, 13, name));
    game.send(keys::enter);
    ASSERT_TRUE(shows_text(game, "Neuer Spieler !"));
    game.send("5678");
    ASSERT_TRUE(shows_text(game, "nochmal wiederholen"));
    game.send("5678");
    ASSERT_TRUE(shows_text_at(game, 22, 3, "Ebene  1"));
    EXPECT_TRUE(shows_text_at(game, 3, 18, name));
    game.send("\x03");
    ASSERT_TRUE(ends_with_status(game, 0));
    EXPECT_TRUE(terminal_given_back(game));
}

}  // namespace
}  // namespace trulen::e2e
