// Whole games on the scripted device: from the start through the login and
// the levels to the exit status, with the player file checked byte by byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "console/console.h"
#include "fixtures.h"
#include "players/login.h"
#include "players/player_file.h"
#include "scripted_device.h"

namespace trulen {
namespace {

using testing::level_from_text;
using testing::make_player;
using testing::read_file_bytes;
using testing::ScriptedDevice;
using testing::write_level_file;
using testing::write_player_file;

constexpr Key ctrl_c = keys::ordinary(key_char::ctrl_c);

// One crate on its storage place from the start, one two cells off: right,
// right solves it with 70 x 1 + 101, -1 for the zero step, -1 for the step,
// +70 for the push onto the storage place and +100 for the solve.
LevelRecord two_step_level() { return level_from_text({"#######", "#@ $.*#", "#######"}); }
constexpr std::int16_t two_step_solve_score = 70 * 1 + 101 - 1 - 1 + 70 + 100;  // 339

// No crate on a storage place: Esc at once leaves 101 - 1.
LevelRecord plain_level() { return level_from_text({"######", "#@ $.#", "######"}); }
constexpr std::int16_t esc_at_once_score = 100;

// `length` cells of the screen from (column, row), both from 1, as bytes.
std::string text_at(int column, int row, int length) {
    std::string text;
    for (int c = column; c < column + length; ++c) text += static_cast<char>(screen().cell(c - 1, row - 1));
    return text;
}

std::uint16_t pin_of(const char* name, const char* keys) {
    const std::uint8_t codes[4] = {static_cast<std::uint8_t>(keys[0]), static_cast<std::uint8_t>(keys[1]),
                                   static_cast<std::uint8_t>(keys[2]), static_cast<std::uint8_t>(keys[3])};
    return pin_value(String10::from(name), codes);
}

std::vector<PlayerRecord> players_in_file() {
    std::vector<std::uint8_t> bytes = read_file_bytes("spieler.dat");
    std::vector<PlayerRecord> players;
    for (std::size_t at = 0; at + player_record_size <= bytes.size(); at += player_record_size) {
        PlayerBytes record;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), record.size(), record.begin());
        players.emplace_back();
        decode_player(record, players.back());
    }
    return players;
}

// The title ends after its first second and the demo at once; both keys are taken.
ScriptedDevice& past_title_and_demo(ScriptedDevice& dev) { return dev.key_at(0, {'x', 0}).key_at(0, {'x', 0}); }

ScriptedDevice& log_in(ScriptedDevice& dev, const char* name, const char* pin) {
    return dev.type(name).enter().type(pin);
}

template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

ScriptedDevice& end_at_level_choice(ScriptedDevice& dev) { return dev.type("-1").enter(); }

class GameFlow : public ::testing::Test {
protected:
    GameFlow() { reset_program_state(); }
    testing::TempFolder folder{testing::TempFolder::entered};
    ScriptedDevice dev;
};

// Known players of the tests: "Bert" with PIN 1234 at level 3.
PlayerRecord bert(std::initializer_list<std::int16_t> best_scores, std::uint8_t highest_level = 3) {
    return make_player("Bert", highest_level, best_scores, pin_of("Bert", "1234"));
}

TEST_F(GameFlow, NewPlayerSolvesLevelOneAndGoesOnToLevelTwo) {
    write_level_file({two_step_level(), plain_level()});
    past_title_and_demo(dev);
    log_in(dev, "Anna", "1234").type("1234");
    dev.key(keys::right).key(keys::right);  // solves level 1
    dev.esc();                              // leaves level 2
    end_at_level_choice(dev);

    EXPECT_EQ(run_game(dev), 0);

    EXPECT_EQ(text_at(22, 3, 8), "Ebene  2");
    EXPECT_EQ(read_file_bytes("spieler.dat").size(), player_record_size);
    std::vector<PlayerRecord> players = players_in_file();
    ASSERT_EQ(players.size(), 1u);
    const PlayerRecord& anna = players[0];
    EXPECT_EQ(anna.name.view(), "Anna");
    EXPECT_EQ(anna.highest_level, 2);
    EXPECT_EQ(anna.best_score[1], two_step_solve_score);
    EXPECT_EQ(anna.best_score[2], esc_at_once_score);
    for (int level = 3; level <= last_level; ++level) EXPECT_EQ(anna.best_score[level], 0) << "level " << level;
    EXPECT_EQ(anna.pin_code, pin_of("Anna", "1234"));
    EXPECT_EQ(anna.reserved, (std::array<std::uint8_t, 14>{}));
    EXPECT_EQ(dev.keys_left(), 0u);
}

