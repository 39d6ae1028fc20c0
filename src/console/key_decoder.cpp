// The key decoder's tables and grammar: VT/xterm/Linux-console sequences,
// control bytes, and UTF-8 or a single-byte set's characters, each mapped
// onto the PC key that means the same.
#include "console/key_decoder.h"

#include "console/cp437.h"

namespace trulen {
namespace {

// The byte ESC that begins a sequence (and, alone, is the Esc key).
constexpr std::uint8_t esc = 27;

DecodeResult key(std::size_t length, Key k) { return {DecodeStatus::Key, length, k}; }
DecodeResult swallowed(std::size_t length) { return {DecodeStatus::Swallowed, length, {}}; }
DecodeResult need_more() { return {DecodeStatus::NeedMore, 0, {}}; }

// The final byte of a CSI or SS3 sequence without a number.
bool letter_key(std::uint8_t final, Key& out) {
    switch (final) {
    case 'A': out = keys::up; return true;
    case 'B': out = keys::down; return true;
    case 'C': out = keys::right; return true;
    case 'D': out = keys::left; return true;
    case 'H': out = keys::home; return true;
    case 'F': out = keys::end; return true;
    default: return false;
    }
}

// P..S: F1..F4 as SS3 sends them, and xterm's CSI 1;2P for Shift-F1.
bool function_key(std::uint8_t final, Key& out) {
    if (final < 'P' || final > 'S') return false;
    out = keys::function(final - 'P' + 1);
    return true;
}

// CSI n ~ : the keypad and function keys of the VT220 and xterm.
bool tilde_key(int n, Key& out) {
    switch (n) {
    case 1:
    case 7: out = keys::home; return true;
    case 4:
    case 8: out = keys::end; return true;
    case 2: out = keys::insert; return true;
    case 3: out = keys::del; return true;
    case 5: out = keys::page_up; return true;
    case 6: out = keys::page_down; return true;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: out = keys::function(n - 10); return true;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: out = keys::function(n - 11); return true;
    default: return false;
    }
}

// What of a CSI sequence's parameters and intermediates decides its key.
struct CsiPrefix {
    int first_parameter = -1;  // -1: none; capped at 9999
    bool in_first = true;      // no byte but digits yet
    bool intermediates = false;
    std::size_t end = 2;  // the first byte that is neither
};

CsiPrefix scan_csi(const std::uint8_t* b, std::size_t n) {
    CsiPrefix p;
    std::size_t& i = p.end;
    for (; i < n && b[i] >= 0x30 && b[i] <= 0x3F; ++i) {
        if (!p.in_first) continue;
        if (b[i] >= '0' && b[i] <= '9') {
            int digit = b[i] - '0';
            p.first_parameter = p.first_parameter < 0 ? digit : p.first_parameter * 10 + digit;
            if (p.first_parameter > 9999) p.first_parameter = 9999;
        } else {
            p.in_first = false;
        }
    }
    for (; i < n && b[i] >= 0x20 && b[i] <= 0x2F; ++i) p.intermediates = true;
    return p;
}

DecodeResult decode_csi(const std::uint8_t* b, std::size_t n, bool stale) {
    // b[0] = ESC, b[1] = '['.
    if (n >= 3 && b[2] == '[') {  // the Linux console's F1..F5: ESC [ [ A..E
        if (n < 4) return stale ? swallowed(n) : need_more();
        if (b[3] >= 'A' && b[3] <= 'E') return key(4, keys::function(b[3] - 'A' + 1));
        return swallowed(b[3] >= 0x20 && b[3] <= 0x7E ? 4 : 3);
    }
    CsiPrefix prefix = scan_csi(b, n);
    int first_parameter = prefix.first_parameter;
    std::size_t i = prefix.end;
    if (i == n) return stale ? swallowed(n) : need_more();
    std::uint8_t final = b[i];
    if (final < 0x40 || final > 0x7E) return swallowed(i);  // broken off: the odd byte is read anew
    Key k{};
    // CSI 1;2P is xterm's Shift-F1; a report such as CSI 12;40R is no key.
    bool function_form = first_parameter <= 1 && function_key(final, k);
    if (final == '~' ? tilde_key(first_parameter, k) : letter_key(final, k) || function_form) return key(i + 1, k);
    return swallowed(i + 1);
}

DecodeResult decode_ss3(const std::uint8_t* b, std::size_t n, bool stale) {
    // b[0] = ESC, b[1] = 'O'; some terminals put a modifier in between (ESC O 5 A).
    std::size_t i = 2;
    while (i < n && b[i] >= 0x30 && b[i] <= 0x3F) ++i;
    if (i == n) return stale ? swallowed(n) : need_more();
    std::uint8_t final = b[i];
    if (final < 0x20 || final > 0x7E) return swallowed(i);
    Key k{};
    if (function_key(final, k) || letter_key(final, k)) return key(i + 1, k);
    return swallowed(i + 1);
}

DecodeResult decode_utf8(const std::uint8_t* b, std::size_t n, bool stale);

DecodeResult decode_escape(const std::uint8_t* b, std::size_t n, bool stale, const Charset& charset) {
    if (n == 1) return stale ? key(1, keys::escape) : need_more();
    switch (b[1]) {
    case '[': return decode_csi(b, n, stale);
    case 'O': return decode_ss3(b, n, stale);
    case esc: return key(1, keys::escape);  // Esc twice: the first one stands alone
    default:
        // Alt with a key, or a sequence we do not know: never Esc plus letters.
        if (b[1] >= 0x20 && b[1] <= 0x7F) return swallowed(2);
        if (b[1] >= 0x80) {
            if (!charset.utf8) return swallowed(2);
            DecodeResult rest = decode_utf8(b + 1, n - 1, stale);
            if (rest.status == DecodeStatus::NeedMore) return rest;
            return swallowed(1 + rest.length);
        }
        return key(1, keys::escape);
    }
}

DecodeResult decode_utf8(const std::uint8_t* b, std::size_t n, bool stale) {
    std::size_t length;
    std::uint32_t cp;
    if (b[0] >= 0xC2 && b[0] <= 0xDF) {
        length = 2;
        cp = b[0] & 0x1Fu;
    } else if (b[0] >= 0xE0 && b[0] <= 0xEF) {
        length = 3;
        cp = b[0] & 0x0Fu;
    } else if (b[0] >= 0xF0 && b[0] <= 0xF4) {
        length = 4;
        cp = b[0] & 0x07u;
    } else {
        return swallowed(1);
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i == n) return stale ? swallowed(n) : need_more();
        if ((b[i] & 0xC0) != 0x80) return swallowed(i);
        cp = (cp << 6) | (b[i] & 0x3Fu);
    }
    // An overlong form is no character: it must not pass for the one it spells.
    if ((length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000)) return swallowed(length);
    int code = cp437_from_code_point(cp);
    if (code < 0) return swallowed(length);
    return key(length, keys::ordinary(static_cast<std::uint8_t>(code)));
}

}  // namespace

