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
// the terminal.
void move_cursor(FrontBuffer& front, int column, int row, std::string& out) {
    if (front.cursor_row == row && front.cursor_column == column) return;
    switch_line_drawing(front, false, out);
    if (front.cursor_row == row && front.cursor_column >= 0) {
        if (column == 0) {
            out += '\r';
        } else if (column == front.cursor_column - 1) {
            out += '\b';
        } else {
            out += "\x1b[";
            append_number(out, column + 1);
            out += 'G';
        }
    } else if (row == 0 && column == 0) {
        out += "\x1b[H";
    } else {
        out += "\x1b[";
        append_number(out, row + 1);
        if (column > 0) {
            out += ';';
            append_number(out, column + 1);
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

void put_cell(FrontBuffer& front, std::uint8_t byte, std::int16_t& shown, int column, std::string& out) {
    put_glyph(front, byte, out);
    shown = byte;
    // After the terminal's last column the cursor waits to wrap: better not to
    // rely on where it is then.
    front.cursor_column = column + 1 >= front.terminal_columns ? -1 : column + 1;
}

// Brings `count` cells of one terminal row in line, from terminal column
// `first` on: `wanted` is what they are to show, `shown` what they show.
void render_run(FrontBuffer& front, const std::uint8_t* wanted, std::int16_t* shown, int count, int first, int row,
                std::string& out) {
    for (int c = 0; c < count; ++c) {
        if (shown[c] == wanted[c]) continue;
        // A gap of a few unchanged plain cells is cheaper to write again than to jump.
        const int at = front.cursor_column - first;
        if (front.cursor_row == row && front.cursor_column >= 0 && at >= 0 && at < c && c - at <= 3) {
            bool plain = true;
            for (int g = at; g < c; ++g) plain = plain && shown[g] >= 32 && shown[g] < 127;
            if (plain)
                for (int g = at; g < c; ++g) put_cell(front, wanted[g], shown[g], first + g, out);
        }
        move_cursor(front, first + c, row, out);
        put_cell(front, wanted[c], shown[c], first + c, out);
    }
}

}  // namespace

int FrontBuffer::side_column(Side side) const {
    constexpr int width = SideText::columns + SideText::gap;
    if (side == Side::Left) return origin_column() >= width ? origin_column() - width : -1;
    const int first = origin_column() + ScreenModel::columns + SideText::gap;
    return first + SideText::columns <= terminal_columns ? first : -1;
}

void render_clear(FrontBuffer& front, std::string& out) {
    out += "\x1b[H\x1b[2J";
    front.cells.fill(' ');
    front.beside.fill(' ');
    // Left unknown on a larger terminal, so that the first cell of a centred
    // picture is reached by a whole position, as after any repaint.
    bool at_corner = front.origin_column() == 0 && front.origin_row() == 0;
    front.cursor_column = at_corner ? 0 : -1;
    front.cursor_row = at_corner ? 0 : -1;
}

void render(const ScreenModel& model, FrontBuffer& front, std::string& out) {
    const int shown_columns = std::min(ScreenModel::columns, front.terminal_columns - front.origin_column());
    const int shown_rows = std::min(ScreenModel::rows, front.terminal_rows - front.origin_row());
    const int left = front.side_column(Side::Left);
    const int right = front.side_column(Side::Right);
    const SideText& beside = model.beside();
    for (int r = 0; r < shown_rows; ++r) {
        const int row = r + front.origin_row();
        auto side_shown = [&](Side side) {
            return &front.beside[(static_cast<int>(side) * SideText::rows + r) * SideText::columns];
        };
        if (left >= 0)
            render_run(front, beside.row_cells(Side::Left, r), side_shown(Side::Left), SideText::columns, left, row,
                       out);
        render_run(front, model.row_cells(r), &front.cells[r * ScreenModel::columns], shown_columns,
                   front.origin_column(), row, out);
        if (right >= 0)
            render_run(front, beside.row_cells(Side::Right, r), side_shown(Side::Right), SideText::columns, right, row,
                       out);
    }
    switch_line_drawing(front, false, out);
    int cursor_column = std::min(model.cursor_column(), shown_columns - 1);
    int cursor_row = std::min(model.cursor_row(), shown_rows - 1);
    move_cursor(front, std::max(cursor_column, 0) + front.origin_column(), std::max(cursor_row, 0) + front.origin_row(),
                out);
}

}  // namespace trulen
