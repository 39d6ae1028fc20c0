// Stop and continue from outside, with a job-control shell between the test
// and the game as a player has one: on the stop the game gives the terminal
// back and the shell takes over; on `fg` the game's screen comes back at
// once, painted anew from what the game holds.
//
// The game cannot simply be started on the terminal here: as the leader of
// the terminal's session its process group would be orphaned, and the kernel
// discards a stop for such a group.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <termios.h>

#include <csignal>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "e2e_fixtures.h"

namespace trulen::e2e {
namespace {

constexpr char32_t wall = U'\u2593';

// ---- The processes --------------------------------------------------------

struct ProcessInfo {
    char state = '?';
    pid_t parent = -1;
};

// From /proc/<pid>/stat; empty once the process has gone.
std::optional<ProcessInfo> process_info(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat.is_open()) return std::nullopt;
    std::string text;
    try {
        text.assign(std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        return std::nullopt;  // gone between the open and the read: the read fails with ESRCH
    }
    if (stat.bad()) return std::nullopt;
    // The command name in parentheses may hold anything, spaces and parentheses too.
    std::size_t close = text.rfind(')');
    if (close == std::string::npos || close + 4 >= text.size()) return std::nullopt;
    ProcessInfo info;
    info.state = text[close + 2];
    try {
        info.parent = static_cast<pid_t>(std::stol(text.substr(close + 4)));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return info;
}

// The child of `shell` that runs `program`, or -1.
pid_t child_running(pid_t shell, const std::string& program) {
    std::error_code error;
    std::filesystem::path wanted = std::filesystem::canonical(program, error);
    if (error) return -1;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        pid_t pid = static_cast<pid_t>(std::stol(name));
        std::optional<ProcessInfo> info = process_info(pid);
        if (!info || info->parent != shell) continue;
        std::error_code link_error;
        std::filesystem::path running = std::filesystem::read_symlink(entry.path() / "exe", link_error);
        if (!link_error && running == wanted) return pid;
    }
    return -1;
}

// A game the shell started: found once it shows its first screen, and killed
// at the end if a failed test left it behind, stopped perhaps.
class GameProcess {
public:
    GameProcess(pid_t shell, std::string program) : shell_(shell), program_(std::move(program)) {}
    ~GameProcess() {
        if (pid_ > 0 && child_running(shell_, program_) == pid_) ::kill(pid_, SIGKILL);
    }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    bool find() {
        pid_ = child_running(shell_, program_);
        return pid_ > 0;
    }
    pid_t pid() const { return pid_; }
    char state() const {
        std::optional<ProcessInfo> info = process_info(pid_);
        return info ? info->state : '?';
    }
    ::testing::AssertionResult signal(int signal_number) const {
        if (pid_ > 0 && ::kill(pid_, signal_number) == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "kill of " << pid_ << " failed";
    }

private:
    pid_t shell_;
    std::string program_;
    pid_t pid_ = -1;
};

// ---- The shells -----------------------------------------------------------

// Nothing from the machine's own shell setup may change the prompt, the line
// editor or the history.
std::vector<std::string> shell_environment(const TempFolder& home) {
    return {"HOME=" + home.path(), "PS1=$ ",    "PS0=", "PROMPT_COMMAND=", "INPUTRC=/dev/null",
            "HISTFILE=/dev/null",  "BASH_ENV=", "ENV="};
}

// An interactive shell with its line editor, as a player has it.
SessionOptions interactive_shell(const TempFolder& folder, const TempFolder& home) {
    SessionOptions options = game_in(folder);
    options.program = "/bin/bash";
    options.arguments = {"--norc", "--noprofile", "-i"};
    options.environment = shell_environment(home);
    return options;
}

// The shell's cursor behind a fresh prompt, on the normal screen unless the
// game could not leave its own (then the prompt stands over the game's row).
bool at_prompt(const PtySession& shell, bool normal_screen = true) {
    if (normal_screen && shell.alternate_screen()) return false;
    // The shell knows nothing of the game's centred picture: its prompt stands
    // at the terminal's own first column.
    PtySession::Position from = shell.origin();
    PtySession::Position cursor = shell.cursor();
    int column = cursor.column + from.column;
    return column == 3 &&
           (normal_screen ? shell.row_text(cursor.row) == "$" : shell.text_at(1 - from.column, cursor.row, 2) == "$ ");
}

::testing::AssertionResult shows_prompt(PtySession& shell) {
    if (shell.wait_until([&] { return at_prompt(shell); })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no prompt; the screen:\n" << shell.dump();
}

// A command typed at the prompt, its answer, and the prompt again after it.
::testing::AssertionResult answers(PtySession& shell, std::string_view command, std::string_view answer) {
    shell.send(command);
    shell.send(keys::enter);
    if (shell.wait_until([&] { return shell.screen_contains(answer) && at_prompt(shell); }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << command << "\" did not answer \"" << answer << "\"; the screen:\n"
                                         << shell.dump();
}

::testing::AssertionResult shows_stopped_job(PtySession& shell, bool normal_screen = true) {
    if (shell.wait_until([&] { return shell.screen_contains("Stopped") && at_prompt(shell, normal_screen); }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no stopped job and prompt; the screen:\n" << shell.dump();
}

// ---- The screens ----------------------------------------------------------

std::string walls(int count) {
    std::string row;
    for (int i = 0; i < count; ++i) row += utf8(wall);
    return row;
}

std::vector<std::string> rows_of(const PtySession& session) {
    std::vector<std::string> rows;
    for (int row = 1; row <= session.rows(); ++row) rows.push_back(session.row_text(row));
    return rows;
}

std::string joined(const std::vector<std::string>& rows) {
    std::string out;
    for (const std::string& row : rows) out += "|" + row + "\n";
    return out;
}

// The title is drawn row by row in one write; its last wall closes it.
::testing::AssertionResult shows_whole_title(PtySession& session) {
    if (session.wait_until(
            [&] { return session.cell(39, 24) == wall && session.text_at(4, 13, 19) == "Das sind Sie -> @ !"; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no whole title picture; the screen:\n" << session.dump();
}

// A level's game screen is drawn row by row in one write over the login's
// screen; the panel's box closes it and the rows below are wiped last.
::testing::AssertionResult shows_whole_level(PtySession& session) {
    if (session.wait_until([&] {
            return session.text_at(26, 22, 9) == "*********" && session.row_text(23).empty() &&
                   session.row_text(24).empty();
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no whole game screen; the screen:\n" << session.dump();
}

// The game's picture back on the alternate screen. Painted anew: entering
// the screen clears it, and the shell has written over it besides.
::testing::AssertionResult repainted(PtySession& session, const std::vector<std::string>& picture) {
    if (session.wait_until([&] { return session.alternate_screen() && rows_of(session) == picture; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not repainted; alternate screen " << session.alternate_screen()
                                         << "; expected:\n"
                                         << joined(picture) << "shown:\n"
                                         << session.dump();
}

// The game's raw mode turns signals from keys, output processing and line
// input off; the shell's line editor keeps the first two.
::testing::AssertionResult not_raw(const termios& settings) {
    if ((settings.c_lflag & ISIG) == 0) return ::testing::AssertionFailure() << "ISIG off";
    if ((settings.c_oflag & OPOST) == 0) return ::testing::AssertionFailure() << "OPOST off";
    return ::testing::AssertionSuccess();
}

// The game's own mode, set again on continuing: keys come one by one, unechoed, Ctrl-Z and Ctrl-C among them.
::testing::AssertionResult raw(const termios& settings) {
    if ((settings.c_lflag & (ICANON | ECHO | ISIG)) != 0)
        return ::testing::AssertionFailure() << "c_lflag 0x" << std::hex << settings.c_lflag << " still cooked";
    return ::testing::AssertionSuccess();
}

// ---- Stopped at the title, continued, ended by a break -------------------------

TEST(Suspend, AtTheTitleGivesTheTerminalToTheShellAndRepaintsOnFg) {
    TempFolder folder;
    TempFolder home;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    PtySession shell(interactive_shell(folder, home));
    ASSERT_TRUE(shows_prompt(shell));
    // The line editor sets its own modes while it reads a line and takes them
    // back before it runs a command: the prompt's settings are the ones to
    // find again at the next prompt.
    const termios at_first_prompt = shell.settings_now();

    GameProcess game(shell.pid(), default_program());
    shell.send(default_program());
    shell.send(keys::enter);
    ASSERT_TRUE(shows_whole_title(shell));
    ASSERT_TRUE(shell.alternate_screen());
    ASSERT_TRUE(game.find()) << "no game process under the shell " << shell.pid();
    const std::vector<std::string> title = rows_of(shell);
    ASSERT_EQ(title[0], walls(39));

    ASSERT_TRUE(game.signal(SIGTSTP));
    ASSERT_TRUE(shows_stopped_job(shell));
    EXPECT_EQ(game.state(), 'T');
    EXPECT_FALSE(shell.alternate_screen());
    EXPECT_TRUE(shell.cursor_visible());
    // The shell's own lines are on the normal screen again, the command that started the game among them.
    EXPECT_NE(shell.flowing_text().find("$ " + default_program()), std::string::npos) << shell.dump();
    termios at_stop_prompt = shell.settings_now();
    EXPECT_EQ(line_settings_difference(at_first_prompt, at_stop_prompt), "");
    EXPECT_TRUE(not_raw(at_stop_prompt));

    // The title was stopped in its first second: once continued, it stays
    // for seconds more before the demo follows.
    shell.send("fg");
    shell.send(keys::enter);
    ASSERT_TRUE(repainted(shell, title));
    EXPECT_NE(game.state(), 'T');
    EXPECT_TRUE(raw(shell.settings_now()));

    ASSERT_TRUE(game.signal(SIGTERM));
    ASSERT_TRUE(shows_prompt(shell));
    EXPECT_TRUE(shell.cursor_visible());
    EXPECT_TRUE(answers(shell, "echo status=$?", "status=255"));
    EXPECT_EQ(line_settings_difference(at_first_prompt, shell.settings_now()), "");
    shell.send("exit");
    shell.send(keys::enter);
    EXPECT_TRUE(ends_with_status(shell, 0));
}

// ---- Stopped in a level, continued, played on ----------------------------------

// SIGTSTP the game catches: it hands the terminal back before it stops.
// SIGSTOP gives it no chance; the shell sets its own line settings and writes
// over the game's screen. Either way, on `fg` the game must take its own mode
// and its screen back, or the keys would come echoed and a line at a time.
struct StopCase {
    const char* name;
    int signal;
    bool caught;  // the game hands the terminal back itself
};

class SuspendInALevel : public ::testing::TestWithParam<StopCase> {};

TEST_P(SuspendInALevel, RepaintsBoardAndPanelOnFgAndPlaysOn) {
    const StopCase& stop = GetParam();
    TempFolder folder;
    TempFolder home;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    PtySession shell(interactive_shell(folder, home));
    ASSERT_TRUE(shows_prompt(shell));
    const termios at_first_prompt = shell.settings_now();

    GameProcess game(shell.pid(), default_program());
    shell.send(default_program());
    shell.send(keys::enter);
    ASSERT_TRUE(pass_title_and_demo(shell));
    ASSERT_TRUE(game.find()) << "no game process under the shell " << shell.pid();
    ASSERT_TRUE(log_in_new_player(shell, "Anna", "1234"));
    ASSERT_TRUE(shows_whole_level(shell));
    // The board with its corridor and the panel with the level and the player.
    const std::vector<std::string> level = rows_of(shell);
    ASSERT_EQ(level[1], utf8(wall) + "@  #+" + utf8(wall)) << joined(level);

    ASSERT_TRUE(game.signal(stop.signal));
    ASSERT_TRUE(shows_stopped_job(shell, stop.caught));
    EXPECT_EQ(game.state(), 'T');
    if (stop.caught) {
        EXPECT_FALSE(shell.alternate_screen());
        EXPECT_TRUE(shell.cursor_visible());
    }
    EXPECT_EQ(line_settings_difference(at_first_prompt, shell.settings_now()), "");

    shell.send("fg");
    shell.send(keys::enter);
    ASSERT_TRUE(repainted(shell, level));
    EXPECT_TRUE(raw(shell.settings_now()));

    // The keys are the game's again, and it plays on from where it was.
    shell.send(keys::right);
    ASSERT_TRUE(shows_text_at(shell, 3, 2, "@"));
    EXPECT_EQ(shell.cell(2, 2), U' ');
    shell.send(keys::escape);
    ASSERT_TRUE(shows_text(shell, "In welche Ebene ?"));
    shell.send("-1");
    shell.send(keys::enter);
    ASSERT_TRUE(shows_prompt(shell));
    EXPECT_TRUE(answers(shell, "echo status=$?", "status=0"));
    EXPECT_EQ(line_settings_difference(at_first_prompt, shell.settings_now()), "");
}

INSTANTIATE_TEST_SUITE_P(Suspend, SuspendInALevel,
                         ::testing::Values(StopCase{"SIGTSTP", SIGTSTP, true}, StopCase{"SIGSTOP", SIGSTOP, false}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// ---- The line settings exactly as found ----------------------------------------

// An interactive shell sets its own line settings back whenever a job stops,
// so it would hide a game that stopped in raw mode. A shell script with job
// control leaves the terminal as the job left it: here the settings at the
// stop are the game's doing alone, and must be those it was started on.
TEST(Suspend, GivesBackTheLineSettingsItFoundUntilContinued) {
    TempFolder folder;
    TempFolder home;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    SessionOptions options = game_in(folder);
    options.program = "/bin/bash";
    options.arguments = {"--norc", "--noprofile", "-c",
                         "set -m; \"$0\"; echo stopped=$?; read -r answer; fg; echo status=$?", default_program()};
    options.environment = shell_environment(home);
    options.adjust_settings = unusual_settings;
    PtySession shell(options);

    GameProcess game(shell.pid(), default_program());
    ASSERT_TRUE(shows_whole_title(shell));
    ASSERT_TRUE(game.find()) << "no game process under the shell " << shell.pid();
    const std::vector<std::string> title = rows_of(shell);
    ASSERT_TRUE(game.signal(SIGTSTP));
    // 128 + SIGTSTP: the shell saw its job stop.
    ASSERT_TRUE(shows_text(shell, "stopped=" + std::to_string(128 + SIGTSTP)));
    EXPECT_EQ(game.state(), 'T');
    EXPECT_TRUE(terminal_given_back(shell));

    shell.send(keys::enter);  // the script's `read`, then its `fg`
    ASSERT_TRUE(repainted(shell, title));
    EXPECT_TRUE(raw(shell.settings_now()));
    ASSERT_TRUE(pass_title_and_demo(shell));
    shell.send(keys::escape);
    ASSERT_TRUE(shows_text(shell, "status=0"));
    ASSERT_TRUE(ends_with_status(shell, 0));
    EXPECT_TRUE(terminal_given_back(shell));
}

}  // namespace
}  // namespace trulen::e2e
