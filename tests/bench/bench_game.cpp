// The game as a player meets it, timed and counted through a real
// pseudo-terminal: key to screen, Esc, bytes and writes per move, a burst of
// 300 arrows (beside a raw echo program of our own), whole screens, the cost
// of waiting, start-up, memory and the level check.
// Prints one table. Run by scripts/bench.sh; no part of the test run.
//
// Every figure of one table comes from the same run. The moves are played on
// a room made for the purpose (a long floor to walk and a crate to push over
// a storage place and back), so a thousand of each kind fit on one level.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/level_file.h"
#include "fixtures.h"
#include "levels/level_text.h"
#include "players/login.h"
#include "players/player_file.h"
#include "pty_session.h"

namespace fs = std::filesystem;
using trulen::e2e::PtySession;
using trulen::e2e::SessionOptions;
using Clock = std::chrono::steady_clock;

namespace {

// ---- Small helpers --------------------------------------------------------

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }
double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

void sleep_for(std::chrono::nanoseconds d) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(d.count() / 1000000000);
    t.tv_nsec = static_cast<long>(d.count() % 1000000000);
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    // Nearest rank: the smallest value with at least p of the values at or below it.
    auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
    if (rank < 1) rank = 1;
    return values[rank - 1];
}

double maximum(const std::vector<double>& values) {
    return values.empty() ? NAN : *std::max_element(values.begin(), values.end());
}

std::string format(const char* pattern, double a, double b = 0, double c = 0) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

void write_file(const fs::path& path, const void* bytes, std::size_t length) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(length));
    out.close();
    if (!out) fail("cannot write " + path.string());
}

std::string read_text_file(const fs::path& path) {
    std::ifstream in(path);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- What /proc says about the game -----------------------------------------

struct ProcStat {
    char state = '?';
    long long cpu_ticks = 0;  // utime + stime
};

ProcStat proc_stat(pid_t pid) {
    std::string text = read_text_file("/proc/" + std::to_string(pid) + "/stat");
    ProcStat s;
    auto close = text.rfind(')');
    if (close == std::string::npos) return s;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    std::vector<std::string> values;
    while (fields >> field) values.push_back(field);
    // After the name: state is field 3 of the line, utime 14 and stime 15.
    if (values.size() < 13) return s;
    s.state = values[0][0];
    s.cpu_ticks = std::stoll(values[11]) + std::stoll(values[12]);
    return s;
}

// Exact processor time of every thread, in nanoseconds (the scheduler's own count).
long long cpu_ns(pid_t pid) {
    long long total = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::istringstream in(read_text_file(task.path() / "schedstat"));
        long long ns = 0;
        if (in >> ns) total += ns;
    }
    return total;
}

long long proc_field(pid_t pid, const char* file, const char* name) {
    std::istringstream in(read_text_file("/proc/" + std::to_string(pid) + "/" + file));
    std::string line;
    std::size_t length = std::strlen(name);
    while (std::getline(in, line))
        if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':')
            return std::stoll(line.substr(length + 1));
    return -1;
}

long long write_calls(pid_t pid) { return proc_field(pid, "io", "syscw"); }
long long peak_rss_kib(pid_t pid) { return proc_field(pid, "status", "VmHWM"); }
long long thread_count(pid_t pid) { return proc_field(pid, "status", "Threads"); }

// Until the game sleeps again (waiting for a key or a moment), so that its
// counters are complete and the next key meets it waiting, as a player's does.
void wait_asleep(pid_t pid) {
    auto deadline = Clock::now() + std::chrono::seconds(5);
    while (proc_stat(pid).state == 'R') {
        if (Clock::now() > deadline) fail("the game does not come to rest");
        sleep_for(std::chrono::microseconds(50));
    }
}

// ---- Fixture files ----------------------------------------------------------

// The room the moves are played in. The crate in the corner never moves and
// never stands on a storage place, so the level is never solved.
const std::vector<std::string> bench_room = {
    "###################",  //
    "#                 #",  // 2: the way round the crate
    "# @$     .        #",  // 3: the crate's lane, a storage place in its middle
    "#                 #",  //
    "#                 #",  // 5: the walk
    "#                 #", "#                 #", "#                 #", "#                 #",
    "#                 #", "#                 #", "#                 #", "#                 #",
    "#                 #",  //
    "#$                #",  // 15
    "###################",
};

// One push from solved, for the run with sound.
const std::vector<std::string> one_push_room = {
    "#######",
    "#@$. #",
    "#######",
};

void write_level_file(const fs::path& path, const std::vector<std::string>& level) {
    // Drawn as text in the level tool's notation, from row 1 and column 1.
    trulen::LevelRecord record = trulen::levels::encode_rows(level);
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < trulen::level_count; ++i) bytes.insert(bytes.end(), record.begin(), record.end());
    write_file(path, bytes.data(), bytes.size());
}

void write_players(const fs::path& path, int count) {
    std::vector<std::uint8_t> bytes;
    for (int i = 1; i <= count; ++i) {
        trulen::PlayerRecord p;
        char name[16];
        std::snprintf(name, sizeof name, "Spieler%02d", i);
        p.name.assign(name);
        p.highest_level = static_cast<std::uint8_t>(1 + (i * 7) % 50);
        for (int level = 1; level <= p.highest_level; ++level)
            p.best_score[level] = static_cast<std::int16_t>(100 + (i * 37 + level * 11) % 300);
        p.pin_code = static_cast<std::uint16_t>(1000 + i);
        trulen::PlayerBytes record = trulen::encode_player(p);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    write_file(path, bytes.data(), bytes.size());
}

using trulen::testing::TempFolder;

// ---- The game in its terminal -------------------------------------------------

constexpr std::string_view wall_utf8 = "\xe2\x96\x93";  // the wall's glyph: the title's first cell
constexpr auto long_wait = std::chrono::seconds(15);

struct Game {
    PtySession session;
    explicit Game(SessionOptions options) : session(std::move(options)) {}
    pid_t pid() const { return session.pid(); }

    void expect(const std::function<bool()>& done, const char* what, std::chrono::milliseconds timeout = long_wait) {
        if (session.wait_until(done, timeout)) return;
        std::string state = session.running() ? "still running" : session.exit_status()->describe();
        std::string tail(session.bytes_since(session.bytes_received() > 300 ? session.bytes_received() - 300 : 0));
        std::string shown;
        for (unsigned char c : tail) {
            if (c < 32 || c == 127) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                shown += hex;
            } else {
                shown += static_cast<char>(c);
            }
        }
        fail(std::string("the game did not show ") + what + " (" + state + "):\n" + session.dump() +
             "last bytes: " + shown);
    }
    void expect_text(const char* text) {
        expect([&] { return session.screen_contains(text); }, text);
    }
    // Reads for `quiet` after the last byte: what a redraw wrote is all in.
    void settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(100)) {
        while (session.pump(quiet) > 0) {
        }
    }
    void type(std::string_view keys) {
        for (char k : keys) {
            session.send(std::string_view(&k, 1));
            settle(std::chrono::milliseconds(20));
        }
    }
};

