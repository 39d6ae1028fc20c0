// The key decoder against the byte sequences terminals really send.
#include "console/key_decoder.h"

#include "console/charset.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace trulen {

// Readable failures. Internal linkage: other test files may print these too.
static std::ostream& operator<<(std::ostream& out, DecodeStatus s) {
    const char* names[] = {"Empty", "Key", "NeedMore", "Swallowed"};
    return out << names[static_cast<int>(s)];
}
static std::ostream& operator<<(std::ostream& out, Key k) {
    return out << "(" << int(k.character) << ", " << int(k.scan) << ")";
}

namespace {

constexpr int any_scan = -1;

struct Case {
    const char* name;
    std::string bytes;
    bool stale;
    DecodeStatus status;
    std::size_t length;
    int character = 0;
    int scan = 0;  // any_scan: the character alone is the key
};

const Charset utf8{};

DecodeResult decode(const std::string& bytes, bool stale, const Charset& charset = utf8) {
    return decode_key(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), stale, charset);
}

std::string describe(const std::string& bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        if (b == 27)
            out += "ESC ";
        else if (b >= 0x21 && b < 0x7F)
            out += static_cast<char>(b), out += ' ';
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x ", b);
            out += hex;
        }
    }
    return out;
}

constexpr auto K = DecodeStatus::Key;
constexpr auto More = DecodeStatus::NeedMore;
constexpr auto Gone = DecodeStatus::Swallowed;

