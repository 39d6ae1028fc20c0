// The key decoder over arbitrary bytes from the terminal.
//
// Whatever arrives, every answer must let the reader go on: a key or a
// swallowed sequence consumes at least one byte and never more than it was
// given; a stale buffer (no more bytes coming) is always decided; and the
// answer for a buffer must not depend on how the bytes were split into reads.
// The same in UTF-8 and in single-byte sets, where moreover each byte of the
// upper half is one key or none, and the rest reads as in UTF-8.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "console/charset.h"
#include "console/key_decoder.h"
#include "fuzz_check.h"

namespace {

using trulen::DecodeResult;
using trulen::DecodeStatus;
using trulen::Key;

// The keys the PC keyboard can give: what the game's key wait may receive.
bool valid_key(Key k) {
    switch (k.character) {
    case 0:
        if (k.scan >= 59 && k.scan <= 68) return true;  // F1..F10
        switch (k.scan) {
        case 71:
        case 72:
        case 73:
        case 75:
        case 77:  // Home, arrows, Page up
        case 79:
        case 80:
        case 81:
        case 82:
        case 83: return true;  // End, Page down, Insert, Delete
        default: return false;
        }
    case 8: return k.scan == 14;
    case 13: return k.scan == 28;
    case 27: return k.scan == 1;
    case 10:
    case 127: return false;  // the terminal's line feed and delete are Enter and Backspace
    default: return k.scan == 0;
    }
}

void check_answer(const DecodeResult& r, std::size_t length, bool stale) {
    if (length == 0) {
        FUZZ_CHECK(r.status == DecodeStatus::Empty, "status %d for no bytes", static_cast<int>(r.status));
        return;
    }
    FUZZ_CHECK(r.status != DecodeStatus::Empty, "Empty for %zu bytes", length);
    if (stale) FUZZ_CHECK(r.status != DecodeStatus::NeedMore, "NeedMore for %zu stale bytes", length);
    if (r.status == DecodeStatus::Key || r.status == DecodeStatus::Swallowed)
        FUZZ_CHECK(r.length > 0 && r.length <= length, "consumed %zu of %zu bytes", r.length, length);
    if (r.status == DecodeStatus::Key)
        FUZZ_CHECK(valid_key(r.key), "key %u/%u", static_cast<unsigned>(r.key.character),
                   static_cast<unsigned>(r.key.scan));
}

bool same(const DecodeResult& a, const DecodeResult& b) {
    return a.status == b.status && a.length == b.length && (a.status != DecodeStatus::Key || a.key == b.key);
}

// Every set the game reads keys in: UTF-8, and single-byte sets with the most
// different upper halves, ASCII, and one of several bytes a character.
const std::vector<trulen::Charset>& charsets() {
    static const std::vector<trulen::Charset> sets = [] {
        std::vector<trulen::Charset> made{trulen::Charset{}};
        for (const char* codeset : {"ISO-8859-1", "ISO-8859-15", "KOI8-R", "CP1252", "ANSI_X3.4-1968", "EUC-JP"})
            made.push_back(trulen::charset_for(codeset));
        return made;
    }();
    return sets;
}

void check_in(const std::uint8_t* data, std::size_t size, const trulen::Charset& set) {
    // The whole stream, read as the terminal reads it once input has paused.
    std::size_t at = 0;
    while (at < size) {
        DecodeResult r = trulen::decode_key(data + at, size - at, true, set);
        check_answer(r, size - at, true);
        if (!set.utf8 && data[at] >= 0x80) {
            // One byte, one character: decided alone, and as the set's table says.
            FUZZ_CHECK(r.length == 1, "%zu bytes taken for byte %u of a single-byte set", r.length,
                       static_cast<unsigned>(data[at]));
            std::uint8_t glyph = data[at] >= 0xa0 ? set.glyph[data[at]] : 0;
            FUZZ_CHECK(glyph == 0 ? r.status == DecodeStatus::Swallowed : r.key == trulen::keys::ordinary(glyph),
                       "byte %u is not the set's glyph %u", static_cast<unsigned>(data[at]),
                       static_cast<unsigned>(glyph));
        }
        at += r.length;
    }
    check_answer(trulen::decode_key(data, 0, true, set), 0, true);

    // The first key as the bytes trickle in: once an answer is not NeedMore,
    // more bytes must not change it, and the stale answer must agree with it.
    constexpr std::size_t prefix_limit = 64;
    std::size_t limit = size < prefix_limit ? size : prefix_limit;
    DecodeResult settled{DecodeStatus::NeedMore, 0, {}};
    for (std::size_t n = 1; n <= limit; ++n) {
        DecodeResult fresh = trulen::decode_key(data, n, false, set);
        check_answer(fresh, n, false);
        if (!set.utf8 && fresh.status == DecodeStatus::NeedMore)
            FUZZ_CHECK(data[0] == 27, "a single-byte set waits on byte %u", static_cast<unsigned>(data[0]));
        if (settled.status != DecodeStatus::NeedMore) {
            FUZZ_CHECK(same(fresh, settled), "answer for %zu bytes differs from the one for fewer", n);
        } else if (fresh.status != DecodeStatus::NeedMore) {
            settled = fresh;
            DecodeResult stale = trulen::decode_key(data, n, true, set);
            FUZZ_CHECK(same(stale, fresh), "stale answer for %zu bytes differs", n);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const trulen::Charset& set : charsets()) check_in(data, size, set);
    // Bytes below 128 are read alike in every set.
    if (std::all_of(data, data + size, [](std::uint8_t b) { return b < 0x80; })) {
        for (std::size_t at = 0; at < size;) {
            DecodeResult utf8 = trulen::decode_key(data + at, size - at, true, charsets()[0]);
            for (const trulen::Charset& set : charsets())
                FUZZ_CHECK(same(trulen::decode_key(data + at, size - at, true, set), utf8),
                           "a single-byte set reads byte %zu otherwise than UTF-8", at);
            at += utf8.length;
        }
    }
    return 0;
}
