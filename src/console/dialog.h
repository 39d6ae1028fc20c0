// The framed dialog box of the login and the level choice, and the line
// editor that reads a name or a number into it.
#pragma once

#include "console/string10.h"

namespace trulen {

// Columns 8..35 of rows 9..19; the cursor ends at (36, 19).
void draw_dialog_frame();

// Reads up to 10 characters of 32..125 with echo at the cursor. Backspace
// steps back without erasing; Enter ends; Esc ends with `abort` set and the
// text typed so far. Bytes behind the length keep what they held.
void read_line(String10& text, bool& abort);

}  // namespace trulen