TEST_F(GameFlow, KnownPlayerWithTheRightPinStartsAtTheHighestLevel) {
    write_level_file({plain_level()});
    write_player_file({bert({200, 150, 300})});
    const std::vector<std::uint8_t> before = read_file_bytes("spieler.dat");
    past_title_and_demo(dev);
    log_in(dev, "Bert", "1234").esc();
    end_at_level_choice(dev);

    EXPECT_EQ(run_game(dev), 0);

    EXPECT_EQ(text_at(22, 3, 8), "Ebene  3");
    EXPECT_EQ(text_at(3, 18, 4), "Bert");
    EXPECT_EQ(text_at(4, 22, 14), "   650     300");
    // Esc at once scores 100, below the stored 300: nothing is written.
    EXPECT_EQ(read_file_bytes("spieler.dat"), before);
}

TEST_F(GameFlow, WrongPinEndsTheGameAndLeavesTheFileAlone) {
    write_level_file({plain_level()});
    write_player_file({bert({200, 150, 300}), make_player("Cleo", 1, {50}, pin_of("Cleo", "9999"))});
    const std::vector<std::uint8_t> before = read_file_bytes("spieler.dat");
    past_title_and_demo(dev);
    log_in(dev, "Bert", "1243");  // two keys swapped

    EXPECT_EQ(run_game(dev), 0);

    EXPECT_EQ(text_at(11, 14, 16), "Tut mir leid ...");
    // Leaving the game screen takes the dialog away: the normal screen keeps the refusal.
    EXPECT_EQ(dev.sentences, std::vector<std::string>{"Tut mir leid ... die Geheimzahl war falsch."});
    EXPECT_TRUE(dev.reports.empty());
    EXPECT_EQ(read_file_bytes("spieler.dat"), before);
    EXPECT_EQ(dev.keys_left(), 0u);
}

TEST_F(GameFlow, EscAtTheNameEndsTheGameAndEnterAloneAsksAgain) {
    write_level_file({plain_level()});
    past_title_and_demo(dev);
    dev.enter().enter().esc();

    EXPECT_EQ(run_game(dev), 0);

    EXPECT_EQ(dev.keys_left(), 0u);
    EXPECT_TRUE(dev.sentences.empty()) << "an orderly end with nothing to say";
    EXPECT_EQ(text_at(11, 12, 16), "Wer spielt nun ?");
    EXPECT_EQ(text_at(11, 13, 23), std::string(23, ' '));
    EXPECT_EQ(text_at(11, 15, 13), " <Esc> = Ende");
    EXPECT_TRUE(testing::file_exists("spieler.dat"));
    EXPECT_TRUE(read_file_bytes("spieler.dat").empty());
}

// The field takes the characters from the space to the closing brace; a tilde
// in the middle of a name is left out and takes no place.
TEST_F(GameFlow, TheNameFieldIgnoresTheTilde) {
    write_level_file({plain_level()});
    past_title_and_demo(dev);
    dev.type("Ti~m}").enter();
    dev.type("1234").type("1234").esc();
    end_at_level_choice(dev);

    EXPECT_EQ(run_game(dev), 0);

    EXPECT_EQ(dev.keys_left(), 0u);
    std::vector<PlayerRecord> players = players_in_file();
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].name.view(), "Tim}");
    EXPECT_EQ(text_at(3, 18, 5), "Tim} ");
}

TEST_F(GameFlow, NewPlayerWhosePinEntriesDifferIsAskedAgain) {
    write_level_file({plain_level()});
    write_player_file({bert({200, 150, 300})});
    const std::vector<std::uint8_t> bert_bytes = read_file_bytes("spieler.dat");
    past_title_and_demo(dev);
    // The first pair differs; the second pair agrees and is the PIN.
    log_in(dev, "Anna", "1234").type("1235").type("4711").type("4711");
    dev.esc();  // scores 100, above 0: Anna is stored
    end_at_level_choice(dev);

    EXPECT_EQ(run_game(dev), 0);

    std::vector<std::uint8_t> bytes = read_file_bytes("spieler.dat");
    ASSERT_EQ(bytes.size(), 2 * player_record_size);
    EXPECT_TRUE(std::equal(bert_bytes.begin(), bert_bytes.end(), bytes.begin()));
    std::vector<PlayerRecord> players = players_in_file();
    EXPECT_EQ(players[1].name.view(), "Anna");
    EXPECT_EQ(players[1].pin_code, pin_of("Anna", "4711"));
    EXPECT_EQ(players[1].highest_level, 1);
    EXPECT_EQ(players[1].best_score[1], esc_at_once_score);
}

