// The key decoder: bytes from the terminal into PC keys.
//
// A pure function over a byte buffer, so it is tested with tables and fuzzed
// without a terminal. It answers with a key, with "need more" when the buffer
// holds the start of a sequence, or with "swallowed" for a complete sequence
// that is no key of the PC's (it is never handed on as Esc plus letters).
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/charset.h"
#include "console/keys.h"

namespace trulen {

enum class DecodeStatus : std::uint8_t { Empty, Key, NeedMore, Swallowed };

struct DecodeResult {
    DecodeStatus status;
    std::size_t length;  // bytes consumed (Key, Swallowed)
    Key key;
};

// How long a lone Esc or a begun sequence may wait for its next byte, in
// milliseconds, before `stale` decoding decides. On a terminal of this
// machine a key's bytes come together, and a short wait keeps Esc quick; over
// a network link they may come in packets of their own, some way apart, and
// an arrow split there must not turn into Esc and letters.
struct KeyTiming {
    int lone_escape_ms;
    int sequence_ms;  // a little longer than a lone Esc
};
inline constexpr KeyTiming local_key_timing{25, 100};
inline constexpr KeyTiming remote_key_timing{150, 300};

// Decodes the first key of `bytes`, which come from a terminal of the
// character set `charset`: UTF-8, or one byte a character, whose upper half
// `charset.glyph` reads. With `stale` set, no more bytes will come soon: a
// lone Esc is Esc, and an unfinished sequence is swallowed.
DecodeResult decode_key(const std::uint8_t* bytes, std::size_t length, bool stale, const Charset& charset);

// The longest unfinished sequence `shorten_unfinished` leaves.
inline constexpr std::size_t shortest_unfinished_limit = 8;

// For `bytes` that decode_key answers with NeedMore: rewrites them in place
// to an unfinished sequence of at most `shortest_unfinished_limit` bytes that
// decodes to the same key or swallowed sequence, whatever bytes follow and
// whether or not it goes stale. Answers the new length. A sequence may run to
// any length (a CSI's parameters have no end in its grammar), while a reader
// can only hold a few bytes of it.
std::size_t shorten_unfinished(std::uint8_t* bytes, std::size_t length);

}  // namespace trulen
