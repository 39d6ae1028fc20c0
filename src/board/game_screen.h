// The game screen: the board with its panel of level, name, scores, the star
// box and the level's top three.
#pragma once

#include <cstdint>

namespace trulen {

// The panel shows `level`: its number, the player's best and the level's top three.
void draw_game_screen(std::int16_t level);

}  // namespace trulen
