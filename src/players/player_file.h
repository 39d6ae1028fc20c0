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
    std::uint8_t highest_level = 0;
    std::array<std::int16_t, last_level + 1> best_score{};  // by level, 1..50; [0] is not stored
    std::uint16_t pin_code = 0;
};

using PlayerBytes = std::array<std::uint8_t, player_record_size>;

// The record as the file holds it: little-endian fields at fixed offsets.
void decode_player(const PlayerBytes& bytes, PlayerRecord& record);
PlayerBytes encode_player(const PlayerRecord& record);

extern RecordFile player_file;
extern PlayerRecord current_player;
// The record number of `current_player`, or -1 while a new player is not stored.
extern std::int32_t player_number;

// The first record holding `name`, or -1.
std::int32_t find_player(String10 name);
// Writes `record` at `player_number`, appending (and setting it) when negative.
void save_player(PlayerRecord record);
// The best scores of levels 1 to the highest level reached, in 32 bits.
std::int32_t total_score(const PlayerRecord& record);

// A stored highest level outside 1..50 (a damaged or foreign file) never
// reaches past the fifty levels: above 50 it counts as 50.
int levels_reached(const PlayerRecord& record);
// The level to start at and the bound of the level choice: 1..50.
std::int16_t playable_highest_level(const PlayerRecord& record);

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
