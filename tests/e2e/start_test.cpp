// Starting the game in a real terminal: the level file it needs, the player
// file it makes, the title it shows, and the terminals too small for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "e2e_fixtures.h"

namespace trulen::e2e {
namespace {

TEST(Start, WithoutLevelFileReportsErrorTwoOnTheNormalScreen) {
    TempFolder folder;
    PtySession game(game_in(folder));
    ASSERT_TRUE(ends_with_status(game, 2));
    EXPECT_TRUE(terminal_given_back(game));
    // The report stays readable once the game screen is gone.
    EXPECT_EQ(game.row_text(1).rfind("Runtime error 002 at ", 0), 0u) << game.dump();
    EXPECT_FALSE(file_exists(folder.file("spieler.dat")));
}

struct Size {
    int columns;
    int rows;
};

void PrintTo(const Size& size, std::ostream* out) { *out << size.columns << " x " << size.rows; }

std::string size_name(const ::testing::TestParamInfo<Size>& test) {
    return std::to_string(test.param.columns) + "x" + std::to_string(test.param.rows);
}

class StartAtSize : public ::testing::TestWithParam<Size> {};

TEST_P(StartAtSize, MakesAnEmptyPlayerFileAndShowsTheTitle) {
    TempFolder folder;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    PtySession game(game_in(folder, GetParam().columns, GetParam().rows));
    ASSERT_TRUE(shows_text_at(game, 4, 13, "Das sind Sie -> @ !"));
    EXPECT_EQ(game.cell(1, 1), U'\u2593');
    EXPECT_EQ(game.cell(39, 24), U'\u2593');
    EXPECT_EQ(game.text_at(4, 14, 28), "Schieben Sie die Trulen  -> ");
    EXPECT_TRUE(game.alternate_screen());
    ASSERT_TRUE(file_exists(folder.file("spieler.dat")));
    EXPECT_TRUE(read_file(folder.file("spieler.dat")).empty());
    game.signal(SIGTERM);
    ASSERT_TRUE(ends_with_status(game, 255));
    EXPECT_TRUE(terminal_given_back(game));
}

INSTANTIATE_TEST_SUITE_P(Terminals, StartAtSize, ::testing::Values(Size{80, 24}, Size{40, 24}, Size{40, 25}),
                         size_name);

// As root, permissions bind no one; the game then runs as "nobody", so that
// opening the level file for writing would fail and be reported.
TEST(Start, ReadOnlyLevelFileIsEnough) {
    TempFolder folder;
    std::vector<std::uint8_t> levels = fixture_level_file();
    write_file(folder.file("trulen.dat"), levels);
    change_mode(folder.file("trulen.dat"), 0444);
    SessionOptions options = game_in(folder);
    TempFolder program_folder;
    if (::geteuid() == 0) {
        constexpr uid_t nobody = 65534;
        options.program = game_program_for(nobody, nobody, program_folder);
        if (options.program.empty())
            GTEST_SKIP() << "user nobody can reach neither the game program nor a copy of it";
        change_owner(folder.path(), nobody, nobody);
        options.run_as_user = nobody;
        options.run_as_group = nobody;
    }
    PtySession game(options);
    ASSERT_TRUE(shows_text_at(game, 4, 13, "Das sind Sie -> @ !"));
    ASSERT_TRUE(file_exists(folder.file("spieler.dat")));
    // Made by the game itself, so it did run with the rights of a player.
    if (options.run_as_user) {
        EXPECT_EQ(owner_of(folder.file("spieler.dat")), *options.run_as_user);
    }
    game.signal(SIGTERM);
    ASSERT_TRUE(ends_with_status(game, 255));
    EXPECT_TRUE(terminal_given_back(game));
    EXPECT_EQ(read_file(folder.file("trulen.dat")), levels);
}

class TooSmall : public ::testing::TestWithParam<Size> {};

TEST_P(TooSmall, ReportsErrorOneFiftyTwoAndTheSizeItNeeds) {
    TempFolder folder;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    PtySession game(game_in(folder, GetParam().columns, GetParam().rows));
    ASSERT_TRUE(ends_with_status(game, 152));
    EXPECT_TRUE(terminal_given_back(game));
    EXPECT_FALSE(game.alternate_screen_seen());
    // On a very narrow terminal both wrap.
    std::string shown = game.flowing_text();
    EXPECT_NE(shown.find("Runtime error 152 at "), std::string::npos) << game.dump();
    EXPECT_NE(shown.find("mindestens 40 Spalten und 24 Zeilen"), std::string::npos) << game.dump();
    // It stops before it touches any file.
    EXPECT_FALSE(file_exists(folder.file("spieler.dat")));
}

INSTANTIATE_TEST_SUITE_P(Terminals, TooSmall, ::testing::Values(Size{39, 24}, Size{40, 23}, Size{20, 10}),
                         size_name);

}  // namespace
}  // namespace trulen::e2e
