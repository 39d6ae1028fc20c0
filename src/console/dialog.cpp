// draw_dialog_frame and read_line.
#include "console/dialog.h"

#include "console/console.h"
#include "console/keys.h"
#include "play/key_wait.h"

namespace trulen {
namespace {

// The three row strings are each 28 characters wide, so a row begun at column 8 covers columns
// 8..35 completely and wipes what stood there.
constexpr const char* blank_row = "                            ";
constexpr const char* rule_row = "  ------------------------  ";
constexpr const char* side_row = " |                        | ";

}  // namespace

void draw_dialog_frame() {
    for (std::int16_t row = 9; row <= 19; ++row) {
        goto_xy(8, row);
        write_text(row == 9 || row == 19 ? blank_row : row == 10 || row == 18 ? rule_row : side_row);
    }
}

void read_line(String10& text, bool& abort) {
    abort = false;
    // One-based place of the next character, kept within 1..11: a, b, Backspace, Enter takes it 1,
    // 2, 3, 2 and gives length 1, while b stays in chars[1].
    int p = 1;
    std::uint8_t key;
    do {
        key = wait_key();
        if (key == key_char::escape) {
            abort = true;
        } else if (key == key_char::backspace) {
            if (p > 1) {
                --p;
                write_char(8);  // the teletype's step back, which erases nothing
            }
        } else if (key >= 32 && key <= 125 && p <= 10) {
            text.chars[p - 1] = key;
            ++p;
            write_char(key);
        }
    } while (key != key_char::enter && !abort);
    // Esc comes through here as well, so the length is valid even after an abort.
    text.length = static_cast<std::uint8_t>(p - 1);
}

}  // namespace trulen
