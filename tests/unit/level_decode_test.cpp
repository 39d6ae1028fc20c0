// Decoding level records: the three bit planes of each column into cells and
// the player's start, and encoding back.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/board.h"
#include "board/level_file.h"
#include "console/console.h"
#include "fixtures.h"
#include "scripted_device.h"

namespace trulen {
namespace {

// Level records are decoded into boards and encoded back here, and each result is compared cell by
// cell with what the bits should give. The case table describes a record by a fill byte and extra
// bits, record_of turns a case into the bytes, and the table test decodes them over a board full
// of crates. Further tests decode twice into the global board, check single bytes of an encoded
// record, and send pseudo-random boards through encode and decode. The last one reads records by
// level number from a file. Tests that decode or encode call init_board_tables first.
struct At {
    int column, row;
    CellCode cell;
};

// A case states the whole board: a cell missing from cells must equal elsewhere, so a stray write
// fails too. A start is not a cell code on the board; its cell appears as Floor or Target.
struct Case {
    const char* name;
    std::uint8_t fill;                                        // every byte of the record
    std::vector<std::pair<std::size_t, std::uint8_t>> bytes;  // then these
    CellCode elsewhere;                                       // the cells not named below
    std::vector<At> cells;
    std::optional<std::pair<int, int>> start;  // nothing: the start is left alone
};

// A cell's bit in one plane: the byte and the bit's value.
std::pair<std::size_t, std::uint8_t> bit(int column, int row, int plane) {
    // Each column takes six bytes, two per plane, the first for rows 1 to 8 and the second for
    // rows 9 to 16. Column 3, row 10, plane 2 gives 12 + 4 + 1 = byte 17, and (10 - 1) % 8 = 1
    // gives the value 2.
    std::size_t at = 6 * static_cast<std::size_t>(column - 1) + 2 * static_cast<std::size_t>(plane) + (row > 8 ? 1 : 0);
    return {at, static_cast<std::uint8_t>(1 << ((row - 1) % 8))};
}

// Values are combined with OR because several cells can share a byte: rows 2 and 4 of column 6 in
// plane 0 both fall in byte 30, as 2 and 8, giving 10.
LevelRecord record_of(const Case& c) {
    LevelRecord record;
    record.fill(c.fill);
    for (auto [at, value] : c.bytes) record[at] = static_cast<std::uint8_t>(record[at] | value);
    return record;
}

// The decode owns only the playing area, so the wall around it must come through untouched. The
// corners are checked twice, once per loop.
void expect_frame(const Board& b) {
    for (int col = 0; col < board_columns; ++col) {
        EXPECT_EQ(b.at(col, 0), Wall) << col;
        EXPECT_EQ(b.at(col, board_rows - 1), Wall) << col;
    }
    for (int row = 0; row < board_rows; ++row) {
        EXPECT_EQ(b.at(0, row), Wall) << row;
        EXPECT_EQ(b.at(board_columns - 1, row), Wall) << row;
    }
}

const std::vector<Case>& cases() {
    // Plane 0 counts 1, plane 1 counts 2 and plane 2 counts 4 towards a cell's code, so a record
    // filled with 255 has code 7 everywhere: storage places, with the start at the last cell, (19,
    // 16). Where several starts are set, the earlier ones must still leave plain floor behind.
    static const std::vector<Case> all = {
        {"114 zero bytes", 0, {}, Floor, {}, std::nullopt},
        {"114 bytes of 255", 255, {}, Target, {}, std::pair{19, 16}},
        {"bytes 0 to 5 = 1, 0, 0, 0, 0, 0", 0, {{0, 1}}, Floor, {{1, 1, Target}}, std::nullopt},
        {"row 16 from the bit of value 128",
         0,
         {{6 * 4 + 1, 128}, {6 * 6 + 3, 128}, {6 * 18 + 5, 128}},
         Floor,
         {{5, 16, Target}, {7, 16, Crate}, {19, 16, Wall}},
         std::nullopt},
        {"row 9 from the bit of value 1 of the second byte",
         0,
         {{6 * 1 + 1, 1}, {6 * 1 + 3, 1}},
         Floor,
         {{2, 9, CrateOnTarget}},
         std::nullopt},
        {"row 8 from the bit of value 128 of the first byte",
         0,
         {{6 * 9 + 4, 128}},
         Floor,
         {{10, 8, Wall}},
         std::nullopt},
        {"a wall at column 3, row 10", 0, {{17, 0x02}}, Floor, {{3, 10, Wall}}, std::nullopt},
        {"code 5 is a start on floor, like 6", 0, {bit(4, 2, 0), bit(4, 2, 2)}, Floor, {}, std::pair{4, 2}},
        {"code 6 is a start on floor", 0, {bit(4, 2, 1), bit(4, 2, 2)}, Floor, {}, std::pair{4, 2}},
        {"code 7 is a start on a storage place",
         0,
         {bit(4, 2, 0), bit(4, 2, 1), bit(4, 2, 2)},
         Floor,
         {{4, 2, Target}},
         std::pair{4, 2}},
        {"every code in one column",
         0,
         {bit(6, 2, 0), bit(6, 3, 1), bit(6, 4, 0), bit(6, 4, 1), bit(6, 5, 2), bit(6, 16, 1), bit(6, 16, 2)},
         Floor,
         {{6, 2, Target}, {6, 3, Crate}, {6, 4, CrateOnTarget}, {6, 5, Wall}},
         std::pair{6, 16}},
        {"the last start in row order wins",
         0,
         {bit(10, 5, 1), bit(10, 5, 2), bit(15, 12, 1), bit(15, 12, 2), bit(3, 12, 1), bit(3, 12, 2)},
         Floor,
         {},
         std::pair{15, 12}},
        {"a later row beats a later column",
         0,
         {bit(19, 1, 1), bit(19, 1, 2), bit(1, 2, 1), bit(1, 2, 2)},
         Floor,
         {},
         std::pair{1, 2}},
    };
    return all;
}

TEST(LevelDecode, Table) {
    init_board_tables();
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Board b;
        set_board_frame(b);
        // Whatever the area held before, the decode writes every cell of it.
        for (int r = 1; r <= area_rows; ++r)
            for (int col = 1; col <= area_columns; ++col) b.at(col, r) = Crate;
        // No case starts at (11, 7), so these values show whether a decode that finds no start has
        // left both variables alone.
        std::int8_t start_column = 11, start_row = 7;
        const LevelRecord record = record_of(c);
        bool found = decode_cells(record, b, start_column, start_row, LevelCodeTable);
        for (int r = 1; r <= area_rows; ++r) {
            for (int col = 1; col <= area_columns; ++col) {
                CellCode expected = c.elsewhere;
                for (const At& at : c.cells)
                    if (at.column == col && at.row == r) expected = at.cell;
                EXPECT_EQ(b.at(col, r), expected) << "cell (" << col << ", " << r << ")";
            }
        }
        EXPECT_EQ(found, c.start.has_value());
        auto expected_start = c.start.value_or(std::pair{11, 7});
        EXPECT_EQ(start_column, expected_start.first);
        EXPECT_EQ(start_row, expected_start.second);
        expect_frame(b);
        // The case is built into a second record here, as the one passed to the decode could not
        // show its own change.
        EXPECT_EQ(record, record_of(c)) << "the caller's record was changed";
    }
}

// The game's decode, into the Board and the player's position, twice over.
TEST(LevelDecode, DecodingTwiceGivesTheSameBoard) {
    reset_board();
    init_board_tables();
    set_board_frame(board);
    LevelRecord record{};
    // The case is found by its name. Renaming it in the table would leave this record all zero, a
    // level without a start.
    for (const Case& c : cases())
        if (std::string(c.name) == "every code in one column") record = record_of(c);
    ASSERT_TRUE(decode_level(record));
    const Board first = board;
    const int first_column = player_column, first_row = player_row;
    // The board and the player's column are disturbed on purpose, so the second decode has to
    // write them again and cannot pass by leaving the first result in place.
    board.at(6, 3) = Floor;  // a crate moved in play
    player_column = 1;
    ASSERT_TRUE(decode_level(record));
    EXPECT_EQ(board.cells, first.cells);
    EXPECT_EQ(player_column, first_column);
    EXPECT_EQ(player_row, first_row);
    EXPECT_EQ(player_column, 6);
    EXPECT_EQ(player_row, 16);
    expect_frame(board);
}

TEST(LevelDecode, EncodeSetsTheBitsOfTheWallExample) {
    init_board_tables();
    Board b;
    set_board_frame(b);
    b.at(3, 10) = Wall;
    b.at(1, 1) = Floor;
    LevelRecord record = encode_cells(b, 1, 1);
    EXPECT_EQ(record[17] & 0x02, 0x02);
    // Bytes 13 and 15 hold the same row of column 3 in planes 0 and 1. Both bits must be clear, or
    // the code would no longer be the plain 4 of a wall.
    EXPECT_EQ(record[13] & 0x02, 0);
    EXPECT_EQ(record[15] & 0x02, 0);
    // The start on floor is code 6: planes 1 and 2 of cell (1, 1).
    EXPECT_EQ(record[0], 0);
    EXPECT_EQ(record[2], 1);
    EXPECT_EQ(record[4], 1);
}

// Boards of every cell code, the start on floor or on a storage place,
// encoded and decoded again.
TEST(LevelDecode, EncodeDecodeRoundTrip) {
    init_board_tables();
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        // The sequence is fixed by the seed, so a failing trial fails again on the next run.
        // Unsigned arithmetic wraps without harm, and the upper half is used because the low bits
        // of such a generator repeat quickly.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        Board b;
        set_board_frame(b);
        for (int r = 1; r <= area_rows; ++r)
            for (int col = 1; col <= area_columns; ++col) b.at(col, r) = static_cast<CellCode>(next(5));
        int start_column = 1 + static_cast<int>(next(19));
        int start_row = 1 + static_cast<int>(next(16));
        // The first two trials pin the start to opposite corners of the area. The random numbers
        // are drawn beforehand all the same, so the pinning does not shift the sequence for later
        // trials.
        if (trial == 0) start_column = 19, start_row = 16;
        if (trial == 1) start_column = 1, start_row = 1;
        // A record can put the player only on floor or on a storage place. A wall or crate left
        // under the start could not come back, and the comparison of cells would fail.
        b.at(start_column, start_row) = next(2) == 0 ? Floor : Target;
        const LevelRecord record = encode_cells(b, start_column, start_row);
        Board decoded;
        set_board_frame(decoded);
        std::int8_t column = 0, row = 0;
        ASSERT_TRUE(decode_cells(record, decoded, column, row, LevelCodeTable));
        EXPECT_EQ(decoded.cells, b.cells);
        EXPECT_EQ(column, start_column);
        EXPECT_EQ(row, start_row);
        // And the record is the one its own decode encodes.
        EXPECT_EQ(encode_cells(decoded, column, row), record);
    }
}

