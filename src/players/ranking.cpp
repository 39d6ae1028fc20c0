// rank_insert and the overall ranking screen.
#include "players/ranking.h"

#include "console/console.h"
#include "players/player_file.h"

namespace trulen {

void rank_insert(RankingList& list, String10 name, std::uint8_t level, std::int32_t score) {
    // No more places than the list has room for, whatever capacity it was given.
    const int capacity = list.capacity < ranking_places ? list.capacity : ranking_places;
    int p = 1;
    while (p <= list.count && list.places[p].score >= score) ++p;
    if (p > capacity) return;  // ranks at or below the last place of a full list
    if (list.count >= capacity) list.count = static_cast<std::uint8_t>(capacity - 1);
    for (int k = list.count; k >= p; --k) list.places[k + 1] = list.places[k];
    list.places[p] = RankingEntry{name, level, score};
    ++list.count;
}

void show_ranking_list() {
    // The records are read into a buffer of the list's own: `current_player` stays.
    RankingList list;
    PlayerRecord record;
    begin_scan(Place{module::ranking, 0x0001});
    clear_screen();
    std::int32_t records_read = 0;
    while (scan_next(record, Place{module::ranking, 0x0002})) {
        rank_insert(list, record.name, record.highest_level, total_score(record));
        ++records_read;
    }
    end_scan(Place{module::ranking, 0x0003});
    if (records_read == 0) return;
    int rows = records_read < ranking_places ? static_cast<int>(records_read) : ranking_places;
    write_text("Ebene", 20);
    write_text("Punkte", 8);
    write_line_break();
    write_line_break();
    for (int r = 1; r <= rows; ++r) {
        const RankingEntry& entry = list.places[r];
        write_number(r, 2);
        write_text(". ");
        write_glyphs(entry.name.data(), entry.name.size(), 10);
        write_number(entry.level, 6);
        write_number(entry.score, 8);
        write_line_break();
    }
    delay_ms(static_cast<std::uint16_t>(600 + 100 * rows));
}

}  // namespace trulen
