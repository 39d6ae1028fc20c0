// The terminal device over a pipe with a clock of the test's, and the
// decoder's answer for the whole stream.
#include "terminal_input.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/screen_model.h"
#include "console/terminal.h"
#include "fixtures.h"

namespace trulen::testing {
namespace {

std::int64_t test_clock_ms = 0;
std::int64_t test_clock() { return test_clock_ms; }

int wait_of(const std::string& pending, KeyTiming timing) {
    return pending.size() == 1 && pending[0] == 27 ? timing.lone_escape_ms : timing.sequence_ms;
}

// The stream decoded so far: the bytes not yet decided, and when the last
// Enter from a CR came, while nothing has come behind it.
struct Whole {
    std::string pending;
    bool after_carriage_return = false;
    std::int64_t carriage_return_ms = 0;
};

// Decodes the pending bytes from their start, as far as they are decided:
// every byte when `stale`, else up to an unfinished sequence at their end.
// An unfinished sequence begins with an Esc or a UTF-8 lead byte, so an LF
// at the start comes with the bytes that have just arrived, at `now_ms`.
void decode_pending(Whole& whole, bool stale, std::int64_t now_ms, const Charset& charset, KeyTiming timing,
                    std::vector<Key>& keys) {
    std::string& pending = whole.pending;
    std::size_t at = 0;
    while (at < pending.size()) {
        if (whole.after_carriage_return && pending[at] == '\n' &&
            now_ms - whole.carriage_return_ms <= timing.lone_escape_ms) {
            whole.after_carriage_return = false;
            ++at;
            continue;
        }
        DecodeResult r =
            decode_key(reinterpret_cast<const std::uint8_t*>(pending.data()) + at, pending.size() - at, stale, charset);
        if (r.status == DecodeStatus::NeedMore) break;
        whole.after_carriage_return = r.status == DecodeStatus::Key && pending[at] == '\r';
        whole.carriage_return_ms = now_ms;
        if (r.status == DecodeStatus::Key) keys.push_back(r.key);
        at += r.length;
    }
    pending.erase(0, at);
}

int unread(int fd) {
    int count = 0;
    return ::ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

struct Game {
    TerminalDevice& device;
    ScreenModel screen;
    std::vector<Key> keys;
    bool take_one() {
        if (!device.key_waiting(screen)) return false;
        keys.push_back(device.take_key(screen));
        return true;
    }
    void take_all() {
        while (take_one()) {
        }
    }
};

}  // namespace

std::vector<Key> keys_decoded_whole(const std::vector<InputChunk>& chunks, const Charset& charset, KeyTiming timing) {
    std::vector<Key> keys;
    Whole whole;
    std::int64_t now_ms = 0;
    int quiet_ms = 0;
    for (const InputChunk& chunk : chunks) {
        if (!chunk.bytes.empty()) quiet_ms = 0;
        whole.pending += chunk.bytes;
        decode_pending(whole, false, now_ms, charset, timing, keys);
        quiet_ms += chunk.pause_ms;
        now_ms += chunk.pause_ms;
        if (!whole.pending.empty() && quiet_ms >= wait_of(whole.pending, timing))
            decode_pending(whole, true, now_ms, charset, timing, keys);
    }
    decode_pending(whole, true, now_ms, charset, timing, keys);
    return keys;
}

TerminalRun keys_through_terminal(const std::vector<InputChunk>& chunks, const Charset& charset, KeyTiming timing) {
    TerminalRun run;
    // The terminal's side never blocks: a full pipe waits for the game to take keys.
    Pipe line;
    if (!line.ok || ::fcntl(line.fd[1], F_SETFL, ::fcntl(line.fd[1], F_GETFL) | O_NONBLOCK) != 0) {
        run.fault = std::string("pipe: ") + std::strerror(errno);
        return run;
    }
    const int read_fd = line.fd[0], write_fd = line.fd[1];
    test_clock_ms = 1000;
    TerminalDevice device(read_fd, -1, test_clock);
    device.use_charset(charset);
    device.use_key_timing(timing);
    Game game{device, {}, {}};
    for (const InputChunk& chunk : chunks) {
        std::size_t done = 0;
        while (done < chunk.bytes.size()) {
            ssize_t written = ::write(write_fd, chunk.bytes.data() + done, chunk.bytes.size() - done);
            if (written > 0) {
                done += static_cast<std::size_t>(written);
                continue;
            }
            if (written < 0 && errno == EINTR) continue;
            if (written < 0 && errno != EAGAIN) {
                run.fault = std::string("write: ") + std::strerror(errno);
                return run;
            }
            // The pipe is full: it empties only as the game takes keys.
            if (!game.take_one()) {
                run.fault = "the pipe is full, and no key waits: the device stopped reading";
                return run;
            }
        }
        // The game looks at the keyboard: the device reads what it has room for.
        device.key_waiting(game.screen);
        for (std::size_t i = 0; i < chunk.take && game.take_one(); ++i) {
        }
        if (chunk.pause_ms > 0) {
            game.take_all();
            if (unread(read_fd) != 0) {
                run.fault = "every key taken, and bytes still wait in the pipe";
                return run;
            }
            test_clock_ms += chunk.pause_ms;
            device.key_waiting(game.screen);
        }
    }
    game.take_all();
    test_clock_ms += 1000;
    game.take_all();
    if (unread(read_fd) != 0) run.fault = "bytes left unread at the end";
    run.keys = std::move(game.keys);
    return run;
}

std::string describe_keys(const std::vector<Key>& keys) {
    std::string out;
    char one[16];
    for (Key k : keys) {
        std::snprintf(one, sizeof one, "(%u, %u) ", k.character, k.scan);
        out += one;
    }
    return out;
}

}  // namespace trulen::testing
