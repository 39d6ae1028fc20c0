// Sentences for the player's own terminal outside the game screen: the
// sentence that says why the game stopped, a refusal of the terminal, the
// notice of a terminal too small. Pure, so they are tested without one.
#pragma once

#include <string>
#include <string_view>

#include "console/charset.h"

namespace trulen {

// `text` with every byte a terminal might take as a control replaced by "?":
// printable ASCII stays, and in a UTF-8 set so do whole characters of UTF-8
// outside the C1 controls. A folder's name is the one outside text in our
// sentences, and it may hold anything.
std::string safe_text(std::string_view text, const Charset& charset);

// `text` broken into lines of at most `width` characters at its spaces, the
// lines joined by CR LF, none after the last; a word longer than a line is
// cut where the line ends. A width below 1 leaves the text whole. Counts
// characters, not bytes, in UTF-8.
std::string wrap_words(std::string_view text, int width);

}  // namespace trulen
