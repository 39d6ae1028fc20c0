// The terminals players have: larger than the picture (which then stands in
// the middle), resized, without UTF-8, and too dumb to place the cursor.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "app/title.h"
#include "e2e_fixtures.h"
#include "players/player_file.h"

namespace trulen::e2e {
namespace {

constexpr char32_t wall = U'\u2593';
constexpr char32_t checker_board = U'\u2592';

// ---- Where the picture stands ------------------------------------------------

struct Placed {
    int columns, rows;
    int first_column, first_row;  // the terminal cell of the picture's top left, 1-based
};

void PrintTo(const Placed& p, std::ostream* out) { *out << p.columns << " x " << p.rows; }

// The title, its whole picture where `at` puts it, and every other cell of the
// terminal blank. Positions here are the terminal's own.
::testing::AssertionResult shows_title_at(PtySession& game, const Placed& at, char32_t wall_shown = wall) {
    auto expected = [&](int column, int row) -> char32_t {
        int c = column - at.first_column, r = row - at.first_row;
        if (c < 0 || c >= title_columns || r < 0 || r >= title_rows) return U' ';
        char glyph = TitlePicture[static_cast<std::size_t>(r)][c];
        return glyph == '|' ? wall_shown : static_cast<char32_t>(glyph);
    };
    auto whole = [&] {
        for (int row = 1; row <= game.rows(); ++row)
            for (int column = 1; column <= game.columns(); ++column)
                if (game.cell(column, row) != expected(column, row)) return false;
        return true;
    };
    if (game.wait_until(whole)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no title at column " << at.first_column << ", row " << at.first_row
                                         << " with all else blank; the screen:\n"
                                         << game.dump();
}

SessionOptions terminal_positions(const TempFolder& folder, int columns, int rows) {
    SessionOptions options = game_in(folder, columns, rows);
    options.picture_positions = false;
    return options;
}

class CentredOn : public ::testing::TestWithParam<Placed> {};

TEST_P(CentredOn, TheTitleStandsInTheMiddleAndAllAroundItIsBlank) {
    const Placed& size = GetParam();
    TempFolder folder;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    PtySession game(terminal_positions(folder, size.columns, size.rows));
    ASSERT_TRUE(shows_title_at(game, size));
    game.signal(SIGTERM);
    ASSERT_TRUE(ends_with_status(game, 255));
    EXPECT_TRUE(terminal_given_back(game));
}

INSTANTIATE_TEST_SUITE_P(Terminals, CentredOn,
                         ::testing::Values(Placed{80, 24, 21, 1}, Placed{40, 24, 1, 1}, Placed{40, 25, 1, 1},
                                           Placed{41, 26, 1, 1}, Placed{43, 27, 2, 2}, Placed{100, 30, 31, 3},
                                           Placed{121, 24, 41, 1}),
                         [](const ::testing::TestParamInfo<Placed>& test) {
                             return std::to_string(test.param.columns) + "x" + std::to_string(test.param.rows);
                         });

std::size_t count_of(std::string_view bytes, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = bytes.find(part); at != std::string_view::npos; at = bytes.find(part, at + 1)) ++count;
    return count;
}

// Each resize moves the picture to the new middle with one clear and one
// repaint; the old picture does not stay behind (the terminal keeps it, the
// game's clear wipes it). In a level, the moves go on in the new place.
TEST(Resized, ThePictureMovesToTheNewMiddleInOneRepaint) {
    TempFolder folder;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    PtySession game(terminal_positions(folder, 80, 24));
    ASSERT_TRUE(shows_title_at(game, {80, 24, 21, 1}));
    while (game.pump(std::chrono::milliseconds(0)) > 0) {
    }
    for (Placed size : {Placed{120, 40, 41, 8}, Placed{40, 24, 1, 1}, Placed{80, 24, 21, 1}}) {
        SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
        std::uint64_t mark = game.mark();
        game.resize(size.columns, size.rows);
        ASSERT_TRUE(shows_title_at(game, size));
        while (game.pump(std::chrono::milliseconds(0)) > 0) {
        }
        EXPECT_EQ(count_of(game.bytes_since(mark), "\x1b[2J"), 1u);
    }
    game.signal(SIGTERM);
    ASSERT_TRUE(ends_with_status(game, 255));
    EXPECT_TRUE(terminal_given_back(game));
}

TEST(Resized, ALevelPlaysOnInTheNewMiddle) {
    TempFolder folder;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    PtySession game(game_in(folder, 80, 24));
    ASSERT_TRUE(pass_title_and_demo(game));
    ASSERT_TRUE(log_in_new_player(game, "Anna", "1234"));
    game.resize(100, 31);
    ASSERT_TRUE(game.wait_until([&] { return game.text_at(1, 2, 7) == utf8(wall) + "@  #+" + utf8(wall); }))
        << game.dump();
    // In the terminal's own cells: the picture's corner is at column 31, row 4.
    EXPECT_EQ(game.origin().column, 30);
    EXPECT_EQ(game.origin().row, 3);
    EXPECT_NE(game.dump().find("\n 5|" + std::string(30, ' ') + utf8(wall) + "@  #+" + utf8(wall) + "\n"),
              std::string::npos)
        << game.dump();
    game.send(keys::right);
    ASSERT_TRUE(shows_text_at(game, 3, 2, "@"));
    EXPECT_EQ(game.cell(2, 2), U' ');
    EXPECT_EQ(game.cursor().column, 33);  // the cursor rests in the panel, as on any terminal
    EXPECT_EQ(game.cursor().row, 20);
    game.signal(SIGTERM);
    ASSERT_TRUE(ends_with_status(game, 255));
    EXPECT_TRUE(terminal_given_back(game));
}

// ---- A terminal that cannot place the cursor ------------------------------------

TEST(Start, ADumbTerminalIsRefusedLikeOneTooSmall) {
    TempFolder folder;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    SessionOptions options = game_in(folder);
    options.environment = {"TERM=dumb"};
    PtySession game(options);
    ASSERT_TRUE(ends_with_status(game, 152));
    EXPECT_TRUE(terminal_given_back(game));
    EXPECT_FALSE(game.alternate_screen_seen());
    std::string shown = game.flowing_text();
    EXPECT_NE(shown.find("Runtime error 152 at "), std::string::npos) << game.dump();
    EXPECT_NE(shown.find("Das Terminal kann den Cursor nicht setzen (TERM=dumb)"), std::string::npos) << game.dump();
    EXPECT_EQ(game.all_bytes().find("\x1b["), std::string::npos) << "no escape sequence for a dumb terminal";
    EXPECT_FALSE(file_exists(folder.file("spieler.dat")));
}

}  // namespace
}  // namespace trulen::e2e
