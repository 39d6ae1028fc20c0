// Text output through the console: field widths, line breaks, controls, and
// text from files that never acts as controls.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "console/console.h"
#include "scripted_device.h"

namespace trulen {
namespace {

// Drives the console's writing functions and compares what the screen then holds with the rows,
// cursor and bells expected. The fixture resets the console and attaches a scripted device before
// each test, and detaches it afterwards. The table test clears the screen per case, runs the
// case's lambda and reads back rows, cursor and bell count. The other tests cover fields begun at
// a chosen cursor position, a value crossing column 40, and the bell's way to the device.
class TextOutput : public ::testing::Test {
protected:
    void SetUp() override {
        reset_console();
        set_console_device(&device);
        clear_screen();
    }
    // The console is given the address of a fixture member, so it must let go of it before the
    // fixture is destroyed.
    void TearDown() override { set_console_device(nullptr); }

    testing::ScriptedDevice device;
};

// Passes the string's bytes with an explicit length, so control bytes and bytes above 127 arrive
// as they stand and no terminator is looked for.
void glyphs(const std::string& text, int width) {
    write_glyphs(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), width);
}

struct Case {
    const char* name;
    std::function<void()> write;
    std::vector<std::string> rows;  // from row 1, trailing blanks cut
    int cursor_column;              // 1-based, where the next character goes
    int cursor_row;
    // Only a case that rings needs to name this; the others must leave the count at 0.
    int bells = 0;
};

TEST_F(TextOutput, WritesAsTheConsoleDoes) {
    // The expected cursor follows from the larger of text length and field width: " -600" fills
    // columns 1 to 5, so column 6 is next, while "-12345" overruns width 5 and ends at column 7.
    const std::vector<Case> cases = {
        // Numbers in fields.
        {"score -600 in width 5", [] { write_number(-600, 5); }, {" -600"}, 6, 1},
        {"score -670 in width 5", [] { write_number(-670, 5); }, {" -670"}, 6, 1},
        {"five digits fill width 5", [] { write_number(12345, 5); }, {"12345"}, 6, 1},
        {"longer than the field is written whole", [] { write_number(-12345, 5); }, {"-12345"}, 7, 1},
        {"width 0 writes the number alone", [] { write_number(-7, 0); }, {"-7"}, 3, 1},
        {"zero in width 3", [] { write_number(0, 3); }, {"  0"}, 4, 1},
        {"a total past 16 bits", [] { write_number(100000, 8); }, {"  100000"}, 9, 1},
        {"the lowest 32-bit number",
         [] { write_number(std::numeric_limits<std::int32_t>::min()); },
         {"-2147483648"},
         12,
         1},
        // Texts in fields.
        {"text right-justified", [] { write_text("Ebene", 20); }, {"               Ebene"}, 21, 1},
        {"text longer than its field", [] { write_text("abc", 2); }, {"abc"}, 4, 1},
        {"empty text in width 3 is three spaces", [] { write_text("", 3); }, {""}, 4, 1},
        {"the ranking header",
         [] { write_text("Ebene", 20), write_text("Punkte", 8); },
         {"               Ebene  Punkte"},
         29,
         1},
        // A name from the file: right-justified, glyphs only.
        {"name of 3 in width 10", [] { glyphs("Ann", 10); }, {"       Ann"}, 11, 1},
        {"name of 10 in width 10", [] { glyphs("Bartholome", 10); }, {"Bartholome"}, 11, 1},
        {"a ranking row",
         [] {
             write_number(1, 2), write_text(". "), glyphs("Anna", 10);
             write_number(12, 6), write_number(-70, 8);
         },
         {" 1.       Anna    12     -70"},
         29,
         1},
        {"controls in a name are glyphs", [] { glyphs("a\a\b\r\nb", 0); }, {"a\u2022\u25d8\u266a\u25d9b"}, 7, 1},
        // The program's own texts act on controls.
        {"line break is cr lf", [] { write_text("abc"), write_line_break(), write_text("d"); }, {"abc", "d"}, 2, 2},
        {"backspace steps back without erasing", [] { write_text("AB\bC"); }, {"AC"}, 3, 1},
        {"backspace then nothing", [] { write_text("AB\b"); }, {"AB"}, 2, 1},
        {"bell rings and writes nothing", [] { write_text("A\aB"); }, {"AB"}, 3, 1, 1},
        {"character 178 is the wall", [] { write_char(178), write_char(178); }, {"\u2593\u2593"}, 3, 1},
        {"characters 128..255 as the PC draws them",
         [] { write_text("\x84\x94\x81\xe1\x82\x8e"); },
         {"\u00e4\u00f6\u00fc\u00df\u00e9\u00c4"},
         7,
         1},
        {"a field counts bytes, not the glyphs' UTF-8", [] { write_text("\x84", 3); }, {"  \u00e4"}, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_screen();
        // Takes away bells counted before the case, so that the count compared below belongs to
        // this case's write.
        screen().take_bells();
        c.write();
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(testing::screen_line(static_cast<int>(r) + 1), c.rows[r]) << "row " << r + 1;
        // The row below the expected ones must be blank, which catches a stray line break or wrap.
        EXPECT_EQ(testing::screen_line(static_cast<int>(c.rows.size()) + 1), "");
        // The screen counts columns and rows from 0, the table from 1.
        EXPECT_EQ(screen().cursor_column() + 1, c.cursor_column);
        EXPECT_EQ(screen().cursor_row() + 1, c.cursor_row);
        EXPECT_EQ(screen().take_bells(), c.bells);
    }
}

TEST_F(TextOutput, WritesStartAtTheCursorOfGotoXy) {
    // The column comes first, then the row, both from 1.
    goto_xy(23, 3);
    write_number(-600, 5);
    goto_xy(5, 4);
    glyphs("Ann", 10);
    // 22 blanks put the five-wide field in columns 23 to 27.
    EXPECT_EQ(testing::screen_line(3), std::string(22, ' ').append(" -600"));
    // A name ends in column 14 whatever its length.
    EXPECT_EQ(testing::screen_line(4), std::string(4, ' ') + "       Ann");
}

// A value that runs past column 40 goes on at the start of the next row.
TEST_F(TextOutput, LongTextWrapsAfterColumn40) {
    // Width 8 pads "Punkte" with two spaces. Columns 37 to 40 take "  Pu", and the other four
    // letters open row 2.
    goto_xy(37, 1);
    write_text("Punkte", 8);
    EXPECT_EQ(testing::screen_line(1), std::string(36, ' ').append("  Pu"));
    EXPECT_EQ(testing::screen_line(2), "nkte");
}

TEST_F(TextOutput, BellReachesTheDeviceOnce) {
    write_char(7);
    // The device's count is read only after a delay, even one of 0 ms; the second delay shows that
    // the same bell is not handed over again.
    delay_ms(0);
    EXPECT_EQ(device.bells, 1);
    delay_ms(0);
    EXPECT_EQ(device.bells, 1);
}

}  // namespace
}  // namespace trulen