const std::vector<Case> cases = {
    // Plain bytes.
    {"letter", "a", false, K, 1, 'a', 0},
    {"capital", "Z", false, K, 1, 'Z', 0},
    {"space", " ", false, K, 1, ' ', 0},
    {"tilde", "~", false, K, 1, '~', 0},
    {"digit", "8", false, K, 1, '8', 0},
    {"tab", "\t", false, K, 1, 9, 0},
    {"ctrl-a", "\x01", false, K, 1, 1, 0},
    {"ctrl-c", "\x03", false, K, 1, 3, 0},
    {"ctrl-z", "\x1a", false, K, 1, 26, 0},
    {"carriage return is enter", "\r", false, K, 1, 13, any_scan},
    {"line feed is enter", "\n", false, K, 1, 13, any_scan},
    {"del is backspace", "\x7f", false, K, 1, 8, 14},
    {"bs is backspace", "\b", false, K, 1, 8, 14},
    {"nul is no key", std::string(1, '\0'), false, Gone, 1},
    {"cr lf: the cr alone decides", "\r\n", false, K, 1, 13, any_scan},

    // Esc on its own, and twice.
    {"lone esc while fresh", "\x1b", false, More, 0},
    {"lone esc when stale", "\x1b", true, K, 1, 27, 1},
    {"esc esc: the first stands alone", "\x1b\x1b", false, K, 1, 27, 1},
    {"esc esc stale", "\x1b\x1b", true, K, 1, 27, 1},

    // Cursor keys.
    {"csi up", "\x1b[A", false, K, 3, 0, 72},
    {"csi down", "\x1b[B", false, K, 3, 0, 80},
    {"csi right", "\x1b[C", false, K, 3, 0, 77},
    {"csi left", "\x1b[D", false, K, 3, 0, 75},
    {"ss3 up", "\x1bOA", false, K, 3, 0, 72},
    {"ss3 down", "\x1bOB", false, K, 3, 0, 80},
    {"ss3 right", "\x1bOC", false, K, 3, 0, 77},
    {"ss3 left", "\x1bOD", false, K, 3, 0, 75},
    {"ctrl-up", "\x1b[1;5A", false, K, 6, 0, 72},
    {"shift-down", "\x1b[1;2B", false, K, 6, 0, 80},
    {"alt-right", "\x1b[1;3C", false, K, 6, 0, 77},
    {"ctrl-shift-left", "\x1b[1;6D", false, K, 6, 0, 75},
    {"ss3 up with modifier", "\x1bO5A", false, K, 4, 0, 72},

    // Home, End and the keypad block.
    {"home csi H", "\x1b[H", false, K, 3, 0, 71},
    {"home ss3 H", "\x1bOH", false, K, 3, 0, 71},
    {"home csi 1~", "\x1b[1~", false, K, 4, 0, 71},
    {"home csi 7~", "\x1b[7~", false, K, 4, 0, 71},
    {"ctrl-home", "\x1b[1;5H", false, K, 6, 0, 71},
    {"end csi F", "\x1b[F", false, K, 3, 0, 79},
    {"end ss3 F", "\x1bOF", false, K, 3, 0, 79},
    {"end csi 4~", "\x1b[4~", false, K, 4, 0, 79},
    {"end csi 8~", "\x1b[8~", false, K, 4, 0, 79},
    {"insert", "\x1b[2~", false, K, 4, 0, 82},
    {"delete", "\x1b[3~", false, K, 4, 0, 83},
    {"ctrl-delete", "\x1b[3;5~", false, K, 6, 0, 83},
    {"page up", "\x1b[5~", false, K, 4, 0, 73},
    {"shift-page up", "\x1b[5;2~", false, K, 6, 0, 73},
    {"page down", "\x1b[6~", false, K, 4, 0, 81},

    // Function keys in every form.
    {"f1 ss3", "\x1bOP", false, K, 3, 0, 59},
    {"f2 ss3", "\x1bOQ", false, K, 3, 0, 60},
    {"f3 ss3", "\x1bOR", false, K, 3, 0, 61},
    {"f4 ss3", "\x1bOS", false, K, 3, 0, 62},
    {"f1 csi", "\x1b[11~", false, K, 5, 0, 59},
    {"f2 csi", "\x1b[12~", false, K, 5, 0, 60},
    {"f3 csi", "\x1b[13~", false, K, 5, 0, 61},
    {"f4 csi", "\x1b[14~", false, K, 5, 0, 62},
    {"f5", "\x1b[15~", false, K, 5, 0, 63},
    {"f6", "\x1b[17~", false, K, 5, 0, 64},
    {"f7", "\x1b[18~", false, K, 5, 0, 65},
    {"f8", "\x1b[19~", false, K, 5, 0, 66},
    {"f9", "\x1b[20~", false, K, 5, 0, 67},
    {"f10", "\x1b[21~", false, K, 5, 0, 68},
    {"shift-f5", "\x1b[15;2~", false, K, 7, 0, 63},
    {"shift-f1 as xterm sends it", "\x1b[1;2P", false, K, 6, 0, 59},
    {"linux console f1", "\x1b[[A", false, K, 4, 0, 59},
    {"linux console f2", "\x1b[[B", false, K, 4, 0, 60},
    {"linux console f3", "\x1b[[C", false, K, 4, 0, 61},
    {"linux console f4", "\x1b[[D", false, K, 4, 0, 62},
    {"linux console f5", "\x1b[[E", false, K, 4, 0, 63},

    // UTF-8 of characters the PC's character set has.
    {"a umlaut", "\xc3\xa4", false, K, 2, 132, 0},
    {"o umlaut", "\xc3\xb6", false, K, 2, 148, 0},
    {"u umlaut", "\xc3\xbc", false, K, 2, 129, 0},
    {"sharp s", "\xc3\x9f", false, K, 2, 225, 0},
    {"e acute", "\xc3\xa9", false, K, 2, 130, 0},
    {"capital a umlaut", "\xc3\x84", false, K, 2, 142, 0},
    {"capital o umlaut", "\xc3\x96", false, K, 2, 153, 0},
    {"capital u umlaut", "\xc3\x9c", false, K, 2, 154, 0},
    {"pound sign", "\xc2\xa3", false, K, 2, 156, 0},

    // Begun, not finished.
    {"csi begun", "\x1b[", false, More, 0},
    {"csi in its parameters", "\x1b[1;", false, More, 0},
    {"csi with a number", "\x1b[15", false, More, 0},
    {"ss3 begun", "\x1bO", false, More, 0},
    {"linux f-key begun", "\x1b[[", false, More, 0},
    {"utf-8 lead byte", "\xc3", false, More, 0},
    {"three-byte utf-8 half way", "\xe2\x82", false, More, 0},
    {"four-byte utf-8 three quarters", "\xf0\x9f\x98", false, More, 0},

    // Begun and given up on: swallowed, never Esc plus letters.
    {"stale csi", "\x1b[", true, Gone, 2},
    {"stale csi with parameters", "\x1b[1;5", true, Gone, 5},
    {"stale ss3", "\x1bO", true, Gone, 2},
    {"stale linux f-key", "\x1b[[", true, Gone, 3},
    {"stale utf-8", "\xc3", true, Gone, 1},
    {"stale three-byte utf-8", "\xe2\x82", true, Gone, 2},

    // Complete sequences that are no key of the PC's.
    {"unknown tilde number", "\x1b[99~", false, Gone, 5},
    {"bracketed paste start", "\x1b[200~", false, Gone, 6},
    {"back tab", "\x1b[Z", false, Gone, 3},
    {"focus in", "\x1b[I", false, Gone, 3},
    {"device attributes reply", "\x1b[?1;2c", false, Gone, 7},
    {"cursor position report", "\x1b[12;40R", false, Gone, 8},
    {"csi with an intermediate", "\x1b[2 q", false, Gone, 5},
    {"huge parameter", "\x1b[99999999999999999999~", false, Gone, 23},
    {"unknown ss3", "\x1bOx", false, Gone, 3},
    {"alt-x", "\x1bx", false, Gone, 2},
    // Alt-Backspace comes as one write: taken apart it would be Esc, which leaves the game.
    {"alt-backspace", "\x1b\x7f", false, Gone, 2},
    {"alt with a letter of the code page", "\x1b\xc3\xa4", false, Gone, 3},
    {"character the code page lacks", "\xe2\x82\xac", false, Gone, 3},
    {"emoji", "\xf0\x9f\x98\x80", false, Gone, 4},

    // Garbage.
    {"lone continuation byte", "\x80", false, Gone, 1},
    {"byte ff", "\xff", false, Gone, 1},
    {"overlong lead c0", "\xc0\x80", false, Gone, 1},
    {"lead byte then ascii",
     "\xc3"
     "A",
     false, Gone, 1},
    {"overlong three-byte a", "\xe0\x81\x81", false, Gone, 3},
    {"overlong three-byte a umlaut", "\xe0\x83\xa4", false, Gone, 3},
    {"surrogate half", "\xed\xa0\x80", false, Gone, 3},
    {"broken-off csi", "\x1b[1\x01", false, Gone, 3},
    {"csi broken off by esc", "\x1b[1;5\x1b", false, Gone, 5},
};

