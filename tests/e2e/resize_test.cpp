// A terminal resized while the game runs: smaller than 40 x 24, a notice of
// the size it needs in place of the picture, and the game held where it is;
// all of the picture again once the terminal is large enough, whether the
// game sleeps or waits for a key.
#include <gtest/gtest.h>

#include <chrono>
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

TEST_P(ResizeWhile, ShowsTheNoticeAndAllWhenLargeAgain) {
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
    ASSERT_TRUE(game.wait_until([&] {
        return rows_joined(game).find("40 x 24 Zeichen, jetzt sind es 30 x 20.") != std::string::npos;
    })) << game.dump();
    EXPECT_FALSE(game.screen_contains(moment.text)) << game.dump();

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

// Shrunk in a level, the keys typed meanwhile move nothing and cost nothing:
// three steps right would solve it. Large again, the level is as it was, and
// the next key plays on.
TEST(ResizedSmall, InALevelNothingMovesUnseen) {
    TempFolder folder;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    PtySession game(game_in(folder, 80, 24));
    ASSERT_TRUE(pass_title_and_demo(game));
    ASSERT_TRUE(log_in_new_player(game, "Anna", "1234"));
    ASSERT_TRUE(shows_text_at(game, 2, 2, "@  #+"));
    const std::string score = game.text_at(28, 20, 5);
    game.resize(39, 24);
    ASSERT_TRUE(game.wait_until([&] { return rows_joined(game).find("40 x 24") != std::string::npos; })) << game.dump();
    game.send(keys::right);
    game.send(keys::right);
    game.send(keys::right);
    game.send(keys::escape);
    // The bytes reach the game, which drops them; no picture comes meanwhile.
    std::uint64_t mark = game.mark();
    EXPECT_FALSE(game.wait_for_text("GESCHAFFT", std::chrono::milliseconds(1000)));
    EXPECT_EQ(game.bytes_since(mark).find("@"), std::string_view::npos);

    game.resize(80, 24);
    ASSERT_TRUE(shows_text_at(game, 2, 2, "@  #+"));
    EXPECT_EQ(game.text_at(28, 20, 5), score);
    EXPECT_TRUE(shows_text_at(game, 22, 3, "Ebene  1"));
    game.send(keys::right);
    ASSERT_TRUE(shows_text_at(game, 2, 2, " @ #+"));

    game.signal(SIGTERM);
    ASSERT_TRUE(ends_with_status(game, 255));
    EXPECT_TRUE(terminal_given_back(game));
    EXPECT_TRUE(read_file(folder.file("spieler.dat")).empty()) << "a level left or solved unseen was stored";
}

INSTANTIATE_TEST_SUITE_P(Terminals, ResizeWhile,
                         ::testing::Values(Moment{"TitleSleeps", false, 4, 13, "Das sind Sie -> @ !"},
                                           Moment{"LoginWaitsForKey", true, 11, 12, "Wer spielt nun ?"}),
                         [](const ::testing::TestParamInfo<Moment>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace trulen::e2e
