// Folders, level files and files for the end-to-end tests.
#include "e2e_fixtures.h"

#include "fixtures.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace trulen::e2e {
namespace {

// Reads errno, so it must be called before anything else can change it; that is why the callers
// below put errno back after closing.
[[noreturn]] void fail(const char* what, const std::string& path) {
    throw std::system_error(errno, std::generic_category(), std::string(what) + " " + path);
}

}  // namespace

LevelRecord level_from_text(std::initializer_list<const char*> rows) {
    return testing::level_from_text(std::vector<std::string>(rows.begin(), rows.end()));
}

// Solved by three moves right: two steps, then one push from column 4 to column 5, counting from
// 0.
LevelRecord corridor_level() { return level_from_text({"#######", "#@  $.#", "#######"}); }

// Also three moves right, but one step and two pushes, since the crate starts at column 3.
LevelRecord second_corridor_level() { return level_from_text({"#######", "#@ $ .#", "#######"}); }

std::vector<std::uint8_t> level_file_bytes(const std::vector<LevelRecord>& levels) {
    std::vector<std::uint8_t> bytes;
    for (int level = 0; level < level_count; ++level) {
        // The last record given fills all the levels left over: of two records, index 0 gets the
        // first and index 1 onwards the second. The list must hold at least one, because size() -
        // 1 wraps round at zero.
        const LevelRecord& record = levels[std::min<std::size_t>(static_cast<std::size_t>(level), levels.size() - 1)];
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

std::vector<std::uint8_t> fixture_level_file() { return level_file_bytes({corridor_level(), second_corridor_level()}); }

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("open", path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes, so each round goes on from done; one
        // interrupted by a signal wrote nothing and is simply repeated.
        ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // close may overwrite errno, and the message must name the error of the write.
            int saved = errno;
            ::close(fd);
            errno = saved;
            fail("write", path);
        }
        done += static_cast<std::size_t>(written);
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(fd) != 0) fail("close", path);
}

std::vector<std::uint8_t> read_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("open", path);
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            int saved = errno;
            ::close(fd);
            errno = saved;
            fail("read", path);
        }
        // Zero bytes read means the end of the file; a short read does not, so the loop goes on
        // after one.
        if (got == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    if (::close(fd) != 0) fail("close", path);
    return bytes;
}

std::vector<PlayerRecord> stored_players(const std::string& path) {
    std::vector<std::uint8_t> file = read_file(path);
    if (file.size() % player_record_size != 0)
        throw std::runtime_error(path + ": " + std::to_string(file.size()) + " bytes, no whole number of records");
    std::vector<PlayerRecord> players;
    for (std::size_t at = 0; at < file.size(); at += player_record_size) {
        PlayerBytes bytes{};
        std::copy(file.begin() + static_cast<std::ptrdiff_t>(at),
                  file.begin() + static_cast<std::ptrdiff_t>(at + player_record_size), bytes.begin());
        // emplace_back appends an empty record first, and decode_player then fills it in place.
        decode_player(bytes, players.emplace_back());
    }
    return players;
}

bool file_exists(const std::string& path) {
    // Any failure of stat counts as absent, so a dangling link or a folder that may not be
    // searched also gives false.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

uid_t owner_of(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) fail("stat", path);
    return info.st_uid;
}

void change_mode(const std::string& path, mode_t mode) {
    if (::chmod(path.c_str(), mode) != 0) fail("chmod", path);
}

void change_owner(const std::string& path, uid_t user, gid_t group) {
    if (::chown(path.c_str(), user, group) != 0) fail("chown", path);
}

bool can_run_as(const std::string& path, uid_t user, gid_t group) {
    // Giving up root cannot be undone, so a child process does it and answers through its exit
    // status while the test keeps its own rights.
    pid_t pid = ::fork();
    if (pid < 0) fail("fork", path);
    if (pid == 0) {
        // The order matters: the groups and the group id must change while the process is still
        // root, as setuid takes away the right to do so. access judges by the real ids, which
        // setuid from root changes as well, and it also needs search permission on each folder of
        // the path.
        bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(group) == 0 && ::setuid(user) == 0 &&
                  ::access(path.c_str(), X_OK) == 0;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) fail("waitpid", path);
    // A child killed by a signal counts as a no, just like exit status 1.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Answers the built program where the user can run it, else a copy in the folder, else an empty
// string, which the caller must check for.
std::string game_program_for(uid_t user, gid_t group, const TempFolder& folder) {
    std::string built = default_program();
    if (can_run_as(built, user, group)) return built;
    // The user needs search permission on the folder before the copy inside it can be reached.
    change_mode(folder.path(), 0755);
    std::string copy = folder.file("trulen");
    write_file(copy, read_file(built));
    // write_file creates files with at most 0644, which has no execute bit.
    change_mode(copy, 0755);
    return can_run_as(copy, user, group) ? copy : std::string();
}

SessionOptions game_in(const TempFolder& folder, int columns, int rows) {
    SessionOptions options;
    options.working_folder = folder.path();
    options.columns = columns;
    options.rows = rows;
    return options;
}

// Changes local, input and output flags as well as control characters, so a program that puts back
// common defaults instead of the settings it found leaves a difference for terminal_given_back to
// see.
void unusual_settings(termios& settings) {
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL | ECHOKE);
    settings.c_lflag |= NOFLSH;
    settings.c_iflag |= IXANY;
    settings.c_oflag |= ONLRET;
    settings.c_cc[VERASE] = 8;
    settings.c_cc[VKILL] = 25;
    // These two count only in noncanonical mode: a read then waits for three bytes, or until 0.7
    // seconds pass after the latest one.
    settings.c_cc[VMIN] = 3;
    settings.c_cc[VTIME] = 7;
}

