// A whole game in a real terminal: past the title and the demo with keys, a
// new player, a level solved with cursor keys, and an orderly end.
#include <gtest/gtest.h>

#include "e2e_fixtures.h"
#include "players/player_file.h"

namespace trulen::e2e {
namespace {

constexpr char32_t wall = U'\u2593';

TEST(Play, SolvesTheFirstLevelWithCursorKeysAndEndsInOrder) {
    TempFolder folder;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    SessionOptions options = game_in(folder);
    options.adjust_settings = unusual_settings;
    PtySession game(options);
    ASSERT_TRUE(pass_title_and_demo(game));
    // The terminal's cursor stands in the input field, where the game's does.
    EXPECT_TRUE(game.wait_until([&] { return game.cursor().column == 11 && game.cursor().row == 13; }))
        << game.cursor().column << "," << game.cursor().row;
    ASSERT_TRUE(log_in_new_player(game, "Anna", "1234"));

    // The corridor of level 1: wall, player, two floors, crate, storage place, wall.
    std::u32string corridor;
    for (int column = 1; column <= 7; ++column) corridor += game.cell(column, 2);
    EXPECT_EQ(corridor, std::u32string{wall} + U"@  #+" + wall) << game.dump();

    game.send(keys::right);
    ASSERT_TRUE(shows_text_at(game, 3, 2, "@"));
    EXPECT_EQ(game.cell(2, 2), U' ');
    game.send(keys::right);
    ASSERT_TRUE(shows_text_at(game, 4, 2, "@"));
    int bells_before = game.bells();
    game.send(keys::right);
    ASSERT_TRUE(shows_text_at(game, 26, 24, "GESCHAFFT"));
    EXPECT_EQ(game.text_at(5, 2, 2), "@#");
    EXPECT_EQ(game.bells() - bells_before, 3);
    std::string shown_score = game.text_at(28, 20, 5);

    // Level 2 follows of itself; its crate stands at column 4.
    ASSERT_TRUE(shows_text_at(game, 22, 3, "Ebene  2"));
    EXPECT_EQ(game.text_at(2, 2, 5), "@ # +");
    game.send(keys::escape);
    ASSERT_TRUE(shows_text(game, "In welche Ebene ?"));
    EXPECT_TRUE(game.wait_until([&] { return game.cursor().column == 29 && game.cursor().row == 12; }))
        << game.cursor().column << "," << game.cursor().row;
    game.send("-1");
    game.send(keys::enter);
    ASSERT_TRUE(ends_with_status(game, 0));
    EXPECT_TRUE(terminal_given_back(game));

    std::vector<PlayerRecord> players = stored_players(folder.file("spieler.dat"));
    ASSERT_EQ(players.size(), 1u);
    const PlayerRecord& stored = players[0];
    EXPECT_EQ(stored.name.view(), "Anna");
    EXPECT_EQ(stored.highest_level, 2);
    EXPECT_EQ(std::to_string(stored.best_score[1]), shown_score.substr(shown_score.find_first_not_of(' ')));
}

// Without signals from keys, Ctrl-C is a key like any other: the game takes it
// as the wish to end and ends in order.
TEST(Play, CtrlCDuringALevelIsAKeyThatEndsInOrder) {
    TempFolder folder;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    PtySession game(game_in(folder));
    ASSERT_TRUE(pass_title_and_demo(game));
    ASSERT_TRUE(log_in_new_player(game, "Carl", "0000"));
    game.send("\x03");
    ASSERT_TRUE(ends_with_status(game, 0));
    EXPECT_TRUE(terminal_given_back(game));
}

}  // namespace
}  // namespace trulen::e2e
