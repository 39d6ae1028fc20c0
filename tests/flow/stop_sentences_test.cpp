// Every way the game stops with the run-time error report, each at its own
// place: the report and the status as they always were, and before the report
// on the normal screen one sentence that says what went wrong with which file
// (with its folder). Each case runs a whole game in a child process, which may
// take other rights, a size limit or a mount of its own first.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "console/console.h"
#include "console/terminal.h"
#include "file_faults.h"
#include "fixtures.h"
#include "scripted_device.h"

namespace trulen {
namespace {

using testing::become_nobody;
using testing::level_from_text;
using testing::make_player;
using testing::make_socket;
using testing::mount_folder_read_only;
using testing::ScriptedDevice;
using testing::TempFolder;
using testing::write_bytes;

// The child's answer when this machine cannot set the case up.
constexpr int cannot_set_up = 77;

LevelRecord good_level() { return level_from_text({"#####", "#@$.#", "#####"}); }

std::vector<std::uint8_t> players(const std::vector<PlayerRecord>& records, std::size_t extra_bytes = 0) {
    std::vector<std::uint8_t> bytes;
    for (const PlayerRecord& record : records) {
        PlayerBytes b = encode_player(record);
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    bytes.resize(bytes.size() + extra_bytes, 0x41);
    return bytes;
}

void append_byte(const char* name) {
    FILE* out = std::fopen(name, "ab");
    if (out == nullptr) return;
    std::fputc('x', out);
    std::fclose(out);
}

// ---- What each case prepares, in the fresh current folder -------------------

void levels() { testing::write_level_file({good_level()}); }
void no_level_file() {}
void level_file_a_folder() { ASSERT_EQ(::mkdir("trulen.dat", 0755), 0); }
void level_file_a_fifo() { ASSERT_EQ(::mkfifo("trulen.dat", 0644), 0); }
void level_file_a_socket() { make_socket("trulen.dat"); }
void level_file_a_device() { ASSERT_EQ(::symlink("/dev/zero", "trulen.dat"), 0); }
void level_file_short() { testing::write_level_file({good_level()}, 49); }
void level_7_without_start() {
    std::vector<LevelRecord> all(50, good_level());
    all[6] = level_from_text({"#####", "# $.#", "#####"});
    std::vector<std::uint8_t> bytes;
    for (const LevelRecord& level : all) bytes.insert(bytes.end(), level.begin(), level.end());
    write_bytes("trulen.dat", bytes);
}
void player_file_a_folder() {
    levels();
    ASSERT_EQ(::mkdir("spieler.dat", 0755), 0);
}
void player_file_a_fifo() {
    levels();
    ASSERT_EQ(::mkfifo("spieler.dat", 0644), 0);
}
void player_file_a_socket() {
    levels();
    make_socket("spieler.dat");
}
void player_file_a_device() {
    levels();
    ASSERT_EQ(::symlink("/dev/null", "spieler.dat"), 0);
}
void player_file_a_link_to_nowhere() {
    levels();
    ASSERT_EQ(::symlink("share/spieler.dat", "spieler.dat"), 0);
}
void player_file_a_link_to_itself() {
    levels();
    ASSERT_EQ(::symlink("spieler.dat", "spieler.dat"), 0);
}
void player_file_a_link_in_a_group_folder() {
    levels();
    write_bytes("someones.dat", std::vector<std::uint8_t>(128, 0x5A));
    ASSERT_EQ(::symlink("someones.dat", "spieler.dat"), 0);
    ASSERT_EQ(::chmod(".", 02770), 0);
}
const PlayerRecord anna = make_player("Anna", 3, {230, 180}, 4711);
void anna_stored() {
    levels();
    write_bytes("spieler.dat", players({anna}));
}
void anna_and_one_byte() {
    levels();
    write_bytes("spieler.dat", players({anna}, 1));
}
void two_players_and_a_part() {
    levels();
    write_bytes("spieler.dat", players({anna, make_player("Bert", 2, {310}, 815)}, 50));
}
void a_stray_byte_alone() {
    levels();
    write_bytes("spieler.dat", {0x0A});
}
void readable_to_all() {
    anna_stored();
    ASSERT_EQ(::chmod(".", 0755), 0);
}

// ---- What the child does before the game, with the folder's path --------------

int as_nobody() { return become_nobody() ? 0 : cannot_set_up; }

// Another user's player file, readable but not writable.
int player_file_of_another_user(const std::string&) {
    if (::chmod("spieler.dat", 0444) != 0) return cannot_set_up;
    if (as_nobody() != 0) return cannot_set_up;
    return ::access("spieler.dat", W_OK) == 0 ? cannot_set_up : 0;
}

// A level file nobody may read.
int level_file_unreadable(const std::string&) {
    if (::chmod("trulen.dat", 0) != 0) return cannot_set_up;
    if (as_nobody() != 0) return cannot_set_up;
    return ::access("trulen.dat", R_OK) == 0 ? cannot_set_up : 0;
}

// A folder where the player may not make the player file.
int folder_of_another_user(const std::string&) {
    if (::unlink("spieler.dat") != 0) return cannot_set_up;
    if (as_nobody() != 0) return cannot_set_up;
    return ::access(".", W_OK) == 0 ? cannot_set_up : 0;
}

// The folder mounted read-only in a mount namespace of the child's own.
int read_only_mount(const std::string& folder) {
    if (!mount_folder_read_only(folder)) return cannot_set_up;
    return ::access("spieler.dat", W_OK) == 0 ? cannot_set_up : 0;
}

// A disk of two pages over the folder, which the level file fills.
int full_disk(const std::string& folder) {
    const char* path = folder.c_str();
    if (::unshare(CLONE_NEWNS) != 0) return cannot_set_up;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return cannot_set_up;
    if (::mount("tmpfs", path, "tmpfs", 0, "size=8k") != 0) return cannot_set_up;
    if (::chdir(path) != 0) return cannot_set_up;
    testing::write_level_file({good_level()});
    return std::filesystem::file_size("trulen.dat") == 50 * level_record_size ? 0 : cannot_set_up;
}

// No player file may grow past its 128 bytes (the game ignores the signal, as
// it does on the terminal, so the write answers EFBIG).
int size_limit(const std::string&) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
        128, 128
    };
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? 0 : cannot_set_up;
}

// ---- The keys, and what happens to the files meanwhile ------------------------

// The title and the demo ended by a key each, Esc at the login.
void keys_to_the_login(ScriptedDevice& dev) { dev.enter().enter().esc(); }

// A new player who leaves level 1 at once: its score is better than none, so
// it is saved, the new player's first save, an append.
void new_player_leaves_level_one(ScriptedDevice& dev) {
    dev.enter().enter().type("Neu").enter().type("12341234").esc().type("-1").enter();
}

// `change` done to the files at the first moment the device reports `event`.
template <void (*change)()>
void at_first(ScriptedDevice& dev, const char* event, void (*keys)(ScriptedDevice&)) {
    keys(dev);
    dev.on_event = [event, done = false](const std::string& happened) mutable {
        if (done || happened != event) return;
        done = true;
        change();
    };
}

void grow_by_a_byte() { append_byte("spieler.dat"); }

// A byte appended by another program while the title shows: the demo's game
// screen, the first to read the whole file, finds it.
void broken_during_the_title(ScriptedDevice& dev) { at_first<grow_by_a_byte>(dev, "wait 1000", keys_to_the_login); }
// While the ranking list shows: the login's look-up of a new name finds it.
void broken_during_the_ranking_list(ScriptedDevice& dev) {
    at_first<grow_by_a_byte>(dev, "wait 700", [](ScriptedDevice& d) { d.enter().enter().type("Neu").enter(); });
}
// ---- The table ------------------------------------------------------------------

struct Stop {
    const char* name;
    void (*prepare)();
    int (*take_rights)(const std::string& folder);  // null: none
    void (*script)(ScriptedDevice&);
    int status;
    const char* report;
    const char* sentence;  // "@" stands for the folder; "" where the game says none
};

void PrintTo(const Stop& s, std::ostream* out) { *out << s.name; }

std::string with_folder(const std::string& sentence, const std::string& folder) {
    std::string out;
    for (char c : sentence) {
        if (c == '@')
            out += folder;
        else
            out += c;
    }
    return out;
}

// "sentence\nreport" as the child's game gave them; the sentence "" where none came.
std::string run_in_child(const Stop& stop, const std::string& folder, int& status) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return "no pipe";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_fds[0]);
        if (stop.take_rights != nullptr) {
            if (int failure = stop.take_rights(folder); failure != 0) ::_exit(failure);
        }
        int result = 99;
        ScriptedDevice dev;
        try {
            stop.script(dev);
            reset_program_state();
            result = run_game(dev);
        } catch (...) {
            ::_exit(98);
        }
        std::string message = (dev.sentences.empty() ? "" : dev.sentences.back()) + "\n";
        for (const std::string& report : dev.reports) message += report;
        if (dev.sentences.size() > 1) message += "\nmore than one sentence";
        std::size_t done = 0;
        while (done < message.size()) {
            ssize_t put = ::write(pipe_fds[1], message.data() + done, message.size() - done);
            if (put <= 0) break;
            done += static_cast<std::size_t>(put);
        }
        ::_exit(result);
    }
    ::close(pipe_fds[1]);
    std::string message;
    char buffer[512];
    for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        message.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe_fds[0]);
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return message;
}

