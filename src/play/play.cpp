// play_level with its move rules, the moves taken back, redraws, scoring, the
// solved signal, and the keys and counts beside the picture.
#include "play/play.h"

#include <array>
#include <cstdio>

#include "console/console.h"
#include "console/keys.h"
#include "play/key_wait.h"
#include "play/random.h"

namespace trulen {

bool level_restart = false;

namespace {

// ---- The level in play ------------------------------------------------------

// A kept move: its direction, and whether it pushed.
constexpr std::uint8_t pushed_flag = 8;
constexpr std::uint8_t direction_bits = 7;

struct LevelMoves {
    std::int16_t crate_count = 0;
    std::int16_t crates_on_target = 0;
    // A ring: the newest move stands before `next`, `kept` of them back.
    std::array<std::uint8_t, move_history_capacity> history{};
    std::size_t next = 0;
    std::size_t kept = 0;
    MoveCounts counts{0, 0};
};

LevelMoves level;

void keep_move(Direction direction, bool pushed) {
    level.history[level.next] =
        static_cast<std::uint8_t>(static_cast<std::uint8_t>(direction) | (pushed ? pushed_flag : 0));
    level.next = (level.next + 1) % move_history_capacity;
    if (level.kept < move_history_capacity) ++level.kept;
    ++level.counts.steps;
    if (pushed) ++level.counts.pushes;
}

// The cell as it shows without the figure on it.
void redraw_cell(std::int16_t column, std::int16_t row) {
    goto_xy(column, row);
    CellCode code = board.at(column, row);
    write_char(code == Floor ? ' ' : code == Target ? '+' : '#');
}

void redraw_player(std::int16_t c0, std::int16_t r0, std::int16_t c1, std::int16_t r1) {
    goto_xy(c1, r1);
    write_char('@');
    goto_xy(c0, r0);
    write_char(board.at(c0, r0) == Floor ? ' ' : '+');
}

void push_crate(std::int16_t c0, std::int16_t r0, std::int16_t c1, std::int16_t r1) {
    auto beyond_column = static_cast<std::int16_t>(2 * c1 - c0);
    auto beyond_row = static_cast<std::int16_t>(2 * r1 - r0);
    board.at(beyond_column, beyond_row) = static_cast<CellCode>(board.at(beyond_column, beyond_row) + 2);
    board.at(c1, r1) = static_cast<CellCode>(board.at(c1, r1) - 2);
    goto_xy(beyond_column, beyond_row);
    write_char('#');
    redraw_player(c0, r0, c1, r1);
}

void solved_signal(void (*keep_solve)()) {
    current_score = static_cast<std::int16_t>(current_score + 100);
    show_score();
    // Nothing of this shows, and nothing waits before it.
    if (keep_solve != nullptr) keep_solve();
    goto_xy(26, 24);
    delay_ms(100);
    write_text("\a\a\a");
    delay_ms(100);
    write_text("GESCHAFFT");
    sound_on(300);
    delay_ms(1000);
    sound_on(400);
    delay_ms(1000);
    sound_off();
}

// ---- Beside the picture ----------------------------------------------------
// Where the terminal has room, left of the board: the keys, and under them
// the counts beside the player's totals. There the counts come before the
// score on their row, so a step's write ends with the cursor where the score
// leaves it, without a move back.

struct HelpLine {
    std::int16_t row;
    const char* text;
};

constexpr HelpLine help_lines[] = {
    {3, "Tasten"},
    {5, "Pfeile, 8 2 4 6"},
    {6, "  gehen, schieben"},
    {8, "Ruecktaste"},
    {9, "  Zug zurueck"},
    {11, "N"},
    {12, "  Ebene von vorn"},
    {14, "Esc"},
    {15, "  Ebene verlassen"},
    {17, "Strg-C"},
    {18, "  Spiel beenden"},
};

constexpr std::int16_t steps_row = 20;
constexpr std::int16_t pushes_row = 21;

void show_help() {
    for (const HelpLine& line : help_lines) write_beside(Side::Left, line.row, line.text);
}

// Field widths that keep each digit in its column, so a move rewrites only
// the digits that change.
void show_counts() {
    char text[32];
    int length = std::snprintf(text, sizeof text, "Schritte%7d", static_cast<int>(level.counts.steps));
    write_beside(Side::Left, steps_row, {text, static_cast<std::size_t>(length)});
    length = std::snprintf(text, sizeof text, "Schuebe %7d", static_cast<int>(level.counts.pushes));
    write_beside(Side::Left, pushes_row, {text, static_cast<std::size_t>(length)});
}

}  // namespace

std::int16_t push_score(CellCode ahead, CellCode beyond, std::int16_t& crates_on_target) {
    switch (ahead * (beyond + 1)) {
    case 4:  // crate onto a storage place
        ++crates_on_target;
        return 70;
    case 3:  // crate off a storage place
        --crates_on_target;
        return -70;
    default: return 0;  // floor to floor, storage place to storage place
    }
}

void begin_level() {
    level.crate_count = 0;
    level.crates_on_target = 0;
    for (int c = 1; c <= area_columns; ++c) {
        for (int r = 1; r <= area_rows; ++r) {
            if (board.at(c, r) == CrateOnTarget) {
                ++level.crate_count;
                ++level.crates_on_target;
            } else if (board.at(c, r) == Crate) {
                ++level.crate_count;
            }
        }
    }
    level.next = 0;
    level.kept = 0;
    level.counts = {0, 0};
    current_score = static_cast<std::int16_t>(70 * level.crates_on_target + 101);
}

bool level_solved() { return level.crates_on_target == level.crate_count; }

MoveCounts move_counts() { return level.counts; }

Moved make_move(Direction direction) {
    Step step = step_of(direction);
    const std::int16_t c = player_column;
    const std::int16_t r = player_row;
    auto ahead_column = static_cast<std::int16_t>(c + step.column);
    auto ahead_row = static_cast<std::int16_t>(r + step.row);
    CellCode ahead = board.at(ahead_column, ahead_row);
    Moved moved = Moved::Nothing;
    if (ahead == Floor || ahead == Target) {
        if (direction != Direction::None) {
            redraw_player(c, r, ahead_column, ahead_row);
            moved = Moved::Step;
        }
        if (current_score > -600) --current_score;
        show_score();
    } else if (ahead == Wall) {
        step = {0, 0};
    } else {
        CellCode beyond = board.at(c + 2 * step.column, r + 2 * step.row);
        if (beyond == Floor || beyond == Target) {
            push_crate(c, r, ahead_column, ahead_row);
            current_score =
                static_cast<std::int16_t>(current_score + push_score(ahead, beyond, level.crates_on_target));
            show_score();
            moved = Moved::Push;
        } else {
            step = {0, 0};
        }
    }
    player_column = static_cast<std::int8_t>(player_column + step.column);
    player_row = static_cast<std::int8_t>(player_row + step.row);
    if (moved != Moved::Nothing) keep_move(direction, moved == Moved::Push);
    return moved;
}

// The figure goes back to the cell it came from; a crate it pushed comes back
// with it, which is a push from where the crate stands to the figure's cell:
// `push_score` of those two cells is the change of the push reversed. Then
// the step's point, by the rule of a step, from the score the crate's return
// leaves: a push onto a storage place taken back at -600 comes back to -600.
Moved take_back() {
    if (level.kept == 0) return Moved::Nothing;
    level.next = (level.next + move_history_capacity - 1) % move_history_capacity;
    --level.kept;
    const std::uint8_t kept = level.history[level.next];
    const bool pushed = (kept & pushed_flag) != 0;
    const Step step = step_of(static_cast<Direction>(kept & direction_bits));
    const std::int16_t c = player_column;
    const std::int16_t r = player_row;
    auto back_column = static_cast<std::int16_t>(c - step.column);
    auto back_row = static_cast<std::int16_t>(r - step.row);
    if (pushed) {
        auto crate_column = static_cast<std::int16_t>(c + step.column);
        auto crate_row = static_cast<std::int16_t>(r + step.row);
        CellCode& from = board.at(crate_column, crate_row);
        CellCode& to = board.at(c, r);
        current_score = static_cast<std::int16_t>(current_score + push_score(from, to, level.crates_on_target));
        from = static_cast<CellCode>(from - 2);
        to = static_cast<CellCode>(to + 2);
        goto_xy(back_column, back_row);
        write_char('@');
        redraw_cell(c, r);
        redraw_cell(crate_column, crate_row);
        --level.counts.pushes;
    } else {
        redraw_player(c, r, back_column, back_row);
    }
    if (current_score > -600) --current_score;
    --level.counts.steps;
    show_score();
    player_column = static_cast<std::int8_t>(back_column);
    player_row = static_cast<std::int8_t>(back_row);
    return pushed ? Moved::Push : Moved::Step;
}

Direction next_move(bool human) {
    if (!human) {
        if (key_pressed()) return Direction::Quit;
        delay_ms(1000);
        switch (random_below(4)) {
        case 0: return Direction::Up;
        case 1: return Direction::Down;
        case 2: return Direction::Right;
        default: return Direction::Left;
        }
    }
    for (;;) {
        switch (wait_key()) {
        case key_char::escape: return Direction::Quit;
        case key_char::backspace: return Direction::Back;
        case 'n':
        case 'N': return Direction::Restart;
        case key_scan::up:
        case '8': return Direction::Up;
        case key_scan::down:
        case '2': return Direction::Down;
        case key_scan::right:
        case '6': return Direction::Right;
        case key_scan::left:
        case '4': return Direction::Left;
        default: break;
        }
    }
}

bool play_level(bool human, void (*keep_solve)()) {
    begin_level();
    level_restart = false;
    // The first pass runs with Direction::None: a step of length zero onto the
    // player's own cell, which is floor or a storage place. It counts as a
    // step like any other, costing the one point that the starting +101 pays
    // for, and it puts the starting score on the screen; only the figure is
    // not redrawn, having gone nowhere.
    Direction direction = Direction::None;
    // A level that starts solved is solved: nothing is asked, shown or signalled.
    bool solved = true;
    bool beside = false;
    for (;;) {
        if (level_solved()) break;
        if (direction == Direction::Quit || direction == Direction::Restart) break;
        if (direction == Direction::Back)
            take_back();
        else
            make_move(direction);
        solved = level_solved();
        // The demo is the PC's picture alone.
        if (human) {
            if (!beside) show_help();
            beside = true;
            show_counts();
        }
        if (solved)
            solved_signal(keep_solve);
        else
            direction = next_move(human);
    }
    if (beside) clear_beside();
    level_restart = direction == Direction::Restart;
    return solved;
}

}  // namespace trulen
