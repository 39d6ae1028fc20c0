// The Board, its tables, its frame, and drawing it.
#include "board/board.h"

#include "console/console.h"

namespace trulen {

Board board;
std::int8_t player_column = 0;
std::int8_t player_row = 0;
std::array<std::uint8_t, 5> GlyphTable{};
std::array<CellCode, 5> LevelCodeTable{};

// Empties the tables and the frame too, so `init_board_tables` and `set_board_frame` must run
// again before a level is drawn.
void reset_board() {
    board = Board{};
    player_column = 0;
    player_row = 0;
    GlyphTable = {};
    LevelCodeTable = {};
}

void init_board_tables() {
    LevelCodeTable = level_codes;
    // Indexed by cell code: codes 2 and 3 both show as '#'.
    GlyphTable = {' ', '+', '#', '#', wall_glyph};
}

void set_board_frame(Board& target) {
    for (int c = 0; c < board_columns; ++c) {
        target.at(c, 0) = Wall;
        target.at(c, board_rows - 1) = Wall;
    }
    // Starts at 1 because the loop above has already set the corners.
    for (int r = 1; r < board_rows - 1; ++r) {
        target.at(0, r) = Wall;
        target.at(board_columns - 1, r) = Wall;
    }
}

void draw_board() {
    for (std::int16_t r = 1; r <= area_rows; ++r) {
        goto_xy(1, r);
        for (int c = 1; c <= area_columns; ++c) write_char(GlyphTable[board.at(c, r)]);
    }
    // The player is kept apart from the cells, so '@' is written last, over the cell's own glyph.
    goto_xy(player_column, player_row);
    write_char('@');
}

}  // namespace trulen
