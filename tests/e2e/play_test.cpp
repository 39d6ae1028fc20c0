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

// Backspace, as DEL and as ^H, takes the moves back one by one, each at a
// step's cost, and does nothing at the level's start; N stores the score as
// Esc does and starts the level again without the level choice.
TEST(Play, BackspaceTakesMovesBackAndNStartsTheLevelAgain) {
    TempFolder folder;
    write_file(folder.file("trulen.dat"),
               level_file_bytes({level_from_text({"#######", "#@ $ .#", "#     #", "#######"})}));
    PtySession game(game_in(folder));
    ASSERT_TRUE(pass_title_and_demo(game));
    ASSERT_TRUE(log_in_new_player(game, "Fritz", "9753"));
    ASSERT_TRUE(shows_text_at(game, 28, 20, "  100"));

    struct Key {
        std::string_view bytes;
        const char* row_2;  // columns 2 to 6
        const char* score;
    } const keys_and_screens[] = {
        {keys::right, " @# +", "   99"},     {keys::right, "  @#+", "   99"},  // the push
        {keys::backspace, " @# +", "   98"}, {"", "@ # +", "   97"},
        {keys::backspace, "@ # +", "   97"},  // at the start: nothing, and no cost
        {keys::down, "  # +", "   96"},
    };
    for (const Key& k : keys_and_screens) {
        SCOPED_TRACE(k.row_2);
        game.send(k.bytes);
        ASSERT_TRUE(shows_text_at(game, 28, 20, k.score));
        ASSERT_TRUE(shows_text_at(game, 2, 2, k.row_2));
    }
    EXPECT_EQ(game.cell(2, 3), U'@');

    // N: the score so far is the level's best, and the level is as it was.
    game.send("n");
    ASSERT_TRUE(shows_text_at(game, 28, 20, "  100"));
    EXPECT_EQ(game.text_at(2, 2, 5), "@ # +");
    EXPECT_EQ(game.text_at(2, 3, 5), "     ");
    EXPECT_EQ(game.text_at(4, 22, 14), "    96      96");
    std::vector<PlayerRecord> players = stored_players(folder.file("spieler.dat"));
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].best_score[1], 96);
    // Capital N too; a score below the best is not stored.
    game.send(keys::right);
    ASSERT_TRUE(shows_text_at(game, 28, 20, "   99"));
    for (std::string_view key : {keys::left, keys::right, keys::left, keys::right}) game.send(key);
    ASSERT_TRUE(shows_text_at(game, 28, 20, "   95"));
    game.send("N");
    ASSERT_TRUE(shows_text_at(game, 28, 20, "  100"));
    EXPECT_EQ(game.text_at(2, 2, 5), "@ # +");
    EXPECT_EQ(stored_players(folder.file("spieler.dat"))[0].best_score[1], 96);
    EXPECT_EQ(game.all_bytes().find("In welche Ebene"), std::string::npos);

    game.send("\x03");
    ASSERT_TRUE(ends_with_status(game, 0));
    EXPECT_TRUE(terminal_given_back(game));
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
