// The console unit's eight operations and its text output, over the device
// chosen at start.
#include "console/console.h"

#include <cstdio>
#include <cstring>

#include "console/runtime_error.h"

namespace trulen {

// Keeps the picture in memory and hands it to the device only at certain moments: before a key is
// polled or taken, before a delay, and on leaving the game screen or reporting a fatal error. Text
// written between those points is not yet presented. A device must be set before the operations
// that use it; only the two restoring functions at the end accept its absence.
std::uint16_t previous_video_mode = 0;
std::uint8_t pending_scan_code = 0;

namespace {

Device* device = nullptr;
ScreenModel model;
const char* farewell = nullptr;  // see parting_words

}  // namespace

void set_console_device(Device* d) { device = d; }
Device& console_device() { return *device; }
ScreenModel& screen() { return model; }

void reset_console() {
    previous_video_mode = 0;
    pending_scan_code = 0;
    model = ScreenModel{};
    farewell = nullptr;
}

void set_video_mode(std::uint16_t mode) {
    // Asked before the switch below changes the answer.
    previous_video_mode = device->game_screen_active() ? 1 : 3;
    // Only the low byte chooses: 0x0101 enters the game screen just as 1 does.
    if ((mode & 0xFF) == 1) {
        model.clear();
        model.set_cursor(0, 0);
        if (int failure = device->enter_game_screen(); failure != 0)
            runtime_error(failure, Place{module::terminal, 0x0001}, nullptr);  // the device has said why
    } else {
        // The last writes are presented while the game screen is still there to show them.
        device->present(model);
        device->leave_game_screen();
        if (farewell != nullptr) device->restore(farewell, nullptr);
        // Spent once, so a later mode change does not repeat the sentence.
        farewell = nullptr;
    }
}

void clear_screen() {
    model.clear();
    model.set_cursor(0, 0);
}

void goto_xy(std::int16_t column, std::int16_t row) {
    // The BIOS takes the low byte of column - 1 and row - 1.
    model.set_cursor(static_cast<std::uint8_t>(column - 1), static_cast<std::uint8_t>(row - 1));
}

bool key_pressed() {
    device->present(model);
    return device->key_waiting(model);
}

std::uint8_t read_key() {
    // An extended key takes two calls: the first returns its marker character, the second this
    // stored scan code, without presenting or waiting.
    if (pending_scan_code != 0) {
        std::uint8_t scan = pending_scan_code;
        pending_scan_code = 0;
        return scan;
    }
    device->present(model);
    Key key = device->take_key(model);
    if (key.character == key_char::extended) pending_scan_code = key.scan;
    return key.character;
}

void delay_ms(std::uint16_t ms) {
    device->present(model);
    // A monotonic clock: there is no midnight to cross.
    device->sleep_until(device->now_ms() + ms, model);
}

void sound_on(std::uint16_t frequency) { device->tone_on(frequency); }
void sound_off() { device->tone_off(); }

std::uint32_t time_of_day_ms() { return device->time_of_day_ms(); }
std::uint8_t tick_count_low_byte() { return static_cast<std::uint8_t>(device->tick_count() & 0xFF); }

void write_text(std::string_view text, int width) {
    // 42 at width 6 gets four spaces; a text longer than the width makes `pad` negative and gets
    // none.
    for (int pad = width - static_cast<int>(text.size()); pad > 0; --pad) model.teletype(' ');
    for (char c : text) model.teletype(static_cast<std::uint8_t>(c));
}

void write_char(std::uint8_t character) { model.teletype(character); }

void write_number(std::int32_t value, int width) {
    // The longest value, -2147483648, needs 11 characters and the closing zero.
    char digits[16];
    int length = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
    write_text(std::string_view(digits, static_cast<std::size_t>(length)), width);
}

void write_line_break() {
    model.teletype(13);
    model.teletype(10);
}

void write_glyphs(const std::uint8_t* bytes, std::size_t length, int width) {
    for (int pad = width - static_cast<int>(length); pad > 0; --pad) model.put_glyph(' ');
    for (std::size_t i = 0; i < length; ++i) model.put_glyph(bytes[i]);
}

void write_beside(Side side, std::int16_t row, std::string_view text) { model.set_beside(side, row - 1, text); }

void clear_beside() {
    for (Side side : {Side::Left, Side::Right})
        for (int row = 0; row < SideText::rows; ++row) model.set_beside(side, row, {});
}

void console_report_and_restore(const char* report, const char* sentence) {
    // Written before the device test, so without a device the report still reaches the model.
    write_text(report);
    write_line_break();
    if (device == nullptr) return;
    device->tone_off();
    device->present(model);
    // The sentence is for the normal screen alone: the game screen keeps the
    // report as the design has it.
    device->restore(sentence, report);
}

void console_restore() {
    if (device == nullptr) return;
    device->tone_off();
    device->restore(nullptr, nullptr);
}

// Keeps the pointer, not a copy, until the game screen is left.
void parting_words(const char* sentence) { farewell = sentence; }

}  // namespace trulen
