// A terminal resized while the game runs: what fits is shown at once, and all
// of it again once the terminal is large enough, whether the game sleeps or
// waits for a key.
#include <gtest/gtest.h>

#include <csignal>

#include "e2e_fixtures.h"

namespace trulen::e2e {
namespace {

// Some terminals lose their picture when resized; libvterm keeps it, so
// the tests wipe it to see the game paint it anew.
constexpr std::string_view wipe = "\x1b[H\x1b[2J";

struct Moment {
    const char* name;
    bool at_login;  // else during the title's wait
    int column;     // where a text shows that fits on the small terminal
    int row;
    const char* text;
};

void PrintTo(const Moment& moment, std::ostream* out) { *out << moment.name; }

class ResizeWhile : public ::testing::TestWithParam<Moment> {};

TEST_P(ResizeWhile, RepaintsWhatFitsAndAllWhenLargeAgain) {
    const Moment& moment = GetParam();
    TempFolder folder;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    PtySession game(game_in(folder));
    if (moment.at_login) {
        ASSERT_TRUE(pass_title_and_demo(game));
    }
    ASSERT_TRUE(shows_text_at(game, moment.column, moment.row, moment.text));
    while (game.pump(std::chrono::milliseconds(0)) > 0) {
    }

    game.resize(30, 20);
    game.feed_terminal(wipe);
    ASSERT_TRUE(shows_text_at(game, moment.column, moment.row, moment.text));

    game.resize(80, 24);
    game.feed_terminal(wipe);
    // The bottom row is the title's last row of walls; the login dialog leaves it as the title left it.
    ASSERT_TRUE(shows_text_at(game, moment.column, moment.row, moment.text));
    if (!moment.at_login) {
        EXPECT_TRUE(game.wait_until([&] { return game.cell(39, 24) == U'\u2593'; })) << game.dump();
    }

    game.signal(SIGTERM);
    ASSERT_TRUE(ends_with_status(game, 255));
    EXPECT_TRUE(terminal_given_back(game));
}

INSTANTIATE_TEST_SUITE_P(Terminals, ResizeWhile,
                         ::testing::Values(Moment{"TitleSleeps", false, 4, 13, "Das sind Sie -> @ !"},
                                           Moment{"LoginWaitsForKey", true, 11, 12, "Wer spielt nun ?"}),
                         [](const ::testing::TestParamInfo<Moment>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace trulen::e2e
