// The text beside the picture: what a terminal wider than the 40 x 25
// picture shows left and right of it. No part of the picture: the PC's
// screen had no such place, so the game's screens are the same without it,
// and a terminal without room for a side shows nothing of that side.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace trulen {

enum class Side : std::uint8_t { Left = 0, Right = 1 };

struct SideText {
    // A side is a block of `columns` glyphs on each of the picture's rows,
    // `gap` blank columns away from it; it shows only where the terminal has
    // room for all of it (80 columns leave exactly that on either side).
    static constexpr int columns = 19;
    static constexpr int gap = 1;
    static constexpr int rows = 25;

    std::array<std::uint8_t, 2 * rows * columns> cells;

    SideText() { clear(); }
    void clear() { cells.fill(' '); }

    // Row `row` (0-based) of `side` becomes `text`, each byte a glyph, cut
    // at `columns` and blank after it. Answers whether anything changed.
    bool set(Side side, int row, std::string_view text);

    const std::uint8_t* row_cells(Side side, int row) const {
        return &cells[(static_cast<int>(side) * rows + row) * columns];
    }
};

}  // namespace trulen
