// draw_game_screen: the board, then the panel around it.
#include "board/game_screen.h"

#include "board/board.h"
#include "console/console.h"
#include "players/player_file.h"
#include "players/ranking.h"

namespace trulen {

// Redraws the whole screen into the console's picture: the clear comes first because it wipes
// everything, then the board, then the panel at fixed 1-based positions. `level` also indexes each
// player's `best_score`. The top three come last, from a scan of the player file that ranks each
// record's score for this level.
void draw_game_screen(std::int16_t level) {
    clear_screen();
    draw_board();
    goto_xy(22, 3);
    write_text("Ebene");
    write_number(level, 3);
    goto_xy(3, 18);
    write_glyphs(current_player.name.data(), current_player.name.size());
    goto_xy(4, 20);
    write_text("gesamt    hier");
    goto_xy(4, 22);
    // Widths 6 and 8 end the numbers at columns 9 and 17, right under the last letters of "gesamt"
    // and "hier".
    write_number(total_score(current_player), 6);
    write_number(current_player.best_score[level], 8);
    goto_xy(26, 18);
    write_text("*********");
    for (std::int16_t row = 19; row <= 21; ++row) {
        goto_xy(26, row);
        write_char('*');
        goto_xy(34, row);
        write_char('*');
    }
    goto_xy(26, 22);
    write_text("*********");

    // The top three, read into a buffer of its own: `current_player` stays.
    PlayerRecord buffer;
    RankingList top{.capacity = 3};
    std::int32_t records_read = scan_players(buffer, Place{module::game_screen, 0x0001}, [&](const PlayerRecord& r) {
        rank_insert(top, r.name, 0, r.best_score[level]);
    });
    // Places count from 1; two records fill only rows 6 and 7.
    int rows = records_read < 3 ? static_cast<int>(records_read) : 3;
    for (int i = 1; i <= rows; ++i) {
        goto_xy(24, static_cast<std::int16_t>(5 + i));
        write_glyphs(top.places[i].name.data(), top.places[i].name.size(), 10);
        write_number(top.places[i].score, 6);
    }
}

}  // namespace trulen
