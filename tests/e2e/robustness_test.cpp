// Hostile files, signals at every stage and a terminal that goes away: the
// terminal gets nothing but glyphs and the renderer's own sequences, and on
// every way out it is given back as it was found.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "e2e_fixtures.h"

namespace trulen::e2e {
namespace {

// ---- Player records written byte by byte -------------------------------------

struct HandRecord {
    std::uint8_t length;                // the name's length byte, as the file holds it
    std::array<std::uint8_t, 10> name;  // the ten name bytes behind it
    std::uint8_t highest_level;
    std::int16_t best_level_one;  // every later level stays 0
    std::uint16_t pin;
};

void append_record(std::vector<std::uint8_t>& file, const HandRecord& r) {
    std::vector<std::uint8_t> bytes(128, 0);
    bytes[14] = r.length;
    std::copy(r.name.begin(), r.name.end(), bytes.begin() + 15);
    bytes[25] = r.highest_level;
    auto score = static_cast<std::uint16_t>(r.best_level_one);
    bytes[24 + 2 * 1] = static_cast<std::uint8_t>(score & 0xFF);
    bytes[24 + 2 * 1 + 1] = static_cast<std::uint8_t>(score >> 8);
    bytes[126] = static_cast<std::uint8_t>(r.pin & 0xFF);
    bytes[127] = static_cast<std::uint8_t>(r.pin >> 8);
    file.insert(file.end(), bytes.begin(), bytes.end());
}

// Names a careless program would pass straight to the terminal, with the
// code page 437 glyphs each must show as instead.
struct HostileName {
    HandRecord record;
    std::u32string glyphs;
};

const std::array<HostileName, 4>& hostile_names() {
    static const std::array<HostileName, 4> names = {{
        // 7-bit sequences: erase the screen, then an OSC ended by BEL.
        {{10, {0x1B, '[', '2', 'J', 0x1B, ']', '0', ';', 'X', 0x07}, 1, 400, 1111}, U"\u2190[2J\u2190]0;X\u2022"},
        // C1 controls as single bytes: CSI, OSC, DCS, ST, APC, and more of 0x80..0x9F.
        {{10, {0x9B, '3', '1', 'm', 0x9D, 0x90, 0x9C, 0x9F, 0x80, 0x85}, 1, 300, 2222},
         U"\u00A231m\u00A5\u00C9\u00A3\u0192\u00C7\u00E0"},
        // The other C0 controls that move or mark, and DEL.
        {{10, {0x00, 0x08, 0x09, 0x0A, 0x0D, 0x0E, 0x0F, 0x18, 0x1A, 0x7F}, 1, 200, 3333},
         U" \u25D8\u25CB\u25D9\u266A\u266B\u263C\u2191\u2192\u2302"},
        // Bytes that would pass for UTF-8 (a byte order mark among them), behind
        // a length byte far above ten.
        {{255, {0xC0, 0xC3, 0xE2, 0x80, 0xEF, 0xBB, 0xBF, 0xFE, 0xFF, 0xA0}, 1, 250, 4444},
         U"\u2514\u251C\u0393\u00C7\u2229\u2557\u2510\u25A0\u00A0\u00E1"},
    }};
    return names;
}

std::u32string cells(PtySession& session, int column, int row, int length) {
    std::u32string out;
    for (int c = column; c < column + length; ++c) out += session.cell(c, row);
    return out;
}

std::string printable(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        char hex[12];
        std::snprintf(hex, sizeof hex, "U+%04X ", static_cast<unsigned>(c));
        out += hex;
    }
    return out;
}

// ---- What the terminal may receive --------------------------------------------

// The escape sequences the renderer and the screen switch make.
bool renderer_sequence(bool private_mode, const std::string& parameters, char final_byte) {
    auto number = [](const std::string& s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
    };
    if (private_mode)
        return (parameters == "1049" && (final_byte == 'h' || final_byte == 'l')) ||
               (parameters == "25" && final_byte == 'h');
    switch (final_byte) {
    case 'H': {
        if (parameters.empty()) return true;
        std::size_t semicolon = parameters.find(';');
        if (semicolon == std::string::npos) return number(parameters);
        return number(parameters.substr(0, semicolon)) && number(parameters.substr(semicolon + 1));
    }
    case 'G': return number(parameters);
    case 'J': return parameters == "2";
    case 'm': return parameters == "0";
    default: return false;
    }
}

// Empty when `bytes` hold only UTF-8 text without C0 or C1 controls, the
// renderer's sequences, CR, BS and BEL; else what was found first, and where.
std::string foreign_controls(std::string_view bytes) {
    auto at = [&](std::size_t i, const std::string& what) {
        char where[64];
        std::snprintf(where, sizeof where, " at byte %zu of %zu: ", i, bytes.size());
        std::string context;
        for (std::size_t k = i; k < bytes.size() && k < i + 16; ++k) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X ", static_cast<unsigned char>(bytes[k]));
            context += hex;
        }
        return what + where + context;
    };
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0x1B) {
            if (i + 1 >= bytes.size() || bytes[i + 1] != '[') return at(i, "an escape sequence other than CSI");
            std::size_t k = i + 2;
            bool private_mode = k < bytes.size() && bytes[k] == '?';
            if (private_mode) ++k;
            std::string parameters;
            while (k < bytes.size() && ((bytes[k] >= '0' && bytes[k] <= '9') || bytes[k] == ';'))
                parameters += bytes[k++];
            if (k >= bytes.size() || !renderer_sequence(private_mode, parameters, bytes[k]))
                return at(i, "a CSI sequence the renderer does not make");
            i = k + 1;
            continue;
        }
        if (b == '\r' || b == '\b' || b == '\a') {
            ++i;
            continue;
        }
        if (b < 0x20 || b == 0x7F) return at(i, "a C0 control");
        if (b < 0x80) {
            ++i;
            continue;
        }
        // A UTF-8 sequence, checked strictly: a stray byte of 0x80..0xFF is a
        // C1 control or worse to an 8-bit terminal.
        std::size_t length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
        if (b >= 0xF5) length = 0;
        if (length == 0 || i + length > bytes.size()) return at(i, "a byte outside UTF-8 (a raw C1 or 8-bit byte)");
        char32_t code = b & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        for (std::size_t k = 1; k < length; ++k) {
            auto c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80) return at(i, "a broken UTF-8 sequence");
            code = (code << 6) | (c & 0x3F);
        }
        bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return at(i, "a malformed UTF-8 sequence");
        if (code >= 0x80 && code <= 0x9F) return at(i, "a C1 control encoded in UTF-8");
        i += length;
    }
    return {};
}

