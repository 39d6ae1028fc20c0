// Byte streams through the real terminal device, against the key decoder
// over the whole stream: the keys must be the same, in the same order, however
// the stream is cut into writes and reads and whenever the keys are taken.
//
// The device reads from a pipe and times its keys by a clock of the test's,
// which moves only in the pauses, so a run is exact and never sleeps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/key_decoder.h"

namespace trulen::testing {

// One write to the terminal, what the game does after it, and how long the
// line stays quiet then.
struct InputChunk {
    std::string bytes;
    // Keys the game takes after the write, as far as keys are there.
    std::size_t take = 0;
    // Quiet after the write, in milliseconds. The game takes every key before
    // a pause (it is waiting), so the pause is all the device knows of time.
    int pause_ms = 0;
};

// The keys the decoder gives for the stream at once: bytes decoded as they
// stand, and only a quiet at least as long as the waiting bytes may wait
// (the timing's lone-Esc wait for a lone Esc, its sequence wait else) or the
// stream's end decides an unfinished sequence. An LF right behind a CR, and
// no longer after it than a lone Esc may wait, is part of that Enter.
std::vector<Key> keys_decoded_whole(const std::vector<InputChunk>& chunks, const Charset& charset = {},
                                    KeyTiming timing = local_key_timing);

struct TerminalRun {
    std::vector<Key> keys;  // every key the game took, in order
    std::string fault;      // empty, or what went wrong with the device
};

// The chunks written to a TerminalDevice reading a pipe, and every key taken
// until nothing more comes. Both read the bytes in `charset`, UTF-8 unless
// told, with the key timing of a local terminal unless told.
TerminalRun keys_through_terminal(const std::vector<InputChunk>& chunks, const Charset& charset = {},
                                  KeyTiming timing = local_key_timing);

// "(27, 1) (0, 72) ..." for failure messages.
std::string describe_keys(const std::vector<Key>& keys);

}  // namespace trulen::testing
