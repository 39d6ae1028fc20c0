// The terminal device. Raw mode, the alternate screen, the renderer's output
// in one write per wait, keys decoded from standard input, waits that sleep,
// and the signal handling that always gives the terminal back.
#include "console/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "console/keys.h"
#include "console/link.h"
#include "console/runtime_error.h"
#include "console/words.h"

namespace trulen {
namespace {

// ---- State the signal handlers share --------------------------------------
// Plain data only: a handler may touch nothing else.

struct termios saved_termios;
struct termios raw_termios;
volatile sig_atomic_t screen_active = 0;      // raw mode and the alternate screen are set
volatile sig_atomic_t output_broken = 0;      // the terminal cannot be written any more
volatile sig_atomic_t repaint_wanted = 0;     // resized or continued: paint everything anew
volatile sig_atomic_t line_drawing_used = 0;  // the renderer may switch to the line-drawing set
int handler_input_fd = 0;
int handler_output_fd = 1;
sigset_t wait_mask;  // the signal mask while the program sleeps or waits for a key
bool handlers_installed = false;

constexpr char enter_sequence[] = "\x1b[?1049h\x1b[0m\x1b[H\x1b[2J";
constexpr char leave_sequence[] = "\x1b[?1049l\x1b[?25h";
// A break in the middle of a run of walls must not leave the line-drawing set
// on: a terminal without an alternate screen (the Linux console) would keep it.
constexpr char plain_set_sequence[] = "\x1b(B";

void write_fixed(const char* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t written = ::write(handler_output_fd, bytes, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

// The one restore procedure: safe to call twice and from a signal handler.
void restore_terminal() {
    if (!screen_active) return;
    screen_active = 0;
    if (!output_broken && line_drawing_used) write_fixed(plain_set_sequence, sizeof plain_set_sequence - 1);
    if (!output_broken) write_fixed(leave_sequence, sizeof leave_sequence - 1);
    ::tcsetattr(handler_input_fd, TCSANOW, &saved_termios);
}

void set_game_terminal() {
    ::tcsetattr(handler_input_fd, TCSANOW, &raw_termios);
    write_fixed(enter_sequence, sizeof enter_sequence - 1);
    screen_active = 1;
    repaint_wanted = 1;
}

void on_break(int) {
    restore_terminal();
    tone_emergency_off();
    ::_exit(255);
}

void on_stop(int) {
    int saved_errno = errno;
    bool was_active = screen_active;
    restore_terminal();
    tone_emergency_off();
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(SIGTSTP, &standard, nullptr);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    ::raise(SIGTSTP);
    // Here again after SIGCONT.
    struct sigaction ours {};
    ours.sa_handler = on_stop;
    sigemptyset(&ours.sa_mask);
    ::sigaction(SIGTSTP, &ours, nullptr);
    if (was_active) set_game_terminal();
    errno = saved_errno;
}

void on_repaint(int) { repaint_wanted = 1; }

// A stop the program could not catch (SIGSTOP) left it no chance to give the
// terminal back, and the shell has set its own line settings meanwhile: raw
// mode is set again here, or the keys would come echoed and a line at a time.
void on_continue(int) {
    int saved_errno = errno;
    if (screen_active) ::tcsetattr(handler_input_fd, TCSANOW, &raw_termios);
    repaint_wanted = 1;
    errno = saved_errno;
}

void install(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
}

void install_handlers() {
    if (handlers_installed) return;
    handlers_installed = true;
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) install(s, on_break);
    install(SIGTSTP, on_stop);
    install(SIGWINCH, on_repaint);
    install(SIGCONT, on_continue);
    // A closed terminal is an error to report, not a silent death; a file
    // size limit gives EFBIG that the player file reports.
    install(SIGPIPE, SIG_IGN);
    install(SIGXFSZ, SIG_IGN);
    // Resize and continue are taken only while the program waits, so that a
    // repaint never comes between a change of the screen and its presenting.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGWINCH);
    sigaddset(&blocked, SIGCONT);
    ::sigprocmask(SIG_BLOCK, &blocked, &wait_mask);
    sigdelset(&wait_mask, SIGWINCH);
    sigdelset(&wait_mask, SIGCONT);
}

bool terminal_size(int fd, int& columns, int& rows) {
    struct winsize size {};
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
    columns = size.ws_col;
    rows = size.ws_row;
    return true;
}

// A refusal before the game screen is set, on standard error: broken at the
// spaces to the width of the terminal it goes to, so no word is cut in two.
void say(const char* sentence) {
    int columns = 0, rows = 0;
    bool terminal = ::isatty(2) && terminal_size(2, columns, rows);
    Charset ascii;
    ascii.utf8 = false;
    std::string text = wrap_words(safe_text(sentence, ascii), terminal ? columns : 0);
    text += terminal ? "\r\n" : "\n";
    const char* bytes = text.data();
    std::size_t length = text.size();
    while (length > 0) {
        ssize_t written = ::write(2, bytes, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

// "... vom Terminal /dev/pts/3 ...": `format` with the terminal's name (and
// a space before it) for "%s", so that the player knows which device failed.
void device_sentence(char (&out)[160], const char* format, int fd) {
    char name[96] = " ";
    if (::ttyname_r(fd, name + 1, sizeof name - 1) != 0) name[0] = '\0';
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(out, sizeof out, format, name);
#pragma GCC diagnostic pop
}

[[noreturn]] void device_fault(int number, std::uint16_t check, const char* format, int fd) {
    char sentence[160];
    device_sentence(sentence, format, fd);
    runtime_error(number, Place{module::terminal, check}, sentence);
}

constexpr const char* cannot_write = "Trulen kann nicht mehr auf das Terminal%s schreiben.";
constexpr const char* cannot_read = "Trulen kann nicht mehr vom Terminal%s lesen.";

timespec timespec_from_ms(std::int64_t ms) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(ms / 1000);
    t.tv_nsec = static_cast<long>((ms % 1000) * 1000000);
    return t;
}

constexpr int need_columns = 40;
constexpr int need_rows = 24;

}  // namespace

TerminalDevice::TerminalDevice(int input_fd, int output_fd, Clock clock)
    : input_fd_(input_fd),
      output_fd_(output_fd),
      clock_(clock),
      timing_(remote_login() ? remote_key_timing : local_key_timing) {
    handler_input_fd = input_fd;
    handler_output_fd = output_fd;
}

TerminalDevice::~TerminalDevice() { restore(nullptr, nullptr); }

int TerminalDevice::enter_game_screen() {
    if (screen_active) return 0;
    int columns = 0, rows = 0;
    // Started from a pipe or a script, the cause is the missing terminal, not its size.
    if (!::isatty(input_fd_) || !::isatty(output_fd_)) {
        say("Trulen braucht ein Terminal: Ein- und Ausgabe muessen eines sein, keine Datei und keine Pipe.");
        return error::device_not_ready;
    }
    char refusal[160];
    if (::tcgetattr(input_fd_, &saved_termios) != 0 || !terminal_size(output_fd_, columns, rows)) {
        device_sentence(refusal,
                        "Das Terminal%s nennt seine Groesse nicht: Trulen braucht eines mit mindestens "
                        "40 Spalten und 24 Zeilen.",
                        output_fd_);
        say(refusal);
        return error::device_not_ready;
    }
    if (const char* type = std::getenv("TERM"); type != nullptr && std::strcmp(type, "dumb") == 0) {
        device_sentence(refusal,
                        "Das Terminal%s kann den Cursor nicht setzen (TERM=dumb): Trulen braucht ein "
                        "Terminal, das es kann.",
                        input_fd_);
        say(refusal);
        return error::device_not_ready;
    }
    raw_termios = saved_termios;
    raw_termios.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw_termios.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw_termios.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw_termios.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw_termios.c_cflag |= CS8;
    raw_termios.c_cc[VMIN] = 1;
    raw_termios.c_cc[VTIME] = 0;
    install_handlers();
    if (::tcsetattr(input_fd_, TCSANOW, &raw_termios) != 0) {
        device_sentence(refusal, "Trulen kann das Terminal%s nicht einstellen.", input_fd_);
        say(refusal);
        return error::device_not_ready;
    }
    screen_active = 1;
    front_.terminal_columns = columns;
    front_.terminal_rows = rows;
    front_.charset = locale_charset();
    line_drawing_used = !front_.charset.utf8;
    out_.assign(enter_sequence, sizeof enter_sequence - 1);
    render_clear(front_, out_);
    // Too small already: the notice at once, and the game waits at its first wait.
    too_small_ = columns < need_columns || rows < need_rows;
    if (too_small_) render_notice(out_);
    write_all(out_.data(), out_.size());
    presented_once_ = false;
    return 0;
}

void TerminalDevice::leave_game_screen() { restore_terminal(); }

void TerminalDevice::use_charset(const Charset& charset) { front_.charset = charset; }

void TerminalDevice::use_key_timing(KeyTiming timing) { timing_ = timing; }

bool TerminalDevice::game_screen_active() const { return screen_active != 0; }

void TerminalDevice::write_all(const char* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t written = ::write(output_fd_, bytes, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd ready{output_fd_, POLLOUT, 0};
                ::poll(&ready, 1, -1);
                continue;
            }
            // The terminal has hung up: the same end as when reading finds it gone.
            if (errno == EIO) hang_up();
            output_broken = 1;
            device_fault(error::device_write_fault, 0x0002, cannot_write, output_fd_);
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

void TerminalDevice::present(ScreenModel& screen) {
    if (!screen_active || output_broken) return;
    out_.clear();
    if (repaint_wanted) {
        repaint_wanted = 0;
        int columns = front_.terminal_columns, rows = front_.terminal_rows;
        terminal_size(output_fd_, columns, rows);
        front_.terminal_columns = columns;
        front_.terminal_rows = rows;
        front_.forget();
        render_clear(front_, out_);
        too_small_ = columns < need_columns || rows < need_rows;
        if (too_small_) {
            render_notice(out_);
            write_all(out_.data(), out_.size());
            return;
        }
    } else if (too_small_) {
        return;  // the notice stays until the terminal is large enough
    } else if (presented_once_ && screen.version() == presented_version_ && screen.pending_bells() == 0) {
        return;
    }
    render(screen, front_, out_);
    for (int bells = screen.take_bells(); bells > 0; --bells) out_ += '\a';
    presented_version_ = screen.version();
    presented_once_ = true;
    if (!out_.empty()) write_all(out_.data(), out_.size());
}

void TerminalDevice::hang_up() {
    output_broken = 1;
    restore(nullptr, nullptr);
    end_program(255);
}

// ---- A terminal too small for the picture -----------------------------------
// The picture cannot show, so the game does not go on: it waits here, at the
// wait it came to, until the terminal is large enough, and the keys typed
// meanwhile are dropped, none moving anything unseen. Ctrl-C ends the game
// as a break does, since no wait of the game's own can take it now.

void TerminalDevice::render_notice(std::string& out) const {
    const int columns = front_.terminal_columns, rows = front_.terminal_rows;
    // A size is one word to the wrapping (its spaces held by 0x1F), so it
    // stays on one line.
    char text[200];
    std::snprintf(text, sizeof text,
                  "Das Fenster ist zu klein: Trulen braucht mindestens 40\x1fx\x1f"
                  "24 Zeichen, jetzt sind es %d\x1fx\x1f%d. "
                  "Es geht weiter, sobald es gross genug ist; Strg-C beendet das Spiel.",
                  columns, rows);
    std::string lines = wrap_words(text, columns);
    std::replace(lines.begin(), lines.end(), '\x1f', ' ');
    int row = 1;
    for (std::size_t start = 0; start <= lines.size() && row <= rows; ++row) {
        std::size_t end = lines.find("\r\n", start);
        if (end == std::string::npos) end = lines.size();
        out += "\x1b[";
        out += std::to_string(row);
        out += 'H';
        out.append(lines, start, end - start);
        start = end + 2;
    }
}

void TerminalDevice::wait_until_large_enough(ScreenModel& screen) {
    tone_off();
    // A sequence begun before the notice would end among the bytes dropped.
    byte_count_ = 0;
    while (too_small_) {
        pollfd ready{input_fd_, POLLIN, 0};
        int n = ::ppoll(&ready, 1, nullptr, &wait_mask);
        if (n < 0 && errno != EINTR) device_fault(error::device_read_fault, 0x0006, cannot_read, input_fd_);
        if (n > 0) drop_input(ready.revents);
        if (repaint_wanted) present(screen);
    }
}

void TerminalDevice::drop_input(short events) {
    if (!(events & POLLIN)) hang_up();
    char dropped[read_buffer_size];
    ssize_t got = ::read(input_fd_, dropped, sizeof dropped);
    if (got == 0) hang_up();
    if (got < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return;
        if (errno == EIO) hang_up();
        device_fault(error::device_read_fault, 0x0007, cannot_read, input_fd_);
    }
    if (std::memchr(dropped, key_char::ctrl_c, static_cast<std::size_t>(got)) != nullptr) {
        restore(nullptr, nullptr);
        end_program(255);
    }
}

// ---- Keys -----------------------------------------------------------------
// The keys taken are the keys that decoding the whole byte stream at once
// gives, however the system splits it into reads: a sequence is cut short
// only by time (a lone Esc after the link's lone-Esc wait, a begun sequence
// after its sequence wait without a further byte), never where a read or the
// buffer ends. In the same way the LF of a CR LF Enter is the CR's whether it
// comes in the CR's read or in the next one, as long as it comes as quickly as
// a sequence's bytes do.
// While the key buffer is full nothing is read: the bytes wait in the system,
// and the terminal's writes wait behind them.

bool TerminalDevice::read_some() {
    for (;;) {
        pollfd ready{input_fd_, POLLIN, 0};
        int n = ::poll(&ready, 1, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            device_fault(error::device_read_fault, 0x0003, cannot_read, input_fd_);
        }
        if (n == 0) return false;
        if (!(ready.revents & POLLIN)) hang_up();
        ssize_t got = ::read(input_fd_, bytes_.data() + byte_count_, bytes_.size() - byte_count_);
        if (got == 0) hang_up();
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
            if (errno == EIO) hang_up();
            device_fault(error::device_read_fault, 0x0004, cannot_read, input_fd_);
        }
        byte_count_ += static_cast<std::size_t>(got);
        last_byte_ms_ = clock_();
        return true;
    }
}

void TerminalDevice::take_in() {
    for (;;) {
        decode_buffered(false);
        // Full: what is read already waits here, and its time does not run out.
        if (key_count_ == keys_.size()) return;
        if (!read_some()) break;
    }
    if (byte_count_ > 0 && clock_() >= stale_at_ms()) decode_buffered(true);
}

void TerminalDevice::decode_buffered(bool stale) {
    std::size_t position = 0;
    while (position < byte_count_ && key_count_ < keys_.size()) {
        // Bytes are decoded as soon as they are read, so the time of the
        // last read is the LF's.
        if (after_carriage_return_ && bytes_[position] == '\n' &&
            last_byte_ms_ - carriage_return_ms_ <= timing_.lone_escape_ms) {
            after_carriage_return_ = false;
            ++position;
            continue;
        }
        DecodeResult result = decode_key(bytes_.data() + position, byte_count_ - position, stale, front_.charset);
        if (result.status == DecodeStatus::NeedMore || result.status == DecodeStatus::Empty) break;
        after_carriage_return_ = result.status == DecodeStatus::Key && bytes_[position] == '\r';
        if (after_carriage_return_) carriage_return_ms_ = last_byte_ms_;
        if (result.status == DecodeStatus::Key) {
            keys_[(key_head_ + key_count_) % keys_.size()] = result.key;
            ++key_count_;
        }
        position += result.length;
    }
    std::memmove(bytes_.data(), bytes_.data() + position, byte_count_ - position);
    byte_count_ -= position;
    if (byte_count_ == bytes_.size() && key_count_ < keys_.size()) {
        // One unfinished sequence fills the buffer: it is kept in a short form
        // that decodes the same, so that its end can still be read.
        byte_count_ = shorten_unfinished(bytes_.data(), byte_count_);
        // The decoder leaves no sequence this long; should one be, it is
        // decided rather than left to block the reading.
        if (byte_count_ == bytes_.size()) decode_buffered(true);
    }
}

std::int64_t TerminalDevice::stale_at_ms() const {
    return last_byte_ms_ + (byte_count_ == 1 && bytes_[0] == 27 ? timing_.lone_escape_ms : timing_.sequence_ms);
}

Key TerminalDevice::next_key() {
    Key key = keys_[key_head_];
    key_head_ = (key_head_ + 1) % keys_.size();
    --key_count_;
    return key;
}

void TerminalDevice::wait_for_input(std::int64_t moment_ms) {
    bool room = key_count_ < keys_.size();
    if (room && byte_count_ > 0) moment_ms = std::min(moment_ms, stale_at_ms());
    timespec timeout{};
    timespec* limit = nullptr;
    if (moment_ms != no_moment) {
        timeout = timespec_from_ms(std::max<std::int64_t>(0, moment_ms - clock_()));
        limit = &timeout;
    }
    pollfd ready{input_fd_, POLLIN, 0};
    if (::ppoll(&ready, room ? 1 : 0, limit, &wait_mask) < 0 && errno != EINTR)
        device_fault(error::device_read_fault, 0x0005, cannot_read, input_fd_);
}

void TerminalDevice::handle_signals(ScreenModel& screen) {
    // A resize while the program was busy is still pending (taken only while
    // it waits): taken here, so that no key typed after it acts before it.
    // (Only with our handlers in place: sigsuspend returns only once one has run.)
    sigset_t pending;
    if (handlers_installed && ::sigpending(&pending) == 0 &&
        (sigismember(&pending, SIGWINCH) == 1 || sigismember(&pending, SIGCONT) == 1))
        ::sigsuspend(&wait_mask);
    if (repaint_wanted) present(screen);
    if (too_small_) wait_until_large_enough(screen);
}

bool TerminalDevice::key_waiting(ScreenModel& screen) {
    handle_signals(screen);
    take_in();
    return key_count_ > 0;
}

Key TerminalDevice::take_key(ScreenModel& screen) {
    for (;;) {
        handle_signals(screen);
        take_in();
        if (key_count_ > 0) return next_key();
        wait_for_input(no_moment);
    }
}

std::int64_t TerminalDevice::monotonic_ms() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

std::int64_t TerminalDevice::now_ms() { return clock_(); }

void TerminalDevice::sleep_until(std::int64_t moment_ms, ScreenModel& screen) {
    for (;;) {
        handle_signals(screen);
        // Keys that come meanwhile are taken in at once, as the PC's keyboard
        // did in the background, so that a pause after a lone Esc is seen as
        // the pause it was.
        take_in();
        if (clock_() >= moment_ms) return;
        wait_for_input(moment_ms);
    }
}

std::uint32_t TerminalDevice::time_of_day_ms() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    struct tm local {};
    time_t seconds = t.tv_sec;
    ::localtime_r(&seconds, &local);
    return static_cast<std::uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 +
                                      t.tv_nsec / 1000000);
}

std::uint32_t TerminalDevice::tick_count() {
    // The PC's timer ticked every 54.9 ms.
    return static_cast<std::uint32_t>(now_ms() * 10 / 549);
}

void TerminalDevice::tone_on(std::uint16_t hertz) {
    if (!tone_opened_) {
        tone_opened_ = true;
        tone_ = make_tone_output(output_fd_);
    }
    if (tone_) tone_->on(hertz);
}

void TerminalDevice::tone_off() {
    if (tone_) tone_->off();
}

void TerminalDevice::restore(const char* sentence, const char* report) {
    tone_off();
    tone_emergency_off();
    restore_terminal();
    if (output_broken) return;
    std::string words;
    if (sentence != nullptr) {
        // Broken at the spaces to the terminal's width, so that no word is cut.
        int columns = 0, rows = 0;
        words = wrap_words(safe_text(sentence, front_.charset), terminal_size(output_fd_, columns, rows) ? columns : 0);
        words += "\r\n";
    }
    if (report != nullptr) {
        words += report;
        words += "\r\n";
    }
    write_fixed(words.data(), words.size());
}

}  // namespace trulen