// The scanner itself, on bytes it must pass and bytes it must stop.
TEST(TerminalSafety, ByteScannerTellsRendererOutputFromForeignControls) {
    EXPECT_EQ(foreign_controls("\x1b[?1049h\x1b[0m\x1b[H\x1b[2J\x1b[3;24H\x1b[5Hab\r\b\a\x1b[12G\xe2\x86\x90\x1b[?1049l"
                               "\x1b[?25h"),
              "");
    for (std::string_view bad : {"\x1b]0;X\a",
                                 "\x1b"
                                 "c",
                                 "\x1b[31m", "\x1b[?25l", "a\nb", "\t", "\x7f", "\x9b", "\xc2\x9b", "\xe2\x86",
                                 "\xc0\x80", "\x1b[", "\x1b[2;H"}) {
        EXPECT_NE(foreign_controls(bad), "") << ::testing::PrintToString(std::string(bad));
    }
}

// A player file full of names meant to command the terminal: the ranking
// list, the demo's and a level's top three show them as glyphs, and nothing
// in the byte stream from start to orderly end is a control the game did not mean.
TEST(TerminalSafety, HostileNamesShowAsGlyphsAndNeverReachTheTerminalAsControls) {
    TempFolder folder;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    std::vector<std::uint8_t> players;
    for (const HostileName& n : hostile_names()) append_record(players, n.record);
    write_file(folder.file("spieler.dat"), players);
    SessionOptions options = game_in(folder);
    options.adjust_settings = unusual_settings;
    PtySession game(options);
    ASSERT_TRUE(shows_text_at(game, 4, 13, "Das sind Sie -> @ !"));
    game.send(" ");
    ASSERT_TRUE(shows_text_at(game, 3, 18, "Tamlor R."));
    game.send(" ");

    // The ranking list, by total score: a place number, ". ", then the name in ten cells.
    const auto& names = hostile_names();
    const std::array<int, 4> ranked = {0, 1, 3, 2};
    ASSERT_TRUE(shows_text_at(game, 1, 2 + 4, " 4. ")) << game.dump();
    for (int place = 1; place <= 4; ++place) {
        const HostileName& n = names[ranked[place - 1]];
        EXPECT_EQ(game.text_at(1, 2 + place, 4), " " + std::to_string(place) + ". ") << game.dump();
        std::u32string shown = cells(game, 5, 2 + place, 10);
        EXPECT_EQ(shown, n.glyphs) << "place " << place << ": " << printable(shown) << "\n" << game.dump();
    }

    ASSERT_TRUE(shows_text(game, "Wer spielt nun ?"));
    ASSERT_TRUE(log_in_new_player(game, "Neu", "1234"));
    // Level 1's top three at column 24, rows 6 to 8, best score first.
    for (int place = 1; place <= 3; ++place) {
        const HostileName& n = names[ranked[place - 1]];
        std::u32string shown = cells(game, 24, 5 + place, 10);
        EXPECT_EQ(shown, n.glyphs) << "place " << place << ": " << printable(shown) << "\n" << game.dump();
        EXPECT_EQ(game.text_at(34, 5 + place, 6), "   " + std::to_string(n.record.best_level_one)) << game.dump();
    }
    // The glyphs the code page gives the worst of them, spelt out.
    EXPECT_EQ(game.cell(24, 6), U'\u2190');  // ESC
    EXPECT_EQ(game.cell(33, 6), U'\u2022');  // BEL
    EXPECT_EQ(game.cell(24, 7), U'\u00A2');  // CSI as one byte

    ASSERT_TRUE(leave_level_and_end(game));
    EXPECT_TRUE(terminal_given_back(game));
    EXPECT_EQ(foreign_controls(game.all_bytes()), "");
    // The hostile records stay as they were; the new player's score of the
    // level left unsolved came behind them.
    std::vector<std::uint8_t> after = read_file(folder.file("spieler.dat"));
    ASSERT_EQ(after.size(), players.size() + 128);
    EXPECT_TRUE(std::equal(players.begin(), players.end(), after.begin()));
}

