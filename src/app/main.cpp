// The program's entry: the game on the terminal it was started from.
#include <cstdio>
#include <exception>

#include "app/startup.h"
#include "console/console.h"
#include "console/terminal.h"

int main() {
    trulen::TerminalDevice terminal;
    try {
        return trulen::run_game(terminal);
    } catch (const std::exception&) {
        // Nothing of the game throws this; should it ever, the terminal still comes back.
        trulen::console_restore();
        return 162;
    }
}
