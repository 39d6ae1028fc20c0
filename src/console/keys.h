// The PC keys the game knows, by name: what the key decoder delivers and
// what the key wait, the play loop and the line editor compare against.
//
// A PC key is a pair: its character code and its scan code. An ordinary key
// gives its character (the scan code does not matter to the game); an
// extended key gives character code 0, and `read_key` hands its scan code on
// as the next key. So the game compares a key with a character code from
// `key_char` or, after a 0, with a scan code from `key_scan`.
#pragma once

#include <cstdint>

namespace trulen {

// A key as the PC keyboard gives it: character code and scan code. An
// extended key has character code 0.
struct Key {
    std::uint8_t character;
    std::uint8_t scan;
    friend bool operator==(Key, Key) = default;
};

// Character codes.
namespace key_char {
inline constexpr std::uint8_t extended = 0;  // the scan code is the key
inline constexpr std::uint8_t ctrl_c = 3;
inline constexpr std::uint8_t backspace = 8;
inline constexpr std::uint8_t enter = 13;
inline constexpr std::uint8_t escape = 27;
}  // namespace key_char

// Scan codes.
namespace key_scan {
inline constexpr std::uint8_t escape = 1;
inline constexpr std::uint8_t ctrl_2 = 3;  // the PC's extended key for Ctrl-2; no terminal key gives it
inline constexpr std::uint8_t backspace = 14;
inline constexpr std::uint8_t enter = 28;
inline constexpr std::uint8_t f1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t f10 = 68;
inline constexpr std::uint8_t home = 71;
inline constexpr std::uint8_t up = 72;
inline constexpr std::uint8_t page_up = 73;
inline constexpr std::uint8_t left = 75;
inline constexpr std::uint8_t right = 77;
inline constexpr std::uint8_t end = 79;
inline constexpr std::uint8_t down = 80;
inline constexpr std::uint8_t page_down = 81;
inline constexpr std::uint8_t insert = 82;
inline constexpr std::uint8_t del = 83;
}  // namespace key_scan

// The keys as pairs, as the decoder delivers them.
namespace keys {
inline constexpr Key escape{key_char::escape, key_scan::escape};
inline constexpr Key backspace{key_char::backspace, key_scan::backspace};
inline constexpr Key enter{key_char::enter, key_scan::enter};
inline constexpr Key home{key_char::extended, key_scan::home};
inline constexpr Key up{key_char::extended, key_scan::up};
inline constexpr Key page_up{key_char::extended, key_scan::page_up};
inline constexpr Key left{key_char::extended, key_scan::left};
inline constexpr Key right{key_char::extended, key_scan::right};
inline constexpr Key end{key_char::extended, key_scan::end};
inline constexpr Key down{key_char::extended, key_scan::down};
inline constexpr Key page_down{key_char::extended, key_scan::page_down};
inline constexpr Key insert{key_char::extended, key_scan::insert};
inline constexpr Key del{key_char::extended, key_scan::del};

// F1..F10.
constexpr Key function(int n) { return Key{key_char::extended, static_cast<std::uint8_t>(key_scan::f1 - 1 + n)}; }

// An ordinary key: its character, no scan code.
constexpr Key ordinary(std::uint8_t character) { return Key{character, 0}; }
}  // namespace keys

}  // namespace trulen