// Every byte a terminal can send at once into the login's name field, save
// those that would end the game (NUL and Ctrl-C, Esc) or the field (Enter):
// the control characters among them signal nothing, the field takes what it
// may, and only glyphs go back to the terminal.
TEST(BadInput, EveryByteAtTheLoginEchoesOnlyWhatTheNameFieldTakes) {
    TempFolder folder;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    SessionOptions options = game_in(folder);
    options.adjust_settings = unusual_settings;
    PtySession game(options);
    ASSERT_TRUE(pass_title_and_demo(game));
    std::uint64_t mark = game.mark();
    std::string burst;
    for (int b = 1; b <= 255; ++b)
        if (b != 3 && b != '\n' && b != '\r' && b != 27) burst += static_cast<char>(b);
    // Characters outside the name's range, a sequence cut short, and an overlong '/'.
    burst += "\xc3\xa9\xe2\x86\x90\xe2\x86\xe0\x80\xaf";
    game.send(burst);
    ASSERT_TRUE(shows_text_at(game, 11, 13, " !\"#$%&'()")) << game.dump();
    game.send(keys::enter);
    ASSERT_TRUE(shows_text(game, "Neuer Spieler !"));
    game.send("12341234");
    // Backspace (8) came before any character; DEL (127) after the tenth took it back.
    ASSERT_TRUE(shows_text_at(game, 22, 3, "Ebene  1"));
    EXPECT_EQ(game.text_at(3, 18, 10), " !\"#$%&'( ") << game.dump();
    EXPECT_TRUE(game.running());
    EXPECT_EQ(foreign_controls(game.bytes_since(mark)), "");
    game.signal(SIGTERM);
    ASSERT_TRUE(ends_with_status(game, 255));
    EXPECT_TRUE(terminal_given_back(game));
}

