// The key decoder against the byte sequences terminals really send.
#include "console/key_decoder.h"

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

DecodeResult decode(const std::string& bytes, bool stale) {
    return decode_key(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), stale);
}

std::string describe(const std::string& bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        if (b == 27)
            out += "ESC ";
        else if (b >= 0x21 && b < 0x7F)
            out += static_cast<char>(b), out += ' ';
        else
        {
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
    {"nul is ctrl-2", std::string(1, '\0'), false, K, 1, 0, 3},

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
    {"lead byte then ascii", "\xc3" "A", false, Gone, 1},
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
    EXPECT_EQ(decode_key(nullptr, 0, false).status, DecodeStatus::Empty);
    EXPECT_EQ(decode_key(nullptr, 0, true).status, DecodeStatus::Empty);
}

// What a stream of bytes gives, decoded to its end as the terminal layer does.
std::vector<Key> decode_stream(const std::string& bytes) {
    std::vector<Key> keys;
    std::size_t at = 0;
    while (at < bytes.size()) {
        DecodeResult r = decode_key(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, bytes.size() - at, true);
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
    const Key up{0, 72};
    const Key esc{27, 1};
    const Key f1{0, 59};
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
        {"bad utf-8 keeps the ascii after it", "\xc3" "A", {{'A', 0}}},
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
        "\x1b[" + std::string(300, '0') + "5",        // PgUp's number behind many zeros
        "\x1b[" + std::string(300, '9'),              // a number past every key's
        "\x1b[1;" + std::string(300, '5'),            // modifiers without end
        "\x1b[?" + std::string(300, ';'),             // a report's parameters
        "\x1b[2" + std::string(300, ' '),             // intermediates
        "\x1b[" + std::string(150, '1') + std::string(150, '!'),
        "\x1bO" + std::string(300, '5'),              // SS3 with a long modifier
    };
    const std::string continuations[] = {"", "~", "A", "P", "3~", ";2A", "!q", "\x01", "\x1b[B", "x", "\xc3\xa4"};
    for (const std::string& form : long_forms) {
        std::vector<std::uint8_t> short_form(form.begin(), form.end());
        ASSERT_EQ(decode_key(short_form.data(), short_form.size(), false).status, More) << describe(form);
        short_form.resize(shorten_unfinished(short_form.data(), short_form.size()));
        EXPECT_LE(short_form.size(), shortest_unfinished_limit) << describe(form);
        for (const std::string& next : continuations) {
            for (bool stale : {false, true}) {
                std::string whole = form + next;
                std::string held = std::string(short_form.begin(), short_form.end()) + next;
                DecodeResult a = decode(whole, stale), b = decode(held, stale);
                SCOPED_TRACE(describe(form.substr(0, 12)) + "... then " + describe(next) + (stale ? " stale" : ""));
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

}  // namespace
}  // namespace trulen