std::size_t shorten_unfinished(std::uint8_t* bytes, std::size_t length) {
    if (length <= shortest_unfinished_limit || bytes[0] != esc) return length;
    // Only CSI and SS3 run long; a UTF-8 character, with or without an Esc
    // before it, and the Linux console's keys are decided within five bytes.
    if (bytes[1] == 'O') return 2;  // SS3 ignores its modifier bytes
    if (bytes[1] != '[' || bytes[2] == '[') return length;
    // The same first parameter, written without leading zeros, and one byte
    // standing for the other parameters and one for the intermediates.
    CsiPrefix prefix = scan_csi(bytes, length);
    std::size_t n = 2;
    if (prefix.first_parameter >= 0) {
        char digits[4];
        std::size_t count = 0;
        for (int value = prefix.first_parameter; count == 0 || value > 0; value /= 10)
            digits[count++] = static_cast<char>('0' + value % 10);
        while (count > 0) bytes[n++] = static_cast<std::uint8_t>(digits[--count]);
    }
    if (!prefix.in_first) bytes[n++] = ';';
    if (prefix.intermediates) bytes[n++] = ' ';
    return n;
}

DecodeResult decode_key(const std::uint8_t* bytes, std::size_t length, bool stale, const Charset& charset) {
    if (length == 0) return {DecodeStatus::Empty, 0, {}};
    std::uint8_t b = bytes[0];
    if (b == esc) return decode_escape(bytes, length, stale, charset);
    // NUL (Ctrl-Space, Ctrl-2, and the filler behind a telnet CR) is no key:
    // taken for the PC's Ctrl-2 it would end the game as Ctrl-C does.
    if (b == 0) return swallowed(1);
    if (b == 8 || b == 127) return key(1, keys::backspace);
    if (b == 10 || b == 13) return key(1, keys::enter);
    if (b < 0x80) return key(1, keys::ordinary(b));
    if (charset.utf8) return decode_utf8(bytes, length, stale);
    // One byte, one character. A C1 control is none, whatever a set's table
    // says: 8-bit terminals take 0x80..0x9F as controls.
    if (b < 0xa0 || charset.glyph[b] == 0) return swallowed(1);
    return key(1, keys::ordinary(charset.glyph[b]));
}

}  // namespace trulen
