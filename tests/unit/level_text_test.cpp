// Levels in text: parsing a collection, the checks that keep unplayable
// levels out of the level file, and the trip to level records and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/level_file.h"
#include "levels/level_io.h"
#include "levels/level_text.h"
#include "levels/moves.h"

namespace trulen::levels {
namespace {

// Text levels are built, checked, encoded into records, decoded again and compared, from single
// drawings up to the shipped level file. Tests that need one level wrap its rows with this helper,
// which sets the first line to 10, so expected error lines count from there. The parsing tests
// start from a whole collection instead and follow titles, level numbers and refused levels. The
// later tests pass parsed or built levels through select_for_file, which must deliver exactly
// fifty, and compare the resulting records with the file on disk. The last test ties move letters
// to the game's directions.
TextLevel level_of(std::vector<std::string> rows, std::string title = "T") {
    TextLevel level;
    level.title = std::move(title);
    level.line = 10;
    level.rows = std::move(rows);
    return level;
}

// This is the largest level that fits: 19 columns by 16 rows, closed all round. The second row
// holds the player, one crate and one storage place, so the level also passes validate.
std::vector<std::string> full_size() {
    std::vector<std::string> rows(16, "#                 #");
    rows.front() = rows.back() = std::string(19, '#');
    rows[1] = "#@   $     .      #";
    return rows;
}

struct TripCase {
    const char* name;
    std::vector<std::string> rows;
};

// Each level must pass validate before it is encoded, so crates and storage places have to
// balance. In the second one "+" counts as a storage place: with the "." that makes two, for two
// crates.
const TripCase trip_cases[] = {
    {"19 x 16, the whole playing area", full_size()},
    {"player on a storage place", {"#####", "#+$ #", "# $.#", "#####"}},
    {"crate on a storage place", {"######", "#@$.*#", "######"}},
    {"ragged outline with outer floor", {"  ####", "###  #", "#@$ .#", "#   ##", "#####"}},
    {"one column of floor", {"###", "#.#", "#$#", "#@#", "###"}},
};

// Test names in this framework take only letters, digits and underscores, so "one column of floor"
// becomes "one_column_of_floor". Two cases in one table must still differ after this replacement.
// The cast matters because isalnum is undefined for a negative char.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param) {
    std::string name;
    for (char c : std::string(param.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

class RoundTrip : public ::testing::TestWithParam<TripCase> {};

TEST_P(RoundTrip, RecordGivesTheSameLevelBack) {
    const TextLevel level = level_of(GetParam().rows);
    // The message is evaluated only when the assertion fails, so the second validate is
    // dereferenced only when it holds an error.
    ASSERT_FALSE(validate(level)) << validate(level)->text();
    const LevelRecord record = encode_level(level);
    const TextLevel back = decode_record(record, "back");
    // A record keeps neither the title nor the empty margin around a drawing, so the rows are
    // compared with the normalised level and the title is handed in from outside.
    EXPECT_EQ(back.rows, normalised(level).rows);
    // Encoding the trimmed rows must give the same bytes, which shows that the trimming does not
    // move the level within the area.
    EXPECT_EQ(encode_level(back), record);
}

INSTANTIATE_TEST_SUITE_P(Levels, RoundTrip, ::testing::ValuesIn(trip_cases), case_name<TripCase>);

// The level tool reads records by the file's own level codes: the game's
// table, whatever it holds (nothing yet before start-up), is neither used
// nor written.
TEST(Decoding, RecordToTextLeavesTheGamesTablesAlone) {
    const TextLevel level = level_of(trip_cases[0].rows);
    const LevelRecord record = encode_level(level);
    for (const std::array<CellCode, 5>& game :
         {std::array<CellCode, 5>{}, std::array<CellCode, 5>{Wall, Wall, Wall, Wall, Wall}}) {
        // Both an empty table and one that turns every code into a wall would spoil the rows if
        // the decode consulted it. GlyphTable is not set here and must still be all zero when the
        // test begins. The wall table stays behind afterwards, so tests that pass LevelCodeTable
        // to decode_cells call init_board_tables first.
        LevelCodeTable = game;
        EXPECT_EQ(decode_record(record, "back").rows, normalised(level).rows);
        EXPECT_EQ(LevelCodeTable, game);
        EXPECT_EQ(GlyphTable, (std::array<std::uint8_t, 5>{}));
    }
}

TEST(Encoding, GameDecodesTheCentredLevelCellForCell) {
    // 5 x 3 in the 19 x 16 area: columns 8..12, rows 7..9.
    const LevelRecord record = encode_level(level_of({"#####", "#+$*#", "#####"}));
    init_board_tables();
    Board b{};
    std::int8_t column = 0, row = 0;
    ASSERT_TRUE(decode_cells(record, b, column, row, LevelCodeTable));
    EXPECT_EQ(column, 9);
    EXPECT_EQ(row, 8);
    EXPECT_EQ(b.at(8, 7), Wall);
    EXPECT_EQ(b.at(9, 8), Target);
    EXPECT_EQ(b.at(10, 8), Crate);
    EXPECT_EQ(b.at(11, 8), CrateOnTarget);
    EXPECT_EQ(b.at(12, 9), Wall);
    // The cells just left and right of the level's walls must be floor, since the record covers
    // the whole area and not only the drawing.
    EXPECT_EQ(b.at(7, 8), Floor);
    EXPECT_EQ(b.at(13, 8), Floor);
}

TEST(Encoding, FullSizeLevelUsesRowSixteenAndColumnNineteen) {
    const LevelRecord record = encode_level(level_of(full_size()));
    // The wall at (19, 16): plane 2 of column 19, the bit of value 128 in byte 113.
    EXPECT_EQ(record[113], 0xFF);
    // Bytes 109 and 111 are planes 0 and 1 for the same rows 9 to 16 of column 19. They must be
    // empty because all eight cells are plain walls.
    EXPECT_EQ(record[109], 0x00);
    EXPECT_EQ(record[111], 0x00);
}

// Rows placed as they stand, the way the tests draw their levels: every cell
// where its character puts it, "+" a start on a storage place, and nothing
// outside the playing area.
TEST(Encoding, RowsAsTheyStand) {
    struct Cell {
        int column, row;
        CellCode code;
    };
    // The first case has two starts, "+" at (2, 1) and "@" at (3, 2). The one in the later row is
    // reported, while the cell under the other still keeps its storage place.
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        // These are offsets, not positions: a character at index i of row r, both from 0, goes to
        // column left + i + 1 and row top + r + 1. With 3 and 2, the "@" of "@." lands at (4, 3).
        // Negative offsets are allowed, and -1 pushes the first character out to column 0.
        int left, top;
        int start_column, start_row;  // 0, 0: no start
        std::vector<Cell> cells;
    } cases[] = {
        {"from column 1 of row 1",
         {"#+$*#", " .@"},
         0,
         0,
         3,
         2,
         {{1, 1, Wall},
          {2, 1, Target},
          {3, 1, Crate},
          {4, 1, CrateOnTarget},
          {5, 1, Wall},
          {2, 2, Target},
          {3, 2, Floor}}},
        {"player on a storage place", {"#+#"}, 0, 0, 2, 1, {{2, 1, Target}}},
        {"moved right and down", {"@."}, 3, 2, 4, 3, {{4, 3, Floor}, {5, 3, Target}, {1, 1, Floor}}},
        {"what falls outside is left out",
         {"$@", std::string(19, ' ') + "$$", "$"},
         -1,
         14,
         1,
         15,
         {{1, 15, Floor}, {19, 16, Crate}}},
        {"no player, no start", {"#$.#"}, 0, 0, 0, 0, {{2, 1, Crate}}},
    };
    init_board_tables();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board b{};
        // Zero lies outside the playing area, so it doubles as the expected value when no start is
        // found and the decode leaves both variables alone.
        std::int8_t column = 0, row = 0;
        EXPECT_EQ(decode_cells(encode_rows(c.rows, c.left, c.top), b, column, row, LevelCodeTable),
                  c.start_column != 0);
        EXPECT_EQ(column, c.start_column);
        EXPECT_EQ(row, c.start_row);
        for (const Cell& cell : c.cells)
            EXPECT_EQ(b.at(cell.column, cell.row), cell.code) << cell.column << ", " << cell.row;
    }
    // Of the four crates there, the ones for column 0, column 20 and row 17 are nowhere.
    Board b{};
    std::int8_t column = 0, row = 0;
    // The index picks the case whose rows reach outside the area. A case inserted before it would
    // make the count below run on a different drawing. The crate that remains is at (19, 16):
    // index 19 with left -1 gives column 19.
    decode_cells(encode_rows(cases[3].rows, cases[3].left, cases[3].top), b, column, row, LevelCodeTable);
    EXPECT_EQ(std::count(b.cells.begin(), b.cells.end(), Crate), 1);
}

// The line is where the fault is reported, not always where the level begins. A second player in
// the second row is reported at 11.
struct RefusalCase {
    const char* name;
    std::vector<std::string> rows;
    int line;  // the level starts at line 10
    const char* message_part;
};

// Apart from the empty level, each drawing has a single fault, so the expected reason does not
// depend on which check runs first. Copying one of these for a new case means keeping the rest of
// it playable.
const RefusalCase refusal_cases[] = {
    {"too wide",
     {std::string(20, '#'), "#@$." + std::string(15, ' ') + "#", std::string(20, '#')},
     10,
     "20 columns wide"},
    {"too high",
     [] {
         std::vector<std::string> rows(17, "#   #");
         rows.front() = rows.back() = "#####";
         rows[1] = "#@$.#";
         return rows;
     }(),
     26, "17 rows high"},
    {"two players", {"######", "#@$.@#", "######"}, 11, "second player"},
    {"no player", {"#####", "# $.#", "#####"}, 10, "no player"},
    {"more crates than storage places", {"######", "#@$$.#", "######"}, 10, "2 crates but 1 storage place"},
    {"more storage places than crates", {"######", "#@$..#", "######"}, 10, "1 crate but 2 storage places"},
    {"every crate stored already", {"#####", "#@* #", "#####"}, 10, "no crate left"},
    {"open to the outside", {"#####", "#@$.", "#####"}, 11, "do not close"},
    {"empty", {}, 10, "empty level"},
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, NamesTitleLineAndReason) {
    const auto error = validate(level_of(GetParam().rows, "Bad one"));
    // The test must stop here when no error came back, as the next lines dereference it.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->title, "Bad one");
    EXPECT_EQ(error->line, GetParam().line);
    EXPECT_NE(error->message.find(GetParam().message_part), std::string::npos) << error->message;
    EXPECT_NE(error->text().find("level 'Bad one', line " + std::to_string(GetParam().line)), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Levels, Refusal, ::testing::ValuesIn(refusal_cases), case_name<RefusalCase>);

TEST(Parsing, TitlesFloorSpellingsAndLineNumbers) {
    const std::string text =
        "; A collection\r\n"
        "\r\n"
        "First\r\n"
        "#####\r\n"
        "#@$.#\r\n"
        "#####\r\n"
        "\n"
        "\n"
        "####___\n"
        "#@ #---\n"
        "#$.####\n"
        "####\n"
        "Title: Second, titled below\n"
        "\n"
        "Third on its own\n"
        "\n"
        "  ####\n"
        "  #@$.#\n"
        "  #####\n";
    std::vector<LevelError> errors;
    const auto levels = parse_collection(text, errors);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0].title, "First");
    EXPECT_EQ(levels[0].line, 4);
    EXPECT_EQ(levels[0].rows, (std::vector<std::string>{"#####", "#@$.#", "#####"}));
    EXPECT_EQ(levels[1].title, "Second, titled below");
    EXPECT_EQ(levels[1].line, 9);
    // Underscores and hyphens are read as floor, and floor at the end of a row is dropped, so "#@
    // #---" becomes "#@ #".
    EXPECT_EQ(levels[1].rows, (std::vector<std::string>{"####", "#@ #", "#$.####", "####"}));
    EXPECT_EQ(levels[2].title, "Third on its own");
    // Parsing keeps the leading spaces of a row. Only normalised removes the shared indent of two.
    EXPECT_EQ(normalised(levels[2]).rows, (std::vector<std::string>{"####", "#@$.#", "#####"}));
    // The text written back reads the same.
    std::vector<LevelError> again_errors;
    const auto again = parse_collection(format_collection(levels), again_errors);
    ASSERT_EQ(again.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(again[i].title, levels[i].title);
        EXPECT_EQ(again[i].rows, levels[i].rows);
    }
}

TEST(Parsing, UnknownCharacterIsRefusedWithItsLine) {
    std::vector<LevelError> errors;
    const auto levels = parse_collection("Good\n#####\n#@$.#\n#####\n\nBad\n#####\n#@$x#\n#####\n", errors);
    ASSERT_EQ(levels.size(), 1u);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, "Bad");
    // The line is that of the row with the stray character, counted through the whole text: the
    // good level and the blank line take 1 to 5, the title is 6, and the faulty row is 8.
    EXPECT_EQ(errors[0].line, 8);
    EXPECT_NE(errors[0].message.find("'x'"), std::string::npos);
}

