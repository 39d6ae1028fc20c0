// The terminal's character set. A terminal that is not UTF-8 gets each glyph
// as the one byte its own set has for that character, found through iconv, so
// every single-byte set the C library knows is served alike (Latin-1, Latin-9,
// the Windows and DOS code pages, KOI8...); a glyph the set lacks shows as "?".
#include "console/charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/cp437.h"

namespace trulen {
namespace {

// The game draws its walls with the dark shade.
constexpr std::uint8_t wall = 178;

bool names_utf8(const char* codeset) {
    std::string plain;
    for (const char* p = codeset; *p != '\0'; ++p)
        if (*p != '-' && *p != '_') plain += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return plain == "utf8";
}

// A byte the terminal shows as a character, never one it takes as a control:
// C1 bytes are controls on most 8-bit terminals, whatever the set says.
bool shows_as_character(unsigned char b) { return (b >= 0x20 && b < 0x7f) || b >= 0xa0; }

// The one byte of `glyph` (UTF-8) in the set of `convert`; '?' when it has none.
std::uint8_t single_byte(iconv_t convert, const char* glyph) {
    char in[8];
    std::size_t in_left = std::strlen(glyph);
    std::memcpy(in, glyph, in_left);
    char out[8];
    char* in_at = in;
    char* out_at = out;
    std::size_t out_left = sizeof out;
    ::iconv(convert, nullptr, nullptr, nullptr, nullptr);
    // Any irreversible step (a lookalike) counts as missing too.
    if (::iconv(convert, &in_at, &in_left, &out_at, &out_left) != 0 || in_left != 0) return '?';
    // A set with shift states may end the character with a shift back: then it is no single byte.
    if (::iconv(convert, nullptr, nullptr, &out_at, &out_left) == static_cast<std::size_t>(-1)) return '?';
    if (sizeof out - out_left != 1 || !shows_as_character(static_cast<unsigned char>(out[0]))) return '?';
    return static_cast<std::uint8_t>(out[0]);
}

// What the byte `b` alone is in the set of `convert` (to UTF-32LE): its
// code point, `no_character`, or `lead_byte` when it begins a character of
// several bytes.
constexpr std::int32_t no_character = -1;
constexpr std::int32_t lead_byte = -2;

std::int32_t code_point_of_byte(iconv_t convert, unsigned char b) {
    char in[1] = {static_cast<char>(b)};
    unsigned char out[8];
    char* in_at = in;
    char* out_at = reinterpret_cast<char*>(out);
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    ::iconv(convert, nullptr, nullptr, nullptr, nullptr);
    if (::iconv(convert, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1))
        return errno == EINVAL ? lead_byte : no_character;
    if (in_left != 0 || sizeof out - out_left != 4 || out[3] != 0) return no_character;
    return out[0] | out[1] << 8 | out[2] << 16;
}

// The codeset part of a locale name: "de_DE.ISO-8859-1@euro" gives "ISO-8859-1".
std::string codeset_of_name(const char* name) {
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr) return "";
    std::string codeset = dot + 1;
    return codeset.substr(0, codeset.find('@'));
}

}  // namespace

Charset charset_for(const char* codeset) {
    Charset set;
    if (names_utf8(codeset)) return set;
    set.utf8 = false;
    iconv_t convert = ::iconv_open(codeset, "UTF-8");
    for (int b = 0; b < 256; ++b) {
        auto glyph = static_cast<std::uint8_t>(b);
        if (convert != reinterpret_cast<iconv_t>(-1)) {
            set.byte[glyph] = single_byte(convert, cp437_utf8(glyph));
        } else {
            std::uint32_t code_point = cp437_code_point(glyph);
            set.byte[glyph] = code_point >= 0x20 && code_point < 0x7f ? static_cast<std::uint8_t>(code_point) : '?';
        }
    }
    if (convert != reinterpret_cast<iconv_t>(-1)) ::iconv_close(convert);
    set.byte[wall] = checker_board;
    iconv_t read_back = ::iconv_open("UTF-32LE", codeset);
    if (read_back == reinterpret_cast<iconv_t>(-1)) return set;
    for (int b = 0xa0; b < 0x100; ++b) {
        std::int32_t code_point = code_point_of_byte(read_back, static_cast<unsigned char>(b));
        if (code_point == lead_byte) {
            // A set of several bytes a character: no byte of it is a key alone.
            set.glyph.fill(0);
            break;
        }
        int glyph = code_point < 0 ? -1 : cp437_from_code_point(static_cast<std::uint32_t>(code_point));
        set.glyph[b] = glyph < 0 ? 0 : static_cast<std::uint8_t>(glyph);
    }
    ::iconv_close(read_back);
    return set;
}

Charset locale_charset() {
    // Only read here: the program's character functions rely on the C locale,
    // so it is set back at once. (A locale object of its own would spare the
    // switch, but newlocale loses memory when LOCPATH is set.)
    if (::setlocale(LC_CTYPE, "") != nullptr) {
        std::string codeset = ::nl_langinfo(CODESET);
        ::setlocale(LC_CTYPE, "C");
        return charset_for(codeset.c_str());
    }
    // A locale that is named but not installed: its name still says what the
    // terminal is set to, and the C locale (ASCII) where it says nothing.
    const char* name = "";
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            name = value;
            break;
        }
    }
    std::string codeset = codeset_of_name(name);
    return charset_for(codeset.empty() ? "ANSI_X3.4-1968" : codeset.c_str());
}

}  // namespace trulen
