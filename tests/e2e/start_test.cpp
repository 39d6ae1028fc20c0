// Starting the game in a real terminal: the level file it needs, the player
// file it makes, the title it shows, and the terminals too small for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include "e2e_fixtures.h"

namespace trulen::e2e {
namespace {

TEST(Start, WithoutLevelFileReportsErrorTwoOnTheNormalScreen) {
    TempFolder folder;
    PtySession game(game_in(folder));
    ASSERT_TRUE(ends_with_status(game, 2));
    EXPECT_TRUE(terminal_given_back(game));
    // The sentence and the report stay readable once the game screen is gone.
    EXPECT_TRUE(tells_then_reports(game, "Trulen kann " + folder.path() + "/trulen.dat nicht oeffnen: die Datei fehlt.",
                                   "Runtime error 002 at 0001:0001."));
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
        if (options.program.empty()) GTEST_SKIP() << "user nobody can reach neither the game program nor a copy of it";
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

// Started on a terminal too small: a notice of the size it needs in place of
// the title, whose wait does not go on; keys typed meanwhile are dropped; once
// the terminal is large enough the title shows whole and the game goes on.
class TooSmall : public ::testing::TestWithParam<Size> {};

TEST_P(TooSmall, ShowsTheSizeItNeedsAndGoesOnWhenLargeEnough) {
    TempFolder folder;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    PtySession game(game_in(folder, GetParam().columns, GetParam().rows));
    ASSERT_TRUE(game.wait_until([&] { return rows_joined(game).find("40 x 24") != std::string::npos; })) << game.dump();
    EXPECT_EQ(game.all_bytes().find("Das sind Sie"), std::string::npos) << "the title was drawn unseen";
    // Keys now would end the title and the demo: they are dropped.
    game.send("  ");
    game.send(keys::enter);
    EXPECT_FALSE(game.wait_for_text("Tamlor R.", std::chrono::milliseconds(1500))) << game.dump();
    game.resize(80, 24);
    ASSERT_TRUE(shows_text_at(game, 4, 13, "Das sind Sie -> @ !"));
    EXPECT_EQ(game.cell(1, 1), U'\u2593');
    EXPECT_EQ(game.cell(39, 24), U'\u2593');
    // The title goes on from here, as if the notice had not been.
    game.send(" ");
    ASSERT_TRUE(shows_text_at(game, 3, 18, "Tamlor R."));
    game.signal(SIGTERM);
    ASSERT_TRUE(ends_with_status(game, 255));
    EXPECT_TRUE(terminal_given_back(game));
}

INSTANTIATE_TEST_SUITE_P(Terminals, TooSmall, ::testing::Values(Size{39, 24}, Size{40, 23}, Size{20, 10}), size_name);

// Ctrl-C ends the game while the notice shows, at once and in the terminal's own settings.
TEST(TooSmallAtStart, CtrlCEndsTheGame) {
    TempFolder folder;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    SessionOptions options = game_in(folder, 30, 12);
    options.adjust_settings = unusual_settings;
    PtySession game(options);
    ASSERT_TRUE(game.wait_until([&] { return rows_joined(game).find("40 x 24") != std::string::npos; })) << game.dump();
    game.send("\x03");
    ASSERT_TRUE(ends_with_status(game, 255));
    EXPECT_TRUE(terminal_given_back(game));
}

}  // namespace
}  // namespace trulen::e2e
