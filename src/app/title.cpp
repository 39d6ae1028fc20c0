// show_title_and_demo: the title picture, about nine seconds of it, then a
// random level played at random until a key is pressed.
#include "app/title.h"

#include "app/main_loop.h"
#include "board/board.h"
#include "board/game_screen.h"
#include "board/level_file.h"
#include "console/console.h"
#include "console/keys.h"
#include "play/play.h"
#include "play/random.h"
#include "players/player_file.h"

namespace trulen {

// clang-format off
const std::array<const char*, title_rows> TitlePicture = {
    "|||||||||||||||||||||||||||||||||||||||",
    "|                                     |",
    "| |||||||||||||||||||||||||  #####    |",
    "| |   ||||||   ||||||  +++|    #      |",
    "| | |#       #  #      +++|    #      |",
    "| | | || ||||||||||||  +++|    #      |",
    "| | | ||    |||  ||||||||||    #      |",
    "| | | ||  #      # ||   # |    R      |",
    "| | |||||||||||||| |||||| |    U      |",
    "| |       # #         @   |    L      |",
    "| |||||||||||||||||||||||||    E      |",
    "|                              N      |",
    "|  Das sind Sie -> @ !                |",
    "|  Schieben Sie die Trulen  -> #      |",
    "|  zu ihren Lagerplaetzen -> +        |",
    "|                                     |",
    "|   Ein Lagerhausspiel fuer Knobler   |",
    "|||||||||||||||||||||||||||||||||||||||",
    "|                                     |",
    "| version 1.2          PC             |",
    "|                      Textmodus      |",
    "| Dank an alle, die die Ebenen        |",
    "|   geprueft und geloest haben.       |",
    "|||||||||||||||||||||||||||||||||||||||",
};
// clang-format on

namespace {

// The key that ends a wait is taken whole: an extended key's scan code too,
// so nothing of it reaches the demo or the login.
void take_waiting_key() {
    // The nine seconds can pass without a key, and then there is nothing to take.
    if (!key_pressed()) return;
    if (read_key() == key_char::extended) read_key();
}

}  // namespace

// Shows the picture, waits, then fills `current_player` with an invented record and plays one
// level with it. The tables and the board's frame must be set before, as `run_game` does. The
// record stays in memory: nothing here saves it, and `main_loop` passes the same variable to
// `login` next.
void show_title_and_demo() {
    clear_screen();
    for (const char* row : TitlePicture) {
        // Counts columns instead of looking for the string's end, so every row of the picture
        // needs at least `title_columns` characters.
        for (int c = 0; c < title_columns; ++c)
            write_char(row[c] == '|' ? wall_glyph : static_cast<std::uint8_t>(row[c]));
        write_line_break();
    }
    randomize(time_of_day_ms());
    // Runs once more than the count says: 3 discards four numbers, 0 still discards one.
    for (int discard = tick_count_low_byte(); discard >= 0; --discard) random_below(50);
    for (int second = 1; second <= 9; ++second) {
        delay_ms(1000);
        // A key is noticed only at the end of a full second. After the ninth the loop ends anyway,
        // and `take_waiting_key` looks for the key itself.
        if (second < 9 && key_pressed()) break;
    }
    take_waiting_key();
    current_level = static_cast<std::int16_t>(random_below(50) + 1);
    load_level(current_level);
    current_player.name.assign("Tamlor R.");
    // At least the level being played: level 30 adds 0 to 19, giving 30..49. At level 50 the
    // argument is 0.
    current_player.highest_level =
        static_cast<std::uint8_t>(current_level + random_below(static_cast<std::uint16_t>(50 - current_level)));
    // Scores are indexed by level number, so entry 0 is left alone; each lies in 100..439.
    for (int level = 1; level <= current_player.highest_level; ++level)
        current_player.best_score[level] = static_cast<std::int16_t>(random_below(340) + 100);
    draw_game_screen(current_level);
    // No store function is passed, unlike in `main_loop`.
    play_level(false);
    take_waiting_key();
}

}  // namespace trulen
