// The renderer, checked by playing its output into a small terminal: what
// the terminal then shows must be the model.
#include "console/renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/charset.h"
#include "console/cp437.h"

namespace trulen {
namespace {

// Just enough of a VT terminal for what the renderer may send: CUP, CHA, ED 2,
// CR, BS, BEL, the switch to the line-drawing set and back, and UTF-8 text
// with the deferred wrap of the last column (or single bytes, as a Latin-1
// terminal takes them). Anything else is recorded as a fault.
//
// Positions are the picture's, which stands centred on a larger terminal;
// `terminal_at` reads the terminal's own cells.
class TinyTerminal {
public:
    TinyTerminal(int columns, int rows, bool utf8 = true)
        : columns_(columns),
          rows_(rows),
          origin_column_(columns > 40 ? (columns - 40) / 2 : 0),
          origin_row_(rows > 25 ? (rows - 25) / 2 : 0),
          utf8_(utf8),
          cells_(static_cast<std::size_t>(columns * rows), U'?') {}

    void feed(const std::string& bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1b) {
                i = escape(bytes, i);
            } else if (b == '\r') {
                column_ = 0, wrap_pending_ = false, ++i;
            } else if (b == '\b') {
                if (column_ > 0) --column_;
                wrap_pending_ = false, ++i;
            } else if (b == '\a') {
                ++bells, ++i;
            } else if (b < 0x20 || b == 0x7f) {
                faults.push_back("raw control byte " + std::to_string(b));
                ++i;
            } else {
                i = text(bytes, i);
            }
        }
    }

    char32_t at(int column, int row) const { return terminal_at(column + origin_column_, row + origin_row_); }
    char32_t terminal_at(int column, int row) const { return cells_[row * columns_ + column]; }
    int column() const { return column_ - origin_column_; }
    int row() const { return row_ - origin_row_; }
    int terminal_column() const { return column_; }
    int terminal_row() const { return row_; }
    bool line_drawing() const { return line_drawing_; }

    std::vector<std::string> faults;
    int bells = 0;

private:
    std::size_t escape(const std::string& s, std::size_t i) {
        if (i + 2 < s.size() && s[i + 1] == '(' && (s[i + 2] == '0' || s[i + 2] == 'B')) {
            line_drawing_ = s[i + 2] == '0';
            return i + 3;
        }
        if (i + 1 >= s.size() || s[i + 1] != '[') {
            faults.push_back("escape that is no CSI");
            return i + 1;
        }
        std::size_t j = i + 2;
        std::vector<int> params{-1};
        while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) {
            if (s[j] == ';')
                params.push_back(-1);
            else
                params.back() = (params.back() < 0 ? 0 : params.back() * 10) + (s[j] - '0');
            ++j;
        }
        if (j >= s.size()) {
            faults.push_back("CSI cut off");
            return j;
        }
        auto param = [&](std::size_t k, int otherwise) {
            return k < params.size() && params[k] > 0 ? params[k] : otherwise;
        };
        switch (s[j]) {
        case 'H':
            row_ = std::min(param(0, 1), rows_) - 1;
            column_ = std::min(param(1, 1), columns_) - 1;
            wrap_pending_ = false;
            break;
        case 'G':
            column_ = std::min(param(0, 1), columns_) - 1;
            wrap_pending_ = false;
            break;
        case 'J':
            if (param(0, 0) == 2)
                std::fill(cells_.begin(), cells_.end(), U' ');
            else
                faults.push_back("ED other than 2");
            break;
        default: faults.push_back(std::string("unexpected CSI final ") + s[j]);
        }
        return j + 1;
    }

    std::size_t text(const std::string& s, std::size_t i) {
        auto b = static_cast<unsigned char>(s[i]);
        std::size_t length = !utf8_ || b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (!utf8_ && b >= 0x80 && b < 0xA0) {
            faults.push_back("C1 control byte " + std::to_string(b));
            return i + 1;
        }
        if (utf8_ && b >= 0x80 && b < 0xC2) {
            faults.push_back("bad UTF-8 lead byte " + std::to_string(b));
            return i + 1;
        }
        char32_t cp = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                faults.push_back("broken UTF-8");
                return i + k;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        if (line_drawing_) {
            // Of the line-drawing set the renderer uses the checker board alone.
            if (cp != 'a') faults.push_back("line-drawing character " + std::to_string(cp));
            cp = U'\u2592';
        }
        if (wrap_pending_) {
            column_ = 0;
            wrap_pending_ = false;
            if (row_ + 1 < rows_)
                ++row_;
            else
                faults.push_back("text scrolled the terminal");
        }
        cells_[row_ * columns_ + column_] = cp;
        if (column_ + 1 < columns_)
            ++column_;
        else
            wrap_pending_ = true;
        return i + length;
    }

    int columns_, rows_;
    int origin_column_, origin_row_;
    bool utf8_;
    std::vector<char32_t> cells_;
    int column_ = 0, row_ = 0;
    bool wrap_pending_ = false;
    bool line_drawing_ = false;
};

