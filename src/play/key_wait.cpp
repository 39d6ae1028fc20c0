// wait_key and show_score.
#include "play/key_wait.h"

#include "app/quit.h"
#include "console/console.h"
#include "console/keys.h"

namespace trulen {

// Reduces each key press to one byte and prints the score that the play loop keeps.
std::int16_t current_score = 0;

void reset_key_wait() { current_score = 0; }

std::uint8_t wait_key() {
    std::uint8_t key = read_key();
    // Left unread, the scan code would pass for the next key.
    if (key == key_char::extended) key = read_key();
    if (key == key_char::ctrl_c || key == key_scan::ctrl_2) quit_game();
    return key;
}

void show_score() {
    goto_xy(28, 20);
    write_number(current_score, 5);
}

}  // namespace trulen
