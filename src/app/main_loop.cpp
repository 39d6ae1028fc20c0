// main_loop and choose_level.
#include "app/main_loop.h"

#include "app/number.h"
#include "app/quit.h"
#include "board/game_screen.h"
#include "board/level_file.h"
#include "console/console.h"
#include "console/dialog.h"
#include "play/key_wait.h"
#include "play/play.h"
#include "players/login.h"
#include "players/player_file.h"
#include "players/ranking.h"

namespace trulen {

std::int16_t current_level = 0;

namespace {

void text_at(std::int16_t row, const char* text) {
    goto_xy(11, row);
    write_text(text);
}

// After a level: a better score is stored and saved. The stored best is the
// highest score reached, on every level alike, so a worse solve of the
// highest level keeps it; the record is saved all the same. Answers false
// when a new player's name was taken by another game meanwhile.
bool store_result(bool solved) {
    bool better = current_score > current_player.best_score[current_level];
    bool highest_solved = solved && current_player.highest_level == current_level;
    if (!better && !highest_solved) return true;
    if (better) current_player.best_score[current_level] = current_score;
    goto_xy(4, 22);
    write_number(total_score(current_player), 6);
    write_number(current_player.best_score[current_level], 8);
    return save_player(current_player);
}

// The same new name at another terminal reached the file first: its record
// stays as it is, and this game, having nothing of its own stored yet, says
// so and starts a new login.
void name_taken() {
    draw_dialog_frame();
    text_at(13, "Name schon vergeben !");
    wait_key();
}

}  // namespace

std::int16_t choose_level() {
    draw_dialog_frame();
    text_at(12, "In welche Ebene ?");
    text_at(13, " (Nummer oder <Enter>)");
    goto_xy(11, 14);
    write_text(" <Enter> = ");
    write_number(current_level, 2);
    text_at(15, " 0 = anderer Spieler");
    text_at(16, " -1= Ende");
    String10 text;
    for (;;) {
        goto_xy(29, 12);
        write_text("  ");
        goto_xy(29, 12);
        bool abort = false;
        read_line(text, abort);
        std::int16_t answer = 0;
        bool valid = true;
        if (text.size() == 0 || abort)
            answer = current_level;
        else
            valid = parse_number(text.view(), answer);
        if (valid && answer < 0) quit_game();
        if (valid && answer <= current_player.highest_level) return answer;
    }
}

void main_loop() {
    for (;;) {
        show_ranking_list();
        login(current_player);
        current_level = current_player.highest_level;
        do {
            load_level(current_level);
            draw_game_screen(current_level);
            bool solved = play_level(true);
            if (!store_result(solved)) {
                name_taken();
                break;
            }
            if (solved && current_level < last_level) {
                ++current_level;
                if (current_player.highest_level < current_level) {
                    current_player.highest_level = static_cast<std::uint8_t>(current_level);
                    // A level reached is saved at once, so no orderly end can lose it.
                    if (!save_player(current_player)) {
                        name_taken();
                        break;
                    }
                }
            } else if (!level_restart) {
                current_level = choose_level();
            }  // else N in the level: as Esc and Enter at the level choice, without the dialog
        } while (current_level != 0);
    }
}

}  // namespace trulen
