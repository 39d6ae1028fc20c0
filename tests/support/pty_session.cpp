// The program in a pseudo-terminal, libvterm as the terminal.
#include "pty_session.h"
#include "run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>

// Runs a program on a pseudo-terminal and keeps a model of its screen, so that tests can type keys
// and check what a user would see. The constructor holds the forked child on one pipe until the
// terminal's settings are recorded, and learns from a second whether exec worked. Nothing runs in
// the background afterwards: output moves from the master side through feed into libvterm while
// the session waits, pumps or sends, and libvterm's answers go back to the program. status_ is set
// once, when the child is reaped, and from then on its process id is no longer used.
extern char** environ;

namespace trulen::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using testing::exec_pointers;

// Reads errno, so a caller that cleans up first must save errno and restore it before coming here.
[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

int remaining_ms(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    // The cap keeps the value within the int that poll takes. Waiting loops work out the rest anew
    // on each round, so a longer deadline still holds.
    return left > 1000000 ? 1000000 : static_cast<int>(left);
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    // The value -1 marks the descriptor as gone, which makes a second close harmless and lets
    // other methods notice a hang-up.
    fd = -1;
}

std::size_t utf8_length(std::string_view text) {
    std::size_t count = 0;
    // Counts characters by leaving out continuation bytes, which have the form 10xxxxxx: the two
    // bytes C3 A4 count as one.
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

std::string variable_name(const std::string& assignment) { return assignment.substr(0, assignment.find('=')); }

// The child's environment: ours, with the terminal type and the character set
// of the terminal it gets and without size variables that would contradict
// the pty's size.
std::vector<std::string> child_environment(const std::vector<std::string>& extra) {
    std::vector<std::string> result;
    auto overridden = [&](const std::string& name) {
        if (name == "TERM" || name == "COLUMNS" || name == "LINES") return true;
        // LC_ALL and LC_CTYPE outrank LANG, so an inherited one would defeat the LANG set below.
        if (name == "LANG" || name == "LC_ALL" || name == "LC_CTYPE") return true;
        for (const std::string& e : extra)
            if (variable_name(e) == name) return true;
        return false;
    };
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        std::string assignment = *e;
        if (!overridden(variable_name(assignment))) result.push_back(assignment);
    }
    auto given = [&](const char* name) {
        for (const std::string& e : extra)
            if (variable_name(e) == name) return true;
        return false;
    };
    if (!given("TERM")) result.emplace_back("TERM=xterm-256color");
    if (!given("LANG")) result.emplace_back("LANG=C.UTF-8");
    // An inherited variable of the same name was left out above, so the value given here is the
    // one the program finds.
    for (const std::string& e : extra) result.push_back(e);
    return result;
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void run_child(int go_fd, int report_fd, const char* folder, const char* program, char* const* argv,
                            char* const* envp, const SessionOptions& options) {
    // Ignored signals survive exec: a test run from a background shell would
    // otherwise hand the program a SIGINT that cannot reach it.
    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP) ::signal(s, SIG_DFL);
    // The signal mask survives exec as well, so a signal blocked in the test process would stay
    // blocked in the program.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    char go = 0;
    // Waits for the parent's byte. The child holds a copy of the pipe's write end itself, so the
    // parent closing its end would not wake it; that is why a failing constructor kills it.
    while (::read(go_fd, &go, 1) < 0 && errno == EINTR) {
    }
    int failure = 0;
    // Groups go before the user, since setuid gives up the right to change them. The folder is
    // entered last, so the new user's own rights decide whether that works.
    if (options.run_as_group && (::setgroups(0, nullptr) != 0 || ::setgid(*options.run_as_group) != 0)) failure = errno;
    if (failure == 0 && options.run_as_user && ::setuid(*options.run_as_user) != 0) failure = errno;
    if (failure == 0 && folder[0] != '\0' && ::chdir(folder) != 0) failure = errno;
    if (failure == 0) {
        ::execve(program, argv, envp);
        // Reached only when execve failed, as a successful call does not return.
        failure = errno;
    }
    // Sends the bare errno value to the parent. After a successful exec the pipe closes by itself,
    // and the parent reads zero bytes instead.
    ssize_t ignored = ::write(report_fd, &failure, sizeof failure);
    (void)ignored;
    ::_exit(127);
}

}  // namespace

