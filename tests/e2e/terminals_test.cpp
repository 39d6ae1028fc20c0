// The terminals players have: larger than the picture (which then stands in
// the middle), resized, without UTF-8, and too dumb to place the cursor.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "app/title.h"
#include "e2e_fixtures.h"
#include "players/login.h"
#include "players/player_file.h"
#include "run_program.h"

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
        char glyph = TitlePicture[r][c];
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
    EXPECT_NE(shown.find("Das Terminal /dev/pts/"), std::string::npos) << game.dump();
    EXPECT_NE(shown.find(" kann den Cursor nicht setzen (TERM=dumb)"), std::string::npos) << game.dump();
    EXPECT_EQ(game.all_bytes().find("\x1b["), std::string::npos) << "no escape sequence for a dumb terminal";
    EXPECT_FALSE(file_exists(folder.file("spieler.dat")));
}

// ---- Terminals that are not UTF-8 ----------------------------------------------

// What is wrong in the bytes for a single-byte terminal: anything but the
// game's own sequences, the line-drawing set's checker board and printable
// bytes of the set (ASCII alone, or besides the upper half less its C1 bytes).
std::string single_byte_faults(std::string_view bytes, bool upper_half) {
    bool line_drawing = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        std::string at = " at byte " + std::to_string(i);
        if (b == 0x1b) {
            std::string_view rest = bytes.substr(i);
            if (rest.substr(0, 3) == "\x1b(0" || rest.substr(0, 3) == "\x1b(B") {
                line_drawing = rest[2] == '0';
                i += 2;
                continue;
            }
            if (rest.substr(0, 2) != "\x1b[") return "an escape that is no CSI" + at;
            std::size_t j = i + 2;
            while (j < bytes.size() && bytes[j] >= 0x20 && bytes[j] <= 0x3f) ++j;
            if (j == bytes.size() || bytes[j] < 0x40 || bytes[j] > 0x7e) return "a CSI cut off" + at;
            i = j;
            continue;
        }
        if (b == '\r' || b == '\n' || b == '\b' || b == '\a') continue;
        if (b < 0x20 || b == 0x7f) return "control byte " + std::to_string(b) + at;
        if (b >= 0x80 && (!upper_half || b < 0xa0)) return "byte " + std::to_string(b) + at;
        if (line_drawing && b != 'a') return "line-drawing character " + std::to_string(b) + at;
    }
    if (line_drawing) return "the line-drawing set left on";
    return "";
}

