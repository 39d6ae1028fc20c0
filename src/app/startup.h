// Start-up and the whole run of the game on a console device.
#pragma once

#include <cstdint>

#include "console/device.h"

namespace trulen {

extern std::uint16_t saved_video_mode;

// Runs the game on `device` from start-up to its end; answers the exit status.
int run_game(Device& device);

// Every program-wide variable back to zero, as at the start of a run.
void reset_program_state();

}  // namespace trulen
