// Beside the picture, in a terminal with room for it: the keys of a level and
// its counts of steps and pushes, left of the board, and nothing else
// anywhere outside the picture; in a narrower terminal nothing at all. The
// counts follow the moves and Backspace, and a resize paints them anew.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "e2e_fixtures.h"

namespace trulen::e2e {
namespace {

// A crate to push and push back, two pushes from its storage place.
std::vector<std::uint8_t> room_level_file() {
    return level_file_bytes({level_from_text({"#######", "#@ $ .#", "#     #", "#######"})});
}

struct SideLine {
    int row;  // the picture's row
    const char* text;
};

const SideLine help[] = {
    {3, "Tasten"},
    {5, "Pfeile, 8 2 4 6"},
    {6, "  gehen, schieben"},
    {8, "Ruecktaste"},
    {9, "  Zug zurueck"},
    {11, "N"},
    {12, "  Ebene von vorn"},
    {14, "Esc"},
    {15, "  Ebene verlassen"},
    {17, "Strg-C"},
    {18, "  Spiel beenden"},
};

std::string counts_line(const char* label, int count) {
    std::string digits = std::to_string(count);
    std::string line = label;
    line.resize(15 - digits.size(), ' ');
    return line + digits;
}

struct Size {
    const char* name;
    int columns, rows;
    bool beside;  // room for the side left of the picture
};

void PrintTo(const Size& size, std::ostream* out) { *out << size.name; }

int origin_column(const Size& s) { return s.columns > 40 ? (s.columns - 40) / 2 : 0; }
int origin_row(const Size& s) { return s.rows > 25 ? (s.rows - 25) / 2 : 0; }

// Every terminal row outside the picture as it must be: blank, but for the
// side blocks where there is room, each 19 columns wide and one column away.
::testing::AssertionResult outside_the_picture(const PtySession& game, const Size& size, int steps, int pushes) {
    std::vector<std::string> left(25);
    if (size.beside) {
        for (const SideLine& line : help) left[line.row - 1] = line.text;
        left[19] = counts_line("Schritte", steps);
        left[20] = counts_line("Schuebe", pushes);
    }
    const int from = origin_column(size), top = origin_row(size);
    for (int row = 1; row <= size.rows; ++row) {
        const int r = row - top - 1;  // the picture's row, 0-based
        std::string expected_left(static_cast<std::size_t>(from), ' ');
        std::string expected_right(static_cast<std::size_t>(size.columns - from - 40), ' ');
        if (size.beside && r >= 0 && r < 25)
            expected_left.replace(static_cast<std::size_t>(from - 20), left[r].size(), left[r]);
        // The session counts from the picture's corner.
        std::string shown_left = game.text_at(1 - from, row - top, from);
        std::string shown_right = game.text_at(41, row - top, size.columns - from - 40);
        if (shown_left != expected_left || shown_right != expected_right)
            return ::testing::AssertionFailure()
                   << "terminal row " << row << ": \"" << shown_left << "\" and \"" << shown_right << "\", not \""
                   << expected_left << "\" and \"" << expected_right << "\"\n"
                   << game.dump();
    }
    return ::testing::AssertionSuccess();
}

// The picture's own rows, as the 40 x 25 game screen has them.
std::vector<std::string> picture_rows(const PtySession& game, const Size& size) {
    std::vector<std::string> rows;
    const int shown = std::min(size.rows, 25);
    for (int r = 1; r <= shown; ++r) {
        std::string row = game.text_at(1, r, 40);
        rows.push_back(row.erase(row.find_last_not_of(' ') + 1));
    }
    return rows;
}

class Beside : public ::testing::TestWithParam<Size> {};

TEST_P(Beside, TheKeysAndTheCountsWhereThereIsRoomAndNothingElse) {
    const Size& size = GetParam();
    TempFolder folder;
    write_file(folder.file("trulen.dat"), room_level_file());
    PtySession game(game_in(folder, size.columns, size.rows));
    ASSERT_TRUE(shows_text_at(game, 4, 13, "Das sind Sie -> @ !"));
    game.send(" ");
    // The demo is the computer's game: nothing beside it.
    ASSERT_TRUE(shows_text_at(game, 3, 18, "Tamlor R."));
    EXPECT_TRUE(outside_the_picture(game, {"demo", size.columns, size.rows, false}, 0, 0));
    game.send(" ");
    ASSERT_TRUE(shows_text(game, "Wer spielt nun ?"));
    ASSERT_TRUE(log_in_new_player(game, "Dora", "2468"));
    ASSERT_TRUE(shows_text_at(game, 28, 20, "  100"));
    game.pump(std::chrono::milliseconds(50));
    EXPECT_TRUE(outside_the_picture(game, size, 0, 0));
    const std::vector<std::string> start_picture = picture_rows(game, size);
    EXPECT_EQ(start_picture[19], "   gesamt    hier        *   100 *");
    EXPECT_EQ(start_picture[1], "\u2593@ # +\u2593");

    game.send(keys::right);
    game.send(keys::right);  // the push
    ASSERT_TRUE(shows_text_at(game, 4, 2, "@#+"));
    ASSERT_TRUE(game.wait_until([&] { return outside_the_picture(game, size, 2, 1); }))
        << outside_the_picture(game, size, 2, 1);
    game.send(keys::backspace);
    ASSERT_TRUE(shows_text_at(game, 28, 20, "   98"));
    ASSERT_TRUE(game.wait_until([&] { return outside_the_picture(game, size, 1, 0); }))
        << outside_the_picture(game, size, 1, 0);
    // Back where it began but for the score: the picture is the game screen of the PC.
    game.send(keys::backspace);
    ASSERT_TRUE(shows_text_at(game, 28, 20, "   97"));
    std::vector<std::string> back_picture = picture_rows(game, size);
    back_picture[19].replace(27, 5, "  100");
    EXPECT_EQ(back_picture, start_picture);

    // The level choice is no level: its keys are gone.
    game.send(keys::escape);
    ASSERT_TRUE(shows_text(game, "In welche Ebene ?"));
    EXPECT_TRUE(game.wait_until([&] {
        return outside_the_picture(game, {"choice", size.columns, size.rows, false}, 0, 0);
    })) << outside_the_picture(game, {"choice", size.columns, size.rows, false}, 0, 0);
    game.send("-1");
    game.send(keys::enter);
    ASSERT_TRUE(ends_with_status(game, 0));
    EXPECT_TRUE(terminal_given_back(game));
}

INSTANTIATE_TEST_SUITE_P(Terminals, Beside,
                         // 79 columns leave 19 left of the picture and 20 right of it.
                         ::testing::Values(Size{"Wide80x24", 80, 24, true}, Size{"Large132x43", 132, 43, true},
                                           Size{"Picture40x25", 40, 25, false}, Size{"OneShort79x24", 79, 24, false}),
                         [](const ::testing::TestParamInfo<Size>& test) { return std::string(test.param.name); });

// Some terminals lose their picture when resized; libvterm keeps it, so the
// test wipes it to see the game paint it anew.
constexpr std::string_view wipe = "\x1b[H\x1b[2J";

TEST(Beside, AResizePaintsTheCountsAnewWhereTheyNowBelong) {
    const Size wide{"wide", 80, 24, true}, narrow{"narrow", 40, 24, false}, large{"large", 132, 43, true};
    TempFolder folder;
    write_file(folder.file("trulen.dat"), room_level_file());
    PtySession game(game_in(folder, wide.columns, wide.rows));
    ASSERT_TRUE(pass_title_and_demo(game));
    ASSERT_TRUE(log_in_new_player(game, "Emil", "1357"));
    game.send(keys::down);
    game.send(keys::right);
    ASSERT_TRUE(shows_text_at(game, 3, 3, "@"));
    ASSERT_TRUE(game.wait_until([&] { return outside_the_picture(game, wide, 2, 0); }));

    for (const Size& size : {narrow, large, wide}) {
        SCOPED_TRACE(size.name);
        game.resize(size.columns, size.rows);
        game.feed_terminal(wipe);
        ASSERT_TRUE(shows_text_at(game, 28, 20, "   98"));
        EXPECT_TRUE(game.wait_until([&] { return outside_the_picture(game, size, 2, 0); }))
            << outside_the_picture(game, size, 2, 0);
    }
    // And they go on counting where they are now.
    game.send(keys::up);
    ASSERT_TRUE(shows_text_at(game, 3, 2, "@"));
    EXPECT_TRUE(game.wait_until([&] { return outside_the_picture(game, wide, 3, 0); }))
        << outside_the_picture(game, wide, 3, 0);
    game.send("\x03");
    ASSERT_TRUE(ends_with_status(game, 0));
    EXPECT_TRUE(terminal_given_back(game));
}

}  // namespace
}  // namespace trulen::e2e