// Level L is the record at index L - 1; a level past the file's end is the
// short read, error 100.
TEST(LevelRead, LevelsAreRecordsByIndex) {
    testing::TempFolder folder{testing::TempFolder::entered};
    std::vector<LevelRecord> levels(50);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        levels[i].fill(0);
        // The first and last bytes are marked, so a read that is shifted or cut short differs.
        // Level 50 has 50 in byte 0 and 0xF1 in byte 113, since 49 % 16 is 1.
        levels[i][0] = static_cast<std::uint8_t>(i + 1);
        levels[i][113] = static_cast<std::uint8_t>(0xF0 | (i % 16));
    }
    testing::write_level_file(levels);
    reset_console();
    testing::ScriptedDevice device;
    set_console_device(&device);
    open_file(level_file, "trulen.dat", level_record_size, Access::ReadOnly, Place{0x7E57, 0x0001});
    for (int level : {1, 2, 25, 49, 50}) {
        LevelRecord record;
        read_level_record(static_cast<std::int16_t>(level), record);
        EXPECT_EQ(record, levels[level - 1]) << "level " << level;
    }
    // If the read past the end returns normally, -1 stays and the check for 100 fails.
    int status = -1;
    try {
        LevelRecord record;
        read_level_record(51, record);
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    EXPECT_EQ(status, 100);
    close_file(level_file, Place{0x7E57, 0x0002});
    // The device is a local object, so the console must let go of its address before the test
    // returns.
    set_console_device(nullptr);
}

}  // namespace
}  // namespace trulen
