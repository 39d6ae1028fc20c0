// The level choice's number conversion.
#pragma once

#include <cstdint>
#include <string_view>

namespace trulen {

// Leading spaces, an optional sign, then decimal digits or "$" and hex
// digits, and nothing after them. Valid only within -32,768..32,767 (a hex
// value is a 32-bit pattern first, so "$FFFFFFFF" is -1).
bool parse_number(std::string_view text, std::int16_t& value);

}  // namespace trulen