TEST(Parsing, ByteOrderMarkAndTitlesThatBeginWithAWall) {
    std::vector<LevelError> errors;
    // The three marker bytes must not spoil the first row, which has no title and so gets "Level
    // 1". The other titles begin with "#" like a wall row, and must be told apart from rows
    // whether they stand above the level, alone between blank lines, or below it.
    const auto levels = parse_collection(
        "\xEF\xBB\xBF#####\n#@$.#\n#####\n\n"
        "#2 Eine Kiste\n#####\n#@$.#\n#####\n\n"
        "#3 standing alone\n\n#####\n#@$.#\n#####\n\n"
        "#####\n#@$.#\n#####\n# 4, titled below\n",
        errors);
    ASSERT_TRUE(errors.empty()) << errors.front().text();
    ASSERT_EQ(levels.size(), 4u);
    const char* titles[] = {"Level 1", "#2 Eine Kiste", "#3 standing alone", "# 4, titled below"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(levels[i].title, titles[i]);
        EXPECT_EQ(levels[i].number, static_cast<int>(i) + 1);
        EXPECT_EQ(levels[i].rows, (std::vector<std::string>{"#####", "#@$.#", "#####"})) << titles[i];
        EXPECT_FALSE(validate(levels[i]));
    }
    // A stray character inside a level is still its fault, not a title.
    errors.clear();
    // The row also begins with "#", but it stands between rows of a level, so it is reported as a
    // fault and the level is dropped.
    EXPECT_TRUE(parse_collection("Typo\n#####\n#@$x#\n#####\n", errors).empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line, 3);
}