std::string default_program() {
#ifdef TRULEN_GAME_BINARY
    return TRULEN_GAME_BINARY;
#else
    return {};
#endif
}

std::string ExitStatus::describe() const {
    if (exited) return "exited with status " + std::to_string(code);
    if (signaled) return std::string("killed by signal ") + std::to_string(signal) + " (" + strsignal(signal) + ")";
    return "not ended";
}

std::string line_settings_difference(const termios& before, const termios& after) {
    std::string out;
    char line[96];
    auto field = [&](const char* name, unsigned long a, unsigned long b) {
        // Equal fields add no line, so an empty result means that the settings match.
        if (a == b) return;
        std::snprintf(line, sizeof line, "%s: 0x%lx before, 0x%lx after\n", name, a, b);
        out += line;
    };
    field("c_iflag", before.c_iflag, after.c_iflag);
    field("c_oflag", before.c_oflag, after.c_oflag);
    field("c_cflag", before.c_cflag, after.c_cflag);
    field("c_lflag", before.c_lflag, after.c_lflag);
    for (int i = 0; i < NCCS; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "c_cc[%d]", i);
        field(name, before.c_cc[i], after.c_cc[i]);
    }
    field("input speed", cfgetispeed(&before), cfgetispeed(&after));
    field("output speed", cfgetospeed(&before), cfgetospeed(&after));
    return out;
}

// Encodes one character by its size, six bits to a continuation byte: U+00E4 becomes C3 A4, and
// U+2588 becomes E2 96 88. The value is not checked for being a valid character.
std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// libvterm's callbacks, with the session as their user pointer.
struct TerminalEvents {
    static void reply(const char* bytes, size_t length, void* user) {
        // Collected here and sent by feed, because this is called from inside vterm_input_write.
        static_cast<PtySession*>(user)->replies_.append(bytes, length);
    }
    static int settermprop(VTermProp prop, VTermValue* value, void* user) {
        auto* session = static_cast<PtySession*>(user);
        if (prop == VTERM_PROP_ALTSCREEN) {
            session->alternate_screen_ = value->boolean != 0;
            // Stays set after the program has left the alternate screen, so a test can still tell
            // that it was used.
            if (value->boolean) session->alternate_screen_seen_ = true;
        } else if (prop == VTERM_PROP_CURSORVISIBLE) {
            session->cursor_visible_ = value->boolean != 0;
        }
        return 1;
    }
    static int bell(void* user) {
        ++static_cast<PtySession*>(user)->bells_;
        return 1;
    }
    static const VTermScreenCallbacks* screen_callbacks() {
        // Static because libvterm keeps the pointer and not a copy of the table. Callbacks left
        // null are passed over.
        static const VTermScreenCallbacks callbacks = [] {
            VTermScreenCallbacks c{};
            c.settermprop = settermprop;
            c.bell = bell;
            return c;
        }();
        return &callbacks;
    }
};

