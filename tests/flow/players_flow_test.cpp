// The player file, the ranking screen and the game screen panel, on real
// files in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/game_screen.h"
#include "board/level_file.h"
#include "console/console.h"
#include "fixtures.h"
#include "players/player_file.h"
#include "players/ranking.h"
#include "scripted_device.h"

namespace trulen {
namespace {

using testing::make_player;
using testing::read_file_bytes;
using testing::screen_line;
using testing::ScriptedDevice;
using testing::TempFolder;

// Drives the player file, the ranking list, the import and the game screen panel through real
// records on disk. A test writes records to spieler.dat, opens it as the shared player_file, calls
// the function under test, then reads back either the raw bytes or the lines of the screen. The
// functions also share player_number and current_player, so tests set these themselves where the
// result depends on them. Delays, bells and error reports are collected by the scripted device
// instead of being judged by eye.
class PlayersFlow : public ::testing::Test {
protected:
    // Runs after the members are built, so the folder and the device already exist when the board
    // is set up.
    void SetUp() override { testing::set_up_board(dev); }
    // Replaces the whole file and leaves it open for the function under test. A test that calls
    // this a second time closes player_file first.
    void open_players(const std::vector<PlayerRecord>& players) {
        testing::write_player_file(players);
        open_file(player_file, "spieler.dat", player_record_size, Access::ReadWrite, Place{0, 0});
    }
    // Runs `step` and answers the status it ended the program with, or -1.
    template <typename Step>
    int status_of(Step step) {
        // A run-time error leaves the step as a ProgramExit exception, so catching it here lets
        // the test go on and check reports and files afterwards.
        try {
            step();
        } catch (const ProgramExit& exit) {
            return exit.status;
        }
        return -1;
    }