// --- The level choice ---

TEST_F(GameFlow, LevelChoiceDialogShowsItsFiveLines) {
    write_level_file({plain_level()});
    write_player_file({bert({200, 150, 300})});
    past_title_and_demo(dev);
    log_in(dev, "Bert", "1234").esc();
    end_at_level_choice(dev);

    EXPECT_EQ(run_game(dev), 0);

    // Columns 11..33, the inside of the box from the text on; "-1" stands in the field at 29.
    const char* inside[] = {
        "In welche Ebene ? -1             ", " (Nummer oder <Enter>)           ", " <Enter> =  3                    ",
        " 0 = anderer Spieler             ", " -1= Ende                        ",
    };
    for (int row = 12; row <= 16; ++row)
        EXPECT_EQ(text_at(11, row, 23), std::string(inside[row - 12]).substr(0, 23)) << "row " << row;
}

struct ReplayCase {
    const char* name;
    friend void PrintTo(const ReplayCase& c, std::ostream* os) { *os << c.name; }
    std::vector<Key> answer;
};

class LevelChoiceReplays : public GameFlow, public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(LevelChoiceReplays, TheCurrentLevelReloadedFromTheFile) {
    write_level_file({plain_level()});
    write_player_file({bert({200, 150, 300})});
    past_title_and_demo(dev);
    log_in(dev, "Bert", "1234");
    dev.key(keys::right).esc();  // one step, then leave
    for (Key k : GetParam().answer) dev.key(k);
    dev.esc();
    end_at_level_choice(dev);

    EXPECT_EQ(run_game(dev), 0);

    EXPECT_EQ(dev.keys_left(), 0u);
    EXPECT_EQ(text_at(22, 3, 8), "Ebene  3");
    // The figure stands at its start again, not where the step left it.
    EXPECT_EQ(text_at(2, 2, 2), "@ ");
}

INSTANTIATE_TEST_SUITE_P(Answers, LevelChoiceReplays,
                         ::testing::Values(ReplayCase{"Enter", {keys::enter}}, ReplayCase{"Esc", {keys::escape}},
                                           ReplayCase{"EscAfterADigit", {{'7', 0}, keys::escape}}),
                         case_name<ReplayCase>);

struct HandOverCase {
    const char* name;
    friend void PrintTo(const HandOverCase& c, std::ostream* os) { *os << c.name; }
    const char* answer;
};

class LevelChoiceHandsOver : public GameFlow, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(LevelChoiceHandsOver, ToTheRankingListAndTheLogin) {
    write_level_file({plain_level()});
    write_player_file({bert({200, 150, 300})});
    past_title_and_demo(dev);
    log_in(dev, "Bert", "1234").esc();
    dev.type(GetParam().answer).enter();
    dev.esc();  // at the second login's name

    EXPECT_EQ(run_game(dev), 0);

    EXPECT_EQ(dev.keys_left(), 0u);
    // The list with its pause of 600 + 100 per player, before each of the two logins.
    int pauses = 0;
    for (const testing::Wait& wait : dev.waits) pauses += wait.length_ms == 700;
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(testing::screen_line(3), " 1.       Bert     3     650");
    EXPECT_EQ(text_at(11, 12, 16), "Wer spielt nun ?");
    EXPECT_EQ(text_at(11, 15, 13), " <Esc> = Ende");
}

INSTANTIATE_TEST_SUITE_P(Answers, LevelChoiceHandsOver,
                         ::testing::Values(HandOverCase{"Zero", "0"}, HandOverCase{"MinusZero", "-0"},
                                           HandOverCase{"HexZero", "$0"}),
                         case_name<HandOverCase>);

struct EndCase {
    const char* name;
    friend void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
    const char* answer;
};

class LevelChoiceEnds : public GameFlow, public ::testing::WithParamInterface<EndCase> {};

