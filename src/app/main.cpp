// The program's entry: the game on the terminal it was started from, or the
// answer to --help and --version, as a command-line program gives it.
#include <cstdio>
#include <cstring>
#include <exception>

#include "app/startup.h"
#include "console/console.h"
#include "console/terminal.h"

namespace {

// The game's texts are German; kept to ASCII, which every terminal shows.
constexpr const char* usage =
    "Aufruf: trulen [--help | --version]\n"
    "Trulen " TRULEN_VERSION ", ein Lagerhausspiel fuer das Textterminal: Schieben Sie\n"
    "die Trulen auf ihre Lagerplaetze. Gespielt wird mit trulen.dat und\n"
    "spieler.dat im aktuellen Ordner, in einem Terminal von mindestens\n"
    "40 x 24 Zeichen.\n"
    "TRULEN_SOUND=off schaltet die Toene ab; TRULEN_SOUND=on schaltet sie auch\n"
    "ueber ssh ein.\n"
    "  --help     zeigt diese Hilfe\n"
    "  --version  zeigt die Version\n"
    "Mehr dazu: man trulen\n";

constexpr const char* version = "trulen " TRULEN_VERSION "\n";

// 0 once `text` is on standard output, 1 when it cannot be written there.
int answer(const char* text) {
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) return 1;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return answer(usage);
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return answer(version);
    if (argc > 1) {
        // The argument itself is not repeated: it could hold bytes a terminal takes as commands.
        std::fputs("trulen: unbekanntes Argument; das Spiel kennt nur --help und --version.\n", stderr);
        return 2;
    }
    trulen::TerminalDevice terminal;
    try {
        return trulen::run_game(terminal);
    } catch (const std::exception&) {
        // Nothing of the game throws this; should it ever, the terminal still comes back.
        trulen::console_restore();
        return 162;
    }
}