class StopsWithASentence : public ::testing::TestWithParam<Stop> {};

TEST_P(StopsWithASentence, NamesTheFileWithItsFolderBeforeTheReport) {
    const Stop& stop = GetParam();
    TempFolder folder{TempFolder::entered};
    stop.prepare();
    if (HasFatalFailure()) return;
    const std::string path = std::filesystem::current_path().string();
    int status = -1;
    std::string message = run_in_child(stop, path, status);
    if (status == cannot_set_up) GTEST_SKIP() << "this machine cannot set the case up";
    EXPECT_EQ(status, stop.status) << message;
    EXPECT_EQ(message, with_folder(stop.sentence, path) + "\n" + stop.report);
}

const Stop stops[] = {
    // The level file at start.
    {"level_file_missing", no_level_file, nullptr, keys_to_the_login, 2, "Runtime error 002 at 0001:0001.",
     "Trulen kann @/trulen.dat nicht oeffnen: die Datei fehlt."},
    {"level_file_a_folder", level_file_a_folder, nullptr, keys_to_the_login, 5, "Runtime error 005 at 0001:0001.",
     "Trulen kann @/trulen.dat nicht oeffnen: dort steht ein Ordner, keine Datei."},
    {"level_file_a_fifo", level_file_a_fifo, nullptr, keys_to_the_login, 5, "Runtime error 005 at 0001:0001.",
     "Trulen kann @/trulen.dat nicht oeffnen: dort steht eine benannte Pipe (FIFO), keine Datei."},
    {"level_file_a_socket", level_file_a_socket, nullptr, keys_to_the_login, 5, "Runtime error 005 at 0001:0001.",
     "Trulen kann @/trulen.dat nicht oeffnen: dort steht ein Socket, keine Datei."},
    {"level_file_a_device", level_file_a_device, nullptr, keys_to_the_login, 5, "Runtime error 005 at 0001:0001.",
     "Trulen kann @/trulen.dat nicht oeffnen: dort steht ein Geraet, keine Datei."},
    {"level_file_unreadable", levels, level_file_unreadable, keys_to_the_login, 5, "Runtime error 005 at 0001:0001.",
     "Trulen kann @/trulen.dat nicht oeffnen: der Zugriff ist nicht erlaubt."},
    {"level_file_of_49_levels", level_file_short, nullptr, keys_to_the_login, 100, "Runtime error 100 at 0020:0005.",
     "Ebene 50 fehlt in @/trulen.dat: die Datei hat nur 49 ganze Ebenen."},
    {"level_7_without_a_start", level_7_without_start, nullptr, keys_to_the_login, 201,
     "Runtime error 201 at 0020:0006.", "Ebene 7 in @/trulen.dat hat kein Startfeld."},
    // The player file at start.
    {"player_file_a_folder", player_file_a_folder, nullptr, keys_to_the_login, 5, "Runtime error 005 at 0001:0002.",
     "Trulen kann @/spieler.dat nicht oeffnen: dort steht ein Ordner, keine Datei."},
    {"player_file_a_fifo", player_file_a_fifo, nullptr, keys_to_the_login, 5, "Runtime error 005 at 0001:0002.",
     "Trulen kann @/spieler.dat nicht oeffnen: dort steht eine benannte Pipe (FIFO), keine Datei."},
    {"player_file_a_socket", player_file_a_socket, nullptr, keys_to_the_login, 5, "Runtime error 005 at 0001:0002.",
     "Trulen kann @/spieler.dat nicht oeffnen: dort steht ein Socket, keine Datei."},
    {"player_file_a_device", player_file_a_device, nullptr, keys_to_the_login, 5, "Runtime error 005 at 0001:0002.",
     "Trulen kann @/spieler.dat nicht oeffnen: dort steht ein Geraet, keine Datei."},
    {"player_file_a_link_in_a_group_folder", player_file_a_link_in_a_group_folder, nullptr, keys_to_the_login, 5,
     "Runtime error 005 at 0001:0002.",
     "Trulen kann @/spieler.dat nicht oeffnen: dort steht ein symbolischer Verweis in einem Ordner, in dem auch "
     "andere schreiben duerfen, und dem folgt Trulen nicht."},
    {"player_file_a_link_to_itself", player_file_a_link_to_itself, nullptr, keys_to_the_login, 3,
     "Runtime error 003 at 0001:0002.",
     "Trulen kann @/spieler.dat nicht oeffnen: ihre symbolischen Verweise fuehren im Kreis."},
    {"player_file_of_another_user", readable_to_all, player_file_of_another_user, keys_to_the_login, 5,
     "Runtime error 005 at 0001:0002.", "Trulen kann @/spieler.dat nicht oeffnen: der Zugriff ist nicht erlaubt."},
    {"player_file_on_a_read_only_mount", readable_to_all, read_only_mount, keys_to_the_login, 5,
     "Runtime error 005 at 0001:0002.", "Trulen kann @/spieler.dat nicht oeffnen: das Laufwerk ist schreibgeschuetzt."},
    {"player_file_a_link_to_nowhere", player_file_a_link_to_nowhere, nullptr, keys_to_the_login, 5,
     "Runtime error 005 at 0001:0003.",
     "Trulen kann @/spieler.dat nicht anlegen: dort steht ein Verweis auf eine Datei, die es nicht gibt."},
    {"folder_of_another_user", readable_to_all, folder_of_another_user, keys_to_the_login, 5,
     "Runtime error 005 at 0001:0003.",
     "Trulen kann @/spieler.dat nicht anlegen: in ihrem Ordner darf Trulen keine Datei anlegen."},
    {"player_file_one_byte_too_long", anna_and_one_byte, nullptr, keys_to_the_login, 100,
     "Runtime error 100 at 0040:0023.",
     "Die Spielerdatei @/spieler.dat ist beschaedigt: sie ist 129 Bytes lang, also keine ganze Zahl von "
     "Datensaetzen zu 128 Bytes, und haelt 1 ganzen Datensatz; der Befehl truncate -s 128 @/spieler.dat behaelt "
     "ihn."},
    {"player_file_two_records_and_a_part", two_players_and_a_part, nullptr, keys_to_the_login, 100,
     "Runtime error 100 at 0040:0023.",
     "Die Spielerdatei @/spieler.dat ist beschaedigt: sie ist 306 Bytes lang, also keine ganze Zahl von "
     "Datensaetzen zu 128 Bytes, und haelt 2 ganze Datensaetze; der Befehl truncate -s 256 @/spieler.dat behaelt "
     "sie alle."},
    {"player_file_a_stray_byte", a_stray_byte_alone, nullptr, keys_to_the_login, 100, "Runtime error 100 at 0040:0023.",
     "Die Spielerdatei @/spieler.dat ist beschaedigt: sie ist 1 Byte lang, also keine ganze Zahl von "
     "Datensaetzen zu 128 Bytes, und haelt 0 ganze Datensaetze; der Befehl truncate -s 0 @/spieler.dat behaelt "
     "sie alle."},
    // The player file broken while the game runs.
    {"player_file_broken_during_the_title", anna_stored, nullptr, broken_during_the_title, 100,
     "Runtime error 100 at 0021:0001.",
     "Trulen kann @/spieler.dat nicht lesen: die Datei endet mitten in einem Datensatz."},
    {"player_file_broken_during_the_ranking_list", anna_stored, nullptr, broken_during_the_ranking_list, 100,
     "Runtime error 100 at 0040:0002.",
     "Trulen kann @/spieler.dat nicht lesen: die Datei endet mitten in einem Datensatz."},
    // Saving.
    {"disk_full_at_the_first_save", no_level_file, full_disk, new_player_leaves_level_one, 101,
     "Runtime error 101 at 0040:0015.", "Trulen kann nicht in @/spieler.dat schreiben: das Laufwerk ist voll."},
    {"size_limit_at_a_save", anna_stored, size_limit, new_player_leaves_level_one, 101,
     "Runtime error 101 at 0040:0015.",
     "Trulen kann nicht in @/spieler.dat schreiben: die Datei hat die groesste erlaubte Laenge erreicht."},
    // The terminal refused: the device itself says why, before the report.
    {"terminal_refused", levels, nullptr, [](ScriptedDevice& dev) { dev.fail_enter = true; }, 152,
     "Runtime error 152 at 0010:0001.", ""},
};

