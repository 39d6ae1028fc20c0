// A program in a pseudo-terminal whose other side is a libvterm terminal:
// the real bytes in both directions, the cells a terminal would show, the
// line settings of the terminal before and after, and the exit status.
//
// Used by the end-to-end tests and by the benchmarks. Nothing here sleeps on
// a guess: every wait is a poll() on the terminal (and on the child) with a
// safety timeout that only keeps a broken run from hanging.
//
// Screen positions are 1-based, column first, as the game's own goto_xy. While
// the game screen (the alternate screen) shows, they count from the corner of
// the game's 40 x 25 picture, which the game centres on a larger terminal;
// otherwise, and in sessions that ask for it, from the terminal's corner.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace trulen::e2e {

// The path of the game binary this build made (empty where none was given).
std::string default_program();

// A safety limit for every wait: long enough for a slow sanitizer build,
// short enough that a lost key does not hang the run.
inline constexpr std::chrono::milliseconds safety_timeout{10000};

struct ExitStatus {
    bool exited = false;    // WIFEXITED
    int code = -1;          // WEXITSTATUS when exited
    bool signaled = false;  // WIFSIGNALED
    int signal = 0;         // WTERMSIG when signaled

    bool exited_with(int expected) const { return exited && code == expected; }
    std::string describe() const;
};

// The fields of the line settings a program must give back as it found them.
// Empty when `before` and `after` agree, else one line per field that differs.
std::string line_settings_difference(const termios& before, const termios& after);

// Key sequences as a terminal in its normal (not application) cursor mode sends them.
namespace keys {
inline constexpr std::string_view up = "\x1b[A";
inline constexpr std::string_view down = "\x1b[B";
inline constexpr std::string_view right = "\x1b[C";
inline constexpr std::string_view left = "\x1b[D";
inline constexpr std::string_view escape = "\x1b";
inline constexpr std::string_view enter = "\r";
inline constexpr std::string_view backspace = "\x7f";
}  // namespace keys

struct SessionOptions {
    std::string program = default_program();
    std::vector<std::string> arguments;  // after the program name
    std::string working_folder;          // empty: the current folder
    int columns = 80;
    int rows = 24;
    // The terminal takes UTF-8; else its bytes are single characters, as a
    // Latin-1 terminal's.
    bool utf8 = true;
    // Positions count from the picture's corner while the game screen shows.
    bool picture_positions = true;
    // Set in the child's environment besides TERM=xterm-256color and
    // LANG=C.UTF-8, which a test may set otherwise ("NAME=value").
    std::vector<std::string> environment;
    // Applied to the terminal's line settings before the program starts, so a
    // test can start it on settings that are not the defaults.
    std::function<void(termios&)> adjust_settings;
    // When set, the program runs with these ids (needs root): permissions
    // then bind it as they bind a player.
    std::optional<uid_t> run_as_user;
    std::optional<gid_t> run_as_group;
};

class PtySession {
public:
    // Starts the program; throws std::runtime_error when it cannot be started.
    explicit PtySession(SessionOptions options = {});
    ~PtySession();  // a program still running is killed and reaped
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // ---- Input ------------------------------------------------------------
    void send(std::string_view bytes);
    void signal(int signal_number);
    // Sets a new terminal size: the pty's (so the program gets SIGWINCH) and libvterm's.
    void resize(int columns, int rows);
    // The terminal goes away: both sides of the pty are closed here. Only
    // the exit can be waited for afterwards.
    void hang_up();
    // Bytes for the terminal that do not come from the program (nor count as
    // received): to spoil the picture as some terminals do when resized.
    void feed_terminal(std::string_view bytes);