TEST(KeyDecoder, DecodesEachSequence) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + describe(c.bytes));
        DecodeResult r = decode(c.bytes, c.stale);
        EXPECT_EQ(r.status, c.status);
        if (r.status != c.status) continue;
        if (c.status == K || c.status == Gone) {
            EXPECT_EQ(r.length, c.length);
        }
        if (c.status == K) {
            EXPECT_EQ(r.key.character, c.character);
            if (c.scan != any_scan) {
                EXPECT_EQ(r.key.scan, c.scan);
            }
        }
    }
}

// A complete sequence decodes the same whatever follows it, and whether or
// not more bytes are expected: the decoder never reads past its end.
TEST(KeyDecoder, CompleteSequencesIgnoreWhatFollows) {
    for (const Case& c : cases) {
        if (c.stale || c.status == More) continue;
        for (const std::string& tail : {std::string("x"), std::string("\x1b[A"), std::string("\xc3\xa4")}) {
            SCOPED_TRACE(std::string(c.name) + " followed by " + describe(tail));
            for (bool stale : {false, true}) {
                DecodeResult r = decode(c.bytes + tail, stale);
                EXPECT_EQ(r.status, c.status);
                EXPECT_EQ(r.length, c.length);
                if (c.status == K) {
                    EXPECT_EQ(r.key.character, c.character);
                }
            }
        }
    }
}