void type(ScreenModel& m, int column, int row, const std::string& bytes) {
    m.set_cursor(column, row);
    for (unsigned char b : bytes) m.put_glyph(b);
}

// The bytes of a clear and a first render of `m` onto a terminal of this size.
std::string first_render(const ScreenModel& m, FrontBuffer& front, int columns, int rows) {
    front.terminal_columns = columns;
    front.terminal_rows = rows;
    front.forget();
    std::string out;
    render_clear(front, out);
    render(m, front, out);
    return out;
}

// A screen with everything in it: every byte value, the full width, the last row.
ScreenModel busy_model() {
    ScreenModel m;
    for (int b = 0; b < 256; ++b) {
        m.set_cursor(b % 40, 2 + b / 40);
        m.put_glyph(static_cast<std::uint8_t>(b));
    }
    type(m, 0, 0, "Ebene 1   \xb2\xb2\xb2 Punkte: -600");
    type(m, 0, 12, std::string(40, '\xb2'));
    std::string last_shown = "row 24 \x84\x94\x81\xe1\x82 ends in column 40:";
    last_shown.resize(39, '.');
    type(m, 0, 23, last_shown + "X");
    type(m, 0, 24, "row 25 is never drawn by the game");
    m.set_cursor(20, 12);
    return m;
}

// An 80 x 24 terminal after a clear and a first render of `m`.
TinyTerminal shown_from_a_clear(const ScreenModel& m, FrontBuffer& front) {
    std::string out;
    render_clear(front, out);
    render(m, front, out);
    TinyTerminal t(80, 24);
    t.feed(out);
    return t;
}

void expect_terminal_shows(const TinyTerminal& t, const ScreenModel& m, int columns, int rows) {
    for (int r = 0; r < std::min(rows, ScreenModel::rows); ++r)
        for (int c = 0; c < std::min(columns, ScreenModel::columns); ++c)
            ASSERT_EQ(static_cast<std::uint32_t>(t.at(c, r)), cp437_code_point(m.cell(c, r)))
                << "column " << c + 1 << ", row " << r + 1;
}

struct Size {
    int columns, rows;
};

// From a blank front the terminal shows the model, clipped to a terminal
// smaller than 40 x 25, with the cursor where the model has it (or at the edge).
TEST(Renderer, FromABlankFrontTheTerminalShowsTheModelClippedToItsSize) {
    const ScreenModel m = busy_model();
    for (Size size :
         {Size{80, 24}, Size{40, 25}, Size{40, 24}, Size{120, 50}, Size{30, 24}, Size{40, 20}, Size{10, 5}}) {
        SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
        FrontBuffer front;
        TinyTerminal t(size.columns, size.rows);
        t.feed(first_render(m, front, size.columns, size.rows));
        EXPECT_EQ(t.faults, std::vector<std::string>{});
        expect_terminal_shows(t, m, size.columns, size.rows);
        EXPECT_EQ(t.row(), std::min(m.cursor_row(), size.rows - 1));
        EXPECT_EQ(t.column(), std::min(m.cursor_column(), size.columns - 1));
    }
}

// A front that knows nothing (as after a resize) is repainted without a clear.
TEST(Renderer, AnUnknownFrontIsRepaintedWhole) {
    const ScreenModel m = busy_model();
    FrontBuffer front;
    std::string out;
    render(m, front, out);
    TinyTerminal t(80, 24);
    t.feed(out);
    EXPECT_EQ(t.faults, std::vector<std::string>{});
    expect_terminal_shows(t, m, 80, 24);
}

