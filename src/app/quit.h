// The one orderly way out, which the key wait, the login and the level choice
// reach up to. app/quit.cpp lists every way the program ends.
#pragma once

namespace trulen {

// Closes the player file, gives the screen back and ends with status 0.
[[noreturn]] void quit_game();

}  // namespace trulen