TEST(Parsing, LevelsAfterARefusedOneKeepTheirNumbersAndQuotedBytesAreEscaped) {
    std::vector<LevelError> errors;
    const auto levels = parse_collection(
        "#####\n#@$.#\n#####\n\n"
        "Bad \x1b[2J\n#####\n#@$\x07#\n#####\n\n"
        "#####\n#@$.#\n#####\n",
        errors);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].number, 1);
    // The refused level uses up number 2. The next one is therefore 3, and its default title
    // follows that number and not its place in the result.
    EXPECT_EQ(levels[1].number, 3);
    EXPECT_EQ(levels[1].title, "Level 3");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].number, 2);
    EXPECT_EQ(errors[0].text(), "level 'Bad \\x1b[2J', line 7: unknown character '\\x07' in column 4");
    // The length 7 is given because the string contains a zero byte, which would otherwise end it.
    // Control bytes and 0x7f are escaped, while bytes above 0x7f pass through, so accented letters
    // stay readable.
    EXPECT_EQ(printable(std::string("a\0b\x7f\xc3\xa4~", 7)), "a\\x00b\\x7f\\xc3\\xa4~");
}

TEST(LevelFile, OnlyTheChosenLevelsMustBeSound) {
    std::string text;
    // Level 51 fails already in parsing, while level 52 parses but has a crate and no storage
    // place. The result so holds 51 levels, and the one refused is known only through the error
    // list.
    for (int i = 1; i <= 52; ++i)
        text += "L" + std::to_string(i) + "\n#####\n" +
                (i == 51   ? "#@$?#"
                 : i == 52 ? "#@$ #"
                           : "#@$.#") +
                "\n#####\n\n";
    std::vector<LevelError> errors;
    const auto all = parse_collection(text, errors);
    ASSERT_EQ(errors.size(), 1u);
    std::vector<TextLevel> chosen;
    std::vector<std::string> messages;
    EXPECT_TRUE(select_for_file(all, errors, "", chosen, messages));
    // The pick has the right count, 49 + 1, so it can fail only because of level 52.
    EXPECT_TRUE(select_for_file(all, errors, "1-49,52", chosen, messages) == false);
    messages.clear();
    // The range 2-51 also names fifty levels, and the refusal must quote the parse error of level
    // 51 rather than call it absent.
    EXPECT_FALSE(select_for_file(all, errors, "2-51", chosen, messages));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("level 'L51', line ", 0), 0u) << messages[0];
    messages.clear();
    // The file order is the order of the pick, not of the collection, so L50 comes first.
    ASSERT_TRUE(select_for_file(all, errors, "50,1-49", chosen, messages));
    EXPECT_EQ(chosen.front().title, "L50");
}

