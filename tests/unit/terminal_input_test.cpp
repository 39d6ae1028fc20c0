// The terminal device's key buffering: whatever the bytes and however they
// are cut into writes and reads, the keys taken are the keys the decoder gives
// for the whole stream, and time alone decides an unfinished sequence.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "console/charset.h"
#include "console/screen_model.h"
#include "console/terminal.h"
#include "fixtures.h"
#include "terminal_input.h"

namespace trulen::testing {
namespace {

constexpr std::size_t read_size = TerminalDevice::read_buffer_size;
constexpr std::size_t everything = static_cast<std::size_t>(-1);

std::string shown(const std::string& bytes, std::size_t limit = 400) {
    std::string out;
    char hex[8];
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x21 && b < 0x7F) {
            out += static_cast<char>(b);
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            out += hex;
        }
    }
    if (bytes.size() > limit) out += "... (" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

std::string shown(const std::vector<InputChunk>& chunks) {
    std::string out;
    for (const InputChunk& c : chunks)
        out += "[" + shown(c.bytes, 80) + " take " + std::to_string(c.take) + " pause " + std::to_string(c.pause_ms) +
               "] ";
    return out.size() > 4000 ? out.substr(0, 4000) + "..." : out;
}

::testing::AssertionResult same_keys(const std::vector<InputChunk>& chunks, const Charset& charset = {},
                                     KeyTiming timing = local_key_timing) {
    std::vector<Key> expected = keys_decoded_whole(chunks, charset, timing);
    TerminalRun run = keys_through_terminal(chunks, charset, timing);
    if (!run.fault.empty()) return ::testing::AssertionFailure() << run.fault << "\nchunks: " << shown(chunks);
    if (run.keys == expected) return ::testing::AssertionSuccess();
    std::size_t first = 0;
    while (first < run.keys.size() && first < expected.size() && run.keys[first] == expected[first]) ++first;
    auto tail = [&](const std::vector<Key>& keys) {
        return describe_keys(
            std::vector<Key>(keys.begin() + static_cast<std::ptrdiff_t>(std::min(first, keys.size())),
                             keys.begin() + static_cast<std::ptrdiff_t>(std::min(first + 12, keys.size()))));
    };
    return ::testing::AssertionFailure() << run.keys.size() << " keys taken, " << expected.size()
                                         << " expected; they part at key " << first
                                         << ":\n  taken:    " << tail(run.keys) << "\n  expected: " << tail(expected)
                                         << "\nchunks: " << shown(chunks);
}

// ---- Every key form the decoder knows ------------------------------------------

std::string csi_final(std::mt19937& random) { return std::string(1, "ABCDHFPQRS"[random() % 10]); }

std::string one_key(std::mt19937& random) {
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string esc = "\x1b";
    switch (pick(16)) {
    case 0:
    case 1: return std::string(1, static_cast<char>(0x20 + pick(0x5F)));  // printable
    case 2: {                                                             // control bytes and DEL
        int b = pick(33);
        return std::string(1, static_cast<char>(b == 32 ? 127 : b == 27 ? 13 : b));
    }
    case 3: return esc + "[" + csi_final(random);
    case 4: return esc + "[1;" + std::to_string(2 + pick(15)) + csi_final(random);
    case 5: {
        const int numbers[] = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24, 200, 0};
        std::string n = std::to_string(numbers[pick(22)]);
        return esc + "[" + n + (pick(3) == 0 ? ";" + std::to_string(2 + pick(7)) : "") + "~";
    }
    case 6: return esc + "O" + (pick(3) == 0 ? std::to_string(2 + pick(7)) : "") + csi_final(random);
    case 7: return esc + "[[" + std::string(1, static_cast<char>('A' + pick(6)));  // Linux console; F is none
    case 8: {  // UTF-8: letters code page 437 has, and some it has not
        const char* characters[] = {"\xc3\xa4",     "\xc3\xb6",     "\xc3\xbc",         "\xc3\x9f", "\xc3\xa9",
                                    "\xe2\x96\x93", "\xe2\x82\xac", "\xf0\x9f\x99\x82", "\xce\xb1", "\xc2\xa0"};
        return characters[pick(10)];
    }
    case 9: {  // reports and sequences that are no key
        const char* reports[] = {"[12;40R", "[?1;2c", "[>0;95;0c", "[200~", "[I", "[O", "[?1049h", "[1;2$y"};
        return esc + reports[pick(8)];
    }
    case 10: return esc + std::string(1, static_cast<char>(0x20 + pick(0x60)));  // Alt with a key
    case 11: return esc + (pick(2) == 0 ? "\xc3\xa4" : "\x1b");                  // Alt-ä; Esc before Esc
    case 12: {  // a sequence longer than a read: parameters without end in sight
        std::string parameters;
        std::size_t length = read_size / 2 + random() % (3 * read_size);
        for (std::size_t i = 0; i < length; ++i) parameters += static_cast<char>(0x30 + pick(pick(4) == 0 ? 16 : 10));
        return esc + (pick(4) == 0 ? "O" : "[") + parameters + (pick(3) == 0 ? "~" : csi_final(random));
    }
    case 13: {  // broken bytes: stray continuations, cut UTF-8, bytes UTF-8 never has
        const char* broken[] = {"\x80", "\xbf", "\xc0\xaf", "\xe2\x96", "\xf4\x90\x80\x80",
                                "\xff", "\xc3", "\x1b[\x01"};
        return broken[pick(8)];
    }
    default: return esc + "[" + std::string(1, "ABCD"[pick(4)]);  // plain arrows, the commonest burst
    }
}

