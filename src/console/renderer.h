// The renderer: the bytes that bring a terminal in line with the screen model.
//
// It keeps what the terminal shows (the front) and writes only the cells that
// differ, then puts the cursor where the model has it. Pure, so it is tested
// and measured without a terminal.
//
// On a terminal larger than the picture the picture stands in its middle:
// only here is that known. Beside it, where there is room, stands the
// model's side text. The front's cells are the model's positions; its cursor
// is the terminal's.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/charset.h"
#include "console/screen_model.h"

namespace trulen {

struct FrontBuffer {
    // What each cell shows, in the picture and beside it; -1 where nothing is known.
    std::array<std::int16_t, ScreenModel::columns * ScreenModel::rows> cells;
    std::array<std::int16_t, 2 * SideText::rows * SideText::columns> beside;
    int cursor_column = -1;  // on the terminal, 0-based; -1: unknown
    int cursor_row = -1;
    int terminal_columns = 80;
    int terminal_rows = 24;
    Charset charset;            // the terminal's own: UTF-8 unless told otherwise
    bool line_drawing = false;  // the terminal's line-drawing set is switched on

    FrontBuffer() { forget(); }
    // Where the picture's top left cell stands on the terminal (0-based).
    int origin_column() const {
        return terminal_columns > ScreenModel::columns ? (terminal_columns - ScreenModel::columns) / 2 : 0;
    }
    int origin_row() const { return terminal_rows > ScreenModel::rows ? (terminal_rows - ScreenModel::rows) / 2 : 0; }
    // Where a side's first column stands on the terminal, or -1 where the
    // terminal has no room for the whole of it.
    int side_column(Side side) const;
    void forget() {
        cells.fill(-1);
        beside.fill(-1);
        cursor_column = cursor_row = -1;
    }
};

// Appends to `out` a clear of the whole terminal and records it in `front`:
// all of it blank, inside the picture and around it.
void render_clear(FrontBuffer& front, std::string& out);

// Appends to `out` what makes the terminal show `model`: changed cells, row
// by row from the left (the side text with its row), then the cursor. Cells beyond the terminal's size are left out; a
// cursor on a row the terminal lacks is shown on its last row.
void render(const ScreenModel& model, FrontBuffer& front, std::string& out);

}  // namespace trulen
