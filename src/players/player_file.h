// The player file "spieler.dat": 128-byte records, one per player, in the
// order players were first stored; the one record held in memory; finding,
// saving and totalling.
#pragma once

#include <array>
#include <cstdint>

#include "console/files.h"
#include "console/string10.h"

namespace trulen {

inline constexpr std::size_t player_record_size = 128;
inline constexpr int last_level = 50;

struct PlayerRecord {
    std::array<std::uint8_t, 14> reserved{};  // travels with the record, never set on its own
    String10 name;
    std::uint8_t highest_level = 0;                         // 1..50 in every record read from the file
    std::array<std::int16_t, last_level + 1> best_score{};  // by level, 1..50; [0] is not stored
    std::uint16_t pin_code = 0;
};

using PlayerBytes = std::array<std::uint8_t, player_record_size>;

// The record as the file holds it: little-endian fields at fixed offsets.
// A stored highest level outside 1..50 (a damaged or foreign file) is taken
// as the nearest of them here, the one way a record comes in, so the level
// choice, the totals and the ranking list all see the same, and a save writes
// it back mended.
void decode_player(const PlayerBytes& bytes, PlayerRecord& record);
PlayerBytes encode_player(const PlayerRecord& record);

extern RecordFile player_file;
extern PlayerRecord current_player;
// The record number of `current_player`, or -1 while a new player is not stored.
extern std::int32_t player_number;

// The first record holding `name`, or -1.
std::int32_t find_player(String10 name);
// Writes `record` at `player_number`, appending (and setting it) when
// negative. A new player's name is looked up again under the same lock as
// the append: when another game has stored that name meanwhile, nothing is
// written and the answer is false. A known player's record is read again
// under the lock, and what another game of the same player has saved
// meanwhile is kept: each level's better best score, the higher level.
bool save_player(PlayerRecord record);
struct PlayerImport {
    std::int32_t taken = 0;  // appended
    std::int32_t known = 0;  // left out: the name is in the player file already
};
// Appends to `player_file` every record of `source` whose name it does not
// hold yet, whole, in the source's order, under one exclusive lock; a source
// whose length is no whole number of records is refused (error 100) before
// anything is written.
PlayerImport import_players(RecordFile& source);
// The best scores of levels 1 to the highest level reached, in 32 bits.
std::int32_t total_score(const PlayerRecord& record);

// At start: a file that is no whole number of records stops the game at
// once with error 100, saying how to keep the whole ones. Changes nothing.
void check_player_file();

// Reads record `number` of the player file (seeking first).
void read_player(std::int32_t number, PlayerRecord& record, Place place);

// Reads every record from the first, in order, into `buffer`, calling `visit`
// after each; the file is locked shared meanwhile. Answers the count read.
template <typename Visit>
std::int32_t scan_players(PlayerRecord& buffer, Place place, Visit visit);

void reset_player_file();

// Implementation of the scan: the file position is left at the end.
void begin_scan(Place place);
bool scan_next(PlayerRecord& buffer, Place place);
void end_scan(Place place);

template <typename Visit>
std::int32_t scan_players(PlayerRecord& buffer, Place place, Visit visit) {
    std::int32_t count = 0;
    begin_scan(place);
    while (scan_next(buffer, place)) {
        ++count;
        visit(buffer);
    }
    end_scan(place);
    return count;
}

}  // namespace trulen