// A Latin-1 locale of our own, made where no other test looks.
::testing::AssertionResult make_latin1_locale(const TempFolder& folder) {
    int status = testing::run_program(
                     {"localedef", "-i", "de_DE", "-f", "ISO-8859-1", "--no-archive", folder.file("de_DE.ISO-8859-1")})
                     .status;
    if (status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "localedef failed (status " << status
                                         << "): the Debian package locales brings it";
}

struct SingleByteSet {
    const char* name;
    bool latin1;             // else ASCII
    const char* shown_name;  // the player's name as the bytes give it
};

void PrintTo(const SingleByteSet& set, std::ostream* out) { *out << set.name; }

class SingleByteTerminal : public ::testing::TestWithParam<SingleByteSet> {};

// The title, the ranking list and a level in a locale that is not UTF-8: the
// terminal gets the picture in its own bytes, walls as the checker board, and
// never a byte of UTF-8.
TEST_P(SingleByteTerminal, ShowsTitleAndLevelInItsOwnBytes) {
    const SingleByteSet& set = GetParam();
    TempFolder folder;
    TempFolder locales;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    PlayerRecord player;
    player.name = String10::from("J\x94rg M\x81\xe1\x01");
    player.highest_level = 1;
    player.best_score[1] = 150;
    PlayerBytes record = encode_player(player);
    write_file(folder.file("spieler.dat"), std::vector<std::uint8_t>(record.begin(), record.end()));
    SessionOptions options = terminal_positions(folder, 80, 24);
    options.utf8 = false;
    if (set.latin1) {
        ASSERT_TRUE(make_latin1_locale(locales));
        options.environment = {"LOCPATH=" + locales.path(), "LANG=de_DE.ISO-8859-1"};
    } else {
        options.environment = {"LANG=C"};
    }
    PtySession game(options);

    ASSERT_TRUE(shows_title_at(game, {80, 24, 21, 1}, checker_board));
    // The title's first row is one run of walls, its second row two.
    const std::string first_rows =
        "\x1b[1;21H\x1b(0" + std::string(39, 'a') + "\x1b(B\x1b[2;21H\x1b(0a\x1b(B\x1b[59G\x1b(0a\x1b(B";
    EXPECT_NE(game.all_bytes().find(first_rows), std::string::npos) << ::testing::PrintToString(game.all_bytes());
    game.send(" ");
    ASSERT_TRUE(game.wait_for_text("Tamlor R."));
    game.send(" ");
    ASSERT_TRUE(game.wait_for_text("Wer spielt nun ?"));
    // The ranking list's first place, its name (right-aligned in ten cells) in
    // the set's own bytes; libvterm itself knows no Latin-1, so the bytes tell.
    EXPECT_NE(game.all_bytes().find(std::string(" 1.  ") + set.shown_name), std::string::npos)
        << ::testing::PrintToString(game.all_bytes());

    game.send("Neu");
    game.send(keys::enter);
    ASSERT_TRUE(game.wait_for_text("Bitte eine 4-stellige"));
    game.send("12341234");
    ASSERT_TRUE(game.wait_for_text_at(21 + 21, 3, "Ebene  1")) << game.dump();
    // The board's corridor, and the level's best player in the panel.
    std::string corridor;
    for (int column = 21; column <= 27; ++column) corridor += utf8(game.cell(column, 2));
    EXPECT_EQ(corridor, utf8(checker_board) + "@  #+" + utf8(checker_board)) << game.dump();
    std::uint64_t level_mark = game.mark();
    game.send(keys::right);
    ASSERT_TRUE(game.wait_until([&] { return game.cell(23, 2) == U'@'; })) << game.dump();
    EXPECT_EQ(single_byte_faults(game.bytes_since(level_mark), set.latin1), "");
    EXPECT_NE(game.all_bytes().find(set.shown_name), std::string::npos);

    ASSERT_TRUE(leave_level_and_end(game));
    EXPECT_TRUE(terminal_given_back(game));
    EXPECT_EQ(single_byte_faults(game.all_bytes(), set.latin1), "");
    EXPECT_EQ(game.all_bytes().find("\xe2\x96\x93"), std::string::npos) << "a wall in UTF-8";
}

INSTANTIATE_TEST_SUITE_P(Locales, SingleByteTerminal,
                         ::testing::Values(SingleByteSet{"Latin1", true, "J\xf6rg M\xfc\xdf?"},
                                           SingleByteSet{"Ascii", false, "J?rg M???"}),
                         [](const ::testing::TestParamInfo<SingleByteSet>& test) {
                             return std::string(test.param.name);
                         });

// A Latin-1 keyboard sends each character as its one byte: "ö" is 0xF6. It
// must be the key a UTF-8 terminal gives for "ö", so that a player is the
// same player on either. The name field takes only 32 to 125 on every
// terminal ("Jörg" is stored as "Jrg"); the PIN takes every key, so there the
// umlaut counts with its code page 437 code, 148.
TEST(SingleByteKeys, APlayerMadeOnALatin1TerminalLogsInOnAUtf8One) {
    TempFolder folder;
    TempFolder locales;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    ASSERT_TRUE(make_latin1_locale(locales));
    {
        SessionOptions options = game_in(folder);
        options.utf8 = false;
        options.environment = {"LOCPATH=" + locales.path(), "LANG=de_DE.ISO-8859-1"};
        PtySession game(options);
        ASSERT_TRUE(pass_title_and_demo(game));
        game.send("J\xf6rg");
        game.send(keys::enter);
        ASSERT_TRUE(shows_text(game, "Neuer Spieler !"));
        EXPECT_EQ(game.text_at(11, 13, 4), "Jrg ") << game.dump();
        game.send(
            "\xf6"
            "123");
        ASSERT_TRUE(shows_text(game, "nochmal wiederholen")) << game.dump();
        game.send(
            "\xf6"
            "123");
        ASSERT_TRUE(shows_text_at(game, 22, 3, "Ebene  1")) << game.dump();
        for (int step = 0; step < 3; ++step) game.send(keys::right);
        ASSERT_TRUE(shows_text_at(game, 22, 3, "Ebene  2")) << game.dump();
        ASSERT_TRUE(leave_level_and_end(game));
        EXPECT_TRUE(terminal_given_back(game));
    }
    std::vector<PlayerRecord> players = stored_players(folder.file("spieler.dat"));
    ASSERT_EQ(players.size(), 1u);
    const PlayerRecord& stored = players[0];
    EXPECT_EQ(stored.name.view(), "Jrg");
    const std::uint8_t pin[4] = {148, '1', '2', '3'};
    EXPECT_EQ(stored.pin_code, pin_value(String10::from("Jrg"), pin));

    // The same keys on a UTF-8 terminal: the same name, the same PIN.
    PtySession game(game_in(folder));
    ASSERT_TRUE(pass_title_and_demo(game));
    game.send("J\xc3\xb6rg");
    game.send(keys::enter);
    ASSERT_TRUE(shows_text(game, "Ihre Geheimzahl ein:")) << game.dump();
    game.send(
        "\xc3\xb6"
        "123");
    ASSERT_TRUE(shows_text_at(game, 22, 3, "Ebene  2")) << game.dump();
    game.signal(SIGTERM);
    ASSERT_TRUE(ends_with_status(game, 255));
}

}  // namespace
}  // namespace trulen::e2e
