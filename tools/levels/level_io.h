// Reading and writing level collections and level files for the level tool.
#pragma once

#include <string>
#include <vector>

#include "levels/level_text.h"

namespace trulen::levels {

// The most a file of levels may hold.
inline constexpr std::size_t max_file_bytes = std::size_t{64} << 20;

// The whole file, or an error text; also for a file above the size above.
bool read_whole_file(const std::string& path, std::string& contents, std::string& error);

// Replaces the file whole or not at all: the contents go to a new file in the
// same folder, flushed to the disk, which is then renamed over the target
// (over what a symbolic link points to, not the link). On any failure the
// old file is left as it was and the new one removed. A new file gets the
// mode the umask allows, a replaced one keeps its mode.
bool write_whole_file(const std::string& path, const std::string& contents, std::string& error);

enum class FileKind { Empty, Text, Records, Unknown };

// Decided by the contents alone: a text never holds a zero byte, and a
// level file (a whole number of 114-byte records) of levels smaller than the
// area always does; one without a line end is records too. A file of zero
// bytes that is not a whole number of records is neither.
FileKind kind_of_contents(const std::string& contents);

// Levels from either kind of file, titled "Level N" when from records.
// Parse errors land in `errors`. An empty file, a file of neither kind and a
// text without a single level are failures.
std::vector<TextLevel> load_levels(const std::string& path, std::vector<LevelError>& errors, std::string& failure);

// Whether `build` may write its records to `target`: not over its own
// input, and not over a text (most likely the collection, with the file names
// the wrong way round). A missing target may always be written.
bool may_replace_with_records(const std::string& target, const std::string& input, std::string& error);

std::string records_of(const std::vector<TextLevel>& levels);

// A --pick list ("1-40,45"): ranges of level numbers from 1 up, each part
// one number or two joined by a dash, the second not below the first. Answers
// false for any other text, whatever file it is meant for.
struct PickRange {
    std::size_t from, to;
};
bool parse_pick(const std::string& list, std::vector<PickRange>& ranges);

// The levels a level file is built from: the ones `pick` names ("1-40,45")
// by their numbers in the collection, or the first fifty of a longer one;
// each chosen one valid (one of `refused` when it failed to parse), fifty in
// all. Levels not chosen may be faulty. Answers false with the reasons in
// `messages`; notes land there as well.
bool select_for_file(const std::vector<TextLevel>& all, const std::vector<LevelError>& refused, const std::string& pick,
                     std::vector<TextLevel>& chosen, std::vector<std::string>& messages);

}  // namespace trulen::levels