::testing::AssertionResult shows_text(PtySession& session, std::string_view text) {
    if (session.wait_for_text(text)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" did not show; the screen:\n" << session.dump();
}

::testing::AssertionResult shows_text_at(PtySession& session, int column, int row, std::string_view text) {
    if (session.wait_for_text_at(column, row, text)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" did not show at column " << column << ", row " << row
                                         << "; the screen:\n"
                                         << session.dump();
}

::testing::AssertionResult ends_with_status(PtySession& session, int status) {
    std::optional<ExitStatus> end = session.wait_exit();
    if (!end) return ::testing::AssertionFailure() << "still running; the screen:\n" << session.dump();
    if (end->exited_with(status)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << end->describe() << ", expected status " << status << "; the screen:\n"
                                         << session.dump();
}

::testing::AssertionResult terminal_given_back(PtySession& session) {
    // Compares with the settings from before the program, not with fixed values, so it holds after
    // unusual_settings too.
    std::string difference = line_settings_difference(session.settings_before(), session.settings_now());
    if (!difference.empty()) return ::testing::AssertionFailure() << "line settings not given back:\n" << difference;
    if (session.alternate_screen()) return ::testing::AssertionFailure() << "left on the alternate screen";
    if (!session.cursor_visible()) return ::testing::AssertionFailure() << "cursor left hidden";
    return ::testing::AssertionSuccess();
}

// Undoes line wrapping for searches: rows holding "Wer spielt", nothing and "nun ?" give "Wer
// spielt nun ?". Empty rows add no space.
std::string rows_joined(PtySession& session) {
    std::string joined;
    for (int row = 1; row <= session.rows(); ++row) {
        std::string text = session.row_text(row);
        if (text.empty()) continue;
        joined += (joined.empty() ? "" : " ") + text;
    }
    return joined;
}

::testing::AssertionResult tells_then_reports(PtySession& session, std::string_view sentence, std::string_view report) {
    // Rows count from 1, so 0 stands for not found, and the loop stops at the first row that
    // equals the whole report.
    int report_row = 0;
    for (int row = 1; row <= session.rows() && report_row == 0; ++row)
        if (session.row_text(row) == report) report_row = row;
    if (report_row == 0) return ::testing::AssertionFailure() << "no report line; the screen:\n" << session.dump();
    // A sentence broken at its spaces reads whole again with the rows joined by one.
    std::string told;
    // Unlike rows_joined this keeps empty rows, each adding a space, so a blank row between
    // sentence and report makes the comparison fail. With the report in row 3, rows 1 and 2 must
    // make up the whole sentence.
    for (int row = 1; row < report_row; ++row) told += (row > 1 ? " " : "") + session.row_text(row);
    if (told == sentence) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "above the report:\n  " << told << "\nexpected:\n  " << sentence
                                         << "\nthe screen:\n"
                                         << session.dump();
}

::testing::AssertionResult pass_title_and_demo(PtySession& session) {
    // Each key is sent only after the screen it answers has shown; a failed wait returns at once,
    // so its message holds the screen of the step that went wrong.
    if (auto shown = shows_text_at(session, 4, 13, "Das sind Sie -> @ !"); !shown) return shown;
    session.send(" ");
    // The demo's player; the screen shows once the demo waits for its first move.
    if (auto shown = shows_text_at(session, 3, 18, "Tamlor R."); !shown) return shown;
    session.send(" ");
    return shows_text(session, "Wer spielt nun ?");
}

::testing::AssertionResult log_in_new_player(PtySession& session, std::string_view name, std::string_view pin) {
    // Takes over at the question where pass_title_and_demo ends. The name must be new to the
    // player file, or the greeting waited for next would not come.
    session.send(name);
    session.send(keys::enter);
    if (auto shown = shows_text(session, "Neuer Spieler !"); !shown) return shown;
    if (auto shown = shows_text(session, "Bitte eine 4-stellige"); !shown) return shown;
    // No Enter follows the PIN, unlike the name. It is typed a second time once the game asks for
    // the repeat.
    session.send(pin);
    if (auto shown = shows_text(session, "nochmal wiederholen"); !shown) return shown;
    session.send(pin);
    if (auto shown = shows_text_at(session, 22, 3, "Ebene  1"); !shown) return shown;
    // The demo's player was shown at this same place, so the new name here tells that the login
    // took effect.
    return shows_text_at(session, 3, 18, name);
}

::testing::AssertionResult leave_level_and_end(PtySession& session) {
    // Escape leaves the level for the question about the next one, and the answer -1 ends the
    // game, which must exit with status 0.
    session.send(keys::escape);
    if (auto shown = shows_text(session, "In welche Ebene ?"); !shown) return shown;
    session.send("-1");
    session.send(keys::enter);
    return ends_with_status(session, 0);
}

}  // namespace trulen::e2e
