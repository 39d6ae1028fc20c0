// What the player file keeps when the game is cut short, and when one player
// plays at two terminals at once.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

#include "e2e_fixtures.h"
#include "players/login.h"

namespace trulen::e2e {
namespace {

std::uint16_t pin_of(const char* name, const char* keys) {
    const std::uint8_t codes[4] = {static_cast<std::uint8_t>(keys[0]), static_cast<std::uint8_t>(keys[1]),
                                   static_cast<std::uint8_t>(keys[2]), static_cast<std::uint8_t>(keys[3])};
    return pin_value(String10::from(name), codes);
}

PlayerRecord player(const char* name, const char* pin, std::uint8_t highest_level,
                    std::initializer_list<std::int16_t> best_scores) {
    PlayerRecord record;
    record.name = String10::from(name);
    record.highest_level = highest_level;
    int level = 1;
    for (std::int16_t score : best_scores) record.best_score[level++] = score;
    record.pin_code = pin_of(name, pin);
    return record;
}

void write_players(const std::string& path, const std::vector<PlayerRecord>& players) {
    std::vector<std::uint8_t> bytes;
    for (const PlayerRecord& p : players) {
        PlayerBytes record = encode_player(p);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    write_file(path, bytes);
}

// Whether the player file is the one record `expected`, byte for byte save
// the name's bytes behind its length, which carry no meaning.
::testing::AssertionResult holds_only(const std::string& path, PlayerRecord expected) {
    std::vector<std::uint8_t> bytes = read_file(path);
    if (bytes.size() != player_record_size) return ::testing::AssertionFailure() << bytes.size() << " bytes";
    PlayerBytes stored;
    std::copy(bytes.begin(), bytes.end(), stored.begin());
    PlayerRecord found;
    decode_player(stored, found);
    if (found.name == expected.name) expected.name = found.name;
    if (stored == encode_player(expected)) return ::testing::AssertionSuccess();
    auto describe = [](const PlayerRecord& r) {
        std::string out = std::string(r.name.view()) + " at " + std::to_string(r.highest_level) + ", PIN value " +
                          std::to_string(r.pin_code) + ", best";
        for (int level = 1; level <= 4; ++level) out += " " + std::to_string(r.best_score[level]);
        return out;
    };
    return ::testing::AssertionFailure() << "stored: " << describe(found) << "\nexpected: " << describe(expected);
}

// Three steps right solve either corridor: 100 after the zero step, one point
// for each step, nothing for pushing a crate on over the floor, 70 for the
// push home and 100 for the solve.
constexpr std::int16_t first_corridor_score = 100 - 2 + 70 + 100;
constexpr std::int16_t second_corridor_score = 100 - 1 + 70 + 100;

::testing::AssertionResult three_steps_right(PtySession& game) {
    for (int i = 0; i < 3; ++i) game.send(keys::right);
    return shows_text_at(game, 26, 24, "GESCHAFFT");
}

::testing::AssertionResult log_in_known_player(PtySession& game, std::string_view name, std::string_view pin) {
    game.send(name);
    game.send(keys::enter);
    if (auto shown = shows_text(game, "Ihre Geheimzahl ein:"); !shown) return shown;
    game.send(pin);
    return shows_text_at(game, 3, 18, name);
}

// ---- The solved signal cut short ---------------------------------------------

// The break signals besides the terminal's own end: each may come while the
// tones run, and none may cost the solve.
enum class End { Hangup, Terminate, Interrupt, Quit, WindowClosed };

struct CutShort {
    End end;
    bool known_player;
};

std::string name_of(const CutShort& c) {
    const char* ends[] = {"Sighup", "Sigterm", "Sigint", "Sigquit", "WindowClosed"};
    return std::string(ends[static_cast<int>(c.end)]) + (c.known_player ? "_KnownPlayer" : "_NewPlayer");
}

std::string cut_name(const ::testing::TestParamInfo<CutShort>& test) { return name_of(test.param); }

void PrintTo(const CutShort& c, std::ostream* out) { *out << name_of(c); }

class SolvedSignalCutShort : public ::testing::TestWithParam<CutShort> {};

// "GESCHAFFT" shows and the tones run: whatever ends the game now, the solve
// is in the file, with its score and the level it reached, in a whole record.
TEST_P(SolvedSignalCutShort, KeepsTheSolvedLevel) {
    const CutShort& c = GetParam();
    TempFolder folder;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    PlayerRecord expected;
    if (c.known_player) {
        write_players(folder.file("spieler.dat"), {player("Ute", "2580", 2, {150})});
        expected = player("Ute", "2580", 3, {150, second_corridor_score});
    } else {
        expected = player("Vera", "3691", 2, {first_corridor_score});
    }
    PtySession game(game_in(folder));
    ASSERT_TRUE(pass_title_and_demo(game));
    if (c.known_player)
        ASSERT_TRUE(log_in_known_player(game, "Ute", "2580"));
    else
        ASSERT_TRUE(log_in_new_player(game, "Vera", "3691"));
    ASSERT_TRUE(three_steps_right(game));
    EXPECT_EQ(game.text_at(28, 20, 5), "  " + std::to_string(expected.best_score[expected.highest_level - 1]));

    switch (c.end) {
    case End::Hangup: game.signal(SIGHUP); break;
    case End::Terminate: game.signal(SIGTERM); break;
    case End::Interrupt: game.signal(SIGINT); break;
    case End::Quit: game.signal(SIGQUIT); break;
    case End::WindowClosed: game.hang_up(); break;
    }
    std::optional<ExitStatus> status = game.wait_exit();
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(status->exited_with(255)) << status->describe();
    if (c.end != End::WindowClosed) {
        EXPECT_TRUE(terminal_given_back(game));
    }

    EXPECT_TRUE(holds_only(folder.file("spieler.dat"), expected));
}

INSTANTIATE_TEST_SUITE_P(Ends, SolvedSignalCutShort,
                         ::testing::Values(CutShort{End::Hangup, false}, CutShort{End::Terminate, false},
                                           CutShort{End::Interrupt, false}, CutShort{End::Quit, false},
                                           CutShort{End::WindowClosed, false}, CutShort{End::Hangup, true},
                                           CutShort{End::Terminate, true}, CutShort{End::Interrupt, true},
                                           CutShort{End::Quit, true}, CutShort{End::WindowClosed, true}),
                         cut_name);

// ---- One player, two terminals --------------------------------------------------

// Wim logs in at both terminals. At the first he solves level 1 the long way
// and level 2, which takes him to level 3; at the second, still holding the
// record as it was at his login, he solves level 1 the short way. Whichever
// game saves last, both games' progress stays: the second game's better
// level 1, the first game's level 2 and the level it reached.
class TwoTerminals : public ::testing::TestWithParam<bool> {};

void long_game(PtySession& first) {
    // Right, left, and three more right: two steps more than the short way.
    first.send(keys::right);
    ASSERT_TRUE(shows_text_at(first, 3, 2, "@"));
    first.send(keys::left);
    ASSERT_TRUE(shows_text_at(first, 2, 2, "@"));
    ASSERT_TRUE(three_steps_right(first));
    EXPECT_EQ(first.text_at(28, 20, 5), "  " + std::to_string(first_corridor_score - 2));
    ASSERT_TRUE(shows_text_at(first, 22, 3, "Ebene  2"));
    ASSERT_TRUE(three_steps_right(first));
    ASSERT_TRUE(shows_text_at(first, 22, 3, "Ebene  3"));
    ASSERT_TRUE(leave_level_and_end(first));
}

void short_game(PtySession& second) {
    ASSERT_TRUE(three_steps_right(second));
    ASSERT_TRUE(shows_text_at(second, 22, 3, "Ebene  2"));
    ASSERT_TRUE(leave_level_and_end(second));
}

TEST_P(TwoTerminals, OnePlayerKeepsTheProgressOfBothGames) {
    const bool long_game_first = GetParam();
    TempFolder folder;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    write_players(folder.file("spieler.dat"), {player("Wim", "1470", 1, {})});
    PtySession first(game_in(folder));
    PtySession second(game_in(folder));
    ASSERT_TRUE(pass_title_and_demo(first));
    ASSERT_TRUE(pass_title_and_demo(second));
    ASSERT_TRUE(log_in_known_player(first, "Wim", "1470"));
    ASSERT_TRUE(log_in_known_player(second, "Wim", "1470"));

    if (long_game_first) {
        ASSERT_NO_FATAL_FAILURE(long_game(first));
        ASSERT_NO_FATAL_FAILURE(short_game(second));
    } else {
        ASSERT_NO_FATAL_FAILURE(short_game(second));
        ASSERT_NO_FATAL_FAILURE(long_game(first));
    }

    // Level 3 was left at once: its 100 is better than nothing.
    EXPECT_TRUE(holds_only(folder.file("spieler.dat"),
                           player("Wim", "1470", 3, {first_corridor_score, second_corridor_score, 100})));
}

INSTANTIATE_TEST_SUITE_P(SaveOrder, TwoTerminals, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& test) {
    return std::string(test.param ? "LongGameSavesFirst" : "ShortGameSavesFirst");
});

}  // namespace
}  // namespace trulen::e2e