// The terminal's size for every run of the table (--size).
int terminal_columns = 80;
int terminal_rows = 24;

SessionOptions options_for(const std::string& program, const fs::path& folder, std::vector<std::string> env = {}) {
    SessionOptions o;
    o.program = program;
    o.working_folder = folder.string();
    o.columns = terminal_columns;
    o.rows = terminal_rows;
    o.environment = std::move(env);
    return o;
}

// The player's view of the room, kept beside the game's: where the figure and
// the crates are, and the score the panel must show after each move.
struct Room {
    trulen::Board board;
    int column = 0, row = 0;
    int score = 0;
    int crates = 0, on_target = 0;

    // Read from the very record the game is given, so the two cannot differ.
    explicit Room(const std::vector<std::string>& rows) {
        trulen::init_board_tables();
        std::int8_t start_column = 0, start_row = 0;
        trulen::decode_cells(trulen::levels::encode_rows(rows), board, start_column, start_row, trulen::LevelCodeTable);
        column = start_column, row = start_row;
        for (int y = 1; y <= trulen::area_rows; ++y)
            for (int x = 1; x <= trulen::area_columns; ++x) {
                if (board.at(x, y) == trulen::Crate || board.at(x, y) == trulen::CrateOnTarget) ++crates;
                if (board.at(x, y) == trulen::CrateOnTarget) ++on_target;
            }
        trulen::set_board_frame(board);
        score = 70 * on_target + 101 - 1;  // the first look at the board counts as a step
    }

    // The moves standing, to be taken back as the game does, and their counts.
    struct Made {
        int dc, dr;
        bool pushed;
    };
    std::vector<Made> made;
    int pushes = 0;

    enum class Kind { Step, Push, ScoringPush, Blocked };
    Kind move(int dc, int dr) {
        trulen::CellCode ahead = board.at(column + dc, row + dr);
        if (ahead == trulen::Floor || ahead == trulen::Target) {
            column += dc, row += dr;
            if (score > -600) --score;
            made.push_back({dc, dr, false});
            return Kind::Step;
        }
        if (ahead == trulen::Wall) return Kind::Blocked;
        Kind kind = shift_crate(column + dc, row + dr, column + 2 * dc, row + 2 * dr);
        if (kind == Kind::Blocked) return kind;
        column += dc, row += dr;
        made.push_back({dc, dr, true});
        ++pushes;
        return kind;
    }

    // Backspace: the figure one cell back, a crate it pushed with it; a
    // point by a step's rule after the crate's return.
    Kind take_back() {
        Made last = made.back();
        made.pop_back();
        Kind kind = Kind::Step;
        if (last.pushed) {
            kind = shift_crate(column + last.dc, row + last.dr, column, row);
            --pushes;
        }
        column -= last.dc, row -= last.dr;
        if (score > -600) --score;
        return kind;
    }

    // A crate from (c0, r0) to (c1, r1) when that is free, with its score.
    Kind shift_crate(int c0, int r0, int c1, int r1) {
        trulen::CellCode& from = board.at(c0, r0);
        trulen::CellCode& to = board.at(c1, r1);
        if (to != trulen::Floor && to != trulen::Target) return Kind::Blocked;
        bool scoring = (from == trulen::CrateOnTarget) != (to == trulen::Target);
        if (to == trulen::Target) ++on_target, score += 70;
        if (from == trulen::CrateOnTarget) --on_target, score -= 70;
        to = static_cast<trulen::CellCode>(to + 2);
        from = static_cast<trulen::CellCode>(from - 2);
        return scoring ? Kind::ScoringPush : Kind::Push;
    }

    // The count of moves beside the picture, left of the board.
    std::string counts_text() const {
        char text[40];
        std::snprintf(text, sizeof text, "Schritte%7d", static_cast<int>(made.size()));
        return text;
    }

    char32_t glyph(int c, int r) const {
        if (c == column && r == row) return U'@';
        switch (board.at(c, r)) {
        case trulen::Floor: return U' ';
        case trulen::Target: return U'+';
        case trulen::Crate:
        case trulen::CrateOnTarget: return U'#';
        default: return U'\x2593';
        }
    }

    std::string score_text() const {
        char text[16];
        std::snprintf(text, sizeof text, "%5d", score);
        return text;
    }
};

// The screen shows the room's state around (c, r), the score and, beside the
// picture, the count of moves, and the cursor is back behind the score,
// where the game leaves it.
bool shows(const PtySession& s, const Room& room, int c0, int r0, int dc, int dr) {
    for (int k = -1; k <= 2; ++k) {
        int c = c0 + k * dc, r = r0 + k * dr;
        if (c < 1 || c > trulen::area_columns || r < 1 || r > trulen::area_rows) continue;
        if (s.cell(c, r) != room.glyph(c, r)) return false;
    }
    auto cursor = s.cursor();
    return cursor.column == 33 && cursor.row == 20 && s.text_at(28, 20, 5) == room.score_text() &&
           s.text_at(-19, 20, 15) == room.counts_text();
}