// Control bytes and bytes of 128..255 in the model are glyphs on the terminal:
// only the renderer's own escape sequences, CR and BS ever leave it raw.
TEST(Renderer, NoByteOfATextReachesTheTerminalRaw) {
    ScreenModel m;
    for (int r = 0; r < 7; ++r) {
        m.set_cursor(0, r);
        for (int c = 0; c < 40; ++c) m.put_glyph(static_cast<std::uint8_t>(r * 40 + c));
    }
    FrontBuffer front;
    std::string out;
    render_clear(front, out);
    render(m, front, out);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto b = static_cast<unsigned char>(out[i]);
        if (b == 0x1b) {
            ASSERT_LT(i + 1, out.size());
            EXPECT_EQ(out[i + 1], '[') << "at " << i;
            continue;
        }
        EXPECT_TRUE(b >= 0x20 || b == '\r' || b == '\b') << "raw control " << int(b) << " at " << i;
        EXPECT_NE(b, 0x7f) << "at " << i;
    }
    TinyTerminal t(80, 24);
    t.feed(out);
    EXPECT_EQ(t.faults, std::vector<std::string>{});
    expect_terminal_shows(t, m, 80, 24);
}

TEST(Renderer, GlyphsGoOutAsUtf8) {
    struct Glyph {
        std::uint8_t byte;
        const char* utf8;
    } glyphs[] = {
        {178, "\u2593"}, {176, "\u2591"}, {132, "\u00e4"}, {225, "\u00df"}, {1, "\u263a"},
        {7, "\u2022"},   {127, "\u2302"}, {255, "\u00a0"}, {'#', "#"},
    };
    for (const Glyph& g : glyphs) {
        SCOPED_TRACE(int(g.byte));
        ScreenModel m;
        m.set_cursor(4, 2);
        m.put_glyph(g.byte);
        m.set_cursor(5, 2);
        FrontBuffer front;
        std::string out;
        render_clear(front, out);
        out.clear();
        render(m, front, out);
        EXPECT_NE(out.find(g.utf8), std::string::npos) << out;
    }
}

TEST(Renderer, AnUnchangedModelRendersNothing) {
    ScreenModel m = busy_model();
    for (Size size : {Size{80, 24}, Size{40, 25}, Size{30, 10}}) {
        SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
        FrontBuffer front;
        front.terminal_columns = size.columns;
        front.terminal_rows = size.rows;
        std::string out;
        render_clear(front, out);
        render(m, front, out);
        std::string again;
        render(m, front, again);
        EXPECT_EQ(again, "");
    }
    // The cursor resting in the last column, after a glyph written there.
    ScreenModel edge;
    type(edge, 30, 3, "abcdefghij");
    edge.set_cursor(39, 3);
    FrontBuffer front;
    std::string out;
    render_clear(front, out);
    render(edge, front, out);
    std::string again;
    render(edge, front, again);
    EXPECT_EQ(again, "");
}

// After a change only the change is written, and the terminal follows it.
TEST(Renderer, ChangesBringTheTerminalAlong) {
    ScreenModel m = busy_model();
    FrontBuffer front;
    TinyTerminal t = shown_from_a_clear(m, front);

    type(m, 5, 7, "@");
    type(m, 9, 7, "#");
    type(m, 0, 20, "\xb2 \xb2");
    m.set_cursor(0, 24);
    std::string change;
    render(m, front, change);
    EXPECT_LT(change.size(), 60u) << "the change repainted more than it changed";
    t.feed(change);
    EXPECT_EQ(t.faults, std::vector<std::string>{});
    expect_terminal_shows(t, m, 80, 24);
    // The cursor on row 25 shows on the 24-row terminal's last row.
    EXPECT_EQ(t.row(), 23);
    EXPECT_EQ(t.column(), 0);
}

