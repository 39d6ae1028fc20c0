// play_level with its move rules, redraws, scoring and the solved signal.
#include "play/play.h"

#include "console/console.h"
#include "console/keys.h"
#include "play/key_wait.h"
#include "play/random.h"

namespace trulen {
namespace {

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

void solved_signal() {
    current_score = static_cast<std::int16_t>(current_score + 100);
    show_score();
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

bool play_level(bool human) {
    std::int16_t crate_count = 0;
    std::int16_t crates_on_target = 0;
    for (int c = 1; c <= area_columns; ++c) {
        for (int r = 1; r <= area_rows; ++r) {
            if (board.at(c, r) == CrateOnTarget) {
                ++crate_count;
                ++crates_on_target;
            } else if (board.at(c, r) == Crate) {
                ++crate_count;
            }
        }
    }
    current_score = static_cast<std::int16_t>(70 * crates_on_target + 101);
    // The first pass runs with Direction::None: a step of length zero onto the
    // player's own cell, which is floor or a storage place. It counts as a
    // step like any other, costing the one point that the starting +101 pays
    // for, and it puts the starting score on the screen; only the figure is
    // not redrawn, having gone nowhere.
    Direction direction = Direction::None;
    // A level that starts solved is solved: nothing is asked, shown or signalled.
    bool solved = true;
    for (;;) {
        if (crates_on_target == crate_count) break;
        if (direction == Direction::Quit) break;
        Step step = step_of(direction);
        const std::int16_t c = player_column;
        const std::int16_t r = player_row;
        auto ahead_column = static_cast<std::int16_t>(c + step.column);
        auto ahead_row = static_cast<std::int16_t>(r + step.row);
        CellCode ahead = board.at(ahead_column, ahead_row);
        if (ahead == Floor || ahead == Target) {
            if (direction != Direction::None) redraw_player(c, r, ahead_column, ahead_row);
            if (current_score > -600) --current_score;
            show_score();
        } else if (ahead == Wall) {
            step = {0, 0};
        } else {
            CellCode beyond = board.at(c + 2 * step.column, r + 2 * step.row);
            if (beyond == Floor || beyond == Target) {
                push_crate(c, r, ahead_column, ahead_row);
                current_score = static_cast<std::int16_t>(current_score + push_score(ahead, beyond, crates_on_target));
                show_score();
            } else {
                step = {0, 0};
            }
        }
        player_column = static_cast<std::int8_t>(player_column + step.column);
        player_row = static_cast<std::int8_t>(player_row + step.row);
        solved = crates_on_target == crate_count;
        if (solved)
            solved_signal();
        else
            direction = next_move(human);
    }
    return solved;
}

}  // namespace trulen