struct MoveSample {
    Room::Kind kind;
    double micros;
    std::size_t bytes;
    long long writes;
};

std::string_view arrow(int dc, int dr) {
    using namespace trulen::e2e;
    if (dr < 0) return keys::up;
    if (dr > 0) return keys::down;
    if (dc > 0) return keys::right;
    return keys::left;
}

// One move, or with `back` the last move taken back: the key as one write,
// then reading until its redraw is on the screen.
MoveSample play_move(Game& game, Room& room, int dc, int dr, bool back = false) {
    PtySession& s = game.session;
    wait_asleep(game.pid());
    long long writes_before = write_calls(game.pid());
    if (back) dc = room.made.back().dc, dr = room.made.back().dr;
    int c0 = room.column, r0 = room.row;
    Room::Kind kind = back ? room.take_back() : room.move(dc, dr);
    if (back) c0 -= dc, r0 -= dr;
    auto mark = s.mark();
    auto sent = Clock::now();
    s.send(back ? trulen::e2e::keys::backspace : arrow(dc, dr));
    auto last_read = sent;
    auto deadline = sent + std::chrono::seconds(10);
    while (!shows(s, room, c0, r0, dc, dr)) {
        if (Clock::now() > deadline) fail("a move was not drawn:\n" + s.dump());
        if (s.pump(std::chrono::milliseconds(1000)) > 0) last_read = s.last_arrival();
    }
    MoveSample m{kind, micros(last_read - sent), 0, 0};
    wait_asleep(game.pid());
    s.pump(std::chrono::milliseconds(0));  // anything after the redraw belongs to it too
    m.bytes = s.bytes_since(mark).size();
    m.writes = write_calls(game.pid()) - writes_before;
    return m;
}

// ---- The table ------------------------------------------------------------------

struct Row {
    std::string figure;
    std::string measured;
    std::string target;
    std::string verdict;  // "ok", "MISSED", or empty where there is no target
};

std::vector<Row> table;

void add(std::string figure, std::string measured, std::string target, int met) {
    table.push_back({std::move(figure), std::move(measured), std::move(target), met < 0 ? "" : met ? "ok" : "MISSED"});
}

std::string machine_load() {
    std::istringstream in(read_text_file("/proc/loadavg"));
    std::string one;
    in >> one;
    return std::to_string(::sysconf(_SC_NPROCESSORS_ONLN)) + " processors, load average " + one;
}

void print_table() {
    std::size_t w[3] = {6, 8, 6};
    for (const Row& r : table) {
        w[0] = std::max(w[0], r.figure.size());
        w[1] = std::max(w[1], r.measured.size());
        w[2] = std::max(w[2], r.target.size());
    }
    auto line = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
        std::printf("| %-*s | %-*s | %-*s | %-6s |\n", static_cast<int>(w[0]), a.c_str(), static_cast<int>(w[1]),
                    b.c_str(), static_cast<int>(w[2]), c.c_str(), d.c_str());
    };
    line("figure", "measured", "target", "");
    std::printf("|%s|%s|%s|--------|\n", std::string(w[0] + 2, '-').c_str(), std::string(w[1] + 2, '-').c_str(),
                std::string(w[2] + 2, '-').c_str());
    for (const Row& r : table) line(r.figure, r.measured, r.target, r.verdict);
}

// ---- 300 arrows in one write ------------------------------------------------------
// Held arrow keys over a link that bunches them: the whole run of keys comes
// in one read. The same driver serves the game and the raw echo program.

constexpr int burst_arrows = 300;

// Up, Down, Up, ...: the figure ends where it began.
std::string arrow_burst() {
    std::string bytes;
    for (int i = 0; i < burst_arrows; ++i) bytes += i % 2 == 0 ? trulen::e2e::keys::up : trulen::e2e::keys::down;
    return bytes;
}

struct BurstSample {
    int moves = 0;        // as the screen tells once it is quiet; -1: it tells none
    double millis = NAN;  // from the write until the final screen is out; NAN: it never was
};

BurstSample send_burst(PtySession& s, pid_t pid, const std::function<bool()>& final_screen,
                       const std::function<int()>& moves_shown) {
    std::string bytes = arrow_burst();
    wait_asleep(pid);
    auto sent = Clock::now();
    s.send(bytes);
    BurstSample b;
    if (s.wait_until(final_screen, std::chrono::seconds(5))) b.millis = millis(s.last_arrival() - sent);
    while (s.pump(std::chrono::milliseconds(100)) > 0) {
    }
    b.moves = moves_shown();
    return b;
}

void add_burst_row(const std::string& what, const std::vector<BurstSample>& samples, bool with_target) {
    int fewest = burst_arrows;
    std::vector<double> times;
    for (const BurstSample& b : samples) {
        fewest = std::min(fewest, b.moves);
        if (!std::isnan(b.millis)) times.push_back(b.millis);
    }
    std::string measured = (fewest < 0 ? std::string("left the level") : std::to_string(fewest)) + " of " +
                           std::to_string(burst_arrows) + " moves made (fewest of " + std::to_string(samples.size()) +
                           "); final screen ";
    if (times.size() == samples.size())
        measured += format("median %.2f ms, max %.2f ms after the write", percentile(times, 50), maximum(times));
    else
        measured += "not reached " + std::to_string(samples.size() - times.size()) + " times";
    bool met = fewest == burst_arrows && times.size() == samples.size() && percentile(times, 50) < 10;
    add("300 arrows in one write: " + what, measured, with_target ? "all 300, < 10 ms" : "", with_target ? met : -1);
}

// ---- The runs ---------------------------------------------------------------------

struct Settings {
    std::string game = trulen::e2e::default_program();
    std::string echo;
    std::string level_tool;
    std::string shipped_levels;
    int moves = 1000;
    int starts = 20;
    double idle_seconds = 10;
    std::string part = "all";  // or "escape": the lone-Esc rows alone
};