// The small steps of typing and erasing a name: each rendered on its own, and
// after each the terminal shows the model, cursor included.
TEST(Renderer, EditStepsKeepTheTerminalInLine) {
    ScreenModel m = busy_model();
    FrontBuffer front;
    TinyTerminal t = shown_from_a_clear(m, front);
    m.set_cursor(10, 12);
    const char* steps[] = {"A", "n", "n", "a", "\b \b", "\b \b", "x", "\r", "\n", "\b", "  ", "\b\b"};
    for (const char* step : steps) {
        SCOPED_TRACE(std::string("after ") + step);
        for (const char* p = step; *p != '\0'; ++p) m.teletype(static_cast<std::uint8_t>(*p));
        std::string change;
        render(m, front, change);
        t.feed(change);
        EXPECT_EQ(t.faults, std::vector<std::string>{});
        expect_terminal_shows(t, m, 80, 24);
        EXPECT_EQ(t.column(), m.cursor_column());
        EXPECT_EQ(t.row(), m.cursor_row());
    }
    // Jumps along one row, both ways, and to its start.
    for (int column : {30, 3, 4, 2, 0, 1, 39, 38, 20}) {
        SCOPED_TRACE("cursor to column " + std::to_string(column));
        m.set_cursor(column, 12);
        std::string change;
        render(m, front, change);
        t.feed(change);
        EXPECT_EQ(t.column(), column);
        EXPECT_EQ(t.row(), 12);
    }
}

TEST(Renderer, ACursorOnRow25ShowsOnRow24) {
    struct Rest {
        int terminal_rows;
        int column, row;
        int shown_row;
    } rests[] = {{24, 0, 24, 23}, {24, 39, 24, 23}, {24, 10, 23, 23}, {25, 0, 24, 24}, {30, 5, 24, 24}};
    for (const Rest& r : rests) {
        SCOPED_TRACE(std::to_string(r.terminal_rows) + " rows, cursor " + std::to_string(r.column) + "," +
                     std::to_string(r.row));
        ScreenModel m;
        type(m, 0, 24, "hidden on 24 rows");
        m.set_cursor(r.column, r.row);
        FrontBuffer front;
        front.terminal_rows = r.terminal_rows;
        std::string out;
        render_clear(front, out);
        render(m, front, out);
        TinyTerminal t(80, r.terminal_rows);
        t.feed(out);
        EXPECT_EQ(t.faults, std::vector<std::string>{});
        EXPECT_EQ(t.row(), r.shown_row);
        EXPECT_EQ(t.column(), r.column);
    }
}

// On a larger terminal the picture stands in the middle, rounded down toward
// the top left corner; everything around it is blank. After a resize the
// front is forgotten and the clear and repaint put it in the new middle.
TEST(Renderer, ThePictureStandsInTheMiddleOfALargerTerminal) {
    struct Centred {
        int columns, rows;
        int origin_column, origin_row;  // where the picture's top left cell lands, 0-based
    } sizes[] = {
        {80, 24, 20, 0}, {40, 24, 0, 0},   {40, 25, 0, 0},    {41, 26, 0, 0}, {42, 27, 1, 1},
        {81, 25, 20, 0}, {132, 43, 46, 9}, {200, 60, 80, 17}, {39, 24, 0, 0}, {30, 20, 0, 0},
    };
    const ScreenModel m = busy_model();
    auto check = [&](const Centred& size, const std::string& out) {
        SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
        TinyTerminal t(size.columns, size.rows);
        t.feed(out);
        EXPECT_EQ(t.faults, std::vector<std::string>{});
        for (int r = 0; r < size.rows; ++r)
            for (int c = 0; c < size.columns; ++c) {
                int pc = c - size.origin_column, pr = r - size.origin_row;
                bool inside = pc >= 0 && pc < 40 && pr >= 0 && pr < 25;
                std::uint32_t expected = inside ? cp437_code_point(m.cell(pc, pr)) : U' ';
                ASSERT_EQ(static_cast<std::uint32_t>(t.terminal_at(c, r)), expected)
                    << "terminal column " << c + 1 << ", row " << r + 1;
            }
        // The model's cursor rests at column 21, row 13.
        EXPECT_EQ(t.terminal_column(), size.origin_column + 20);
        EXPECT_EQ(t.terminal_row(), size.origin_row + 12);
    };
    FrontBuffer resized;  // shown on each size before, as a terminal that is resized again and again
    for (const Centred& size : sizes) {
        FrontBuffer front;
        check(size, first_render(m, front, size.columns, size.rows));
        check(size, first_render(m, resized, size.columns, size.rows));
    }
}

