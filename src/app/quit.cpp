// quit_game, and the map of every way the program ends.
//
// Whichever way it ends, the terminal is given back as it was found.
//
//   orderly end    Esc at the name, a wrong PIN, -1 at the level choice, Ctrl-C
//                  at any key wait: `quit_game` below closes the player file,
//                  sets the screen back and calls `end_program(0)`
//                  (console/runtime_error.cpp), which throws `ProgramExit`.
//                  What the game said last is lost with the game screen, so
//                  the wrong PIN leaves its words for the normal screen first
//                  (`parting_words`, console/console.h).
//   run-time error a failed file or terminal operation: `runtime_error`
//                  (console/runtime_error.cpp) writes the report through the
//                  screen, gives the terminal back with a sentence saying what
//                  went wrong (console/file_failure.h for files) and the report
//                  once more, and throws `ProgramExit` with the error number.
//   both           `run_game` (app/startup.cpp) is the one catch of
//                  `ProgramExit`: it gives the terminal back and answers the
//                  status, which `main` (app/main.cpp) returns. Nothing else
//                  catches it, so a whole game runs inside a test.
//   break signal   SIGINT, SIGTERM, SIGHUP, SIGQUIT: the handler in
//                  console/terminal.cpp restores the terminal, silences the
//                  tone and calls `_exit(255)`; it never throws. Nothing is
//                  saved then, so the main loop saves a solve before the
//                  solved signal's waits (app/main_loop.cpp).
//   too small      Ctrl-C while the terminal is too small for the picture, where
//                  no key wait of the game's can take it: the terminal device
//                  gives the terminal back and ends through `end_program(255)`,
//                  as a break does.
//   hang-up        the terminal gone (end of file or EIO): the terminal device
//                  (console/terminal.cpp) gives up on it, writes nothing more
//                  and ends through `end_program(255)`.
//   anything else  an exception of the library escaping the game: `main`
//                  catches it, gives the terminal back and returns 162.
#include "app/quit.h"

#include "app/startup.h"
#include "console/console.h"
#include "console/runtime_error.h"
#include "players/player_file.h"

namespace trulen {

void quit_game() {
    // A failing close is reported at start-up's place (0001:0010): the orderly
    // end closes what start-up opened, and belongs with it.
    close_file(player_file, Place{module::startup, 0x0010});
    goto_xy(1, 24);
    set_video_mode(saved_video_mode);
    end_program(0);
}

}  // namespace trulen