double idle_percent(pid_t pid, double seconds, long long& ticks_out, double& exact_ms) {
    ProcStat before = proc_stat(pid);
    long long ns_before = cpu_ns(pid);
    auto t0 = Clock::now();
    sleep_for(std::chrono::nanoseconds(static_cast<long long>(seconds * 1e9)));
    double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    ticks_out = proc_stat(pid).cpu_ticks - before.cpu_ticks;
    exact_ms = static_cast<double>(cpu_ns(pid) - ns_before) / 1e6;
    double tick_seconds = static_cast<double>(ticks_out) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    return 100.0 * tick_seconds / wall;
}

void add_idle(const char* what, pid_t pid, double seconds) {
    long long ticks = 0;
    double exact = 0;
    double pct = idle_percent(pid, seconds, ticks, exact);
    add(std::string("idle cost: ") + what,
        format("%.2f%% (%.0f ticks in %.1f s; ", pct, static_cast<double>(ticks), seconds) +
            format("exactly %.2f ms)", exact),
        "< 0.5%", pct < 0.5);
}

struct Stats {
    std::vector<double> micros;
    std::vector<double> bytes;
    std::vector<double> writes;
    void take(const MoveSample& m) {
        micros.push_back(m.micros);
        bytes.push_back(static_cast<double>(m.bytes));
        writes.push_back(static_cast<double>(m.writes));
    }
};

struct MoveStats {
    Stats step, push, scoring;
    void take(const MoveSample& m) {
        if (m.kind == Room::Kind::Step) step.take(m);
        if (m.kind == Room::Kind::Push) push.take(m);
        if (m.kind == Room::Kind::ScoringPush) scoring.take(m);
    }
};

// The game screen is complete: the panel's score is up and the cursor behind it.
bool game_screen_shown(const PtySession& s, int level, const char* score) {
    char title[16];
    std::snprintf(title, sizeof title, "Ebene%3d", level);
    return s.text_at(22, 3, 8) == title && (score == nullptr || s.text_at(28, 20, 5) == score) &&
           s.cursor().column == 33 && s.cursor().row == 20 && !s.screen_contains("Geheimzahl") &&
           !s.screen_contains("In welche Ebene");
}

// The demo's game screen (the title's last lines say "Ebenen" too).
bool demo_shown(const PtySession& s) { return s.text_at(22, 3, 5) == "Ebene"; }

// The moves: a walk back and forth, then the crate pushed along its lane over
// the storage place and back, going round it at each end.
MoveStats play_moves(Game& game, Room& room, int count) {
    MoveStats stats;
    auto move = [&](int dc, int dr, bool count_it) {
        MoveSample m = play_move(game, room, dc, dr);
        if (m.kind == Room::Kind::Blocked) fail("the bench walked into a wall");
        if (count_it) stats.take(m);
    };
    // From the start (3,3) down to the walk.
    move(0, 1, true);
    move(0, 1, true);
    int dc = 1;
    while (static_cast<int>(stats.step.micros.size()) < count) {
        if (room.column + dc < 2 || room.column + dc > 18) dc = -dc;
        move(dc, 0, true);
    }
    // Back to (3,3), behind the crate.
    while (room.column > 3) move(-1, 0, false);
    while (room.column < 3) move(1, 0, false);
    move(0, -1, false);
    move(0, -1, false);
    auto pushes = [&] { return static_cast<int>(stats.push.micros.size() + stats.scoring.micros.size()); };
    while (pushes() < count) {
        for (int i = 0; i < 12; ++i) move(1, 0, true);  // crate 4 -> 16
        move(0, -1, false), move(1, 0, false), move(1, 0, false), move(0, 1, false);
        for (int i = 0; i < 12; ++i) move(-1, 0, true);  // crate 16 -> 4
        move(0, -1, false), move(-1, 0, false), move(-1, 0, false), move(0, 1, false);
    }
    return stats;
}

void add_move_rows(const MoveStats& stats) {
    auto timing = [&](const char* what, const Stats& s) {
        double p99 = percentile(s.micros, 99);
        add(std::string("key to screen: ") + what,
            format("median %.0f us, p99 %.0f us, max %.0f us", percentile(s.micros, 50), p99, maximum(s.micros)) +
                " (" + std::to_string(s.micros.size()) + " moves)",
            "p99 < 1 ms", p99 < 1000);
    };
    timing("step", stats.step);
    Stats pushes = stats.push;
    pushes.micros.insert(pushes.micros.end(), stats.scoring.micros.begin(), stats.scoring.micros.end());
    timing("push", pushes);
    auto bytes = [&](const char* what, const Stats& s, double limit) {
        double most = maximum(s.bytes);
        add(std::string("bytes per move: ") + what, format("median %.0f, max %.0f", percentile(s.bytes, 50), most),
            limit > 0 ? format("<= %.0f", limit) : std::string(), limit > 0 ? most <= limit : -1);
    };
    bytes("step", stats.step, 39);
    bytes("push", stats.push, 60);
    bytes("scoring push", stats.scoring, 0);
    Stats all;
    for (const Stats* s : {&stats.step, &stats.push, &stats.scoring})
        all.writes.insert(all.writes.end(), s->writes.begin(), s->writes.end());
    double fewest = all.writes.empty() ? NAN : *std::min_element(all.writes.begin(), all.writes.end());
    double most = maximum(all.writes);
    add("writes per move (/proc/PID/io syscw)",
        format("min %.0f, max %.0f", fewest, most) + " over " + std::to_string(all.writes.size()) + " moves", "1",
        fewest == 1 && most == 1);
}

// Backspace after the moves: the last pushes of the lane and the walks
// round its ends taken back, as many as were made.
void take_back_rows(Game& game, Room& room, int count) {
    Stats steps, pushes, all;
    while (static_cast<int>(all.bytes.size()) < count && !room.made.empty()) {
        MoveSample m = play_move(game, room, 0, 0, true);
        (m.kind == Room::Kind::Step ? steps : pushes).take(m);
        all.take(m);
    }
    auto bytes = [&](const char* what, const Stats& s) {
        add(std::string("bytes per move taken back: ") + what,
            format("median %.0f, max %.0f", percentile(s.bytes, 50), maximum(s.bytes)) + " (" +
                std::to_string(s.bytes.size()) + " keys)",
            "", -1);
    };
    bytes("step", steps);
    bytes("push", pushes);
    double fewest = all.writes.empty() ? NAN : *std::min_element(all.writes.begin(), all.writes.end());
    double most = maximum(all.writes);
    add("writes per move taken back", format("min %.0f, max %.0f", fewest, most), "1", fewest == 1 && most == 1);
}