// Bytes that stay unfinished until time decides them.
std::string unfinished(std::mt19937& random) {
    const char* forms[] = {"\x1b", "\x1b", "\x1b[", "\x1b[1;", "\x1bO", "\x1b[[", "\xe2\x96", "\x1b\xc3"};
    return forms[random() % 8];
}

// A random stream: runs of keys, some ended by a pause (after a lone Esc or
// an unfinished sequence, a pause long enough for it or not), cut into writes
// at random places, among them bursts of up to 64 KiB in one write.
std::vector<InputChunk> random_stream(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<InputChunk> chunks;
    int runs = 1 + static_cast<int>(random() % 12);
    for (int r = 0; r < runs; ++r) {
        std::string bytes;
        std::size_t length = random() % 8 == 0 ? 64 * 1024 - random() % 1024 : random() % (3 * read_size);
        while (bytes.size() < length) bytes += one_key(random);
        if (bytes.size() > 64 * 1024) bytes.resize(64 * 1024);
        int pause = 0;
        switch (random() % 5) {
        case 0: bytes += unfinished(random); [[fallthrough]];
        case 1: {
            const int pauses[] = {5, 24, 25, 60, 99, 100, 149, 150, 299, 300, 400};
            pause = pauses[random() % 11];
            break;
        }
        default: break;
        }
        std::size_t at = 0;
        while (at < bytes.size()) {
            std::size_t cut;
            switch (random() % 4) {
            case 0: cut = 1 + random() % 8; break;
            case 1: cut = 1 + random() % (2 * read_size); break;
            case 2: cut = read_size - 8 + random() % 17; break;
            default: cut = bytes.size() - at; break;
            }
            cut = std::min(cut, bytes.size() - at);
            const std::size_t takes[] = {0, 0, 0, 1, 5, 300, everything};
            chunks.push_back({bytes.substr(at, cut), takes[random() % 7], 0});
            at += cut;
        }
        if (chunks.empty()) chunks.push_back({});
        chunks.back().pause_ms = pause;
    }
    return chunks;
}

