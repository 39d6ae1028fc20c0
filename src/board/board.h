// The Board: the warehouse of the level being played, a grid of cell codes
// with a fixed frame of walls, and the player's position beside it.
#pragma once

#include <array>
#include <cstdint>

namespace trulen {

enum CellCode : std::uint8_t {
    Floor = 0,
    Target = 1,
    Crate = 2,  // a crate's code is the ground under it plus 2
    CrateOnTarget = 3,
    Wall = 4,
};

inline constexpr int board_columns = 21;  // 0 and 20 are the frame
inline constexpr int board_rows = 18;     // 0 and 17 are the frame
inline constexpr int area_columns = 19;   // the playing area: columns 1..19
inline constexpr int area_rows = 16;      // and rows 1..16

// The ways the figure can go, and None and Quit for a move source that has
// none or ends the level. One type for the game and the level tool. Back takes
// the last move back and Restart leaves the level to start it again; only the
// keyboard gives them, never the autopilot or the level tool.
enum class Direction : std::uint8_t {
    None = 0,
    Up = 1,
    Down = 2,
    Right = 3,
    Left = 4,
    Quit = 5,
    Back = 6,
    Restart = 7
};

// A move's change of column and row; zero for None and Quit.
struct Step {
    std::int16_t column;
    std::int16_t row;
};

constexpr Step step_of(Direction d) {
    switch (d) {
    case Direction::Up: return {0, -1};
    case Direction::Down: return {0, 1};
    case Direction::Right: return {1, 0};
    case Direction::Left: return {-1, 0};
    default: return {0, 0};
    }
}

struct Board {
    std::array<CellCode, board_columns * board_rows> cells{};

    CellCode& at(int column, int row) { return cells[board_columns * row + column]; }
    CellCode at(int column, int row) const { return cells[board_columns * row + column]; }
};

extern Board board;
extern std::int8_t player_column;
extern std::int8_t player_row;

// The glyph of each cell code, and the cell code each level code stands for.
extern std::array<std::uint8_t, 5> GlyphTable;
extern std::array<CellCode, 5> LevelCodeTable;

// The level codes 0 to 4 as the level file means them: what start-up puts
// into LevelCodeTable, and what a reader outside the game decodes by, so that
// it never writes the game's tables.
inline constexpr std::array<CellCode, 5> level_codes = {Floor, Target, Crate, CrateOnTarget, Wall};

inline constexpr std::uint8_t wall_glyph = 178;

// Start-up's share of the board: both tables and the frame of walls.
void init_board_tables();
void set_board_frame(Board& target);

// Writes the playing area and the player's figure to the screen.
void draw_board();

// Back to the state of a program that has just started.
void reset_board();

}  // namespace trulen