// ---- Stages of a run ------------------------------------------------------------

enum class Stage { Title, Demo, Login, Play };

const char* stage_name(Stage stage) {
    switch (stage) {
    case Stage::Title: return "Title";
    case Stage::Demo: return "Demo";
    case Stage::Login: return "Login";
    case Stage::Play: return "Play";
    }
    return "";
}

// Each stage in the fewest real seconds: a key at once ends the title after
// its first second, the next ends the demo at its first look at the keyboard.
::testing::AssertionResult reach(PtySession& game, Stage stage) {
    if (auto shown = shows_text_at(game, 4, 13, "Das sind Sie -> @ !"); !shown) return shown;
    switch (stage) {
    case Stage::Title: return ::testing::AssertionSuccess();
    case Stage::Demo: game.send(" "); return shows_text_at(game, 3, 18, "Tamlor R.");
    case Stage::Login: return pass_title_and_demo(game);
    case Stage::Play:
        if (auto passed = pass_title_and_demo(game); !passed) return passed;
        return log_in_new_player(game, "Berta", "4711");
    }
    return ::testing::AssertionFailure() << "no such stage";
}

// ---- Signals -----------------------------------------------------------------------

struct Break {
    int signal_number;
    Stage stage;
};

std::string break_name(const ::testing::TestParamInfo<Break>& test) {
    return std::string(sigabbrev_np(test.param.signal_number)) + "_In" + stage_name(test.param.stage);
}

void PrintTo(const Break& b, std::ostream* out) {
    *out << sigabbrev_np(b.signal_number) << " in " << stage_name(b.stage);
}

class BreakAtStage : public ::testing::TestWithParam<Break> {};

TEST_P(BreakAtStage, EndsWithStatus255AndGivesTheTerminalBack) {
    TempFolder folder;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    SessionOptions options = game_in(folder);
    options.adjust_settings = unusual_settings;
    PtySession game(options);
    ASSERT_TRUE(reach(game, GetParam().stage));
    EXPECT_FALSE(line_settings_difference(game.settings_before(), game.settings_now()).empty());
    game.signal(GetParam().signal_number);
    ASSERT_TRUE(ends_with_status(game, 255));
    EXPECT_TRUE(terminal_given_back(game));
    for (int row = 1; row <= game.rows(); ++row) EXPECT_EQ(game.row_text(row), "") << game.dump();
}

// The cases break_test.cpp does not hold already: with its six, every one of
// the four signals at each of the four stages.
INSTANTIATE_TEST_SUITE_P(Signals, BreakAtStage,
                         ::testing::Values(Break{SIGINT, Stage::Demo}, Break{SIGTERM, Stage::Demo},
                                           Break{SIGHUP, Stage::Demo}, Break{SIGQUIT, Stage::Demo},
                                           Break{SIGTERM, Stage::Login}, Break{SIGHUP, Stage::Login},
                                           Break{SIGQUIT, Stage::Login}, Break{SIGINT, Stage::Play},
                                           Break{SIGHUP, Stage::Play}, Break{SIGQUIT, Stage::Play}),
                         break_name);

// ---- Fatal errors -----------------------------------------------------------------

struct Fault {
    const char* name;
    int status;
    const char* report;
    const char* sentence;  // before the report; "@" stands for the folder
    // Prepares the folder and the session options.
    void (*prepare)(const TempFolder& folder, SessionOptions& options);
    // Takes the run to the fault, if it does not come of itself.
    void (*drive)(PtySession& game);
};

