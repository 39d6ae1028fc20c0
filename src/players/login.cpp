// login and read_pin_code.
#include "players/login.h"

#include "app/quit.h"
#include "console/console.h"
#include "console/dialog.h"
#include "play/key_wait.h"

namespace trulen {
namespace {

// Identifies the player and leaves a filled record behind. A name that `find_player` knows gets
// its stored record and one try at the code; any other starts fresh and enters a code twice. What
// is kept and compared is a 16-bit sum over name and keys, not the keys themselves.
void text_at(std::int16_t row, const char* text) {
    goto_xy(11, row);
    write_text(text);
}

// The part of the value that the name gives, and the first key weight.
std::uint16_t name_part(const String10& name, std::uint16_t& weight) {
    auto h = static_cast<std::uint16_t>(pin_start);
    // Characters weigh by their place: "AB" adds 65 * 1 + 66 * 2 = 197, "BA" only 196.
    for (std::size_t i = name.size(); i >= 1; --i) h = static_cast<std::uint16_t>(h + name.chars[i - 1] * i);
    auto signed_h = static_cast<std::int16_t>(h);
    // Sums from 32768 up count as negative here, 65535 as -1, which shifts the weight of all four
    // keys.
    weight = static_cast<std::uint16_t>(signed_h % pin_modulus + pin_key_base);
    return h;
}

}  // namespace

std::uint16_t pin_value(const String10& name, const std::uint8_t (&keys)[4]) {
    std::uint16_t k = 0;
    std::uint16_t h = name_part(name, k);
    for (int j = 0; j < 4; ++j) h = static_cast<std::uint16_t>(h + keys[j] * static_cast<std::uint16_t>(k + j));
    return h;
}

// Keeps to the sum of `pin_value`, but takes the keys as they come: any key counts, digit or not,
// weighted k to k + 3.
std::uint16_t read_pin_code(const String10& name) {
    std::uint16_t k = 0;
    std::uint16_t h = name_part(name, k);
    for (int j = 0; j < 4; ++j) h = static_cast<std::uint16_t>(h + wait_key() * static_cast<std::uint16_t>(k + j));
    return h;
}

void login(PlayerRecord& record) {
    draw_dialog_frame();
    text_at(12, "Wer spielt nun ?");
    text_at(15, " <Esc> = Ende");
    bool abort = false;
    do {
        goto_xy(11, 13);
        read_line(record.name, abort);
        if (abort) quit_game();
    } while (record.name.size() == 0);
    player_number = find_player(record.name);
    if (player_number >= 0) {
        read_player(player_number, record, Place{module::login, 0x0001});
        text_at(15, " Geben Sie jetzt bitte");
        text_at(16, " Ihre Geheimzahl ein:");
        if (read_pin_code(record.name) == record.pin_code) return;
        text_at(14, "Tut mir leid ...");
        // Leaving the game screen takes the dialog with it: the normal
        // screen keeps the refusal and says what it was for.
        parting_words("Tut mir leid ... die Geheimzahl war falsch.");
        // Must not return: the lines below would reset a known player's record.
        quit_game();
    }
    record.highest_level = 1;
    for (int level = 1; level <= last_level; ++level) record.best_score[level] = 0;
    text_at(14, "Neuer Spieler !");
    // Two entries that differ start the pair again.
    for (;;) {
        text_at(15, " Bitte eine 4-stellige");
        text_at(16, " Geheimzahl eingeben :");
        record.pin_code = read_pin_code(record.name);
        text_at(15, " Bitte die Zahl jetzt ");
        text_at(16, " nochmal wiederholen :");
        if (read_pin_code(record.name) == record.pin_code) return;
    }
}

}  // namespace trulen
