// The ranking lists: the overall list before every login, and the per-level
// top three of the game screen, each a list value of its own.
#pragma once

#include <array>
#include <cstdint>

#include "console/string10.h"

namespace trulen {

struct RankingEntry {
    String10 name;
    std::uint8_t level = 0;
    std::int32_t score = 0;  // a total can pass 32,767
};

inline constexpr int ranking_places = 20;

// A list of at most `capacity` places (up to 20), filled from place 1 to
// `count`; [0] is not used. Each user builds a list of its own.
struct RankingList {
    std::array<RankingEntry, ranking_places + 1> places{};
    std::uint8_t count = 0;
    std::uint8_t capacity = ranking_places;
};

// Inserts an entry in descending order of score, equal scores in the order
// inserted. A full list keeps its best: an entry that ranks at or below the
// last place is left out, one that ranks higher pushes the last one out.
void rank_insert(RankingList& list, String10 name, std::uint8_t level, std::int32_t score);

// The overall ranking screen of at most 20 players by total, with its pause.
void show_ranking_list();

}  // namespace trulen
