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

// What the store after a level found: whether it stored a score (so the
// line of totals is written anew), and whether the record went to the file
// (false when a new player's name was taken by another game meanwhile).
struct Stored {
    bool decided = false;  // the store has run for the level just played
    bool stored = false;
    bool kept = true;
};
Stored level_end;

// After a level: a better score is stored and saved. The stored best is the
// highest score reached, on every level alike, so a worse solve of the
// highest level keeps it; the record is saved all the same. A solve that
// reaches a new level saves that level with it: no end, orderly or not, can
// lose a level reached. Nothing shows here; the totals follow when the level
// has ended.
void store_result(bool solved) {
    bool better = current_score > current_player.best_score[current_level];
    bool highest_solved = solved && current_player.highest_level == current_level;
    level_end = Stored{true, better || highest_solved, true};
    if (!level_end.stored) return;
    if (better) current_player.best_score[current_level] = current_score;
    PlayerRecord saved = current_player;
    // The level itself is raised in memory when the loop moves on to it, so
    // the totals written for this level still count up to this one.
    if (solved && current_level < last_level && saved.highest_level <= current_level)
        saved.highest_level = static_cast<std::uint8_t>(current_level + 1);
    level_end.kept = save_player(saved);
}

// Called by the play loop before the solved signal: the solve is in the file
// before its seconds of text and tones, which a hang-up may cut short.
void store_solve() { store_result(true); }

void show_totals() {
    goto_xy(4, 22);
    write_number(total_score(current_player), 6);
    write_number(current_player.best_score[current_level], 8);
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
            level_end = Stored{};
            bool solved = play_level(true, store_solve);
            // A level that starts solved ends without the signal.
            if (!level_end.decided) store_result(solved);
            if (level_end.stored) show_totals();
            if (!level_end.kept) {
                name_taken();
                break;
            }
            if (solved && current_level < last_level) {
                ++current_level;
                if (current_player.highest_level < current_level)
                    current_player.highest_level = static_cast<std::uint8_t>(current_level);
            } else if (!level_restart) {
                current_level = choose_level();
            }  // else N in the level: as Esc and Enter at the level choice, without the dialog
        } while (current_level != 0);
    }
}

}  // namespace trulen
