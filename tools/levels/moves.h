// Solutions as text, the one notation for moves the level tool reads and
// writes: u d l r walk one square, U D L R push the crate ahead one square on.
#pragma once

#include "board/board.h"

namespace trulen::levels {

// The direction of a move letter, either case; None for any other character.
constexpr Direction direction_of_move(char m) {
    switch (m) {
    case 'u':
    case 'U': return Direction::Up;
    case 'd':
    case 'D': return Direction::Down;
    case 'l':
    case 'L': return Direction::Left;
    case 'r':
    case 'R': return Direction::Right;
    default: return Direction::None;
    }
}

constexpr bool is_push_move(char m) { return m == 'U' || m == 'D' || m == 'L' || m == 'R'; }

// The letter of a walk or a push in direction `d` (one of the four ways).
constexpr char move_letter(Direction d, bool push) {
    const char walk = d == Direction::Up ? 'u' : d == Direction::Down ? 'd' : d == Direction::Left ? 'l' : 'r';
    return push ? static_cast<char>(walk - 'a' + 'A') : walk;
}

}  // namespace trulen::levels