TEST(LevelFile, FewerThanFiftyAreRefusedMoreGiveTheFirstFiftyOrThePicked) {
    std::vector<TextLevel> all;
    for (int i = 1; i <= 60; ++i) {
        // The gap between player and crate varies from 0 to 9 cells, which makes the rows 5 to 14
        // characters wide. The walls above and below take their length from the row to keep the
        // level closed.
        std::string row = "#@" + std::string(static_cast<std::size_t>(i % 10), ' ') + "$.#";
        all.push_back(
            level_of({std::string(row.size(), '#'), row, std::string(row.size(), '#')}, "L" + std::to_string(i)));
    }
    std::vector<TextLevel> chosen;
    std::vector<std::string> messages;
    EXPECT_FALSE(select_for_file({all.begin(), all.begin() + 49}, {}, "", chosen, messages));
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("49 levels, but the game needs exactly 50"), std::string::npos);

    messages.clear();
    ASSERT_TRUE(select_for_file(all, {}, "", chosen, messages));
    ASSERT_EQ(chosen.size(), 50u);
    EXPECT_EQ(chosen.back().title, "L50");

    messages.clear();
    // The range gives 49 levels and the single number one more, exactly fifty, with L1 last.
    ASSERT_TRUE(select_for_file(all, {}, "11-59,1", chosen, messages));
    EXPECT_EQ(chosen.front().title, "L11");
    EXPECT_EQ(chosen.back().title, "L1");

    // These fail in different ways: a number past the sixtieth level, a number below 1, no number
    // at all, a trailing comma after an otherwise complete pick, and a range that runs backwards.
    for (const char* bad : {"1-51,60-61", "0-49", "x", "1-50,", "5-4"}) {
        messages.clear();
        EXPECT_FALSE(select_for_file(all, {}, bad, chosen, messages)) << bad;
    }

    // The second character of the second row is the "@". The level is otherwise intact, so the
    // missing player is what makes the selection fail.
    all[3].rows[1][1] = ' ';  // level 4 loses its player
    messages.clear();
    EXPECT_FALSE(select_for_file(all, {}, "", chosen, messages));
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.find("level 'L4', line 10: no player") == 0; }));
}

