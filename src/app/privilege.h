// The one thing the program does with the group it may be installed with
// (setgid games): open the machine's player file. Everything else runs with
// the player's own ids only.
#pragma once

namespace trulen {

// The machine's player file, compiled in: never a name the player chooses.
extern const char* const machine_player_file_name;

// The first thing the program does, before it reads the environment, the
// locale or the terminal and before the sound library is asked anything:
// opens the machine's player file when `machine_file_wanted` (with whatever
// group the program was started with, never following a link) and hands it to
// start-up; then gives every id it did not start with up for good and stays
// out of reach of the player's debuggers, so the descriptor stays the
// program's own. Answers 0, or the status to end with when the ids could not
// be given up (a sentence on standard error says so).
int enter_as_player(bool machine_file_wanted);

}  // namespace trulen
