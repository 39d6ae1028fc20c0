// The renderer: differences between the model and the terminal, as
// ECMA-48 cursor moves and glyphs in the terminal's character set.
#include "console/renderer.h"

#include <algorithm>
#include <cstdio>

#include "console/cp437.h"

namespace trulen {
namespace {

void append_number(std::string& out, int n) {
    char digits[12];
    int length = std::snprintf(digits, sizeof digits, "%d", n);
    out.append(digits, static_cast<std::size_t>(length));
}

// The line-drawing set goes on for each run of walls and off after it, before
// anything else is written, so that no other text and no wait finds it on.
void switch_line_drawing(FrontBuffer& front, bool on, std::string& out) {
    if (front.line_drawing == on) return;
    out += on ? "\x1b(0" : "\x1b(B";
    front.line_drawing = on;
}

// The shortest sequence that takes the terminal's cursor to (column, row) of
// the picture.
void move_cursor(FrontBuffer& front, int column, int row, std::string& out) {
    if (front.cursor_row == row && front.cursor_column == column) return;
    switch_line_drawing(front, false, out);
    const int terminal_column = column + front.origin_column();
    const int terminal_row = row + front.origin_row();
    if (front.cursor_row == row && front.cursor_column >= 0) {
        if (terminal_column == 0) {
            out += '\r';
        } else if (column == front.cursor_column - 1) {
            out += '\b';
        } else {
            out += "\x1b[";
            append_number(out, terminal_column + 1);
            out += 'G';
        }
    } else if (terminal_row == 0 && terminal_column == 0) {
        out += "\x1b[H";
    } else {
        out += "\x1b[";
        append_number(out, terminal_row + 1);
        if (terminal_column > 0) {
            out += ';';
            append_number(out, terminal_column + 1);
        }
        out += 'H';
    }
    front.cursor_column = column;
    front.cursor_row = row;
}

void put_glyph(FrontBuffer& front, std::uint8_t byte, std::string& out) {
    if (front.charset.utf8) {
        out += cp437_utf8(byte);
        return;
    }
    std::uint8_t shown = front.charset.byte[byte];
    switch_line_drawing(front, shown == checker_board, out);
    out += static_cast<char>(shown == checker_board ? 'a' : shown);
}

void put_cell(FrontBuffer& front, std::uint8_t byte, int column, int row, std::string& out) {
    put_glyph(front, byte, out);
    front.cells[row * ScreenModel::columns + column] = byte;
    // After the terminal's last column the cursor waits to wrap: better not to
    // rely on where it is then.
    if (column + front.origin_column() + 1 >= front.terminal_columns)
        front.cursor_column = -1;
    else
        front.cursor_column = column + 1;
}

}  // namespace

void render_clear(FrontBuffer& front, std::string& out) {
    out += "\x1b[H\x1b[2J";
    front.cells.fill(' ');
    // The terminal's corner is the picture's only when the picture is not centred.
    bool at_corner = front.origin_column() == 0 && front.origin_row() == 0;
    front.cursor_column = at_corner ? 0 : -1;
    front.cursor_row = at_corner ? 0 : -1;
}

void render(const ScreenModel& model, FrontBuffer& front, std::string& out) {
    const int shown_columns = std::min(ScreenModel::columns, front.terminal_columns - front.origin_column());
    const int shown_rows = std::min(ScreenModel::rows, front.terminal_rows - front.origin_row());
    for (int r = 0; r < shown_rows; ++r) {
        const std::int16_t* shown = &front.cells[r * ScreenModel::columns];
        int c = 0;
        while (c < shown_columns) {
            if (shown[c] == model.cell(c, r)) {
                ++c;
                continue;
            }
            // A gap of a few unchanged plain cells is cheaper to write again than to jump.
            if (front.cursor_row == r && front.cursor_column >= 0 && front.cursor_column < c &&
                c - front.cursor_column <= 3) {
                bool plain = true;
                for (int g = front.cursor_column; g < c; ++g)
                    plain = plain && shown[g] >= 32 && shown[g] < 127;
                if (plain)
                    for (int g = front.cursor_column; g < c; ++g) put_cell(front, model.cell(g, r), g, r, out);
            }
            move_cursor(front, c, r, out);
            put_cell(front, model.cell(c, r), c, r, out);
            ++c;
        }
    }
    switch_line_drawing(front, false, out);
    int cursor_column = std::min(model.cursor_column(), shown_columns - 1);
    int cursor_row = std::min(model.cursor_row(), shown_rows - 1);
    move_cursor(front, std::max(cursor_column, 0), std::max(cursor_row, 0), out);
}

}  // namespace trulen