// The side text stands beside the picture where the terminal has room for a
// whole side (19 columns and one blank between), on the picture's rows; where
// there is none, nothing of it shows. The picture is the same either way.
TEST(Renderer, SideTextStandsBesideThePictureWhereASideHasRoom) {
    struct Sides {
        int columns, rows;
        int left, right;  // first terminal column of each side, 0-based; -1: not shown
    } sizes[] = {
        {80, 24, 0, 61},  {132, 43, 26, 87}, {40, 25, -1, -1},  {79, 24, -1, 60},
        {78, 24, -1, -1}, {81, 25, 0, 61},   {120, 30, 20, 81}, {100, 20, 10, 71},
    };
    ScreenModel m = busy_model();
    const std::string left_text = "Links \xb2\x81 \x07\x1b[2J";  // controls and bytes above 127 are glyphs
    const std::string long_text = "rechts, und viel zu lang fuer die Seite";
    m.set_beside(Side::Left, 0, left_text);
    m.set_beside(Side::Left, 24, "ganz unten");
    m.set_beside(Side::Right, 19, long_text);
    auto side_glyph = [&](Side side, int column, int row) {
        return cp437_code_point(m.beside().row_cells(side, row)[column]);
    };
    for (const Sides& size : sizes) {
        SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
        FrontBuffer front;
        TinyTerminal t(size.columns, size.rows);
        t.feed(first_render(m, front, size.columns, size.rows));
        EXPECT_EQ(t.faults, std::vector<std::string>{});
        expect_terminal_shows(t, m, size.columns, size.rows);
        const int origin_column = size.columns > 40 ? (size.columns - 40) / 2 : 0;
        const int origin_row = size.rows > 25 ? (size.rows - 25) / 2 : 0;
        for (int r = 0; r < size.rows; ++r)
            for (int c = 0; c < size.columns; ++c) {
                int pr = r - origin_row;
                if (c >= origin_column && c < origin_column + 40 && pr >= 0 && pr < 25) continue;
                std::uint32_t expected = U' ';
                if (pr >= 0 && pr < 25 && size.left >= 0 && c >= size.left && c < size.left + SideText::columns)
                    expected = side_glyph(Side::Left, c - size.left, pr);
                if (pr >= 0 && pr < 25 && size.right >= 0 && c >= size.right && c < size.right + SideText::columns)
                    expected = side_glyph(Side::Right, c - size.right, pr);
                ASSERT_EQ(static_cast<std::uint32_t>(t.terminal_at(c, r)), expected)
                    << "terminal column " << c + 1 << ", row " << r + 1;
            }
        EXPECT_EQ(t.column(), 20);
        EXPECT_EQ(t.row(), 12);

        // A change beside is written alone, and only where it changed.
        m.set_beside(Side::Right, 19, "rechts, und kurz");
        std::string change;
        render(m, front, change);
        t.feed(change);
        EXPECT_EQ(t.faults, std::vector<std::string>{});
        if (size.right >= 0 && 19 + origin_row < size.rows) {
            EXPECT_EQ(t.terminal_at(size.right + 12, 19 + origin_row), U'k');
            EXPECT_EQ(t.terminal_at(size.right + 16, 19 + origin_row), U' ');
            EXPECT_LT(change.size(), 30u) << ::testing::PrintToString(change);
        } else {
            EXPECT_EQ(change, "");
        }
        m.set_beside(Side::Right, 19, long_text);
    }
    // The text is cut at the side's width; nothing beside is part of the picture's cells.
    EXPECT_EQ(side_glyph(Side::Right, 18, 19), U'u');  // "rechts, und viel zu"
    EXPECT_EQ(m.row_text(19), busy_model().row_text(19));
}

// Clearing the screen clears what stands beside it, and so does an empty text.
TEST(ScreenModel, ClearAndEmptyTextLeaveNothingBeside) {
    ScreenModel m;
    m.set_beside(Side::Left, 3, "Tasten");
    std::uint32_t before = m.version();
    m.set_beside(Side::Left, 3, "Tasten");
    EXPECT_EQ(m.version(), before) << "the same text again changes nothing";
    m.clear();
    EXPECT_EQ(m.beside().row_cells(Side::Left, 3)[0], ' ');
    m.set_beside(Side::Right, 24, "x");
    m.set_beside(Side::Right, 24, "");
    EXPECT_EQ(m.beside().row_cells(Side::Right, 24)[0], ' ');
    m.set_beside(Side::Right, 25, "beyond the rows");  // ignored
    m.set_beside(Side::Right, -1, "before them");
}

