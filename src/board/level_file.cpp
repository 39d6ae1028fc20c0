// Reading, decoding and encoding level records.
#include "board/level_file.h"

#include <cstdio>

namespace trulen {

// Turns level records into boards and back. A record gives each of the 19 columns three 16-bit
// plane words, low byte first, so 19 * 3 * 2 = 114 bytes, and a cell's code is gathered from one
// bit of each plane. The file must be open before anything here reads it. Start-up decodes every
// level into a throwaway board, while play decodes one into the game's own board and player
// position.
RecordFile level_file;

void read_level_record(std::int16_t level, LevelRecord& record) {
    seek_record(level_file, static_cast<std::int32_t>(level) - 1, Place{module::level_file, 0x0001});
    read_record(level_file, record.data(), Place{module::level_file, 0x0002});
}

// `record` is taken by value because decoding shifts its words away; the caller's bytes stay
// whole.
bool decode_cells(LevelRecord record, Board& target, std::int8_t& start_column, std::int8_t& start_row,
                  const std::array<CellCode, 5>& codes) {
    // Each column's three plane words are consumed a bit per row, lowest bit first.
    bool found = false;
    // Rows must go upward: each visit to a column takes the lowest bit left, so visit r sees bit r
    // - 1.
    for (int r = 1; r <= area_rows; ++r) {
        for (int c = 1; c <= area_columns; ++c) {
            std::size_t base = 6 * static_cast<std::size_t>(c - 1);
            int code = 0;
            for (int plane = 0; plane < 3; ++plane) {
                std::size_t at = base + 2 * static_cast<std::size_t>(plane);
                auto word = static_cast<std::uint16_t>(record[at] | (record[at + 1] << 8));
                // Plane 0 weighs 1, plane 1 weighs 2, plane 2 weighs 4: bits 0, 1, 1 give code 6.
                code |= (word & 1) << plane;
                word = static_cast<std::uint16_t>(word >> 1);
                record[at] = static_cast<std::uint8_t>(word & 0xFF);
                record[at + 1] = static_cast<std::uint8_t>(word >> 8);
            }
            // `codes` has five entries, so the codes 5 to 7 must not index it.
            if (code <= 4) {
                target.at(c, r) = codes[code];
            } else {
                // 5 is decoded like 6.
                target.at(c, r) = code == 7 ? codes[1] : codes[0];
                start_column = static_cast<std::int8_t>(c);
                start_row = static_cast<std::int8_t>(r);
                found = true;
            }
        }
    }
    return found;
}

// On a false answer the playing area is already overwritten, but the player's position is not.
bool decode_level(LevelRecord record) { return decode_cells(record, board, player_column, player_row, LevelCodeTable); }

namespace {

[[noreturn]] void no_start_cell(std::int16_t level, std::uint16_t check) {
    char path[file_path_size];
    file_path(level_file, path);
    char sentence[sentence_size];
    std::snprintf(sentence, sizeof sentence, "Ebene %d in %s hat kein Startfeld.", level, path);
    runtime_error(error::range_check, Place{module::level_file, check}, sentence);
}

}  // namespace

void load_level(std::int16_t level) {
    LevelRecord record;
    read_level_record(level, record);
    // Checked at start; here only when the file was changed since.
    if (!decode_level(record)) no_start_cell(level, 0x0003);
}

void check_level_file() {
    // Counted before any record is read: with 49 whole records the sentence names level 50.
    std::int32_t whole = record_count(level_file, Place{module::level_file, 0x0004});
    if (whole < level_count) {
        char path[file_path_size];
        file_path(level_file, path);
        char sentence[sentence_size];
        std::snprintf(sentence, sizeof sentence, "Ebene %d fehlt in %s: die Datei hat nur %d ganze Ebenen.",
                      static_cast<int>(whole) + 1, path, static_cast<int>(whole));
        runtime_error(error::read_short, Place{module::level_file, 0x0005}, sentence);
    }
    // Scratch targets keep the check from touching the game's board and player.
    Board scratch;
    std::int8_t column = 0, row = 0;
    for (std::int16_t level = 1; level <= level_count; ++level) {
        LevelRecord record;
        read_level_record(level, record);
        if (!decode_cells(record, scratch, column, row, LevelCodeTable)) no_start_cell(level, 0x0006);
    }
}

LevelRecord encode_cells(const Board& source, int start_column, int start_row) {
    LevelRecord record{};
    for (int c = 1; c <= area_columns; ++c) {
        for (int r = 1; r <= area_rows; ++r) {
            int code = source.at(c, r);
            // The start code replaces the cell's own code, 7 on a bare Target and 6 on anything
            // else.
            if (c == start_column && r == start_row) code = source.at(c, r) == Target ? 7 : 6;
            std::size_t base = 6 * static_cast<std::size_t>(c - 1);
            for (int plane = 0; plane < 3; ++plane) {
                if (!((code >> plane) & 1)) continue;
                // Rows 1 to 8 lie in the low byte, 9 to 16 in the high one: row 10 is bit 1 of the
                // high byte.
                std::size_t at = base + 2 * static_cast<std::size_t>(plane) + (r > 8 ? 1 : 0);
                record[at] = static_cast<std::uint8_t>(record[at] | (1 << ((r - 1) % 8)));
            }
        }
    }
    return record;
}

}  // namespace trulen