// write(2) calls seen by strace over a few more moves, as a check on the counter.
void strace_check(Game& game, Room& room, int moves) {
    if (::access("/usr/bin/strace", X_OK) != 0) {
        add("writes per move (strace)", "n/a: strace is not installed", "1", -1);
        return;
    }
    TempFolder folder;
    fs::path log = fs::path(folder.path()) / "writes.log";
    std::string pid = std::to_string(game.pid());
    pid_t tracer = ::fork();
    if (tracer < 0) fail("fork");
    if (tracer == 0) {
        int null_fd = ::open("/dev/null", O_WRONLY);
        if (null_fd >= 0) ::dup2(null_fd, 2);
        ::execl("/usr/bin/strace", "strace", "-f", "-qq", "-e", "trace=write,writev,pwrite64", "-e", "signal=none",
                "-o", log.c_str(), "-p", pid.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (proc_field(game.pid(), "status", "TracerPid") <= 0) {
        if (Clock::now() > deadline) fail("strace did not attach");
        sleep_for(std::chrono::milliseconds(1));
    }
    int done = 0;
    for (int i = 0; i < moves; ++i) {
        // Back and forth between rows 3 and 4 behind the crate.
        play_move(game, room, 0, i % 2 == 0 ? 1 : -1);
        ++done;
    }
    ::kill(tracer, SIGINT);
    int status = 0;
    while (::waitpid(tracer, &status, 0) < 0 && errno == EINTR) {
    }
    std::istringstream in(read_text_file(log));
    std::string line;
    int writes = 0, to_terminal = 0;
    while (std::getline(in, line)) {
        if (line.find("write") == std::string::npos) continue;
        ++writes;
        if (line.find("write(1,") != std::string::npos) ++to_terminal;
    }
    add("writes per move (strace -f -e trace=write)",
        std::to_string(writes) + " write calls (" + std::to_string(to_terminal) + " to the terminal) for " +
            std::to_string(done) + " moves",
        "1", writes == done && to_terminal == done);
}

// The session's constructor returns once the child's exec has begun (it
// learns so from a pipe that the exec closes), so the time from its return is
// the time from exec; the time from before it adds the fork and the terminal's
// set-up.
void measure_start(const Settings& settings, const fs::path& folder) {
    std::vector<double> from_fork, from_exec, first_byte;
    for (int i = 0; i < settings.starts; ++i) {
        auto forked = Clock::now();
        Game game(options_for(settings.game, folder));
        auto executed = Clock::now();
        PtySession& s = game.session;
        std::optional<Clock::time_point> first;
        auto deadline = forked + std::chrono::seconds(10);
        for (;;) {
            if (s.pump(std::chrono::milliseconds(1000)) > 0) {
                auto now = s.last_arrival();
                if (!first) first = now;
                if (s.all_bytes().find(wall_utf8) != std::string::npos) {
                    from_fork.push_back(millis(now - forked));
                    from_exec.push_back(millis(now - executed));
                    break;
                }
            }
            if (Clock::now() > deadline) fail("no title picture");
        }
        first_byte.push_back(millis(*first - executed));
    }
    double median = percentile(from_exec, 50);
    add("start: exec to the title picture",
        format("median %.2f ms, max %.2f ms", median, maximum(from_exec)) + " (" + std::to_string(settings.starts) +
            " starts; first byte " + format("%.2f ms)", percentile(first_byte, 50)),
        "< 10 ms", median < 10);
    add("start: fork+exec to the title picture",
        format("median %.2f ms, max %.2f ms", percentile(from_fork, 50), maximum(from_fork)), "", -1);
}

// Arrows up and down whose bytes come `gap` apart, `count` times: how many
// are read as the arrow. One read as Esc and letters is taken back to the
// level as it starts.
int split_arrows(Game& game, Room& room, std::chrono::milliseconds gap, int count) {
    PtySession& s = game.session;
    pid_t pid = game.pid();
    int read = 0;
    for (int i = 0; i < count; ++i) {
        int dr = room.row == 3 ? 1 : -1;
        int c0 = room.column, r0 = room.row;
        room.move(0, dr);
        std::string_view key = arrow(0, dr);
        wait_asleep(pid);
        for (std::size_t b = 0; b < key.size(); ++b) {
            if (b > 0) sleep_for(gap);
            s.send(key.substr(b, 1));
        }
        bool moved = s.wait_until([&] { return shows(s, room, c0, r0, 0, dr); }, std::chrono::milliseconds(500));
        if (moved) {
            ++read;
            continue;
        }
        // Read as Esc: back from the level choice to the level, as it starts.
        game.expect_text("In welche Ebene ?");
        game.settle(std::chrono::milliseconds(20));
        s.send("\b\b\r");
        room = Room(bench_room);
        game.expect([&] { return game_screen_shown(s, 1, room.score_text().c_str()); }, "level 1 again");
    }
    return read;
}

// Esc 20 times, each from the key to the level choice drawn, in ms; Enter
// starts the level again, and what it redraws goes to `redraw_bytes`.
std::vector<double> escape_delays(Game& game, Room& room, std::vector<double>* redraw_bytes) {
    PtySession& s = game.session;
    pid_t pid = game.pid();
    std::vector<double> escape_ms;
    for (int i = 0; i < 20; ++i) {
        wait_asleep(pid);
        auto sent = Clock::now();
        s.send(trulen::e2e::keys::escape);
        game.expect_text("In welche Ebene ?");
        escape_ms.push_back(millis(s.last_arrival() - sent));
        game.settle(std::chrono::milliseconds(20));
        wait_asleep(pid);
        auto before = s.mark();
        s.send(trulen::e2e::keys::enter);
        room = Room(bench_room);
        game.expect([&] { return game_screen_shown(s, 1, room.score_text().c_str()); }, "level 1 again");
        game.settle(std::chrono::milliseconds(20));
        if (redraw_bytes != nullptr) redraw_bytes->push_back(static_cast<double>(s.bytes_since(before).size()));
    }
    return escape_ms;
}

// The lone-Esc wait as the link asks for it: on this machine's terminal, and
// over a remote login, where an arrow's bytes may come apart.
void escape_run(const Settings& settings, const fs::path& folder, bool remote) {
    std::vector<std::string> link = {"SSH_CONNECTION=", "SSH_TTY="};
    if (remote) link[0] = "SSH_CONNECTION=192.0.2.7 50022 192.0.2.1 22";
    Game game(options_for(settings.game, folder, link));
    PtySession& s = game.session;
    game.expect_text("Ein Lagerhausspiel fuer Knobler");
    s.send(" ");
    game.expect([&] { return demo_shown(s); }, "the demo");
    s.send(" ");
    game.expect_text("Wer spielt nun ?");
    game.type(remote ? "Fern\r" : "Nah\r");
    game.expect_text("Neuer Spieler !");
    game.type("12341234");
    game.expect([&] { return game_screen_shown(s, 1, "  100"); }, "level 1");
    game.settle();
    Room room(bench_room);
    const std::string where = remote ? " (ssh)" : " (local)";

    std::vector<double> escape_ms = escape_delays(game, room, nullptr);
    double longest = maximum(escape_ms);
    add("Esc to the level choice drawn" + where,
        format("median %.1f ms, max %.1f ms", percentile(escape_ms, 50), longest) + " (20 times)",
        remote ? "150 .. 190 ms" : "< 40 ms", remote ? percentile(escape_ms, 0) >= 150 && longest < 190 : longest < 40);
    for (int gap : {30, 60, 120}) {
        int read = split_arrows(game, room, std::chrono::milliseconds(gap), 10);
        add("arrow split " + std::to_string(gap) + " ms apart" + where,
            std::to_string(read) + " of 10 read as the arrow", remote ? "all" : "none (Esc)",
            remote ? read == 10 : read == 0);
    }
}

// The whole game on the room: everything but the start, the sound and the level check.
void main_run(const Settings& settings, const fs::path& folder) {
    Game game(options_for(settings.game, folder));
    PtySession& s = game.session;
    pid_t pid = game.pid();

    game.expect([&] { return s.all_bytes().find(wall_utf8) != std::string::npos; }, "the title picture");
    game.expect_text("Ein Lagerhausspiel fuer Knobler");
    game.settle();
    std::size_t title_bytes = s.bytes_received();
    // The title shows nine seconds from its first present; 8.5 of them are measured.
    add_idle("title wait", pid, std::min(settings.idle_seconds, 8.5));

    game.expect([&] { return demo_shown(s); }, "the demo");
    add_idle("demo", pid, settings.idle_seconds);
    // Backspace ends the demo and means nothing to the name that follows.
    s.send(trulen::e2e::keys::backspace);
    game.expect_text("Wer spielt nun ?");
    game.settle();
    add_idle("key wait at the login", pid, settings.idle_seconds);

    game.type("Bench\r");
    game.expect_text("Neuer Spieler !");
    game.type("1234");
    game.expect_text("nochmal wiederholen");
    game.type("123");
    wait_asleep(pid);
    auto mark = s.mark();
    s.send("4");
    game.expect([&] { return game_screen_shown(s, 1, "  100"); }, "level 1");
    game.settle();
    std::size_t game_screen_bytes = s.bytes_since(mark).size();

    Room room(bench_room);
    MoveStats stats = play_moves(game, room, settings.moves);
    add_move_rows(stats);
    strace_check(game, room, 20);
    take_back_rows(game, room, settings.moves);

    // An arrow key whose bytes come 5 ms apart is still the arrow, never Esc.
    int split_read = split_arrows(game, room, std::chrono::milliseconds(5), 20);
    add("arrow split 5 ms apart", std::to_string(split_read) + " of 20 read as the arrow", "all", split_read == 20);

    std::vector<double> redraw_bytes;
    std::vector<double> escape_ms = escape_delays(game, room, &redraw_bytes);
    add("Esc to the level choice drawn",
        format("median %.1f ms, max %.1f ms", percentile(escape_ms, 50), maximum(escape_ms)) + " (20 times)", "< 40 ms",
        maximum(escape_ms) < 40);

    // 300 arrows in one write on the level as it starts: every one a step.
    std::vector<BurstSample> bursts;
    for (int i = 0; i < 10; ++i) {
        wait_asleep(pid);
        s.send(trulen::e2e::keys::escape);
        game.expect_text("In welche Ebene ?");
        game.settle(std::chrono::milliseconds(20));
        wait_asleep(pid);
        s.send(trulen::e2e::keys::enter);
        room = Room(bench_room);
        game.expect([&] { return game_screen_shown(s, 1, room.score_text().c_str()); }, "level 1 again");
        game.settle(std::chrono::milliseconds(20));
        int start_column = room.column, start_row = room.row, start_score = room.score;
        for (int k = 0; k < burst_arrows; ++k) room.move(0, k % 2 == 0 ? -1 : 1);
        bursts.push_back(send_burst(
            s, pid, [&] { return shows(s, room, start_column, start_row - 1, 0, 1); },
            [&] {
                if (!game_screen_shown(s, 1, nullptr)) return -1;
                return start_score - std::atoi(s.text_at(28, 20, 5).c_str());
            }));
        if (bursts.back().moves != burst_arrows) break;
    }
    add_burst_row("the game", bursts, true);

    add("full screen: title picture", std::to_string(title_bytes) + " bytes (terminal set-up included)", "", -1);
    add("full screen: game screen (after the login)", std::to_string(game_screen_bytes) + " bytes", "<= 1500",
        game_screen_bytes <= 1500);
    add("full screen: game screen (after the level choice)", format("%.0f bytes", maximum(redraw_bytes)), "<= 1500",
        maximum(redraw_bytes) <= 1500);

    // The memory of the whole game, read before it ends.
    long long peak = peak_rss_kib(pid);

    // The ranking list of 20: the level choice's 0 leads to it.
    wait_asleep(pid);
    s.send(trulen::e2e::keys::escape);
    game.expect_text("In welche Ebene ?");
    game.type("0");
    wait_asleep(pid);
    mark = s.mark();
    s.send(trulen::e2e::keys::enter);
    game.expect([&] { return s.row_text(22).rfind("20. ", 0) == 0; }, "the ranking list");
    game.settle();
    std::size_t ranking_bytes = s.bytes_since(mark).size();
    add("full screen: ranking list of 20", std::to_string(ranking_bytes) + " bytes", "", -1);

    game.expect_text("Wer spielt nun ?");
    s.send(trulen::e2e::keys::escape);
    auto status = s.wait_exit();
    if (!status || !status->exited_with(0)) fail("the game did not end with status 0");

    add("memory: peak RSS (VmHWM), game without a tone", format("%.2f MiB", static_cast<double>(peak) / 1024.0),
        "< 6 MiB", peak < 6 * 1024);
}

// The raw echo program under the same driver as the game.
void echo_run(const Settings& settings) {
    if (settings.echo.empty() || ::access(settings.echo.c_str(), X_OK) != 0) {
        add("300 arrows in one write: raw echo program", "n/a: no raw echo program built", "", -1);
        return;
    }
    TempFolder folder;
    SessionOptions options = options_for(settings.echo, folder.path());
    // The echo program draws at the terminal's corner, not in a centred picture as the game does.
    options.picture_positions = false;
    Game echo(options);
    PtySession& s = echo.session;
    auto count_shown = [&] { return std::atoi(s.text_at(1, 5, 5).c_str()); };
    echo.expect([&] { return s.text_at(1, 5, 5) == "    0" && s.cell(1, 3) == U'@'; }, "the echo program's start");
    std::vector<BurstSample> bursts;
    for (int i = 0; i < 10; ++i) {
        int before = count_shown();
        char expected[16];
        std::snprintf(expected, sizeof expected, "%5d", before + burst_arrows);
        bursts.push_back(send_burst(
            s, echo.pid(), [&] { return s.text_at(1, 5, 5) == expected && s.cell(1, 3) == U'@'; },
            [&] { return count_shown() - before; }));
    }
    s.send("\x03");
    auto status = s.wait_exit();
    if (!status || !status->exited_with(0)) fail("the raw echo program did not end with status 0");
    add_burst_row("raw echo program", bursts, false);
}

// A game with a tone: a level solved, its two tones, the next level. With
// `device` the sound output is ALSA's null device, so it opens and plays on
// any machine; without, the sound system is asked and finds what the machine
// has (here: no sound device).
void sound_run(const Settings& settings, bool device) {
    TempFolder folder;
    write_level_file(fs::path(folder.path()) / "trulen.dat", one_push_room);
    if (device) {
        const std::string null_output = "pcm.!default { type null }\n";
        write_file(fs::path(folder.path()) / ".asoundrc", null_output.data(), null_output.size());
    }
    Game game(options_for(settings.game, folder.path(), {"HOME=" + folder.path()}));
    PtySession& s = game.session;
    pid_t pid = game.pid();
    game.expect_text("Ein Lagerhausspiel fuer Knobler");
    s.send(trulen::e2e::keys::backspace);  // ends the title at the end of its second
    game.expect([&] { return demo_shown(s); }, "the demo");
    s.send(trulen::e2e::keys::backspace);  // ends the demo
    game.expect_text("Wer spielt nun ?");
    game.type("Ton\r");
    game.expect_text("Neuer Spieler !");
    game.type("1234");
    game.expect_text("nochmal wiederholen");
    game.type("1234");
    game.expect([&] { return game_screen_shown(s, 1, "  100"); }, "level 1");
    s.send(trulen::e2e::keys::right);
    game.expect_text("GESCHAFFT");
    game.expect([&] { return game_screen_shown(s, 2, "  100"); }, "level 2", std::chrono::seconds(10));
    game.settle();
    long long threads = thread_count(pid);
    std::string what = device ? "with sound (ALSA null device)" : "game with a solved level, no sound device";
    if (!device && ::access("/dev/snd", F_OK) == 0) what += " (but this machine has /dev/snd)";
    add_idle(device ? "key wait after a tone (sound output)" : "key wait after a tone (no sound device)", pid,
             std::min(settings.idle_seconds, 5.0));
    long long peak = peak_rss_kib(pid);
    s.send(trulen::e2e::keys::escape);
    game.expect_text("In welche Ebene ?");
    game.type("-1\r");
    auto status = s.wait_exit();
    if (!status || !status->exited_with(0)) fail("the game " + what + " did not end with status 0");
    add("memory: peak RSS (VmHWM), " + what,
        format("%.2f MiB (threads: %.0f)", static_cast<double>(peak) / 1024.0, static_cast<double>(threads)),
        device ? "" : "< 6 MiB", device ? -1 : peak < 6 * 1024);
}

// Every shipped level's game screen, drawn from the level choice over the
// level before, by a player who has reached them all.
void shipped_screens_run(const Settings& settings) {
    if (settings.shipped_levels.empty() || ::access(settings.shipped_levels.c_str(), R_OK) != 0) {
        add("full screen: game screens of the shipped levels", "n/a: data/trulen.dat is not there", "<= 1500", -1);
        return;
    }
    TempFolder folder;
    fs::copy_file(settings.shipped_levels, fs::path(folder.path()) / "trulen.dat");
    trulen::PlayerRecord p;
    p.name.assign("Bench");
    p.highest_level = 50;
    const std::uint8_t pin[4] = {'1', '2', '3', '4'};
    p.pin_code = trulen::pin_value(p.name, pin);
    trulen::PlayerBytes record = trulen::encode_player(p);
    write_file(fs::path(folder.path()) / "spieler.dat", record.data(), record.size());

    Game game(options_for(settings.game, folder.path()));
    PtySession& s = game.session;
    pid_t pid = game.pid();
    game.expect_text("Ein Lagerhausspiel fuer Knobler");
    s.send(trulen::e2e::keys::backspace);
    game.expect([&] { return demo_shown(s); }, "the demo");
    s.send(trulen::e2e::keys::backspace);
    game.expect_text("Wer spielt nun ?");
    game.type("Bench\r");
    game.expect_text("Geheimzahl");
    game.type("1234");
    game.expect([&] { return game_screen_shown(s, 50, nullptr); }, "level 50");
    game.settle(std::chrono::milliseconds(20));
    std::vector<double> bytes;
    int largest_level = 0;
    for (int level = 1; level <= 50; ++level) {
        wait_asleep(pid);
        s.send(trulen::e2e::keys::escape);
        game.expect_text("In welche Ebene ?");
        game.type(std::to_string(level));
        wait_asleep(pid);
        auto mark = s.mark();
        s.send(trulen::e2e::keys::enter);
        game.expect([&] { return game_screen_shown(s, level, nullptr); }, "a shipped level");
        game.settle(std::chrono::milliseconds(20));
        bytes.push_back(static_cast<double>(s.bytes_since(mark).size()));
        if (bytes.back() >= maximum(bytes)) largest_level = level;
    }
    wait_asleep(pid);
    s.send(trulen::e2e::keys::escape);
    game.expect_text("In welche Ebene ?");
    game.type("-1\r");
    auto status = s.wait_exit();
    if (!status || !status->exited_with(0)) fail("the game on the shipped levels did not end with status 0");
    double most = maximum(bytes);
    add("full screen: game screens of the 50 shipped levels",
        format("median %.0f, max %.0f bytes", percentile(bytes, 50), most) + " (level " +
            std::to_string(largest_level) + ")",
        "<= 1500", most <= 1500);
}

// The level tool's check over the shipped levels, on one core.
void solver_run(const Settings& settings) {
    if (settings.level_tool.empty() || ::access(settings.level_tool.c_str(), X_OK) != 0 ||
        settings.shipped_levels.empty() || ::access(settings.shipped_levels.c_str(), R_OK) != 0) {
        add("solver: check of the shipped levels", "n/a: the level tool or data/trulen.dat is not there", "< 10 s", -1);
        return;
    }
    auto t0 = Clock::now();
    pid_t child = ::fork();
    if (child < 0) fail("fork");
    if (child == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(0, &one);
        ::sched_setaffinity(0, sizeof one, &one);
        int null_fd = ::open("/dev/null", O_WRONLY);
        if (null_fd >= 0) ::dup2(null_fd, 1);
        ::execl(settings.level_tool.c_str(), settings.level_tool.c_str(), "check", settings.shipped_levels.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    add("solver: check of the shipped levels (one core)",
        format("%.2f s (processor %.2f s)", wall, cpu) + (passed ? ", all levels pass" : ", CHECK FAILED"), "< 10 s",
        passed && wall < 10);
}

void usage() {
    std::fprintf(stderr,
                 "usage: bench_game [--game PATH] [--echo PATH] [--level-tool PATH] [--levels FILE] [--moves N] "
                 "[--idle SECONDS]\n"
                 "                  [--part all|escape] [--size COLUMNSxROWS]\n"
                 "Drives the game in a pseudo-terminal and prints one table of figures.\n");
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
#ifdef TRULEN_RAW_ECHO
    settings.echo = TRULEN_RAW_ECHO;
#endif
#ifdef TRULEN_LEVEL_TOOL
    settings.level_tool = TRULEN_LEVEL_TOOL;
#endif
#ifdef TRULEN_SOURCE_DIR
    settings.shipped_levels = std::string(TRULEN_SOURCE_DIR) + "/data/trulen.dat";
#endif
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--game")
            settings.game = value();
        else if (a == "--echo")
            settings.echo = value();
        else if (a == "--level-tool")
            settings.level_tool = value();
        else if (a == "--levels")
            settings.shipped_levels = value();
        else if (a == "--moves")
            settings.moves = std::max(10, std::atoi(value().c_str()));
        else if (a == "--idle")
            settings.idle_seconds = std::max(1.0, std::atof(value().c_str()));
        else if (a == "--part")
            settings.part = value();
        else if (a == "--size") {
            std::string size = value();
            char rest = 0;
            if (std::sscanf(size.c_str(), "%dx%d%c", &terminal_columns, &terminal_rows, &rest) != 2 ||
                terminal_columns < 40 || terminal_rows < 24 || terminal_columns > 500 || terminal_rows > 200) {
                usage();
                return 2;
            }
        } else {
            usage();
            return 2;
        }
    }
    if (settings.game.empty() || (settings.part != "all" && settings.part != "escape")) {
        usage();
        return 2;
    }
    trulen::init_board_tables();
    std::string load_before = machine_load();
    try {
        TempFolder folder;
        const fs::path here(folder.path());
        write_level_file(here / "trulen.dat", bench_room);
        write_players(here / "spieler.dat", 20);
        if (settings.part == "all") {
            measure_start(settings, here);
            main_run(settings, here);
        }
        escape_run(settings, here, false);
        escape_run(settings, here, true);
        if (settings.part == "all") {
            echo_run(settings);
            sound_run(settings, false);
            sound_run(settings, true);
            shipped_screens_run(settings);
            solver_run(settings);
        }
    } catch (const std::exception& e) {
        print_table();
        std::fprintf(stderr, "bench_game: %s\n", e.what());
        return 1;
    }
    add("terminal", std::to_string(terminal_columns) + " x " + std::to_string(terminal_rows), "", -1);
    add("machine (before, after)", load_before + "; " + machine_load(), "", -1);
    print_table();
    bool missed = std::any_of(table.begin(), table.end(), [](const Row& r) { return r.verdict == "MISSED"; });
    return missed ? 1 : 0;
}