TEST(ShippedSet, LevelFileIsBuiltFromTheTextAndShowsAsIt) {
    std::vector<LevelError> errors;
    std::string failure;
    // TRULEN_SOURCE_DIR must be a string literal, because it is joined to the path by literal
    // concatenation.
    const auto text_levels = load_levels(TRULEN_SOURCE_DIR "/data/levels.txt", errors, failure);
    ASSERT_TRUE(failure.empty()) << failure;
    ASSERT_TRUE(errors.empty()) << errors.front().text();
    std::vector<TextLevel> chosen;
    std::vector<std::string> messages;
    ASSERT_TRUE(select_for_file(text_levels, {}, "", chosen, messages)) << messages.front();
    ASSERT_TRUE(messages.empty());

    std::string shipped;
    ASSERT_TRUE(read_whole_file(TRULEN_SOURCE_DIR "/data/trulen.dat", shipped, failure)) << failure;
    ASSERT_EQ(shipped.size(), 50 * level_record_size);
    // The comparison sits inside EXPECT_TRUE, so a mismatch prints the message and not thousands
    // of bytes of binary data. Editing the text levels requires building the data file again, or
    // this fails.
    EXPECT_TRUE(records_of(chosen) == shipped) << "data/trulen.dat is not built from data/levels.txt";

    const auto shown = load_levels(TRULEN_SOURCE_DIR "/data/trulen.dat", errors, failure);
    // The same loader reads the binary file. The size is asserted before the loop because the loop
    // indexes fifty entries.
    ASSERT_EQ(shown.size(), 50u);
    for (std::size_t i = 0; i < 50; ++i) EXPECT_EQ(shown[i].rows, normalised(chosen[i]).rows) << "level " << i + 1;
}

