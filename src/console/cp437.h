// Code page 437: the glyph of each byte of the PC character set.
#pragma once

#include <cstdint>

namespace trulen {

// The glyph of `byte` as a UTF-8 string (178 gives U+2593, 0 a space).
const char* cp437_utf8(std::uint8_t byte);
std::uint32_t cp437_code_point(std::uint8_t byte);
// The byte whose glyph is `code_point` among 32..255, or -1 when the code page has none.
int cp437_from_code_point(std::uint32_t code_point);

}  // namespace trulen
