// Start-up and the whole run of the game on a console device.
#pragma once

#include <cstdint>

#include "console/device.h"
#include "console/files.h"

namespace trulen {

extern std::uint16_t saved_video_mode;

// Where start-up finds its two files. Unless told otherwise, as the game
// always did: "trulen.dat" and "spieler.dat" in the current folder.
//
// The level file at `path` instead, opened as the player (the installed
// one, which is read in place and never copied).
void use_level_file(const char* path);
// The player file opened before the program gave up its group (the
// machine's), or the errno its open failed with; start-up neither creates it
// nor opens anything else in its place.
void use_opened_player_file(RecordFile file, int failure);

// Runs the game on `device` from start-up to its end; answers the exit status.
int run_game(Device& device);

// Every program-wide variable back to zero, as at the start of a run.
//
// The program-wide state, each piece defined in the one file that owns it
// and changed only by those named:
//
//   saved_video_mode      app/startup.cpp: set at start, read by quit_game
//   the two files' names, app/startup.cpp: set by the entry before the run,
//     the machine's player  read by start-up
//     file opened early
//   current_level         app/main_loop.cpp: the main loop and the level
//                         choice; the demo sets it for its one level
//   level_end             app/main_loop.cpp: what the store after a level
//                         found; the main loop, at each level's start
//   current_player        players/player_file.cpp: the login, the main loop
//                         and the demo; everything else only reads it
//   player_number         players/player_file.cpp: the login and save_player
//   player_file           players/player_file.cpp: opened at start, closed
//                         by quit_game
//   level_file            board/level_file.cpp: opened at start, read by
//                         load_level
//   board, player_column, board/board.cpp: load_level and the play loop;
//     player_row          the tables and the frame are set once at start
//   current_score         play/key_wait.cpp: the play loop; the main loop
//                         reads the final score
//   the random generator  play/random.cpp: seeded and drawn by the demo and
//                         its autopilot only
//   previous_video_mode,  console/console.cpp: set_video_mode and read_key;
//     pending_scan_code,  the device chosen once at start, the screen model
//     device, screen      written by every text output
//
// The terminal's own state (line settings, what the signal handlers share)
// lives in console/terminal.cpp with the one device that uses it. A ranking
// list is no program-wide state: each one is built where it is shown.
void reset_program_state();

}  // namespace trulen