TEST_P(LevelChoiceEnds, OnANegativeNumber) {
    write_level_file({plain_level()});
    write_player_file({bert({200, 150, 300})});
    const std::vector<std::uint8_t> before = read_file_bytes("spieler.dat");
    past_title_and_demo(dev);
    log_in(dev, "Bert", "1234").esc();
    dev.type(GetParam().answer).enter();

    EXPECT_EQ(run_game(dev), 0);

    EXPECT_EQ(dev.keys_left(), 0u);
    EXPECT_FALSE(dev.game_screen_active());
    EXPECT_EQ(read_file_bytes("spieler.dat"), before);
}

INSTANTIATE_TEST_SUITE_P(Answers, LevelChoiceEnds,
                         ::testing::Values(EndCase{"MinusOne", "-1"}, EndCase{"MinusSeven", "-7"},
                                           EndCase{"HexMinusOne", "-$1"}),
                         case_name<EndCase>);

struct AskAgainCase {
    const char* name;
    friend void PrintTo(const AskAgainCase& c, std::ostream* os) { *os << c.name; }
    const char* answer;
    const char* field_after;  // columns 29..33 of row 12 once "-1" is typed over the cleared field
};

class LevelChoiceAsksAgain : public GameFlow, public ::testing::WithParamInterface<AskAgainCase> {};

TEST_P(LevelChoiceAsksAgain, WithTheFieldClearedTwoWide) {
    write_level_file({plain_level()});
    write_player_file({bert({200, 150, 300})});
    past_title_and_demo(dev);
    log_in(dev, "Bert", "1234").esc();
    dev.type(GetParam().answer).enter();
    end_at_level_choice(dev);

    EXPECT_EQ(run_game(dev), 0);

    EXPECT_EQ(dev.keys_left(), 0u);
    EXPECT_EQ(text_at(29, 12, 5), GetParam().field_after);
    EXPECT_EQ(text_at(11, 14, 13), " <Enter> =  3");
}

INSTANTIATE_TEST_SUITE_P(Answers, LevelChoiceAsksAgain,
                         ::testing::Values(AskAgainCase{"AboveTheHighest", "4", "-1   "},
                                           AskAgainCase{"LongerAboveTheHighest", "123", "-13  "},
                                           AskAgainCase{"Letters", "abc", "-1c  "},
                                           AskAgainCase{"SignAlone", "+", "-1   "},
                                           AskAgainCase{"TrailingSpace", "2 ", "-1   "},
                                           AskAgainCase{"SpacesOnly", "   ", "-1   "}),
                         case_name<AskAgainCase>);

TEST_F(GameFlow, HexAChoosesLevelTen) {
    write_level_file({plain_level()});
    write_player_file({make_player("Cleo", 12, {}, pin_of("Cleo", "2580"))});
    past_title_and_demo(dev);
    log_in(dev, "Cleo", "2580").esc();  // level 12, 100 points: stored
    dev.type("$A").enter();
    dev.esc();  // level 10, 100 points: stored
    end_at_level_choice(dev);

    EXPECT_EQ(run_game(dev), 0);

    EXPECT_EQ(dev.keys_left(), 0u);
    EXPECT_EQ(text_at(22, 3, 8), "Ebene 10");
    EXPECT_EQ(text_at(11, 14, 13), " <Enter> = 10");
    std::vector<PlayerRecord> players = players_in_file();
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].best_score[10], esc_at_once_score);
    EXPECT_EQ(players[0].best_score[12], esc_at_once_score);
    EXPECT_EQ(players[0].highest_level, 12);
}

// --- What is stored when ---

TEST_F(GameFlow, BetterUnsolvedScoreIsStoredBeforeTheLevelChoice) {
    write_level_file({plain_level()});
    write_player_file({bert({200, 150, 50})});
    past_title_and_demo(dev);
    log_in(dev, "Bert", "1234").esc();
    end_at_level_choice(dev);
    std::vector<std::uint8_t> at_choice;
    dev.on_event = [&](const std::string&) {
        if (at_choice.empty() && text_at(11, 12, 17) == "In welche Ebene ?") at_choice = read_file_bytes("spieler.dat");
    };

    EXPECT_EQ(run_game(dev), 0);

    ASSERT_EQ(at_choice.size(), player_record_size);
    PlayerBytes bytes;
    std::copy_n(at_choice.begin(), bytes.size(), bytes.begin());
    PlayerRecord stored;
    decode_player(bytes, stored);
    EXPECT_EQ(stored.best_score[3], esc_at_once_score);
    EXPECT_EQ(stored.best_score[1], 200);
    EXPECT_EQ(stored.best_score[2], 150);
    EXPECT_EQ(stored.highest_level, 3);
    // The totals line of the panel: the total with the new best, then the score.
    EXPECT_EQ(text_at(4, 22, 14), "   450     100");
}

