// The run-time error report and the one way out of the program.
//
// Every failed file or screen operation ends in `runtime_error`: the report
// "Runtime error NNN at SSSS:OOOO." goes through the screen, the terminal is
// given back and shows a sentence saying what went wrong and the report once
// more, and the program ends with the error number as its status. A
// place names the source module (SSSS) and the check within it (OOOO); both are
// written into the code at each check, so a report points to the same line in
// every build.
#pragma once

#include <cstdint>

namespace trulen {

struct Place {
    std::uint16_t module;
    std::uint16_t check;
};

// Module numbers of the places. One per source file that checks anything.
namespace module {
inline constexpr std::uint16_t startup = 0x0001;
inline constexpr std::uint16_t main_loop = 0x0002;
inline constexpr std::uint16_t title = 0x0003;
inline constexpr std::uint16_t terminal = 0x0010;
inline constexpr std::uint16_t files = 0x0011;
inline constexpr std::uint16_t level_file = 0x0020;
inline constexpr std::uint16_t game_screen = 0x0021;
inline constexpr std::uint16_t play = 0x0030;
inline constexpr std::uint16_t player_file = 0x0040;
inline constexpr std::uint16_t ranking = 0x0041;
inline constexpr std::uint16_t login = 0x0042;
}  // namespace module

// Error numbers the program reports besides the mapped operating-system codes.
namespace error {
inline constexpr int invalid_argument = 1;
inline constexpr int file_not_found = 2;
inline constexpr int access_denied = 5;
inline constexpr int read_short = 100;
inline constexpr int write_short = 101;
inline constexpr int device_not_ready = 152;  // no terminal, or one too small for the game
inline constexpr int device_write_fault = 160;
inline constexpr int device_read_fault = 161;
inline constexpr int hardware_failure = 162;  // any errno without a number of its own
inline constexpr int range_check = 201;       // a level record without a start cell
}  // namespace error

// What `run_game` (app/startup.cpp) catches: the status the program ends with.
// Thrown by the orderly end and by a fatal error alike, so a whole game can run
// inside a test.
struct ProgramExit {
    int status;
};

// Maps an errno value onto the DOS error number the report shows.
int dos_error_from_errno(int errno_value);

// "Runtime error 002 at 0011:0003." without the line break.
void format_report(char (&out)[40], int number, Place place);

// Reports the error and ends the program with `number` as its status. The
// normal screen shows `sentence` before the report: one sentence for the
// player saying what went wrong, naming the file with its folder or the
// device (our own words; a folder's name is the only outside text in it).
// Null only where the player was told already.
[[noreturn]] void runtime_error(int number, Place place, const char* sentence);

// Ends the program with `status`; nothing more is written or tidied.
[[noreturn]] void end_program(int status);

}  // namespace trulen