void PrintTo(const Fault& f, std::ostream* out) { *out << f.name; }

void level_file_only(const TempFolder& folder, SessionOptions&) {
    write_file(folder.file("trulen.dat"), fixture_level_file());
}

// Eight records fill 1024 bytes: past a limit of one block (512 bytes for
// this shell, 1024 for some others) no record can be appended.
void player_file_that_cannot_grow(const TempFolder& folder, SessionOptions& options) {
    write_file(folder.file("trulen.dat"), fixture_level_file());
    std::vector<std::uint8_t> players;
    for (int k = 0; k < 8; ++k) {
        HandRecord r{5, {'S', 'p', 'i', 'e', 'l', 0, 0, 0, 0, 0}, 1, static_cast<std::int16_t>(100 + k), 0};
        r.name[4] = static_cast<std::uint8_t>('a' + k);
        append_record(players, r);
    }
    write_file(folder.file("spieler.dat"), players);
    options.arguments = {"-c", "ulimit -f 1 && exec \"$0\"", options.program};
    options.program = "/bin/sh";
}

// A new player leaves level 1 at once: the score it had is better than none,
// and its save is the new player's first, an append.
void new_player_leaves_a_level(PtySession& game) {
    ASSERT_TRUE(pass_title_and_demo(game));
    ASSERT_TRUE(log_in_new_player(game, "Neu", "1234"));
    game.send(keys::escape);
}

const Fault faults[] = {
    {"LevelFileMissing", 2, "Runtime error 002 at 0001:0001.",
     "Trulen kann @/trulen.dat nicht oeffnen: die Datei fehlt.", [](const TempFolder&, SessionOptions&) {},
     [](PtySession&) {}},
    {"PlayerFileIsAFolder", 5, "Runtime error 005 at 0001:0002.",
     "Trulen kann @/spieler.dat nicht oeffnen: dort steht ein Ordner, keine Datei.",
     [](const TempFolder& folder, SessionOptions& options) {
         level_file_only(folder, options);
         ASSERT_EQ(::mkdir(folder.file("spieler.dat").c_str(), 0755), 0) << std::strerror(errno);
     },
     [](PtySession&) {}},
    // An empty level file is refused at start, before the title.
    {"LevelFileEmpty", 100, "Runtime error 100 at 0020:0005.",
     "Ebene 1 fehlt in @/trulen.dat: die Datei hat nur 0 ganze Ebenen.",
     [](const TempFolder& folder, SessionOptions&) { write_file(folder.file("trulen.dat"), {}); }, [](PtySession&) {}},
    {"PlayerFileCannotGrow", 101, "Runtime error 101 at 0040:0015.",
     "Trulen kann nicht in @/spieler.dat schreiben: die Datei hat die groesste erlaubte Laenge erreicht.",
     player_file_that_cannot_grow, new_player_leaves_a_level},
};

class FatalEnd : public ::testing::TestWithParam<Fault> {};

TEST_P(FatalEnd, ReportsOnTheNormalScreenAndGivesTheTerminalBack) {
    TempFolder folder;
    SessionOptions options = game_in(folder);
    options.adjust_settings = unusual_settings;
    GetParam().prepare(folder, options);
    if (HasFatalFailure()) return;
    // A player file the fault leaves as it was.
    bool had_players = std::filesystem::is_regular_file(folder.file("spieler.dat"));
    std::vector<std::uint8_t> players_before;
    if (had_players) players_before = read_file(folder.file("spieler.dat"));
    PtySession game(options);
    GetParam().drive(game);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ends_with_status(game, GetParam().status));
    EXPECT_TRUE(terminal_given_back(game));
    std::string sentence = GetParam().sentence;
    sentence.replace(sentence.find('@'), 1, folder.path());
    EXPECT_TRUE(tells_then_reports(game, sentence, GetParam().report));
    if (had_players) {
        EXPECT_EQ(read_file(folder.file("spieler.dat")), players_before);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FatalEnd, ::testing::ValuesIn(faults),
                         [](const ::testing::TestParamInfo<Fault>& test) { return std::string(test.param.name); });