// Lowers the stored best of level 1 of record 0 behind the game's back (its low
// byte to 5), so that a later save of the unchanged record shows in the file: a
// save keeps the better of the stored and its own best.
constexpr std::size_t scribbled_byte = 26;
constexpr std::uint8_t scribble = 0x05;
void scribble_on_record_zero() {
    std::fstream file("spieler.dat", std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(scribbled_byte);
    file.put(static_cast<char>(scribble));
    ASSERT_TRUE(file.good());
}

// Scribbles once `name`'s game screen is up: the login and the panel have read the file.
std::function<void(const std::string&)> scribble_once_playing(const char* name, bool& scribbled) {
    return [name, &scribbled](const std::string&) {
        if (!scribbled && text_at(3, 18, static_cast<int>(std::strlen(name))) == name) {
            scribble_on_record_zero();
            scribbled = true;
        }
    };
}

// Neither write the record at all: a save of the same bytes would look the
// same in the file, so the file is changed behind the game's back first.
TEST_F(GameFlow, WorseSolveOfALowerLevelStoresNothingAndTheNextLevelFollows) {
    write_level_file({two_step_level()});
    write_player_file({bert({400, 200, 200})});
    std::vector<std::uint8_t> expected = read_file_bytes("spieler.dat");
    expected[scribbled_byte] = scribble;
    past_title_and_demo(dev);
    log_in(dev, "Bert", "1234").esc();  // level 3: 170, below 200
    dev.type("1").enter();
    dev.key(keys::right).key(keys::right);  // level 1 solved with 339, below 400
    dev.esc();                              // level 2: 170, below 200
    end_at_level_choice(dev);
    bool scribbled = false;
    dev.on_event = scribble_once_playing("Bert", scribbled);

    EXPECT_EQ(run_game(dev), 0);

    ASSERT_TRUE(scribbled);
    EXPECT_EQ(dev.keys_left(), 0u);
    EXPECT_EQ(text_at(22, 3, 8), "Ebene  2");
    EXPECT_EQ(read_file_bytes("spieler.dat"), expected);
}

TEST_F(GameFlow, SolvingTheHighestLevelBelowItsBestKeepsTheBestAndSaves) {
    write_level_file({two_step_level()});
    const PlayerRecord dora = make_player("Dora", 50, {10}, pin_of("Dora", "1357"));
    PlayerRecord with_best = dora;
    with_best.best_score[50] = 400;
    write_player_file({with_best});
    const std::vector<std::uint8_t> before = read_file_bytes("spieler.dat");
    past_title_and_demo(dev);
    log_in(dev, "Dora", "1357");
    dev.key(keys::right).key(keys::right);  // level 50 solved with 339, below 400; the level choice follows
    end_at_level_choice(dev);
    bool scribbled = false;
    dev.on_event = scribble_once_playing("Dora", scribbled);

    EXPECT_EQ(run_game(dev), 0);

    ASSERT_TRUE(scribbled);
    EXPECT_EQ(text_at(11, 14, 13), " <Enter> = 50");
    EXPECT_EQ(text_at(4, 22, 14), "   410     400");
    // The record was written again whole: the scribble is gone, the best is 400.
    EXPECT_EQ(read_file_bytes("spieler.dat"), before);
}

TEST_F(GameFlow, ALevelReachedIsSavedAtOnce) {
    write_level_file({two_step_level()});
    write_player_file({bert({200, 500}, 2)});
    past_title_and_demo(dev);
    log_in(dev, "Bert", "1234");
    dev.key(keys::right).key(keys::right);  // level 2 solved with 339, below 500
    dev.key(ctrl_c);                        // at level 3, before any further store

    EXPECT_EQ(run_game(dev), 0);

    EXPECT_EQ(text_at(22, 3, 8), "Ebene  3");
    std::vector<PlayerRecord> players = players_in_file();
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].highest_level, 3);
    EXPECT_EQ(players[0].best_score[1], 200);
    EXPECT_EQ(players[0].best_score[2], 500);
    EXPECT_EQ(players[0].best_score[3], 0);
}