    // Declared before the device, so it is built first and removed last; the relative file names
    // in the tests depend on it.
    TempFolder folder{TempFolder::entered};
    ScriptedDevice dev;
};

TEST_F(PlayersFlow, FindPlayerMatchesWholeNamesByteForByteFirstRecordWins) {
    open_players({});
    EXPECT_EQ(find_player(String10::from("Anna")), -1);
    close_file(player_file, Place{0, 0});
    // Anna stands at records 0 and 2, so answer 0 shows that the first match wins. "Anna " at 3 is
    // a different name because the trailing blank counts, and neither other case nor the mere
    // beginning "Ann" matches.
    open_players({make_player("Anna", 1, {}), make_player("Bert", 1, {}), make_player("Anna", 1, {}),
                  make_player("Anna ", 1, {})});
    EXPECT_EQ(find_player(String10::from("Anna")), 0);
    EXPECT_EQ(find_player(String10::from("Bert")), 1);
    EXPECT_EQ(find_player(String10::from("ANNA")), -1);
    EXPECT_EQ(find_player(String10::from("Anna ")), 3);
    EXPECT_EQ(find_player(String10::from("Ann")), -1);
}

TEST_F(PlayersFlow, SavePlayerAppendsOnceThenOverwritesInPlace) {
    open_players({make_player("Anna", 2, {50, 60})});
    PlayerRecord bert = make_player("Bert", 1, {10});
    bert.reserved[0] = 0xAB;  // travels with the record
    // With -1 the player has no record yet, so the save appends one and stores its index, here 1
    // behind Anna's 0. The next save relies on that index.
    player_number = -1;
    save_player(bert);
    EXPECT_EQ(player_number, 1);
    // 99 beats the 10 already on file, so it survives a save that keeps the better score.
    bert.best_score[1] = 99;
    save_player(bert);
    std::vector<std::uint8_t> bytes = read_file_bytes("spieler.dat");
    // Two records of 128 bytes. A second append instead of an overwrite would give 384.
    ASSERT_EQ(bytes.size(), 256u);
    PlayerBytes second;
    std::copy(bytes.begin() + 128, bytes.end(), second.begin());
    PlayerRecord back;
    decode_player(second, back);
    EXPECT_EQ(back.name, String10::from("Bert"));
    EXPECT_EQ(back.best_score[1], 99);
    EXPECT_EQ(back.reserved[0], 0xAB);
    EXPECT_EQ(bytes[14], 4);  // the first record is untouched
}

// One player at two terminals: the other game saved its record while this one
// played. The save keeps, level by level, the better best score of the two and
// the higher level reached; this game's name, PIN and reserved bytes go with it.
struct TwoGames {
    const char* name;
    PlayerRecord saved_meanwhile;  // by the other game, at record 1
    PlayerRecord ours;
    PlayerRecord expected;
};

// GoogleTest finds this by argument lookup and prints the case name instead of a byte dump of the
// records, so it has to stay in the namespace of TwoGames.
void PrintTo(const TwoGames& c, std::ostream* out) { *out << c.name; }

// Uses WithParamInterface because PlayersFlow already derives from Test; TestWithParam would bring
// in a second Test base.
class SameRecordFromTwoGames : public PlayersFlow, public ::testing::WithParamInterface<TwoGames> {};

TEST_P(SameRecordFromTwoGames, SaveKeepsTheProgressOfBoth) {
    const TwoGames& c = GetParam();
    open_players({make_player("Anna", 2, {50, 60}), c.saved_meanwhile, make_player("Carl", 1, {5})});
    // Puts this game in the state of one that already owns record 1, while the file there holds
    // what the other game saved.
    player_number = 1;
    PlayerRecord ours = c.ours;
    // Set in our record but not in the other game's, so finding it in the file shows whose
    // reserved bytes were kept.
    ours.reserved[3] = 0x5A;
    save_player(ours);
    EXPECT_EQ(player_number, 1);
    std::vector<std::uint8_t> bytes = read_file_bytes("spieler.dat");
    ASSERT_EQ(bytes.size(), 3 * player_record_size);
    PlayerBytes second;
    std::copy_n(bytes.begin() + player_record_size, second.size(), second.begin());
    PlayerRecord expected = c.expected;
    expected.reserved[3] = 0x5A;
    // Comparing the encoded bytes covers the whole record, including the fields that the test does
    // not name.
    EXPECT_EQ(second, encode_player(expected));
    // The records around it are untouched.
    EXPECT_EQ(bytes[14], 4);
    EXPECT_EQ(bytes[2 * player_record_size + 14], 4);
}

// In the first case level 1 takes our 150 over 100, level 2 the other game's 200 over 100, and
// level 5 stays at 80 because we never got there. In the signed case level 3 is the telling one:
// as unsigned 16-bit numbers -5 would be 65531 and beat 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameRecordFromTwoGames,
    ::testing::Values(TwoGames{"EachGameBetterSomewhere", make_player("Bert", 5, {100, 200, 300, 250, 80}, 777),
                               make_player("Bert", 4, {150, 100, 300, 200}, 777),
                               make_player("Bert", 5, {150, 200, 300, 250, 80}, 777)},
                      TwoGames{"OursBetterEverywhere", make_player("Bert", 2, {100, 20}, 777),
                               make_player("Bert", 3, {120, 90, 40}, 777), make_player("Bert", 3, {120, 90, 40}, 777)},
                      TwoGames{"NegativeScoresCompareSigned", make_player("Bert", 3, {-50, -700, 0}, 777),
                               make_player("Bert", 3, {-20, -670, -5}, 777),
                               make_player("Bert", 3, {-20, -670, 0}, 777)},
                      // A record that holds another name is no game of this player's (the
                      // file was put back from a copy, say): this game's record is written.
                      TwoGames{"AnotherNameThere", make_player("Dora", 9, {900}, 123),
                               make_player("Bert", 2, {10, 20}, 777), make_player("Bert", 2, {10, 20}, 777)}),
    [](const ::testing::TestParamInfo<TwoGames>& param) { return std::string(param.param.name); });

TEST_F(PlayersFlow, EmptyFileRankingClearsAndDoesNothingElse) {
    open_players({});
    // Something must be on the screen beforehand, or the empty picture would not prove that the
    // list clears it.
    write_text("old text");
    show_ranking_list();
    EXPECT_EQ(testing::screen_picture(), "");
    EXPECT_TRUE(dev.waits.empty());
}

TEST_F(PlayersFlow, RankingOfOneAndOfTwoEqualPlayers) {
    open_players({make_player("Anna", 3, {100, -50, 20})});
    const PlayerRecord before = make_player("Eva", 2, {100, 42});
    current_player = before;
    show_ranking_list();
    EXPECT_EQ(screen_line(1), "               Ebene  Punkte");
    EXPECT_EQ(screen_line(2), "");
    // The points are the sum over the levels: 100 - 50 + 20 = 70.
    EXPECT_EQ(screen_line(3), " 1.       Anna     3      70");
    EXPECT_EQ(screen_line(4), "");
    ASSERT_EQ(dev.waits.size(), 1u);
    EXPECT_EQ(dev.waits[0].length_ms, 700);
    // The records are read into the list's own buffer: the player in memory stays.
    EXPECT_EQ(encode_player(current_player), encode_player(before));

    close_file(player_file, Place{0, 0});
    // Drops the first list's delay, so that waits[0] below belongs to the second list.
    dev.waits.clear();
    // Two players with 5 points keep their order in the file, and Minus adds up to -300 - 1 =
    // -301.
    open_players({make_player("Erster", 1, {5}), make_player("Zweiter", 1, {5}), make_player("Minus", 2, {-300, -1})});
    show_ranking_list();
    EXPECT_EQ(screen_line(3), " 1.     Erster     1       5");
    EXPECT_EQ(screen_line(4), " 2.    Zweiter     1       5");
    EXPECT_EQ(screen_line(5), " 3.      Minus     2    -301");
    // The delays checked here fit 600 ms plus 100 ms a row shown: 700 for one row, 900 for three.
    EXPECT_EQ(dev.waits[0].length_ms, 900);
    EXPECT_EQ(screen().cursor_row(), 5);
    EXPECT_EQ(screen().cursor_column(), 0);
}

TEST_F(PlayersFlow, RankingOfTwentyFiveShowsTheTwentyBestAndTotalsPast32767) {
    std::vector<PlayerRecord> players;
    for (int i = 0; i < 25; ++i) {
        // Scores in mixed order; player 12 holds 50 levels of 1000: 50,000.
        std::int16_t score = static_cast<std::int16_t>((i * 7) % 25 * 10);
        // Since 7 and 25 share no factor, the scores are 0 to 240 in steps of ten, each once, so
        // no ties blur the order.
        PlayerRecord p = make_player(("P" + std::to_string(i)).c_str(), 1, {score});
        if (i == 12) {
            p.highest_level = 50;
            // Replaces the 90 points player 12 would have had; the total of 50,000 does not fit a
            // signed 16-bit number, though each score does.
            for (int level = 1; level <= 50; ++level) p.best_score[level] = 1000;
        }
        players.push_back(p);
    }
    open_players(players);
    show_ranking_list();
    EXPECT_EQ(screen_line(3), " 1.        P12    50   50000");
    // The rest by score, 240 down: the 20th place is the 20th best, never a late low one.
    std::vector<int> scores;
    // Column 20 is where the points field starts; stoi skips the blanks that pad it.
    for (int row = 4; row <= 22; ++row) scores.push_back(std::stoi(screen_line(row).substr(20)));
    for (std::size_t i = 1; i < scores.size(); ++i) EXPECT_GE(scores[i - 1], scores[i]);
    // Behind P12 come 19 more: 240 down to 100 are fifteen, 90 is missing, then 80, 70, 60 and 50.
    EXPECT_EQ(scores.back(), 50);
    EXPECT_EQ(screen_line(23), "");
    // Fits twenty rows shown, 600 + 20 * 100, not the 25 players in the file.
    EXPECT_EQ(dev.waits[0].length_ms, 2600);
}

// What `trulen --import` does to the machine's file; the machine itself (its
// group, its users, the file's place) is the end-to-end tests' part.
TEST_F(PlayersFlow, ImportAppendsTheNewNamesWholeInOrderAndRefusesADamagedSource) {
    open_players({make_player("Bert", 7, {120, 99})});
    std::vector<std::uint8_t> old;
    for (const PlayerRecord& p : {make_player("Anna", 3, {250, 180, 140}, 1234), make_player("Bert", 2, {10}),
                                  make_player("Carl", 1, {})}) {
        PlayerBytes bytes = encode_player(p);
        old.insert(old.end(), bytes.begin(), bytes.end());
    }
    testing::write_bytes("alt.dat", old);
    RecordFile source;
    open_file(source, "alt.dat", player_record_size, Access::ReadOnly, Place{0, 0});
    PlayerImport first = import_players(source);
    EXPECT_EQ(first.taken, 2);
    EXPECT_EQ(first.known, 1);
    // The same open source is read from its start again. Anna and Carl were appended by the first
    // run, so all three names are now known.
    PlayerImport again = import_players(source);
    EXPECT_EQ(again.taken, 0);
    EXPECT_EQ(again.known, 3);
    close_file(source, Place{0, 0});
    close_file(player_file, Place{0, 0});
    std::vector<std::uint8_t> now = read_file_bytes("spieler.dat");
    ASSERT_EQ(now.size(), 3 * player_record_size);
    PlayerBytes kept;
    std::copy_n(now.begin(), player_record_size, kept.begin());
    EXPECT_EQ(kept, encode_player(make_player("Bert", 7, {120, 99}))) << "the machine's Bert stays as he was";
    // Anna, source record 0, lands behind Bert as record 1. Carl is record 2 in both files,
    // because the skipped Bert leaves no gap.
    EXPECT_TRUE(std::equal(old.begin(), old.begin() + player_record_size, now.begin() + player_record_size));
    EXPECT_TRUE(std::equal(old.begin() + 2 * player_record_size, old.end(), now.begin() + 2 * player_record_size));

    // Leaves 168 bytes: one whole record and 40 bytes of the next.
    old.resize(player_record_size + 40);
    testing::write_bytes("kaputt.dat", old);
    open_file(player_file, "spieler.dat", player_record_size, Access::ReadWrite, Place{0, 0});
    open_file(source, "kaputt.dat", player_record_size, Access::ReadOnly, Place{0, 0});
    EXPECT_EQ(status_of([&source] { import_players(source); }), 100);
    close_file(source, Place{0, 0});
    EXPECT_EQ(read_file_bytes("spieler.dat"), now) << "nothing of a damaged file is taken";
}

TEST_F(PlayersFlow, BrokenLastRecordStopsWithReadError) {
    open_players({make_player("Anna", 1, {})});
    close_file(player_file, Place{0, 0});
    std::vector<std::uint8_t> bytes = read_file_bytes("spieler.dat");
    // Grows the file by 40 zero bytes, a second record broken off before its end.
    bytes.resize(128 + 40);
    FILE* out = std::fopen("spieler.dat", "wb");
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    std::fclose(out);
    open_file(player_file, "spieler.dat", player_record_size, Access::ReadWrite, Place{0, 0});
    EXPECT_EQ(status_of([] { show_ranking_list(); }), 100);
    ASSERT_EQ(dev.reports.size(), 1u);
    EXPECT_EQ(dev.reports[0], "Runtime error 100 at 0041:0002.");
    // "x" does not match Anna, so the search goes on into the broken record and ends there instead
    // of answering -1.
    EXPECT_EQ(status_of([] { find_player(String10::from("x")); }), 100);
}

TEST_F(PlayersFlow, GameScreenPanelCellForCell) {
    // For level 2 the panel lists the best three: 300, 300 and 250, the tie in file order. Bert's
    // -5 drops out, and the level 1 scores, where Dora leads, play no part. "Zehn Buchs" fills all
    // ten characters of a name.
    open_players({make_player("Anna", 2, {10, 300}), make_player("Bert", 2, {20, -5}),
                  make_player("Zehn Buchs", 2, {30, 300}), make_player("Dora", 2, {40, 250})});
    ASSERT_TRUE(decode_level(testing::level_from_text({"#####", "#@$.#", "#####"})));
    current_player = make_player("Eva", 2, {100, 42});
    draw_game_screen(2);
    std::vector<std::string> expected = {
        "▓▓▓▓▓",
        "▓@#+▓",
        "▓▓▓▓▓                Ebene  2",
        "",
        "",
        "                             Anna   300",
        "                       Zehn Buchs   300",
        "                             Dora   250",
    };
    for (int row = 1; row <= 8; ++row) EXPECT_EQ(screen_line(row), expected[row - 1]) << row;
    for (int row = 9; row <= 17; ++row) EXPECT_EQ(screen_line(row), "") << row;
    EXPECT_EQ(screen_line(18), "  Eva                    *********");
    EXPECT_EQ(screen_line(19), "                         *       *");
    EXPECT_EQ(screen_line(20), "   gesamt    hier        *       *");
    EXPECT_EQ(screen_line(21), "                         *       *");
    // The total is 100 + 42 = 142; the score for the level drawn is 42.
    EXPECT_EQ(screen_line(22), "      142      42        *********");
    // Reading the other players' records for the panel must not overwrite the player in memory.
    EXPECT_EQ(current_player.name, String10::from("Eva"));
}

TEST_F(PlayersFlow, NamesFromTheFileAreGlyphsNeverControls) {
    PlayerRecord odd = make_player("", 1, {7});
    odd.name.length = 12;  // damaged: counts as 10
    // Sent raw to a terminal, 27 [2J would clear the screen, 7 ring the bell, 13, 10 and 8 move
    // the cursor, and 0x9B could start another control sequence. Each must take one cell as a
    // glyph instead, which keeps the columns behind the name in line.
    const std::uint8_t name[10] = {27, '[', '2', 'J', 7, 13, 10, 8, 0x9B, 'x'};
    std::copy(std::begin(name), std::end(name), odd.name.chars.begin());
    open_players({odd});
    show_ranking_list();
    EXPECT_EQ(dev.bells, 0);
    EXPECT_EQ(screen_line(3), " 1. ←[2J•♪◙◘¢x     1       7");
}

}  // namespace
}  // namespace trulen