// Split across reads, every key waits for its last byte: each proper prefix
// needs more, and none is taken for Esc or swallowed early.
TEST(KeyDecoder, PrefixesOfAKeyNeedMore) {
    for (const Case& c : cases) {
        if (c.status != K || c.length != c.bytes.size() || c.length < 2) continue;
        for (std::size_t n = 1; n < c.length; ++n) {
            SCOPED_TRACE(std::string(c.name) + " cut after " + std::to_string(n) + " bytes");
            EXPECT_EQ(decode(c.bytes.substr(0, n), false).status, More);
        }
    }
}

TEST(KeyDecoder, EmptyBufferIsEmpty) {
    for (const Charset& set : {utf8, charset_for("ISO-8859-1")}) {
        EXPECT_EQ(decode_key(nullptr, 0, false, set).status, DecodeStatus::Empty);
        EXPECT_EQ(decode_key(nullptr, 0, true, set).status, DecodeStatus::Empty);
    }
}

// What a stream of bytes gives, decoded to its end as the terminal layer does.
std::vector<Key> decode_stream(const std::string& bytes, const Charset& charset = utf8) {
    std::vector<Key> keys;
    std::size_t at = 0;
    while (at < bytes.size()) {
        DecodeResult r =
            decode_key(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, bytes.size() - at, true, charset);
        if (r.status == DecodeStatus::Key) keys.push_back(r.key);
        if (r.length == 0) {
            ADD_FAILURE() << "no progress at byte " << at;
            break;
        }
        at += r.length;
    }
    return keys;
}

TEST(KeyDecoder, StreamsDecodeKeyByKey) {
    const Key up = keys::up;
    const Key esc = keys::escape;
    const Key f1 = keys::function(1);
    struct Stream {
        const char* name;
        std::string bytes;
        std::vector<Key> keys;
    } streams[] = {
        {"letters around an arrow", "ab\x1b[Acd", {{'a', 0}, {'b', 0}, up, {'c', 0}, {'d', 0}}},
        {"esc twice", "\x1b\x1b", {esc, esc}},
        {"esc then an arrow", "\x1b\x1b[A", {esc, up}},
        {"csi broken off by a new one", "\x1b[1\x1b[A", {up}},
        {"csi broken off by a control", "\x1b[1\x01", {{1, 0}}},
        {"umlaut then f1", "\xc3\xa4\x1bOP", {{132, 0}, f1}},
        {"bad utf-8 keeps the ascii after it",
         "\xc3"
         "A",
         {{'A', 0}}},
        {"alt-x leaves nothing", "\x1bx", {}},
        {"pasted text arrives as typed", "\x1b[200~hi\x1b[201~", {{'h', 0}, {'i', 0}}},
    };
    for (const Stream& s : streams) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(decode_stream(s.bytes), s.keys);
    }
}