// The solve is in the file before the solved signal's first wait, with the
// score the play rules give and the level reached, for a new and for a known
// player: a hang-up during the signal's seconds loses nothing. The screen
// keeps its order: the signal first, the line of totals after it.
struct SolveCase {
    const char* name;
    std::vector<PlayerRecord> players;
    const char* player;
    const char* pin_keys;  // typed after the name
    std::uint8_t highest_after;
    std::int16_t total_before;  // on the panel while the signal runs
};

void PrintTo(const SolveCase& c, std::ostream* out) { *out << c.name; }

class SolveStored : public GameFlow, public ::testing::WithParamInterface<SolveCase> {};

TEST_P(SolveStored, BeforeTheSignalsFirstWait) {
    const SolveCase& c = GetParam();
    write_level_file({two_step_level()});
    write_player_file(c.players);
    past_title_and_demo(dev);
    log_in(dev, c.player, c.pin_keys);
    dev.key(keys::right).key(keys::right);
    dev.key(ctrl_c);  // at the next level
    std::vector<std::uint8_t> at_first_wait;
    std::string totals_at_first_wait, totals_at_tone;
    bool in_signal = false;
    dev.on_event = [&](const std::string& event) {
        if (!in_signal && event == "wait 100" && text_at(28, 20, 5) == "  339") {
            in_signal = true;
            at_first_wait = read_file_bytes("spieler.dat");
            totals_at_first_wait = text_at(4, 22, 14);
        }
        if (event == "tone 400") totals_at_tone = text_at(4, 22, 14);
    };

    EXPECT_EQ(run_game(dev), 0);

    ASSERT_TRUE(in_signal);
    ASSERT_EQ(at_first_wait.size(), c.players.empty() ? player_record_size : c.players.size() * player_record_size);
    PlayerBytes bytes;
    std::copy_n(at_first_wait.end() - static_cast<std::ptrdiff_t>(player_record_size), bytes.size(), bytes.begin());
    PlayerRecord stored;
    decode_player(bytes, stored);
    EXPECT_EQ(stored.name.view(), c.player);
    EXPECT_EQ(stored.best_score[stored.highest_level - 1], two_step_solve_score);
    EXPECT_EQ(stored.highest_level, c.highest_after);
    EXPECT_EQ(stored.pin_code, pin_of(c.player, c.pin_keys));
    // Nothing of the store shows while the signal runs.
    char before[16];
    std::snprintf(before, sizeof before, "%6d%8d", c.total_before, 0);
    EXPECT_EQ(totals_at_first_wait, before);
    EXPECT_EQ(totals_at_tone, before);
    EXPECT_EQ(read_file_bytes("spieler.dat"), at_first_wait) << "saved once, before the signal";
}

INSTANTIATE_TEST_SUITE_P(
    Players, SolveStored,
    ::testing::Values(
        SolveCase{"NewPlayer", {}, "Anna", "12341234", 2, 0},
        SolveCase{"KnownPlayer", {make_player("Bert", 2, {200}, pin_of("Bert", "1234"))}, "Bert", "1234", 3, 200}),
    case_name<SolveCase>);

TEST_F(GameFlow, NewPlayerIsNotStoredWithoutABetterScore) {
    write_level_file({plain_level()});
    past_title_and_demo(dev);
    log_in(dev, "Anna", "1234").type("1234");
    // 100 steps to and fro bring the score from 100 down to 0, which is no better than 0.
    for (int i = 0; i < 50; ++i) dev.key(keys::right).key(keys::left);
    dev.esc();
    end_at_level_choice(dev);

    EXPECT_EQ(run_game(dev), 0);

    EXPECT_EQ(dev.keys_left(), 0u);
    EXPECT_EQ(text_at(28, 20, 5), "    0");
    EXPECT_TRUE(read_file_bytes("spieler.dat").empty());
}