PtySession::PtySession(SessionOptions options)
    : columns_(options.columns),
      rows_(options.rows),
      picture_positions_(options.picture_positions),
      vterm_(vterm_new(options.rows, options.columns), vterm_free) {
    if (options.program.empty()) throw std::invalid_argument("no program to start");
    // The terminal is ready before the program can write its first byte.
    if (!vterm_) throw std::runtime_error("vterm_new failed");
    vterm_set_utf8(vterm_.get(), options.utf8 ? 1 : 0);
    vterm_output_set_callback(vterm_.get(), TerminalEvents::reply, this);
    screen_ = vterm_obtain_screen(vterm_.get());
    // Without this, libvterm's screen layer keeps no separate buffer for the alternate screen, and
    // the normal screen could not come back after it.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_set_callbacks(screen_, TerminalEvents::screen_callbacks(), this);
    vterm_screen_reset(screen_, 1);

    std::vector<std::string> argument_strings{options.program};
    argument_strings.insert(argument_strings.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> environment_strings = child_environment(options.environment);
    // Built before the fork, because the child may not allocate memory.
    std::vector<char*> argv = exec_pointers(argument_strings);
    std::vector<char*> envp = exec_pointers(environment_strings);

    int go[2];
    int report[2];
    if (::pipe2(go, O_CLOEXEC) != 0) fail("pipe2");
    // Close-on-exec on this pipe is what reports success: its write end disappears the moment exec
    // works.
    if (::pipe2(report, O_CLOEXEC) != 0) {
        int saved = errno;
        ::close(go[0]);
        ::close(go[1]);
        errno = saved;
        fail("pipe2");
    }
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns_);
    size.ws_row = static_cast<unsigned short>(rows_);
    // The child gets the slave side as its controlling terminal and as standard input, output and
    // error, already at the wanted size.
    pid_ = ::forkpty(&master_fd_, nullptr, nullptr, &size);
    if (pid_ < 0) {
        int saved = errno;
        for (int fd : {go[0], go[1], report[0], report[1]}) ::close(fd);
        errno = saved;
        fail("forkpty");
    }
    if (pid_ == 0)
        run_child(go[0], report[1], options.working_folder.c_str(), options.program.c_str(), argv.data(), envp.data(),
                  options);
    ::close(go[0]);
    ::close(report[1]);

    // No destructor runs for a constructor that throws: from here on a
    // failure kills and reaps the child itself.
    auto abandon = [&](const char* what) {
        int saved = errno;
        ::close(go[1]);
        ::close(report[0]);
        ::kill(pid_, SIGKILL);
        // Blocks, which is short after SIGKILL, and leaves no zombie behind.
        reap(true);
        close_fd(master_fd_);
        close_fd(slave_fd_);
        errno = saved;
        fail(what);
    };
    // forkpty has no close-on-exec option, so the flag is added here to keep the master out of
    // programs started later.
    if (::fcntl(master_fd_, F_SETFD, FD_CLOEXEC) != 0) abandon("fcntl");
    int flags = ::fcntl(master_fd_, F_GETFL);
    // read_available reads until nothing is left, and on a blocking descriptor that last read
    // would hang.
    if (flags < 0 || ::fcntl(master_fd_, F_SETFL, flags | O_NONBLOCK) != 0) abandon("fcntl");
    char slave_name[128];
    if (::ptsname_r(master_fd_, slave_name, sizeof slave_name) != 0) abandon("ptsname_r");
    // Held open for the whole session, so that the settings can still be read after the program
    // has ended. O_NOCTTY keeps it from becoming the test process's own controlling terminal.
    slave_fd_ = ::open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_fd_ < 0) abandon("open of the terminal's slave side");
    if (options.adjust_settings) {
        termios adjusted{};
        if (::tcgetattr(slave_fd_, &adjusted) != 0) abandon("tcgetattr");
        options.adjust_settings(adjusted);
        if (::tcsetattr(slave_fd_, TCSANOW, &adjusted) != 0) abandon("tcsetattr");
    }
    // Taken after the adjustment and while the child still waits, so it shows the settings exactly
    // as the program will find them.
    if (::tcgetattr(slave_fd_, &settings_before_) != 0) abandon("tcgetattr");

    char go_byte = 1;
    ssize_t written;
    do written = ::write(go[1], &go_byte, 1);
    while (written < 0 && errno == EINTR);
    if (written != 1) abandon("write to the start pipe");
    ::close(go[1]);
    int child_failure = 0;
    ssize_t got;
    // Zero bytes mean that exec worked. This ends only because the parent closed its own copy of
    // the write end after the fork.
    do got = ::read(report[0], &child_failure, sizeof child_failure);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got > 0) {
        // Collects the child's exit 127, then reports the child's errno as if the failure had
        // happened here. A missing program, for instance, gives ENOENT.
        reap(true);
        close_fd(master_fd_);
        close_fd(slave_fd_);
        errno = child_failure;
        fail(("start of " + options.program).c_str());
    }

    pid_fd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));  // -1: the exit is seen by polling
}