// A sequence too long to hold is held short: the short form must decode as
// the whole one would, whatever comes next and whether or not it goes stale.
TEST(KeyDecoder, ShortenedSequencesDecodeAsTheirWholeForm) {
    const std::string long_forms[] = {
        "\x1b[" + std::string(300, '0') + "5",  // PgUp's number behind many zeros
        "\x1b[" + std::string(300, '9'),        // a number past every key's
        "\x1b[1;" + std::string(300, '5'),      // modifiers without end
        "\x1b[?" + std::string(300, ';'),       // a report's parameters
        "\x1b[2" + std::string(300, ' '),       // intermediates
        "\x1b[" + std::string(150, '1') + std::string(150, '!'),
        "\x1bO" + std::string(300, '5'),  // SS3 with a long modifier
    };
    const std::string continuations[] = {"",   "~",    "A",      "P", "3~",       ";2A",
                                         "!q", "\x01", "\x1b[B", "x", "\xc3\xa4", "\xf6"};
    const Charset latin1 = charset_for("ISO-8859-1");
    for (const std::string& form : long_forms) {
        std::vector<std::uint8_t> short_form(form.begin(), form.end());
        ASSERT_EQ(decode_key(short_form.data(), short_form.size(), false, utf8).status, More) << describe(form);
        short_form.resize(shorten_unfinished(short_form.data(), short_form.size()));
        EXPECT_LE(short_form.size(), shortest_unfinished_limit) << describe(form);
        for (const std::string& next : continuations) {
            for (bool stale : {false, true})
                for (const Charset* set : {&utf8, &latin1}) {
                    std::string whole = form + next;
                    std::string held = std::string(short_form.begin(), short_form.end()) + next;
                    DecodeResult a = decode(whole, stale, *set), b = decode(held, stale, *set);
                    SCOPED_TRACE(describe(form.substr(0, 12)) + "... then " + describe(next) + (stale ? " stale" : "") +
                                 (set->utf8 ? "" : " in Latin-1"));
                    EXPECT_EQ(a.status, b.status);
                    if (a.status == K) {
                        EXPECT_EQ(a.key, b.key);
                    }
                    // The bytes left after the sequence are the same bytes.
                    if (a.status != More) {
                        EXPECT_EQ(whole.substr(a.length), held.substr(b.length));
                    }
                }
        }
    }
}

// ---- Terminals of one byte a character --------------------------------------

// What a keyboard of each set sends, one byte a character. The glyphs are
// written out, not looked up, so that the tables built from the C library
// are checked against what a player means by each key.
struct SetCase {
    const char* codeset;
    const char* name;
    std::string bytes;
    DecodeStatus status;
    std::size_t length;
    int character = 0;
};

