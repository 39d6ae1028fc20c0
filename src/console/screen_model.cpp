// The screen model with the teletype rules of the PC's BIOS.
#include "console/screen_model.h"

#include <algorithm>

#include "console/cp437.h"

namespace trulen {

// Pending bells survive a clear, and the version rises even if all was blank already.
void ScreenModel::clear() {
    cells_.fill(' ');
    beside_.clear();
    ++version_;
}

void ScreenModel::set_beside(Side side, int row, std::string_view text) {
    // Setting the same text again leaves the version alone, so `present` can still skip the
    // redraw.
    if (beside_.set(side, row, text)) ++version_;
}

void ScreenModel::set_cursor(int column, int row) {
    cursor_column_ = std::clamp(column, 0, columns - 1);
    cursor_row_ = std::clamp(row, 0, rows - 1);
    ++version_;
}

// Leaves the version to its callers, `teletype` and `put_glyph`. On row 24 the cursor stays and
// the picture moves up instead.
void ScreenModel::line_feed() {
    if (cursor_row_ < rows - 1) {
        ++cursor_row_;
        return;
    }
    // The ranges overlap; a forward copy is right because the destination lies before the source.
    std::copy(cells_.begin() + columns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - columns, cells_.end(), std::uint8_t{' '});
}

// Wraps at once, not at the next glyph: one written at column 39 of row 24 scrolls the screen.
void ScreenModel::advance() {
    if (++cursor_column_ == columns) {
        cursor_column_ = 0;
        line_feed();
    }
}

void ScreenModel::put_glyph(std::uint8_t byte) {
    cells_[cursor_row_ * columns + cursor_column_] = byte;
    advance();
    ++version_;
}

void ScreenModel::teletype(std::uint8_t byte) {
    switch (byte) {
    // No version change: `present` checks the pending bells separately.
    case 7: ++bells_; return;
    case 8:
        if (cursor_column_ > 0) --cursor_column_;
        break;
    case 10: line_feed(); break;
    case 13: cursor_column_ = 0; break;
    default: put_glyph(byte); return;
    }
    ++version_;
}

std::string ScreenModel::row_text(int row) const {
    std::string out;
    for (int c = 0; c < columns; ++c) out += cp437_utf8(cell(c, row));
    return out;
}

}  // namespace trulen