TEST(Charset, EachGlyphTheSetHasIsItsOwnByteAndAnyOtherAQuestionMark) {
    struct Glyph {
        const char* codeset;
        std::uint8_t glyph;
        int shown;  // the byte, or -1 for the line-drawing checker board
    } glyphs[] = {
        {"ISO-8859-1", 'A', 'A'},
        {"ISO-8859-1", ' ', ' '},
        {"ISO-8859-1", 0, ' '},
        {"ISO-8859-1", 132, 0xE4},
        {"ISO-8859-1", 148, 0xF6},
        {"ISO-8859-1", 129, 0xFC},
        {"ISO-8859-1", 142, 0xC4},
        {"ISO-8859-1", 225, 0xDF},
        {"ISO-8859-1", 155, 0xA2},
        {"ISO-8859-1", 20, 0xB6},
        {"ISO-8859-1", 255, 0xA0},
        {"ISO-8859-1", 248, 0xB0},
        {"ISO-8859-1", 178, -1},
        {"ISO-8859-1", 176, '?'},
        {"ISO-8859-1", 1, '?'},
        {"ISO-8859-1", 127, '?'},
        {"ISO-8859-1", 196, '?'},
        {"ISO-8859-1", 224, '?'},
        {"ANSI_X3.4-1968", '~', '~'},
        {"ANSI_X3.4-1968", 132, '?'},
        {"ANSI_X3.4-1968", 178, -1},
        {"ANSI_X3.4-1968", 255, '?'},
        {"ISO-8859-15", 132, 0xE4},
        {"ISO-8859-15", 172, '?'},
        // KOI8-R has its box drawings in C1 bytes too, which no terminal is sent.
        {"KOI8-R", 205, 0xA0},
        {"KOI8-R", 196, '?'},
        {"KOI8-R", 132, '?'},
        {"NO-SUCH-SET", 'x', 'x'},
        {"NO-SUCH-SET", 132, '?'},
        {"NO-SUCH-SET", 178, -1},
    };
    for (const Glyph& g : glyphs) {
        SCOPED_TRACE(std::string(g.codeset) + ", glyph " + std::to_string(g.glyph));
        Charset set = charset_for(g.codeset);
        ASSERT_FALSE(set.utf8);
        EXPECT_EQ(int(set.byte[g.glyph]), g.shown < 0 ? int(checker_board) : g.shown);
    }
    for (const char* name : {"UTF-8", "utf8", "utf-8", "UTF8"}) EXPECT_TRUE(charset_for(name).utf8) << name;
}

// Every glyph through a Latin-1 terminal: one byte each, no UTF-8 and no C1
// byte, walls as the checker board in runs that switch the set on and off.
TEST(Renderer, ALatin1TerminalGetsSingleBytesAndTheCheckerBoard) {
    ScreenModel m;
    for (int r = 0; r < 7; ++r) {
        m.set_cursor(0, r);
        for (int c = 0; c < 40; ++c) m.put_glyph(static_cast<std::uint8_t>((r * 40 + c) & 0xFF));
    }
    type(m, 0, 10, "\xb2\xb2 \x84\xb2");
    m.set_cursor(5, 10);
    FrontBuffer front;
    front.charset = charset_for("ISO-8859-1");
    std::string out;
    render_clear(front, out);
    render(m, front, out);
    TinyTerminal t(80, 24, false);
    t.feed(out);
    EXPECT_EQ(t.faults, std::vector<std::string>{});
    EXPECT_FALSE(t.line_drawing());
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 40; ++c) {
            auto glyph = static_cast<std::uint8_t>((r * 40 + c) & 0xFF);
            std::uint32_t point = cp437_code_point(glyph);
            bool in_set = (point >= 0x20 && point < 0x7F) || (point >= 0xA0 && point <= 0xFF);
            std::uint32_t expected = glyph == 178 ? 0x2592 : in_set ? point : '?';
            ASSERT_EQ(static_cast<std::uint32_t>(t.at(c, r)), expected) << "glyph " << int(glyph);
        }

    // Byte by byte: one row of walls and an umlaut, the cursor resting behind it.
    ScreenModel row;
    type(row, 0, 10, "\xb2\xb2 \x84\xb2");
    row.set_cursor(5, 10);
    FrontBuffer latin1;
    latin1.charset = charset_for("ISO-8859-1");
    std::string clear;
    render_clear(latin1, clear);
    std::string bytes;
    render(row, latin1, bytes);
    EXPECT_EQ(bytes, "\x1b[11;21H\x1b(0aa\x1b(B \xe4\x1b(0a\x1b(B");
}

}  // namespace
}  // namespace trulen