TEST(TerminalInput, RandomStreamsCutAnywhereGiveTheKeysOfTheWholeStream) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        ASSERT_TRUE(same_keys(random_stream(seed))) << "seed " << seed;
    }
}

// Over a remote link every wait is longer, and the same holds.
TEST(TerminalInput, RandomStreamsOverARemoteLinkGiveTheKeysOfTheWholeStream) {
    for (unsigned seed = 1; seed <= 150; ++seed) {
        ASSERT_TRUE(same_keys(random_stream(seed), {}, remote_key_timing)) << "seed " << seed;
    }
}

// The same streams from a Latin-1 terminal, where each byte of the upper half
// is a character of its own and UTF-8's forms are pairs and triples of them.
TEST(TerminalInput, RandomStreamsFromALatin1TerminalGiveTheKeysOfTheWholeStream) {
    const Charset latin1 = charset_for("ISO-8859-1");
    ASSERT_FALSE(latin1.utf8);
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::vector<InputChunk> chunks = random_stream(seed);
        ASSERT_TRUE(same_keys(chunks, latin1)) << "seed " << seed;
    }
    // A device told nothing reads UTF-8: the set given is the one that counts.
    std::vector<InputChunk> umlauts = {{"\xe4\xc3\xb6", everything, 0}};
    EXPECT_EQ(describe_keys(keys_through_terminal(umlauts, latin1).keys), "(132, 0) ");
    EXPECT_EQ(describe_keys(keys_through_terminal(umlauts).keys), "(148, 0) ");
}

// Each form with the end of a read falling on each of its bytes and around
// them: the read buffer's end, and a write's end at every place.
TEST(TerminalInput, EveryCutAroundTheReadBufferEndKeepsEveryKey) {
    const std::vector<std::string> forms = {
        "\x1b[A",           "\x1bOB",
        "\x1b[1;5C",        "\x1b[21;2~",
        "\x1bO5D",          "\x1b[[E",
        "\xc3\xa4",         "\xe2\x96\x93",
        "\xf0\x9f\x99\x82", "\x1bx",
        "\x1b\xc3\xa4",     "\x1b[12;40R",
        "\x1b\x1b[A",       "\x1b[" + std::string(40, '0') + "5~",
    };
    for (const std::string& form : forms) {
        std::string keys;
        for (int i = 0; i < 12; ++i) keys += form;
        for (std::size_t filler = read_size - 2 * form.size() - 2; filler <= read_size + 2; ++filler) {
            std::string bytes = std::string(filler, 'x') + keys + "y";
            ASSERT_TRUE(same_keys({{bytes, everything, 0}})) << "filler " << filler;
            ASSERT_TRUE(same_keys({{bytes, 0, 0}})) << "filler " << filler << ", no key taken meanwhile";
        }
        for (std::size_t cut = 0; cut <= 2 * form.size(); ++cut)
            ASSERT_TRUE(same_keys({{keys.substr(0, cut), 0, 0}, {keys.substr(cut), 0, 0}})) << "cut " << cut;
    }
}

// Far more keys than the key buffer holds, in one write, with no key taken
// until the write is done: the rest waits in the system and nothing is lost.
TEST(TerminalInput, A64KibBurstOfEveryFormIsTakenWhole) {
    std::mt19937 random(64);
    std::string bytes;
    while (bytes.size() < 64 * 1024 - 64) bytes += one_key(random);
    std::vector<InputChunk> chunks = {{bytes, 0, 0}};
    ASSERT_TRUE(same_keys(chunks));
    EXPECT_GT(keys_decoded_whole(chunks).size(), 4 * TerminalDevice::key_buffer_size);
}

// What the stream means where time decides, spelled out.
struct Timed {
    const char* name;
    std::vector<InputChunk> chunks;
    std::vector<Key> keys;
    KeyTiming timing = local_key_timing;
};

void PrintTo(const Timed& t, std::ostream* out) { *out << t.name; }

class TerminalTiming : public ::testing::TestWithParam<Timed> {};