// Every letter a solution may hold reads back as the move it was written for,
// the step it takes is the game's, and nothing else reads as a move.
TEST(MoveLetters, WrittenAndReadAsTheGamesDirections) {
    struct Case {
        Direction direction;
        char walk, push;
        int column, row;
    };
    // Rows are counted downwards, so up is -1. A lower-case letter is a plain step and the capital
    // a push in the same direction.
    const Case cases[] = {{Direction::Up, 'u', 'U', 0, -1},
                          {Direction::Down, 'd', 'D', 0, 1},
                          {Direction::Left, 'l', 'L', -1, 0},
                          {Direction::Right, 'r', 'R', 1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(move_letter(c.direction, false), c.walk);
        EXPECT_EQ(move_letter(c.direction, true), c.push);
        EXPECT_EQ(direction_of_move(c.walk), c.direction);
        EXPECT_EQ(direction_of_move(c.push), c.direction);
        EXPECT_FALSE(is_push_move(c.walk));
        EXPECT_TRUE(is_push_move(c.push));
        EXPECT_EQ(step_of(direction_of_move(c.walk)).column, c.column);
        EXPECT_EQ(step_of(direction_of_move(c.walk)).row, c.row);
    }
    int moves = 0;
    // Every byte value is tried, and each one that reads as a direction adds 1. Four directions
    // with two letters each give 8, so any further accepted byte would show in the count.
    for (int b = 0; b < 256; ++b) moves += direction_of_move(static_cast<char>(b)) != Direction::None;
    EXPECT_EQ(moves, 8);
    EXPECT_FALSE(is_push_move('\xd5'));  // 'U' with the high bit: not a letter of ours
}

}  // namespace
}  // namespace trulen::levels