INSTANTIATE_TEST_SUITE_P(Stops, StopsWithASentence, ::testing::ValuesIn(stops),
                         [](const auto& test) { return std::string(test.param.name); });

// The terminal device itself, when reading its keys fails (here a folder in
// place of the input, which polls ready and answers EISDIR): the sentence
// names the terminal, and it and the report go to the output after the
// restore, the sentence first.
TEST(StopsWithASentence, AFailedReadOfTheTerminalSaysSo) {
    TempFolder folder{TempFolder::entered};
    int input = ::open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(input, 0);
    testing::Pipe output;
    ASSERT_TRUE(output.ok);
    int status = -1;
    {
        TerminalDevice terminal(input, output.fd[1]);
        reset_console();
        set_console_device(&terminal);
        try {
            key_pressed();
        } catch (const ProgramExit& exit) {
            status = exit.status;
        }
        set_console_device(nullptr);
    }
    ::close(input);
    ::close(output.fd[1]);
    output.fd[1] = -1;
    std::string written;
    char buffer[256];
    for (ssize_t got; (got = ::read(output.fd[0], buffer, sizeof buffer)) > 0;)
        written.append(buffer, static_cast<std::size_t>(got));
    EXPECT_EQ(status, 161);
    EXPECT_EQ(written, "Trulen kann nicht mehr vom Terminal lesen.\r\nRuntime error 161 at 0010:0004.\r\n");
}

}  // namespace
}  // namespace trulen