PtySession::~PtySession() {
    if (!status_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        reap(true);
    }
    close_fd(pid_fd_);
    close_fd(master_fd_);
    close_fd(slave_fd_);
}

void PtySession::reap(bool block) {
    // Calling this again after the end does nothing, so status_ keeps its first value.
    if (status_ || pid_ <= 0) return;
    int raw = 0;
    pid_t done;
    do done = ::waitpid(pid_, &raw, block ? 0 : WNOHANG);
    while (done < 0 && errno == EINTR);
    // Without blocking, waitpid returns 0 while the child still runs, and status_ stays empty.
    if (done != pid_) return;
    ExitStatus s;
    s.exited = WIFEXITED(raw);
    if (s.exited) s.code = WEXITSTATUS(raw);
    s.signaled = WIFSIGNALED(raw);
    if (s.signaled) s.signal = WTERMSIG(raw);
    status_ = s;
}

bool PtySession::running() {
    reap(false);
    return !status_;
}

void PtySession::feed(const char* bytes, std::size_t length) {
    // Keeps all output since the start, which is what the offsets of bytes_since count in.
    raw_.append(bytes, length);
    vterm_input_write(vterm_.get(), bytes, length);
    if (!replies_.empty()) {
        // The answers are taken out before they are sent. Pumping is off, because reading more
        // output here would call feed again from within itself.
        std::string answer;
        answer.swap(replies_);
        write_to_program(answer, false);
    }
}

std::size_t PtySession::read_available() {
    std::size_t total = 0;
    if (master_fd_ < 0) return total;
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(master_fd_, buffer, sizeof buffer);
        if (got > 0) {
            last_arrival_ = Clock::now();
            feed(buffer, static_cast<std::size_t>(got));
            total += static_cast<std::size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        // EAGAIN: all read. EIO: no one has the slave side open (cannot be
        // while the session holds it, but it means the same: nothing more).
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EIO) fail("read from the terminal");
        return total;
    }
}

std::size_t PtySession::pump(std::chrono::milliseconds timeout) {
    // After the end no more output can arise, so the timeout is ignored and just what is left in
    // the buffer is read.
    if (status_) return read_available();
    // poll() passes over a negative fd: after a hang-up only the exit is awaited.
    pollfd watched[2] = {{master_fd_, POLLIN, 0}, {pid_fd_, POLLIN, 0}};
    nfds_t count = pid_fd_ >= 0 ? 2 : 1;
    // Without a pidfd the child's end is noticed at least every 50 ms.
    auto limit = timeout.count() < 0 ? 0 : timeout.count();
    if (pid_fd_ < 0 && limit > 50) limit = 50;
    int ready = ::poll(watched, count, static_cast<int>(limit));
    if (ready < 0) {
        // A signal counts as "nothing arrived". The waiting loops call again with what remains of
        // their time.
        if (errno == EINTR) return 0;
        fail("poll");
    }
    std::size_t got = 0;
    // Any event leads to a read, so a hang-up or an error on the terminal is handled there too.
    if (watched[0].revents != 0) got += read_available();
    // A pidfd becomes readable when its process ends. Without one, each round has to ask.
    if (pid_fd_ < 0 || watched[1].revents != 0) {
        reap(false);
        // Everything the program wrote is in the terminal's buffer by now.
        if (status_) got += read_available();
    }
    return got;
}

bool PtySession::wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        // Checked before any waiting, so a condition that already holds succeeds even with a
        // timeout of 0.
        if (done()) return true;
        if (status_) return done();  // nothing more can come
        int left = remaining_ms(deadline);
        if (left == 0) return false;
        pump(std::chrono::milliseconds(left));
    }
}

bool PtySession::wait_for_text(std::string_view text, std::chrono::milliseconds timeout) {
    return wait_until([&] { return screen_contains(text); }, timeout);
}

bool PtySession::wait_for_text_at(int column, int row, std::string_view text, std::chrono::milliseconds timeout) {
    // text_at counts columns and not bytes, so the length is taken in characters. This fits text
    // whose characters are one column wide.
    int length = static_cast<int>(utf8_length(text));
    return wait_until([&] { return text_at(column, row, length) == text; }, timeout);
}