TEST_P(TerminalTiming, KeysAsTheirTimingSays) {
    const Timed& t = GetParam();
    TerminalRun run = keys_through_terminal(t.chunks, {}, t.timing);
    ASSERT_EQ(run.fault, "");
    EXPECT_EQ(describe_keys(run.keys), describe_keys(t.keys));
    EXPECT_EQ(describe_keys(keys_decoded_whole(t.chunks, {}, t.timing)), describe_keys(t.keys));
}

constexpr Key ascii(char c) { return keys::ordinary(static_cast<std::uint8_t>(c)); }

std::vector<Key> many(Key k, int n) { return std::vector<Key>(static_cast<std::size_t>(n), k); }

constexpr KeyTiming remote = remote_key_timing;
const std::vector<Key> esc_and_letters = {keys::escape, ascii('['), ascii('A')};

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalTiming,
    ::testing::Values(
        Timed{"EscXInOneWriteIsOneSwallowedSequence", {{"\x1bx", 0, 0}}, {}},
        Timed{"EscXInTwoWritesWithoutPauseIsStillOne", {{"\x1b", 0, 0}, {"x", 0, 0}}, {}},
        Timed{"EscThenItsPauseThenX", {{"\x1b", 0, 25}, {"x", 0, 0}}, {keys::escape, ascii('x')}},
        Timed{"EscThenAShorterPauseThenX", {{"\x1b", 0, 24}, {"x", 0, 0}}, {}},
        Timed{"BegunSequenceOutwaitsALoneEscsPause", {{"\x1b[", 0, 99}, {"A", 0, 0}}, {keys::up}},
        Timed{"BegunSequenceAfterItsWaitIsSwallowed", {{"\x1b[", 0, 100}, {"A", 0, 0}}, {ascii('A')}},
        Timed{"EscAtTheEndOfTheStreamIsEsc", {{"ab\x1b", 0, 0}}, {ascii('a'), ascii('b'), keys::escape}},
        // An arrow whose Esc comes in a packet of its own: on this machine's
        // terminal such a pause is a lone Esc; over a remote link the same
        // pauses are the link's, and the arrow stays an arrow.
        Timed{"ArrowSplit30msLocalIsEscAndLetters", {{"\x1b", 0, 30}, {"[A", 0, 0}}, esc_and_letters},
        Timed{"ArrowSplit60msLocalIsEscAndLetters", {{"\x1b", 0, 60}, {"[A", 0, 0}}, esc_and_letters},
        Timed{"ArrowSplit120msLocalIsEscAndLetters", {{"\x1b", 0, 120}, {"[A", 0, 0}}, esc_and_letters},
        Timed{"ArrowSplit30msRemoteIsTheArrow", {{"\x1b", 0, 30}, {"[A", 0, 0}}, {keys::up}, remote},
        Timed{"ArrowSplit60msRemoteIsTheArrow", {{"\x1b", 0, 60}, {"[A", 0, 0}}, {keys::up}, remote},
        Timed{"ArrowSplit120msRemoteIsTheArrow", {{"\x1b", 0, 120}, {"[A", 0, 0}}, {keys::up}, remote},
        Timed{"ArrowSplitInItsSequenceRemoteIsTheArrow",
              {{"\x1b", 0, 120}, {"[", 0, 250}, {"A", 0, 0}},
              {keys::up},
              remote},
        Timed{"LoneEscRemoteAfterItsPause", {{"\x1b", 0, 150}, {"x", 0, 0}}, {keys::escape, ascii('x')}, remote},
        Timed{"LoneEscRemoteBeforeItsPauseIsAltX", {{"\x1b", 0, 149}, {"x", 0, 0}}, {}, remote},
        Timed{"BegunSequenceRemoteAfterItsWaitIsSwallowed", {{"\x1b[", 0, 300}, {"A", 0, 0}}, {ascii('A')}, remote},
        // Enter as CR LF or CR NUL, as telnet-style terminals and serial
        // lines send it, is one Enter, in one read or in two; a LF that comes
        // later, or twice, is an Enter of its own.
        Timed{"CrLfIsOneEnter", {{"\r\n", 0, 0}}, {keys::enter}},
        Timed{"CrNulIsOneEnter", {{std::string("\r\0", 2), 0, 0}}, {keys::enter}},
        Timed{"CrLfInTwoReadsIsOneEnter", {{"\r", 1, 0}, {"\n", 0, 0}}, {keys::enter}},
        Timed{"CrLfAPauseApartWithinTheWaitIsOneEnter", {{"\r", 1, 25}, {"\nx", 0, 0}}, {keys::enter, ascii('x')}},
        Timed{"CrThenLfLaterIsTwoEnters", {{"\r", 1, 26}, {"\n", 0, 0}}, {keys::enter, keys::enter}},
        Timed{"CrLfRemoteWithinItsWaitIsOneEnter", {{"\r", 1, 150}, {"\n", 0, 0}}, {keys::enter}, remote},
        Timed{"CrLfLfIsTwoEnters", {{"\r\n\n", 0, 0}}, {keys::enter, keys::enter}},
        Timed{"LfCrIsTwoEnters", {{"\n\r", 0, 0}}, {keys::enter, keys::enter}},
        Timed{"CrCrLfIsTwoEnters", {{"\r\r\n", 0, 0}}, {keys::enter, keys::enter}},
        Timed{"CrLfAfterAKeyBetweenIsTwoEnters", {{"\r1\n", 0, 0}}, {keys::enter, ascii('1'), keys::enter}},
        Timed{"NulIsNoKeyAmongKeys",
              {{std::string("1\0"
                            "2\0",
                            4),
                0, 0}},
              {ascii('1'), ascii('2')}},
        Timed{"ThreeHundredArrowsInOneWrite",
              {{[] {
                    std::string s;
                    for (int i = 0; i < 300; ++i) s += "\x1b[A";
                    return s;
                }(),
                0, 0}},
              many(keys::up, 300)},
        Timed{"ASequenceLongerThanTheBuffersIsOneKey",
              {{"\x1b[" + std::string(5 * TerminalDevice::read_buffer_size, '0') + "5~z", 0, 0}},
              {keys::page_up, ascii('z')}},
        Timed{"ALongReportIsSwallowedWhole",
              {{"\x1b[?" + std::string(3 * TerminalDevice::read_buffer_size, ';') + "cq", 0, 0}},
              {ascii('q')}}),
    [](const ::testing::TestParamInfo<Timed>& param) { return std::string(param.param.name); });

// A lone Esc typed while the game sleeps is Esc, though the next key comes
// before the game looks again: the device takes the bytes in during the
// sleep, so it sees the pause. (Read together after the sleep, Esc x would
// be one swallowed sequence.) The real clock, and nothing timed: the next
// byte is written only after the sleep.
TEST(TerminalInput, LoneEscDuringASleepStaysEscWhenTheNextKeyFollowsTheSleep) {
    Pipe line;
    ASSERT_TRUE(line.ok);
    TerminalDevice device(line.fd[0], -1);
    device.use_key_timing(local_key_timing);
    ScreenModel screen;
    ASSERT_EQ(::write(line.fd[1], "\x1b", 1), 1);
    device.sleep_until(device.now_ms() + 3 * local_key_timing.lone_escape_ms, screen);
    ASSERT_EQ(::write(line.fd[1], "x", 1), 1);
    ASSERT_TRUE(device.key_waiting(screen));
    EXPECT_EQ(device.take_key(screen), keys::escape);
    ASSERT_TRUE(device.key_waiting(screen));
    EXPECT_EQ(device.take_key(screen), ascii('x'));
}

}  // namespace
}  // namespace trulen::testing
