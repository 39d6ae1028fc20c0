// SideText: rows of glyphs beside the picture.
#include "console/side_text.h"

#include <algorithm>

namespace trulen {

bool SideText::set(Side side, int row, std::string_view text) {
    // A row outside the picture counts as unchanged, so the model's version stays put.
    if (row < 0 || row >= rows) return false;
    // The left block comes first, then the right: right side, row 2 starts at (25 + 2) * 19 = 513.
    std::uint8_t* line = &cells[(static_cast<int>(side) * rows + row) * columns];
    bool changed = false;
    for (int c = 0; c < columns; ++c) {
        auto glyph = static_cast<std::uint8_t>(c < static_cast<int>(text.size()) ? text[c] : ' ');
        changed = changed || line[c] != glyph;
        line[c] = glyph;
    }
    return changed;
}

}  // namespace trulen
