// The screen model: what the PC's video memory held. 40 x 25 cells of one
// code page 437 byte each, and a cursor. Every byte of text goes through it;
// the renderer brings a real terminal in line with it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/side_text.h"

namespace trulen {

class ScreenModel {
public:
    static constexpr int columns = 40;
    static constexpr int rows = 25;

    ScreenModel() { clear(); }

    // Every cell blank and nothing beside; the cursor stays where it is.
    void clear();

    // The cursor, 0-based. Positions beyond the screen are held at its edge:
    // the PC wrote such text into memory nobody sees, we have no such memory.
    void set_cursor(int column, int row);
    int cursor_column() const { return cursor_column_; }
    int cursor_row() const { return cursor_row_; }

    // The PC's teletype output: 7 rings, 8 steps left without erasing, 13 goes
    // to column 1, 10 goes down a row (scrolling at the bottom); every other
    // byte is a glyph.
    void teletype(std::uint8_t byte);
    // A glyph at the cursor whatever the byte is: text that came from a file.
    void put_glyph(std::uint8_t byte);

    std::uint8_t cell(int column, int row) const { return cells_[row * columns + column]; }
    const std::uint8_t* row_cells(int row) const { return &cells_[row * columns]; }

    // The text beside the picture, on a terminal wide enough for it. Kept
    // apart from the cells: nothing written to the screen reaches it.
    void set_beside(Side side, int row, std::string_view text);
    const SideText& beside() const { return beside_; }

    // Bells rung since the renderer last took them.
    int take_bells() {
        int n = bells_;
        bells_ = 0;
        return n;
    }
    int pending_bells() const { return bells_; }

    // Bumped whenever a cell or the cursor changes, so presenting an unchanged
    // screen costs nothing.
    std::uint32_t version() const { return version_; }

    // One row as UTF-8, each cell as its code page 437 glyph, trailing blanks kept.
    std::string row_text(int row) const;

private:
    void advance();
    void line_feed();

    std::array<std::uint8_t, columns * rows> cells_{};
    SideText beside_;
    int cursor_column_ = 0;
    int cursor_row_ = 0;
    int bells_ = 0;
    std::uint32_t version_ = 0;
};

}  // namespace trulen
