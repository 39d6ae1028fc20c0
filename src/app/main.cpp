// The program's entry: the game on the terminal it was started from, the
// answer to --help and --version as a command-line program gives it, or the
// import of an old player file into the machine's.
#include <cstdio>
#include <cstring>
#include <exception>

#include "app/privilege.h"
#include "app/startup.h"
#include "console/console.h"
#include "console/terminal.h"
#include "players/player_file.h"

namespace {

// The game's texts are German; kept to ASCII, which every terminal shows.
constexpr const char* usage =
    "Aufruf: trulen [--help | --version | --import DATEI]\n"
    "Trulen " TRULEN_VERSION
    ", ein Lagerhausspiel fuer das Textterminal: Schieben Sie\n"
    "die Trulen auf ihre Lagerplaetze. Gespielt wird mit trulen.dat und\n"
    "spieler.dat im aktuellen Ordner, in einem Terminal von mindestens\n"
    "40 x 24 Zeichen.\n"
    "TRULEN_SOUND=off schaltet die Toene ab; TRULEN_SOUND=on schaltet sie auch\n"
    "ueber ssh ein.\n"
    "  --help          zeigt diese Hilfe\n"
    "  --version       zeigt die Version\n"
    "  --import DATEI  fuegt die Spieler einer alten spieler.dat der\n"
    "                  Spielerdatei des Rechners hinzu (fuer die Verwaltung)\n"
    "Mehr dazu: man trulen\n";

constexpr const char* version = "trulen " TRULEN_VERSION "\n";

// The argument itself is never repeated: it could hold bytes a terminal takes as commands.
constexpr const char* unknown_argument =
    "trulen: unbekanntes Argument; das Spiel kennt nur --help, --version und --import DATEI.\n";

// What the command line asks for. The launcher adds the two options of the
// installed game: the level file to read in place, and the machine's player
// file in place of one in the current folder.
struct Command {
    enum class Kind { Play, Help, Version, Import, Unknown } kind = Kind::Play;
    const char* level_file = nullptr;
    bool machine_player_file = false;
    const char* import_file = nullptr;
};

// Only compares strings: it runs before the program has given up its group.
Command parse(int argc, char** argv) {
    Command command;
    auto is = [&](int i, const char* option) { return std::strcmp(argv[i], option) == 0; };
    if (argc == 2 && is(1, "--help")) command.kind = Command::Kind::Help;
    if (argc == 2 && is(1, "--version")) command.kind = Command::Kind::Version;
    if (argc == 3 && is(1, "--import")) {
        command.kind = Command::Kind::Import;
        command.import_file = argv[2];
    }
    if (command.kind != Command::Kind::Play) return command;
    for (int i = 1; i < argc; ++i) {
        if (is(i, "--level-file") && i + 1 < argc && command.level_file == nullptr) {
            command.level_file = argv[++i];
        } else if (is(i, "--machine-player-file") && !command.machine_player_file) {
            command.machine_player_file = true;
        } else {
            command.kind = Command::Kind::Unknown;
            break;
        }
    }
    if (command.kind == Command::Kind::Unknown) {
        command.level_file = nullptr;
        command.machine_player_file = false;
    }
    return command;
}

// 0 once `text` is on standard output, 1 when it cannot be written there.
int answer(const char* text) {
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) return 1;
    return 0;
}

// The old file's players appended to the machine's. Both files are opened as
// whoever runs this: the machine's then only for its administrator.
int import_into_machine_file(const char* source_name) {
    using namespace trulen;
    RecordFile source;
    if (int failure =
            try_open_file(player_file, machine_player_file_name, player_record_size, Access::ReadWrite, Links::Never);
        failure != 0) {
        std::fprintf(stderr, "trulen: Die Spielerdatei des Rechners ist nicht zu oeffnen (Fehler %d): %s\n",
                     dos_error_from_errno(failure), machine_player_file_name);
        return dos_error_from_errno(failure);
    }
    if (int failure = try_open_file(source, source_name, player_record_size, Access::ReadOnly); failure != 0) {
        std::fprintf(stderr, "trulen: Die alte Spielerdatei ist nicht zu oeffnen (Fehler %d).\n",
                     dos_error_from_errno(failure));
        return dos_error_from_errno(failure);
    }
    try {
        PlayerImport counts = import_players(source);
        close_file(player_file, Place{module::player_file, 0x0039});
        std::printf("trulen: %d Spieler hinzugefuegt, %d schon vorhanden und ausgelassen.\n",
                    static_cast<int>(counts.taken), static_cast<int>(counts.known));
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const ProgramExit& exit) {
        std::fprintf(stderr, "trulen: Das Hinzufuegen ist mit Fehler %d abgebrochen; %s\n", exit.status,
                     exit.status == error::read_short
                         ? "die alte Spielerdatei ist beschaedigt, nichts wurde hinzugefuegt."
                         : "jeder schon geschriebene Spieler ist ganz in der Datei.");
        return exit.status;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Command command = parse(argc, argv);
    // Before anything else: whatever group the program was installed with
    // serves this one open and is then gone.
    if (int status = trulen::enter_as_player(command.machine_player_file); status != 0) return status;
    switch (command.kind) {
    case Command::Kind::Help: return answer(usage);
    case Command::Kind::Version: return answer(version);
    case Command::Kind::Import: return import_into_machine_file(command.import_file);
    case Command::Kind::Unknown: std::fputs(unknown_argument, stderr); return 2;
    case Command::Kind::Play: break;
    }
    if (command.level_file != nullptr) trulen::use_level_file(command.level_file);
    trulen::TerminalDevice terminal;
    try {
        return trulen::run_game(terminal);
    } catch (const std::exception&) {
        // Nothing of the game throws this; should it ever, the terminal still comes back.
        trulen::console_restore();
        return 162;
    }
}
