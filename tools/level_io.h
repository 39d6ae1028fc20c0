// Reading and writing level collections and level files for the level tool.
#pragma once

#include <string>
#include <vector>

#include "level_text.h"

namespace trulen::levels {

// The whole file, or an error text.
bool read_whole_file(const std::string& path, std::string& contents, std::string& error);
bool write_whole_file(const std::string& path, const std::string& contents, std::string& error);

// A level file is a run of 114-byte records; a text of levels never holds
// control characters other than line ends and tabs.
bool looks_like_level_file(const std::string& path, const std::string& contents);

// Levels from either kind of file, titled "Level N" when from records.
// Parse errors land in `errors`.
std::vector<TextLevel> load_levels(const std::string& path, std::vector<LevelError>& errors, std::string& failure);

std::string records_of(const std::vector<TextLevel>& levels);

// The levels a level file is built from: the ones `pick` names ("1-40,45"),
// or the first fifty of a longer collection; each valid, fifty in all.
// Answers false with the reasons in `messages`; notes land there as well.
bool select_for_file(const std::vector<TextLevel>& all, const std::string& pick, std::vector<TextLevel>& chosen,
                     std::vector<std::string>& messages);

}  // namespace trulen::levels