    // ---- Output -----------------------------------------------------------
    // Reads what the program wrote within `timeout` (returning as soon as
    // something came) and feeds it to the terminal. Answers the bytes read;
    // 0 on timeout or when the program has gone.
    std::size_t pump(std::chrono::milliseconds timeout);
    // Pumps until `done` holds (checked first, then after each read); false on timeout.
    bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = safety_timeout);
    // Until `text` shows anywhere on the screen (within one row).
    bool wait_for_text(std::string_view text, std::chrono::milliseconds timeout = safety_timeout);
    // Until `text` shows starting at (column, row).
    bool wait_for_text_at(int column, int row, std::string_view text,
                          std::chrono::milliseconds timeout = safety_timeout);

    // ---- The screen as libvterm shows it ----------------------------------
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // The code point of a cell; an empty cell is a space.
    char32_t cell(int column, int row) const;
    // One row as UTF-8 from column 1 to the terminal's right edge, trailing spaces dropped.
    std::string row_text(int row) const;
    // `length` cells of a row from `column` on, as UTF-8, nothing dropped.
    std::string text_at(int column, int row, int length) const;
    // Whether `text` shows anywhere on the terminal (within one row).
    bool screen_contains(std::string_view text) const;
    // Every terminal row at full width, one after the other: text that wrapped at the
    // right edge reads on unbroken.
    std::string flowing_text() const;
    // Every terminal row, numbered, for failure messages.
    std::string dump() const;
    struct Position {
        int column;
        int row;
    };
    Position cursor() const;
    // How far positions are from the terminal's: (0, 0), or the picture's
    // corner less one while the game screen shows on a larger terminal.
    Position origin() const;
    bool cursor_visible() const { return cursor_visible_; }
    bool alternate_screen() const { return alternate_screen_; }
    bool alternate_screen_seen() const { return alternate_screen_seen_; }
    int bells() const { return bells_; }

    // ---- Raw bytes --------------------------------------------------------
    std::uint64_t bytes_received() const { return raw_.size(); }
    // A mark is a count of bytes received; the bytes since it can be read back.
    std::uint64_t mark() const { return raw_.size(); }
    std::string_view bytes_since(std::uint64_t mark) const;
    const std::string& all_bytes() const { return raw_; }
    // When the last bytes were read from the terminal (steady clock): for
    // timing how soon the program answers a key.
    std::chrono::steady_clock::time_point last_arrival() const { return last_arrival_; }

    // ---- The terminal's line settings --------------------------------------
    // As they were just before the program started.
    const termios& settings_before() const { return settings_before_; }
    // As they are now (read through the session's own fd on the terminal).
    termios settings_now() const;

    // ---- The end ------------------------------------------------------------
    pid_t pid() const { return pid_; }
    bool running();
    // Pumps the output until the program has ended, then reads what it wrote
    // last. Empty when it still runs after `timeout`.
    std::optional<ExitStatus> wait_exit(std::chrono::milliseconds timeout = safety_timeout);
    // The status once the program has ended.
    std::optional<ExitStatus> exit_status() const { return status_; }

private:
    friend struct TerminalEvents;
    void feed(const char* bytes, std::size_t length);
    std::size_t read_available();
    void write_to_program(std::string_view bytes, bool may_pump);
    void reap(bool block);

    int columns_;
    int rows_;
    bool picture_positions_;
    pid_t pid_ = -1;
    int master_fd_ = -1;
    int slave_fd_ = -1;
    int pid_fd_ = -1;
    std::unique_ptr<VTerm, void (*)(VTerm*)> vterm_;
    VTermScreen* screen_ = nullptr;
    termios settings_before_{};
    std::string raw_;
    std::chrono::steady_clock::time_point last_arrival_{};
    std::optional<ExitStatus> status_;
    std::string replies_;  // the terminal's answers, sent once libvterm is done with the input
    bool cursor_visible_ = true;
    bool alternate_screen_ = false;
    bool alternate_screen_seen_ = false;
    int bells_ = 0;
};

// The rows (trailing spaces dropped) a fresh terminal of this size shows
// after `bytes`: to look at a picture the program drew before it moved on.
// With `picture`, the 40 x 25 cells of the game's centred picture alone.
std::vector<std::string> replay_screen(std::string_view bytes, int columns, int rows, bool picture = false);

// UTF-8 of one code point.
std::string utf8(char32_t code_point);

}  // namespace trulen::e2e
