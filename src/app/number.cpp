// parse_number.
#include "app/number.h"

namespace trulen {

// Works in one pass: spaces, sign, digits, then a single range check for both notations. `value`
// is assigned only after that check, so a false return leaves it as it was.
bool parse_number(std::string_view text, std::int16_t& value) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t magnitude = 0;
    std::size_t digits = 0;
    if (i < text.size() && text[i] == '$') {
        ++i;
        std::uint64_t pattern = 0;
        for (; i < text.size(); ++i, ++digits) {
            char c = text[i];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                           : -1;
            if (d < 0) return false;
            pattern = pattern * 16 + static_cast<std::uint64_t>(d);
            // Checked at each digit, so `pattern` cannot overflow its 64 bits however long the
            // text; leading zeros cost nothing.
            if (pattern > 0xFFFFFFFFu) return false;  // more than 8 significant digits
        }
        // "$FFFF" is 65,535 here and fails the range check below; it does not become -1. The sign
        // comes afterwards, so "-$FFFFFFFF" gives 1.
        magnitude = static_cast<std::int32_t>(static_cast<std::uint32_t>(pattern));
    } else {
        for (; i < text.size(); ++i, ++digits) {
            char c = text[i];
            if (c < '0' || c > '9') return false;
            magnitude = magnitude * 10 + (c - '0');
            if (magnitude > 2147483648LL) return false;
        }
    }
    // "", "-" and "$" end here.
    if (digits == 0) return false;
    std::int64_t result = negative ? -magnitude : magnitude;
    // Only what fits in 16 bits: 65,536 must not wrap round to "another player".
    if (result < -32768 || result > 32767) return false;
    value = static_cast<std::int16_t>(result);
    return true;
}

}  // namespace trulen
