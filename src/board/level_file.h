// The level file "trulen.dat": records of 114 bytes, one per level, each a
// picture of the 19 x 16 playing area in three bit planes.
#pragma once

#include <array>
#include <cstdint>

#include "board/board.h"
#include "console/files.h"

namespace trulen {

inline constexpr std::size_t level_record_size = 114;
inline constexpr int level_count = 50;

using LevelRecord = std::array<std::uint8_t, level_record_size>;

extern RecordFile level_file;

// Reads level `level` (1..50): the record at index level - 1.
void read_level_record(std::int16_t level, LevelRecord& record);

// Writes the playing area of `target` from the record, each level code
// through `codes` (the game's LevelCodeTable, or level_codes); sets
// `start_column` and `start_row` when the record holds a start cell (the last
// one wins) and leaves them alone otherwise. Answers whether it held one.
// Every bit pattern decodes.
bool decode_cells(LevelRecord record, Board& target, std::int8_t& start_column, std::int8_t& start_row,
                  const std::array<CellCode, 5>& codes);

// The game's decode: into the Board and the player's position.
bool decode_level(LevelRecord record);

// Start-up's look at the whole open level file, before anything is shown: it
// must hold 50 whole records (else error 100) and each must have a start cell
// (else error 201), so that no player is ever saved at a level that cannot be
// loaded. Either refusal names the level in a sentence after the report.
void check_level_file();

// Reads and decodes a level for play. A record without a start cell is
// refused with error 201: the player would stand wherever the last level
// left him, or on the frame.
void load_level(std::int16_t level);

// The inverse of `decode_cells`: the start cell as level code 6 (on floor) or
// 7 (on a storage place).
LevelRecord encode_cells(const Board& source, int start_column, int start_row);

}  // namespace trulen