const std::vector<SetCase> set_cases = {
    {"ISO-8859-1", "o umlaut", "\xf6", K, 1, 148},
    {"ISO-8859-1", "a umlaut", "\xe4", K, 1, 132},
    {"ISO-8859-1", "u umlaut", "\xfc", K, 1, 129},
    {"ISO-8859-1", "sharp s", "\xdf", K, 1, 225},
    {"ISO-8859-1", "capital a umlaut", "\xc4", K, 1, 142},
    {"ISO-8859-1", "capital o umlaut", "\xd6", K, 1, 153},
    {"ISO-8859-1", "capital u umlaut", "\xdc", K, 1, 154},
    {"ISO-8859-1", "e acute", "\xe9", K, 1, 130},
    {"ISO-8859-1", "pound sign", "\xa3", K, 1, 156},
    {"ISO-8859-1", "no-break space", "\xa0", K, 1, 255},
    {"ISO-8859-1", "one half", "\xbd", K, 1, 171},
    {"ISO-8859-1", "degree sign", "\xb0", K, 1, 248},
    {"ISO-8859-1", "y diaeresis, the last byte", "\xff", K, 1, 152},
    // UTF-8 would wait for more after these, or read the pair as one character.
    {"ISO-8859-1", "a circumflex, a UTF-8 lead byte", "\xe2\x82\xac", K, 1, 131},
    {"ISO-8859-1", "capital a tilde, which code page 437 lacks", "\xc3\xb6", Gone, 1},
    {"ISO-8859-1", "soft hyphen", "\xad", Gone, 1},
    {"ISO-8859-1", "section sign: code page 437 has it only among its control pictures", "\xa7", Gone, 1},
    {"ISO-8859-1", "c1 control", "\x85", Gone, 1},
    {"ISO-8859-1", "eight-bit csi",
     "\x9b"
     "A",
     Gone, 1},
    {"ISO-8859-1", "alt with a letter of the set", "\x1b\xf6", Gone, 2},
    {"ISO-8859-1", "alt with a c1 control", "\x1b\x9b", Gone, 2},
    {"ISO-8859-1", "ascii as it is", "J", K, 1, 'J'},
    {"ISO-8859-1", "a lone esc still waits", "\x1b", More, 0},
    // Latin-9 moves eight characters of Latin-1, the euro sign among them.
    {"ISO-8859-15", "o umlaut", "\xf6", K, 1, 148},
    {"ISO-8859-15", "sharp s", "\xdf", K, 1, 225},
    {"ISO-8859-15", "euro sign, which code page 437 lacks", "\xa4", Gone, 1},
    {"ISO-8859-15", "oe where Latin-1 has one half", "\xbd", Gone, 1},
    {"ISO-8859-15", "pound sign", "\xa3", K, 1, 156},
    // The C locale: ASCII, and nothing above it.
    {"ANSI_X3.4-1968", "o umlaut of a Latin-1 keyboard", "\xf6", Gone, 1},
    {"ANSI_X3.4-1968", "no-break space", "\xa0", Gone, 1},
    {"ANSI_X3.4-1968", "o umlaut of a UTF-8 keyboard", "\xc3\xb6", Gone, 1},
    {"ANSI_X3.4-1968", "ascii as it is", "~", K, 1, '~'},
    // Sets whose upper half differs the most.
    {"KOI8-R", "double horizontal, a box drawing", "\xa0", K, 1, 205},
    {"KOI8-R", "cyrillic a", "\xc1", Gone, 1},
    {"KOI8-R", "greater-or-equal sign, which the set puts among C1 bytes", "\x99", Gone, 1},
    {"CP1252", "florin sign, which the set puts among C1 bytes", "\x83", Gone, 1},
    {"CP1252", "o umlaut", "\xf6", K, 1, 148},
    // A set of several bytes a character: no upper byte is a key alone.
    {"EUC-JP", "hiragana a, byte by byte", "\xa4\xa2", Gone, 1},
    {"EUC-JP", "ascii as it is", "z", K, 1, 'z'},
    // A set the C library does not know is ASCII.
    {"NO-SUCH-SET", "o umlaut", "\xf6", Gone, 1},
};

TEST(SingleByteKeys, DecodesEachCharacterOfTheSet) {
    for (const SetCase& c : set_cases) {
        SCOPED_TRACE(std::string(c.codeset) + ", " + c.name + ": " + describe(c.bytes));
        Charset set = charset_for(c.codeset);
        ASSERT_FALSE(set.utf8);
        for (bool stale : {false, true}) {
            DecodeResult r = decode(c.bytes, stale, set);
            if (c.status == More && stale) continue;
            EXPECT_EQ(r.status, c.status);
            if (r.status != c.status) continue;
            if (c.status != More) {
                EXPECT_EQ(r.length, c.length);
            }
            if (c.status == K) {
                EXPECT_EQ(r.key, keys::ordinary(static_cast<std::uint8_t>(c.character)));
            }
        }
    }
}

// Everything but the upper half is read as on a UTF-8 terminal: sequences,
// control bytes and ASCII, each case of the UTF-8 table that has no byte of
// 128 and above.
TEST(SingleByteKeys, SequencesAndAsciiDecodeAsOnUtf8) {
    for (const char* codeset : {"ISO-8859-1", "ISO-8859-15", "ANSI_X3.4-1968", "KOI8-R"}) {
        Charset set = charset_for(codeset);
        for (const Case& c : cases) {
            bool ascii = true;
            for (unsigned char b : c.bytes) ascii = ascii && b < 0x80;
            if (!ascii) continue;
            SCOPED_TRACE(std::string(codeset) + ", " + c.name + ": " + describe(c.bytes));
            DecodeResult a = decode(c.bytes, c.stale), b = decode(c.bytes, c.stale, set);
            EXPECT_EQ(a.status, b.status);
            EXPECT_EQ(a.length, b.length);
            if (a.status == K) {
                EXPECT_EQ(a.key, b.key);
            }
        }
    }
}

