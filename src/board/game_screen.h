// The game screen: the board with its panel of level, name, scores, the star
// box and the level's top three.
#pragma once

namespace trulen {

void draw_game_screen();

}  // namespace trulen
