// The title picture and the demo run that open every start.
#pragma once

#include <array>

namespace trulen {

inline constexpr int title_rows = 24;
inline constexpr int title_columns = 39;

// The picture row by row; "|" is a wall and shows as the wall glyph.
extern const std::array<const char*, title_rows> TitlePicture;

void show_title_and_demo();

}  // namespace trulen