// Every byte of the upper half alone, whatever follows: one byte is decided
// at once, so a fresh buffer never waits on it and never takes in the next.
TEST(SingleByteKeys, EachUpperByteIsDecidedAloneWhateverFollows) {
    for (const char* codeset : {"ISO-8859-1", "ISO-8859-15", "ANSI_X3.4-1968", "KOI8-R", "CP1252", "EUC-JP"}) {
        Charset set = charset_for(codeset);
        for (int b = 0x80; b < 0x100; ++b) {
            for (const std::string& tail :
                 {std::string(), std::string("x"), std::string("\xb6"), std::string("\x1b[A")}) {
                SCOPED_TRACE(std::string(codeset) + ", byte " + std::to_string(b) + " then " + describe(tail));
                DecodeResult r = decode(std::string(1, static_cast<char>(b)) + tail, false, set);
                EXPECT_NE(r.status, More);
                EXPECT_EQ(r.length, 1u);
                if (b < 0xa0) {
                    EXPECT_EQ(r.status, Gone) << "a C1 control";
                }
                if (r.status == K) {
                    EXPECT_GE(r.key.character, 128);
                    EXPECT_EQ(r.key.scan, 0);
                }
            }
        }
    }
}

TEST(SingleByteKeys, StreamsDecodeKeyByKey) {
    const Charset latin1 = charset_for("ISO-8859-1");
    const Key up = keys::up;
    struct Stream {
        const char* name;
        std::string bytes;
        std::vector<Key> keys;
    } streams[] = {
        {"a name", "J\xf6rg", {{'J', 0}, {148, 0}, {'r', 0}, {'g', 0}}},
        {"umlauts around an arrow", "\xe4\x1b[A\xfc", {{132, 0}, up, {129, 0}}},
        {"what UTF-8 would read as one o umlaut is two bytes of Latin-1", "\xc3\xb6x", {{'x', 0}}},
        {"a C1 csi leaves its parameters as typed",
         "\x9b"
         "1A",
         {{'1', 0}, {'A', 0}}},
        {"alt-o-umlaut leaves nothing",
         "\x1b\xf6"
         "a",
         {{'a', 0}}},
    };
    for (const Stream& s : streams) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(decode_stream(s.bytes, latin1), s.keys);
    }
}

// What the screen draws as a glyph, the keyboard types as that glyph: the
// keys' table is the screen's read backwards, in every set. (The wall's
// shade is drawn as the line-drawing set's checker board even where the set
// has it, as CP850 does.)
TEST(SingleByteKeys, EachByteTypesTheGlyphItIsDrawnFor) {
    for (const char* codeset :
         {"ISO-8859-1", "ISO-8859-15", "ISO-8859-2", "ISO-8859-7", "KOI8-R", "CP1252", "CP850", "ANSI_X3.4-1968"}) {
        SCOPED_TRACE(codeset);
        Charset set = charset_for(codeset);
        int typed = 0;
        for (int b = 0xa0; b < 0x100; ++b) {
            std::uint8_t glyph = set.glyph[b];
            if (glyph == 0) continue;
            ++typed;
            if (glyph != 178) {
                EXPECT_EQ(set.byte[glyph], b) << "byte " << b << " types glyph " << int(glyph);
            }
        }
        for (int glyph = 128; glyph < 256; ++glyph) {
            std::uint8_t b = set.byte[glyph];
            if (b >= 0xa0) {
                EXPECT_EQ(set.glyph[b], glyph) << "glyph " << glyph << " is drawn as byte " << int(b);
            }
        }
        EXPECT_EQ(typed == 0, std::string(codeset) == "ANSI_X3.4-1968");
    }
}

}  // namespace
}  // namespace trulen
