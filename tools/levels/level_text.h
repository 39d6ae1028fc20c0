// Levels in the plain-text notation that level collections share, and their
// conversion to and from the game's level records.
//
// Notation: '#' wall, ' ' (or '-', '_') floor, '$' crate, '.' storage place,
// '*' crate on a storage place, '@' player, '+' player on a storage place.
// Levels are separated by blank lines; a line of other text next to a level
// is its title. Such a line may begin with '#' ("#1 Eine Kiste"): only a
// line made of the notation alone is a row at the edge of a level.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/level_file.h"

namespace trulen::levels {

struct TextLevel {
    std::string title;
    int number = 0;                 // place in its collection, refused levels counted; 0 when not from one
    int line = 0;                   // line of the first board row in its source, 0 when not from a text
    std::vector<std::string> rows;  // '#', ' ', '$', '.', '*', '@', '+' only
};

struct LevelError {
    std::string title;
    int line = 0;
    std::string message;
    int number = 0;            // of the level in its collection, as TextLevel::number
    std::string text() const;  // "level 'T', line L: message", every byte printable
};

// "1 crate", "2 crates".
std::string counted(long long n, const char* one, const char* many);

// Text from a file as it may go to a terminal: bytes outside printable ASCII
// as \xNN escapes.
std::string printable(std::string_view text);

// Splits a collection into its levels. A board line with a character outside
// the notation is an error; its level is left out, but keeps its number, so
// the levels after it are numbered as they stand in the file. A byte-order
// mark at the start is skipped.
std::vector<TextLevel> parse_collection(std::string_view text, std::vector<LevelError>& errors);

// The bounding box of everything that is not plain floor: a level's size.
struct Extent {
    int left = 0, top = 0, width = 0, height = 0;
};
Extent extent_of(const TextLevel& level);

// A level the game can play: it fits the 19 x 16 playing area, its walls
// close the player in, one player, as many storage places as crates, and
// at least one crate not yet stored.
std::optional<LevelError> validate(const TextLevel& level);

// A valid level as a record, centred in the playing area. What lies outside
// the area (only in a level that `validate` refuses) is left out.
LevelRecord encode_level(const TextLevel& level);

// Rows in the notation as a record, placed as they stand: character c of row
// r (both from 0) on column `left` + c + 1 of board row `top` + r + 1. What
// falls outside the playing area is left out; any other character is floor,
// and of two players the last one wins. The one encoder of text into records:
// `encode_level` places with it, and the tests draw their levels with it.
LevelRecord encode_rows(const std::vector<std::string>& rows, int left = 0, int top = 0);

// Any record back to text, cropped to what it holds. Reads the level codes
// as the file means them and writes nothing of the game's.
TextLevel decode_record(const LevelRecord& record, std::string title);

// The rows cropped to their extent, trailing floor cut.
TextLevel normalised(const TextLevel& level);

std::string format_level(const TextLevel& level);  // title line, then the rows
std::string format_collection(const std::vector<TextLevel>& levels);

// Counts of one level.
struct Census {
    int players = 0, crates = 0, stored = 0, targets = 0;
};
Census census_of(const TextLevel& level);

}  // namespace trulen::levels