std::optional<ExitStatus> PtySession::wait_exit(std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (!status_) {
        int left = remaining_ms(deadline);
        if (left == 0) break;
        pump(std::chrono::milliseconds(left));
    }
    // Picks up the last output, so that the screen is complete when the caller looks at it. After
    // a timeout the result is empty and the program goes on running.
    if (status_) read_available();
    return status_;
}

void PtySession::write_to_program(std::string_view bytes, bool may_pump) {
    if (master_fd_ < 0) throw std::logic_error("the terminal has been hung up");
    // One deadline covers the whole text, however many pieces the terminal takes it in.
    auto deadline = Clock::now() + safety_timeout;
    while (!bytes.empty()) {
        ssize_t written = ::write(master_fd_, bytes.data(), bytes.size());
        if (written > 0) {
            // The terminal may accept just part of the text; the rest goes round again.
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) fail("write to the terminal");
        // The program's input is full: let it write its output meanwhile, so neither side blocks the other.
        int left = remaining_ms(deadline);
        if (left == 0) throw std::runtime_error("the program does not read its input");
        // POLLIN is asked for only when it will be acted on. Otherwise unread output would wake
        // poll at once, over and over, until the deadline.
        pollfd watched{master_fd_, static_cast<short>(POLLOUT | (may_pump ? POLLIN : 0)), 0};
        if (::poll(&watched, 1, left) < 0 && errno != EINTR) fail("poll");
        if (may_pump && (watched.revents & POLLIN)) read_available();
    }
}

void PtySession::send(std::string_view bytes) { write_to_program(bytes, true); }

// Draws on the screen model alone: the program sees nothing of it, and the bytes do not count in
// bytes_since. An answer they cause waits for the next feed.
void PtySession::feed_terminal(std::string_view bytes) { vterm_input_write(vterm_.get(), bytes.data(), bytes.size()); }

void PtySession::signal(int signal_number) {
    // Once reaped, the number may belong to another process.
    if (status_) throw std::logic_error("the program has ended");
    if (::kill(pid_, signal_number) != 0) fail("kill");
}

// Closing the master hangs up the terminal, and the kernel signals SIGHUP to the program's
// session. Sending, resizing and settings_now throw from then on, while the screen can still be
// read and the exit awaited.
void PtySession::hang_up() {
    close_fd(master_fd_);
    close_fd(slave_fd_);
}

void PtySession::resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    // The model changes size before the kernel is told, since TIOCSWINSZ raises SIGWINCH and the
    // program's redraw must meet a screen of the new size.
    vterm_set_size(vterm_.get(), rows, columns);
    if (master_fd_ < 0) throw std::logic_error("the terminal has been hung up");
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (::ioctl(master_fd_, TIOCSWINSZ, &size) != 0) fail("TIOCSWINSZ");
}

