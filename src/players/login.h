// The login: a name, then the four-key PIN of a known player or a new
// player's PIN typed twice.
#pragma once

#include <cstdint>

#include "players/player_file.h"

namespace trulen {

// The constants the PIN check value is made with. A player file only works
// with the values that wrote its pin_code fields: never change them.
inline constexpr std::uint16_t pin_start = 0x1D5B;   // S
inline constexpr std::int16_t pin_modulus = 97;      // M, not 0
inline constexpr std::uint16_t pin_key_base = 0x2F;  // B

// Fills `record` with the player who logs in and sets `player_number`.
// Esc at the name and a wrong PIN end the game.
void login(PlayerRecord& record);

// Reads four keys and makes the PIN check value from them and `name`.
std::uint16_t read_pin_code(const String10& name);

// The check value for a name and four keys, without reading them.
std::uint16_t pin_value(const String10& name, const std::uint8_t (&keys)[4]);

}  // namespace trulen
