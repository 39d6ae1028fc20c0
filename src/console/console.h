// The console unit: the eight operations through which the game reaches the
// screen, the keyboard, the clock and the speaker, and the text output that
// stands in for the standard output stream.
//
// Who calls what: start-up sets the video mode and `quit_game` sets it back;
// everything that draws uses `clear_screen`, `goto_xy` and the writes; the
// title and the autopilot poll `key_pressed`; `wait_key` alone calls
// `read_key`, except the title and the demo, which take their ending key.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/device.h"

namespace trulen {

// The video mode that was active before the last `set_video_mode`.
extern std::uint16_t previous_video_mode;
// The scan code of an extended key whose 0 `read_key` has returned, or 0.
extern std::uint8_t pending_scan_code;

// The device every operation works on. Chosen once at start; the pointer
// stays valid for the whole run.
void set_console_device(Device* device);
Device& console_device();
// The screen model the text goes to (tests read it).
ScreenModel& screen();
// Back to the state of a program that has just started.
void reset_console();

void set_video_mode(std::uint16_t mode);
void clear_screen();
void goto_xy(std::int16_t column, std::int16_t row);
bool key_pressed();
std::uint8_t read_key();
void delay_ms(std::uint16_t ms);
void sound_on(std::uint16_t frequency);
void sound_off();

// The clock readings the demo seeds its random numbers from.
std::uint32_t time_of_day_ms();
std::uint8_t tick_count_low_byte();

// Text output. Controls act (7 rings, 8 steps back, CR, LF) in the program's
// own texts; a width right-justifies with leading spaces, a longer value is
// written whole.
void write_text(std::string_view text, int width = 0);
void write_char(std::uint8_t character);
void write_number(std::int32_t value, int width = 0);
void write_line_break();
// Text that came from a data file: every byte a glyph, none a control.
void write_glyphs(const std::uint8_t* bytes, std::size_t length, int width = 0);

// Text beside the picture, which only a terminal with room for a whole side
// shows (see SideText): row 1 to 25 as the picture's rows, each byte a glyph.
// `clear_screen` clears it with the picture; `clear_beside` alone.
void write_beside(Side side, std::int16_t row, std::string_view text);
void clear_beside();

// The report of a fatal error: through the screen, then the terminal given
// back and, where they stay readable, `sentence` (when given) and the report
// once more, each on a line of its own.
void console_report_and_restore(const char* report, const char* sentence);
// A sentence for the normal screen once the game screen is left in order:
// what the game said last stays readable after its end. `sentence` must
// live to the end of the program (a text of the program's own).
void parting_words(const char* sentence);
// The terminal given back on the way out, without a report.
void console_restore();

}  // namespace trulen