// A stored highest level outside 1..50 comes in as the nearest of them, for
// every use alike: the ranking list, the level to start at, the total in the
// list and in the panel, and the record saved.
TEST_F(GameFlow, StoredHighestLevelOutsideTheFiftyCountsAsTheNearest) {
    write_level_file({plain_level()});
    PlayerRecord anna = make_player("Anna", 255, {}, pin_of("Anna", "1111"));
    for (int level = 1; level <= last_level; ++level) anna.best_score[level] = 10;
    write_player_file({anna, make_player("Bert", 0, {40}, pin_of("Bert", "1234"))});
    past_title_and_demo(dev);
    log_in(dev, "Bert", "1234").esc();  // level 1: 100, better than 40
    dev.type("0").enter();
    log_in(dev, "Anna", "1111").esc();  // level 50: 100, better than 10
    end_at_level_choice(dev);
    std::vector<std::string> lists, panels;
    dev.on_event = [&](const std::string& event) {
        if (event == "wait 800") lists.push_back(testing::screen_line(3) + "|" + testing::screen_line(4));
        std::string panel = text_at(22, 3, 8) + "|" + text_at(4, 22, 14);
        if (text_at(11, 12, 17) == "In welche Ebene ?" && (panels.empty() || panels.back() != panel))
            panels.push_back(panel);
    };

    EXPECT_EQ(run_game(dev), 0);

    EXPECT_EQ(dev.keys_left(), 0u);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0], " 1.       Anna    50     500| 2.       Bert     1      40");
    EXPECT_EQ(lists[1], " 1.       Anna    50     500| 2.       Bert     1     100");
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[0], "Ebene  1|   100     100");
    EXPECT_EQ(panels[1], "Ebene 50|   590     100");
    std::vector<std::uint8_t> bytes = read_file_bytes("spieler.dat");
    ASSERT_EQ(bytes.size(), 2 * player_record_size);
    EXPECT_EQ(bytes[25], 50) << "Anna's record saved with the level she may play";
    EXPECT_EQ(bytes[player_record_size + 25], 1) << "Bert's record saved with the level he played";
}

// The same new name at another terminal is stored first, while this game
// plays: this game's save finds it there, leaves it alone and says so, and a
// new login follows.
TEST_F(GameFlow, ANewNameStoredMeanwhileByAnotherGameIsNotStoredTwice) {
    write_level_file({plain_level()});
    write_player_file({bert({200, 150, 300})});
    const PlayerBytes other_dora = encode_player(make_player("Dora", 4, {300, 20}, pin_of("Dora", "9999")));
    past_title_and_demo(dev);
    log_in(dev, "Dora", "1234").type("1234");
    dev.esc();      // 100, better than nothing: the first save
    dev.type("x");  // the key after the message
    dev.esc();      // at the new login's name
    bool stored_elsewhere = false;
    std::string message;
    std::vector<std::string> lists;
    dev.on_event = [&](const std::string& event) {
        if (!stored_elsewhere && text_at(3, 18, 4) == "Dora") {
            std::ofstream out("spieler.dat", std::ios::binary | std::ios::app);
            out.write(reinterpret_cast<const char*>(other_dora.data()),
                      static_cast<std::streamsize>(other_dora.size()));
            stored_elsewhere = static_cast<bool>(out);
        }
        if (message.empty() && text_at(11, 13, 21) == "Name schon vergeben !") message = testing::screen_picture();
        if (event == "wait 800") lists.push_back(testing::screen_line(4));
    };

    EXPECT_EQ(run_game(dev), 0);

    EXPECT_EQ(dev.keys_left(), 0u);
    ASSERT_TRUE(stored_elsewhere);
    // Over the game screen of the level just played, whose result is shown but not stored.
    EXPECT_EQ(message,
              "▓▓▓▓▓▓\n"
              "▓@ #+▓\n"
              "▓▓▓▓▓▓               Ebene  1\n"
              "\n"
              "\n"
              "                             Bert   200\n"
              "\n"
              "\n"
              "\n"
              "         ------------------------\n"
              "        |                        |\n"
              "        |                        |\n"
              "        | Name schon vergeben !  |\n"
              "        |                        |\n"
              "        |                        |\n"
              "        |                        |\n"
              "        |                        |\n"
              "  Dora   ------------------------\n"
              "\n"
              "   gesamt    hier        *   100 *\n"
              "                         *       *\n"
              "      100     100        *********\n");
    std::vector<std::uint8_t> bytes = read_file_bytes("spieler.dat");
    ASSERT_EQ(bytes.size(), 2 * player_record_size) << "Dora stored twice";
    EXPECT_TRUE(std::equal(other_dora.begin(), other_dora.end(), bytes.begin() + player_record_size));
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0], " 2.       Dora     4     320");
    EXPECT_EQ(text_at(11, 12, 16), "Wer spielt nun ?");
}

}  // namespace
}  // namespace trulen
