// The screen model's teletype rules: what each byte does to the cells and
// the cursor, as the PC's BIOS did it.
#include "console/screen_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace trulen {
namespace {

// One row as raw cell bytes, 40 of them.
std::string row_bytes(const ScreenModel& m, int row) {
    std::string out;
    // The result stays at 40 bytes even when a cell holds 0, because a std::string does not end at
    // a NUL. cell() takes the column first, then the row.
    for (int c = 0; c < ScreenModel::columns; ++c) out += static_cast<char>(m.cell(c, row));
    return out;
}

// An expected row needs only its leading text: resize fills it up to 40 with spaces, which is what
// a blank cell must hold, and would cut anything longer.
std::string padded(std::string text) {
    text.resize(ScreenModel::columns, ' ');
    return text;
}

void type(ScreenModel& m, const std::string& bytes) {
    // The unsigned loop variable keeps high bytes positive: '\xb2' arrives as 178 also where plain
    // char is signed.
    for (unsigned char b : bytes) m.teletype(b);
}

// The text goes through the teletype, so control bytes act, the cursor ends up behind the text,
// and a glyph in column 39 of row 24 scrolls the screen.
void write_at(ScreenModel& m, int column, int row, const std::string& text) {
    m.set_cursor(column, row);
    type(m, text);
}

// Columns and rows count from 0 here, while the case names speak of columns from 1: "wrap after
// column 40" is the step past column 39.
struct Case {
    const char* name;
    std::function<void(ScreenModel&)> before;  // the screen as the case finds it
    int column, row;                           // the cursor then
    std::string bytes;                         // fed through the teletype
    int expected_column, expected_row;
    std::vector<std::pair<int, std::string>> expected_rows;  // rows not named stay blank
    // Last and with a default, so that cases without a bell can leave it out.
    int bells = 0;
};

const auto nothing = [](ScreenModel&) {};

TEST(ScreenModel, TeletypeRules) {
    const std::vector<Case> cases = {
        {"text moves the cursor on", nothing, 0, 0, "AB", 2, 0, {{0, "AB"}}},
        {"bell rings and the cursor stays", nothing, 5, 3, "\a", 5, 3, {}, 1},
        {"bells in text write nothing", nothing, 0, 0, "A\a\aB", 2, 0, {{0, "AB"}}, 2},
        {"backspace steps left without erasing", nothing, 0, 0, "AB\b", 1, 0, {{0, "AB"}}},
        {"backspace then a letter overwrites", nothing, 0, 0, "AB\bC", 2, 0, {{0, "AC"}}},
        {"backspace stops at column 1", nothing, 1, 2, "\b\b\b", 0, 2, {}},
        {"backspace never goes up a row", [](ScreenModel& m) { write_at(m, 0, 3, "Q"); }, 0, 4, "\b", 0, 4, {{3, "Q"}}},
        {"carriage return goes to column 1", nothing, 0, 4, "ABC\rX", 1, 4, {{4, "XBC"}}},
        {"line feed keeps the column", nothing, 3, 4, "\n", 3, 5, {}},
        {"line break is cr lf", nothing, 0, 0, "AB\r\nC", 1, 1, {{0, "AB"}, {1, "C"}}},
        {"line feed at the bottom scrolls",
         [](ScreenModel& m) {
             // The scroll moves row 1 to row 0 and row 24 to row 23. "top" is lost, and row 24,
             // not named in the expected rows, must come in blank.
             write_at(m, 0, 0, "top");
             write_at(m, 0, 1, "second");
             write_at(m, 0, 24, "bottom");
         },
         2,
         24,
         "\n",
         2,
         24,
         {{0, "second"}, {23, "bottom"}}},
        {"wrap after column 40", nothing, 38, 0, "ABC", 1, 1, {{0, padded("").replace(38, 2, "AB")}, {1, "C"}}},
        {"a glyph in column 40 leaves the cursor on the next row",
         nothing,
         39,
         5,
         "X",
         0,
         6,
         {{5, padded("").replace(39, 1, "X")}}},
        {"a glyph in the bottom right corner scrolls",
         [](ScreenModel& m) { write_at(m, 0, 24, "last"); },
         39,
         24,
         "X",
         0,
         24,
         {{23, padded("last").replace(39, 1, "X")}}},
        {"other control bytes and high bytes are glyphs",
         nothing,
         0,
         0,
         std::string("\0\t\x0c\x1b\x7f\xb2\xff", 7),
         7,
         0,
         {{0, std::string("\0\t\x0c\x1b\x7f\xb2\xff", 7)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenModel m;
        c.before(m);
        // Empties the bell count, so that the check below sees only what the case's own bytes
        // rang.
        m.take_bells();
        // Has to follow `before`, whose write_at calls move the cursor.
        m.set_cursor(c.column, c.row);
        type(m, c.bytes);
        EXPECT_EQ(m.cursor_column(), c.expected_column);
        EXPECT_EQ(m.cursor_row(), c.expected_row);
        EXPECT_EQ(m.take_bells(), c.bells);
        // Rows the case does not name are compared too, with 40 spaces, so a stray glyph or an
        // unwanted scroll fails the case.
        for (int r = 0; r < ScreenModel::rows; ++r) {
            std::string expected;
            for (const auto& [row, text] : c.expected_rows)
                if (row == r) expected = text;
            EXPECT_EQ(row_bytes(m, r), padded(expected)) << "row " << r;
        }
    }
}

// Text from a file is written glyph for glyph: no byte rings, steps, returns or feeds.
TEST(ScreenModel, PutGlyphNeverActsOnControls) {
    ScreenModel m;
    m.set_cursor(3, 2);
    // Six bytes from column 3 on end at column 9, one step for each, controls included.
    for (int b : {7, 8, 10, 13, 0, 27}) m.put_glyph(static_cast<std::uint8_t>(b));
    EXPECT_EQ(m.cursor_column(), 9);
    EXPECT_EQ(m.cursor_row(), 2);
    EXPECT_EQ(m.pending_bells(), 0);
    // The length 9 is three spaces and six glyphs. Without it the literal would end at its NUL,
    // and the last two glyphs would be missing.
    EXPECT_EQ(row_bytes(m, 2), padded(std::string("   \a\b\n\r\0\x1b", 9)));
}

TEST(ScreenModel, PutGlyphWrapsAndScrollsLikeText) {
    ScreenModel m;
    m.set_cursor(39, 24);
    // The byte is stored at column 39 of row 24, then the wrap scrolls it up to row 23, where the
    // check finds it.
    m.put_glyph('\n');
    EXPECT_EQ(m.cursor_column(), 0);
    EXPECT_EQ(m.cursor_row(), 24);
    EXPECT_EQ(m.cell(39, 23), '\n');
}

TEST(ScreenModel, CursorIsHeldAtTheEdges) {
    ScreenModel m;
    m.set_cursor(45, 30);
    EXPECT_EQ(m.cursor_column(), 39);
    EXPECT_EQ(m.cursor_row(), 24);
    m.set_cursor(-1, -5);
    EXPECT_EQ(m.cursor_column(), 0);
    EXPECT_EQ(m.cursor_row(), 0);
}

TEST(ScreenModel, ClearBlanksEveryCellAndKeepsTheCursor) {
    ScreenModel m;
    // The fortieth glyph on row 24 scrolls the screen, so before the clear rows 0 to 23 are full
    // and row 24 is blank.
    for (int r = 0; r < ScreenModel::rows; ++r) write_at(m, 0, r, std::string(40, '\xb2'));
    m.set_cursor(12, 7);
    m.clear();
    for (int r = 0; r < ScreenModel::rows; ++r) EXPECT_EQ(row_bytes(m, r), padded("")) << "row " << r;
    EXPECT_EQ(m.cursor_column(), 12);
    EXPECT_EQ(m.cursor_row(), 7);
}

// The renderer skips a screen whose version has not moved, so every change of
// a cell or of the cursor must move it.
TEST(ScreenModel, EveryChangeMovesTheVersion) {
    // The steps share one model and depend on their order, since each must find something to
    // change. From column 5, row 5 the cursor goes to 6, back to 5, to column 0, down to row 6,
    // then to column 3, row 24. The next line feed leaves it there and moves only the cells, and
    // the glyph put after it gives the clear something to blank.
    struct Step {
        const char* name;
        std::function<void(ScreenModel&)> act;
    } steps[] = {
        {"glyph", [](ScreenModel& m) { m.teletype('A'); }},
        {"backspace", [](ScreenModel& m) { m.teletype(8); }},
        {"carriage return", [](ScreenModel& m) { m.teletype(13); }},
        {"line feed", [](ScreenModel& m) { m.teletype(10); }},
        {"cursor", [](ScreenModel& m) { m.set_cursor(3, 24); }},
        {"line feed that scrolls", [](ScreenModel& m) { m.teletype(10); }},
        {"put glyph", [](ScreenModel& m) { m.put_glyph(7); }},
        {"clear", [](ScreenModel& m) { m.clear(); }},
    };
    ScreenModel m;
    m.set_cursor(5, 5);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        std::uint32_t before = m.version();
        s.act(m);
        // Only a difference is asked for, not a larger number or a step of one.
        EXPECT_NE(m.version(), before);
    }
}

TEST(ScreenModel, RowTextShowsTheGlyphs) {
    ScreenModel m;
    m.set_cursor(0, 0);
    m.put_glyph(178);
    m.put_glyph(132);
    m.put_glyph('#');
    // Bytes 178 and 132 come out as the characters they stand for in the PC's character set, a
    // shade block and an a-umlaut. Three glyphs and 37 spaces make up the 40 cells, though the
    // string has more than 40 bytes in UTF-8.
    EXPECT_EQ(m.row_text(0), "\u2593\u00e4#" + std::string(37, ' '));
}

}  // namespace
}  // namespace trulen
