// The terminal's character set: how each code page 437 glyph reaches a
// terminal that is not UTF-8, and which glyph each byte its keyboard sends is.
#pragma once

#include <array>
#include <cstdint>

namespace trulen {

struct Charset {
    // UTF-8 shows every glyph as its own character.
    bool utf8 = true;
    // Otherwise the one byte that shows each glyph in the terminal's set,
    // "?" where the set lacks it, and `checker_board` for the wall.
    std::array<std::uint8_t, 256> byte{};
    // And the other way, for the keyboard: the glyph of the character each
    // byte of 0xA0..0xFF stands for, 0 where the set has none or code page
    // 437 lacks it. Only this half: ASCII is ASCII, and 0x80..0x9F are C1
    // controls, never typed characters. All 0 for a set of several bytes a
    // character (its bytes are then no key each).
    std::array<std::uint8_t, 256> glyph{};
};

// The wall's mark in `Charset::byte`: the checker board of the VT100
// line-drawing set, which nearly every terminal has whatever its own set.
inline constexpr std::uint8_t checker_board = 0;

// The glyphs of `codeset`, a character set name as iconv knows it ("UTF-8",
// "ISO-8859-1", "ANSI_X3.4-1968"). A set iconv does not know is taken as ASCII.
Charset charset_for(const char* codeset);

// The character set of the player's locale (LC_ALL, LC_CTYPE, LANG), as the
// C library names it.
Charset locale_charset();

}  // namespace trulen
