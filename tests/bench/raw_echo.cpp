// A raw-mode program that does the least a game must for a cursor key: read
// the bytes, pick out the Up and Down arrows, move a figure and show how many
// moves it made. The benchmark drives it exactly as it drives the game, so
// its figures show what the terminal and the machine cost without the game.
//
// The figure walks between rows 2 and 3 of column 1; the count stands right
// aligned in columns 1..5 of row 5. Ctrl-C ends it.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

bool write_all(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(1, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void draw_count(std::string& out, int moves) {
    char text[32];
    std::snprintf(text, sizeof text, "\x1b[5;1H%5d", moves);
    out += text;
}

}  // namespace

int main() {
    termios saved{};
    if (::tcgetattr(0, &saved) != 0) {
        std::fprintf(stderr, "raw_echo: standard input is no terminal\n");
        return 1;
    }
    termios raw = saved;
    ::cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(0, TCSANOW, &raw) != 0) return 1;

    int row = 3, moves = 0;
    std::string out = "\x1b[?1049h\x1b[H\x1b[2J\x1b[3;1H@";
    draw_count(out, moves);
    bool ok = write_all(out);
    // A sequence's bytes seen so far: 0 none, 1 after ESC, 2 after ESC [ or ESC O.
    int state = 0;
    char buffer[4096];
    while (ok) {
        ssize_t got = ::read(0, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        out.clear();
        bool quit = false;
        for (ssize_t i = 0; i < got; ++i) {
            char c = buffer[i];
            if (state == 0) {
                if (c == 0x1b) state = 1;
                if (c == 0x03) quit = true;
                continue;
            }
            if (state == 1) {
                state = c == '[' || c == 'O' ? 2 : 0;
                continue;
            }
            if ((c >= '0' && c <= '9') || c == ';') continue;
            state = 0;
            int next = c == 'A' ? 2 : c == 'B' ? 3 : row;
            if (next == row) continue;
            out += "\x1b[" + std::to_string(row) + ";1H \x1b[" + std::to_string(next) + ";1H@";
            row = next;
            ++moves;
        }
        if (!out.empty()) {
            draw_count(out, moves);
            ok = write_all(out);
        }
        if (quit) break;
    }
    write_all("\x1b[?1049l");
    ::tcsetattr(0, TCSANOW, &saved);
    return ok ? 0 : 1;
}
