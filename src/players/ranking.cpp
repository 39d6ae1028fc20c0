// rank_insert and the overall ranking screen.
#include "players/ranking.h"

#include "console/console.h"
#include "players/player_file.h"

namespace trulen {

RankingList ranking_list;

void rank_insert(std::uint8_t& count, std::uint8_t capacity, String10 name, std::uint8_t level, std::int32_t score) {
    int p = 1;
    while (p <= count && ranking_list[p].score >= score) ++p;
    if (p > capacity) return;  // ranks at or below the last place of a full list
    if (count == capacity) --count;
    for (int k = count; k >= p; --k) ranking_list[k + 1] = ranking_list[k];
    ranking_list[p] = RankingEntry{name, level, score};
    ++count;
}

void show_ranking_list() {
    std::uint8_t count = 0;
    PlayerRecord& record = current_player;
    begin_scan(Place{module::ranking, 0x0001});
    clear_screen();
    std::int32_t records_read = 0;
    while (scan_next(record, Place{module::ranking, 0x0002})) {
        rank_insert(count, ranking_places, record.name, record.highest_level, total_score(record));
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
        const RankingEntry& entry = ranking_list[r];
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