namespace {

char32_t screen_cell(const VTermScreen* screen, int columns, int rows, int column, int row) {
    // Positions count from 1, while libvterm counts from 0 and puts the row first. Outside the
    // screen everything reads as blank.
    if (column < 1 || column > columns || row < 1 || row > rows) return U' ';
    VTermScreenCell c{};
    VTermPos position{row - 1, column - 1};
    if (vterm_screen_get_cell(screen, position, &c) == 0) return U' ';
    if (c.chars[0] == 0) return U' ';
    if (c.chars[0] == static_cast<std::uint32_t>(-1)) return U'\0';  // the right half of a wide character
    return static_cast<char32_t>(c.chars[0]);
}

std::string screen_text(const VTermScreen* screen, int columns, int rows, int column, int row, int length) {
    std::string out;
    for (int c = column; c < column + length; ++c) {
        char32_t code = screen_cell(screen, columns, rows, c, row);
        // The right half of a wide character adds nothing, so four columns holding one wide
        // character give three characters.
        if (code != U'\0') out += utf8(code);
    }
    return out;
}

std::string trimmed(std::string text) {
    // On a row of blanks nothing is found, and npos + 1 wraps to 0, so the whole text goes.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Where the game's picture starts on a terminal of this size, less one: the
// game centres it, rounding down, and never beyond the corner.
PtySession::Position picture_origin(int columns, int rows) {
    // At 80 by 24 this gives column 20 and row 0, at 100 by 30 column 30 and row 2.
    return {columns > 40 ? (columns - 40) / 2 : 0, rows > 25 ? (rows - 25) / 2 : 0};
}

}  // namespace

std::vector<std::string> replay_screen(std::string_view bytes, int columns, int rows, bool picture) {
    std::unique_ptr<VTerm, void (*)(VTerm*)> terminal(vterm_new(rows, columns), vterm_free);
    if (!terminal) throw std::runtime_error("vterm_new failed");
    vterm_set_utf8(terminal.get(), 1);
    VTermScreen* screen = vterm_obtain_screen(terminal.get());
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    vterm_input_write(terminal.get(), bytes.data(), bytes.size());
    PtySession::Position from = picture ? picture_origin(columns, rows) : PtySession::Position{0, 0};
    // The picture is cut where the terminal ends: at 80 by 24 it is 40 columns wide but 24 rows
    // high.
    int width = picture ? std::min(40, columns - from.column) : columns;
    int height = picture ? std::min(25, rows - from.row) : rows;
    std::vector<std::string> result;
    for (int r = 1; r <= height; ++r)
        result.push_back(trimmed(screen_text(screen, columns, rows, from.column + 1, from.row + r, width)));
    return result;
}

PtySession::Position PtySession::origin() const {
    // The normal screen is read by plain terminal positions even when the session counts from the
    // picture's corner.
    if (!picture_positions_ || !alternate_screen_) return {0, 0};
    return picture_origin(columns_, rows_);
}

char32_t PtySession::cell(int column, int row) const {
    Position from = origin();
    return screen_cell(screen_, columns_, rows_, from.column + column, from.row + row);
}

std::string PtySession::text_at(int column, int row, int length) const {
    Position from = origin();
    return screen_text(screen_, columns_, rows_, from.column + column, from.row + row, length);
}

std::string PtySession::row_text(int row) const {
    Position from = origin();
    // text_at adds the origin again, so the length is what remains to its right: at 80 columns
    // with origin 20, terminal columns 21 to 80.
    return trimmed(text_at(1, row, columns_ - from.column));
}

bool PtySession::screen_contains(std::string_view text) const {
    // Searches whole terminal rows, whatever the origin. Text broken over two rows is not found
    // here; flowing_text is for that.
    for (int r = 1; r <= rows_; ++r)
        if (screen_text(screen_, columns_, rows_, 1, r, columns_).find(text) != std::string::npos) return true;
    return false;
}

std::string PtySession::flowing_text() const {
    std::string out;
    // Rows are joined with their blanks kept, so text that wrapped at the right edge reads on
    // without a gap.
    for (int r = 1; r <= rows_; ++r) out += screen_text(screen_, columns_, rows_, 1, r, columns_);
    return out;
}

std::string PtySession::dump() const {
    std::string out;
    char number[16];
    for (int r = 1; r <= rows_; ++r) {
        std::snprintf(number, sizeof number, "%2d|", r);
        out += number;
        out += trimmed(screen_text(screen_, columns_, rows_, 1, r, columns_));
        out += '\n';
    }
    return out;
}

PtySession::Position PtySession::cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_.get()), &position);
    Position from = origin();
    // libvterm counts from 0, hence the 1: with the origin at column 20 and row 0, its column 20
    // in row 0 becomes 1, 1.
    return {position.col + 1 - from.column, position.row + 1 - from.row};
}

std::string_view PtySession::bytes_since(std::uint64_t from) const {
    if (from > raw_.size()) return {};
    // The view points into raw_, so it holds only until more output is read.
    return std::string_view(raw_).substr(static_cast<std::size_t>(from));
}

termios PtySession::settings_now() const {
    if (slave_fd_ < 0) throw std::logic_error("the terminal has been hung up");
    termios now{};
    // Asked through the session's own slave descriptor, so it works whether or not the program
    // still runs.
    if (::tcgetattr(slave_fd_, &now) != 0) fail("tcgetattr");
    return now;
}

}  // namespace trulen::e2e
