// The ranking lists: the overall list before every login, and the per-level
// top three of the game screen, both built in the one shared table.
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

// Places 1..20; [0] is not used. Each use keeps its own count.
using RankingList = std::array<RankingEntry, ranking_places + 1>;
extern RankingList ranking_list;

// Inserts an entry in descending order of score, equal scores in the order
// inserted. A full list keeps its best: an entry that ranks at or below the
// last place is left out, one that ranks higher pushes the last one out.
void rank_insert(std::uint8_t& count, std::uint8_t capacity, String10 name, std::uint8_t level, std::int32_t score);

// The overall ranking screen of at most 20 players by total, with its pause.
void show_ranking_list();

}  // namespace trulen