// ---- The terminal goes away ---------------------------------------------------------

// CPU seconds a process (and the children it has reaped) has used, from
// /proc: readable until the process is reaped, so a zombie's are final.
std::optional<double> cpu_seconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long ticks = 0;
    // Fields 3 on: state ... utime (14), stime (15), cutime (16), cstime (17).
    for (int number = 3; number <= 17 && fields >> field; ++number)
        if (number >= 14) ticks += std::stoll(field);
    if (!fields) return std::nullopt;
    return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct HangUp {
    Stage stage;
    // A shell ignoring SIGHUP leads the session: the kernel's SIGHUP goes
    // to it, and the game must find the hang-up by reading and writing.
    bool shielded;
};

std::string hang_up_name(const ::testing::TestParamInfo<HangUp>& test) {
    return std::string("In") + stage_name(test.param.stage) + (test.param.shielded ? "_WithoutSignal" : "_WithSignal");
}

void PrintTo(const HangUp& h, std::ostream* out) {
    *out << stage_name(h.stage) << (h.shielded ? ", no SIGHUP" : ", SIGHUP");
}

class TerminalClosed : public ::testing::TestWithParam<HangUp> {};

TEST_P(TerminalClosed, EndsTheGameWithoutSpinning) {
    TempFolder folder;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    SessionOptions options = game_in(folder);
    options.adjust_settings = unusual_settings;
    if (GetParam().shielded) {
        // Not the last command, so the shell waits for the game instead of becoming it.
        options.arguments = {"-c", "trap '' HUP; \"$0\"; exit $?", options.program};
        options.program = "/bin/sh";
    }
    PtySession game(options);
    ASSERT_TRUE(reach(game, GetParam().stage));
    std::optional<double> cpu_before = cpu_seconds(game.pid());
    ASSERT_TRUE(cpu_before.has_value());

    // Our own handle on the child, so that its end is seen before the session reaps it.
    int handle = static_cast<int>(::syscall(SYS_pidfd_open, game.pid(), 0));
    ASSERT_GE(handle, 0) << std::strerror(errno);
    auto hung_up = std::chrono::steady_clock::now();
    game.hang_up();
    pollfd ended{handle, POLLIN, 0};
    int ready;
    do ready = ::poll(&ended, 1, static_cast<int>(safety_timeout.count()));
    while (ready < 0 && errno == EINTR);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - hung_up).count();
    std::optional<double> cpu_after = cpu_seconds(game.pid());
    ::close(handle);
    ASSERT_TRUE(cpu_after.has_value());
    double used = *cpu_after - *cpu_before;
    ASSERT_EQ(ready, 1) << "still running " << wall << " s after the hang-up, having used " << used << " s of CPU";
    // No busy waiting: whatever time it took, it slept through most of it.
    EXPECT_LT(used, 0.3 + wall / 2) << used << " s of CPU in " << wall << " s";

    std::optional<ExitStatus> end = game.wait_exit();
    ASSERT_TRUE(end.has_value());
    // The kernel's SIGHUP may come before the game's handler is in place.
    bool killed_by_hang_up = !GetParam().shielded && end->signaled && end->signal == SIGHUP;
    EXPECT_TRUE(end->exited_with(255) || killed_by_hang_up) << end->describe();
}

// At the login with SIGHUP, break_test.cpp holds it.
INSTANTIATE_TEST_SUITE_P(Stages, TerminalClosed,
                         ::testing::Values(HangUp{Stage::Title, false}, HangUp{Stage::Demo, false},
                                           HangUp{Stage::Play, false}, HangUp{Stage::Title, true},
                                           HangUp{Stage::Demo, true}, HangUp{Stage::Login, true},
                                           HangUp{Stage::Play, true}),
                         hang_up_name);

}  // namespace
}  // namespace trulen::e2e
