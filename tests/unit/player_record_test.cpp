// The player record's bytes, String10, and the total of a player's scores.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/string10.h"
#include "players/player_file.h"

namespace trulen {
namespace {

// One record as the file holds it, byte by byte.
// One row of the table a line, as its comments count them:
// clang-format off
const PlayerBytes fixture = {
    // 0..13: reserved, carried along untouched
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD,
    // 14: name length; 15..24: "Anna", then what a longer name left behind
    4, 'A', 'n', 'n', 'a', 'l', 'e', 'n', 'a', 0xFF, 0x07,
    // 25: highest level
    3,
    // 26..125: best score of level L at 24 + 2 L, little-endian, signed
    0x64, 0x00,  // level 1: 100
    0xCE, 0xFF,  // level 2: -50
    0x14, 0x00,  // level 3: 20
    0x39, 0x30,  // level 4: 12345, above the highest level
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // levels 5..14
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // levels 15..24
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // levels 25..34
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // levels 35..44
    0, 0, 0, 0, 0, 0, 0, 0,                                      // levels 45..48
    0xFF, 0x7F,  // level 49: 32767
    0x00, 0x80,  // level 50: -32768
    // 126..127: PIN check value, little-endian
    0x34, 0x12,
};
// clang-format on

TEST(PlayerRecord, DecodesTheFieldsAtTheirOffsets) {
    PlayerRecord r;
    decode_player(fixture, r);
    for (std::size_t i = 0; i < 14; ++i) EXPECT_EQ(r.reserved[i], 0xA0 + i) << i;
    EXPECT_EQ(r.name.length, 4);
    EXPECT_EQ(r.name.view(), "Anna");
    EXPECT_EQ(r.name.chars[8], 0xFF);
    EXPECT_EQ(r.highest_level, 3);
    EXPECT_EQ(r.best_score[1], 100);
    EXPECT_EQ(r.best_score[2], -50);
    EXPECT_EQ(r.best_score[3], 20);
    EXPECT_EQ(r.best_score[4], 12345);
    EXPECT_EQ(r.best_score[5], 0);
    EXPECT_EQ(r.best_score[49], 32767);
    EXPECT_EQ(r.best_score[50], -32768);
    EXPECT_EQ(r.pin_code, 0x1234);
}

// Every byte travels: the reserved ones and the name bytes behind its length too.
TEST(PlayerRecord, EncodeGivesBackEveryByte) {
    PlayerRecord r;
    decode_player(fixture, r);
    EXPECT_EQ(encode_player(r), fixture);
}

TEST(PlayerRecord, EncodePutsEachFieldAtItsOffset) {
    PlayerRecord r;
    r.name = String10::from("Bo");
    r.highest_level = 50;
    r.best_score[1] = -1;
    r.best_score[50] = 0x0102;
    r.pin_code = 0xBEEF;
    PlayerBytes b = encode_player(r);
    EXPECT_EQ(b[14], 2);
    EXPECT_EQ(b[15], 'B');
    EXPECT_EQ(b[16], 'o');
    EXPECT_EQ(b[25], 50);
    EXPECT_EQ(b[26], 0xFF);
    EXPECT_EQ(b[27], 0xFF);
    EXPECT_EQ(b[124], 0x02);
    EXPECT_EQ(b[125], 0x01);
    EXPECT_EQ(b[126], 0xEF);
    EXPECT_EQ(b[127], 0xBE);
    for (std::size_t i = 0; i < 14; ++i) EXPECT_EQ(b[i], 0) << i;
}

TEST(String10, Rules) {
    EXPECT_EQ(String10::from("Bartholomaeus").view(), "Bartholoma");
    EXPECT_EQ(String10::from("Bartholomaeus").length, 10);
    EXPECT_EQ(String10::from("").length, 0);

    struct Pair {
        const char* a;
        const char* b;
        bool equal;
    } pairs[] = {
        {"Anna", "Anna", true},
        {"Anna", "ANNA", false},
        {"Anna", "Anna ", false},
        {"Anna", "Ann", false},
        {"", "", true},
        {"Bartholomaeus", "Bartholomae", true},  // both cut to the same ten
        {"\x84rger", "\x84rger", true},
        {"\x84rger", "\x8erger", false},
    };
    for (const Pair& p : pairs)
        EXPECT_EQ(String10::from(p.a) == String10::from(p.b), p.equal) << '"' << p.a << "\" vs \"" << p.b << '"';
}

TEST(String10, BytesBehindTheLengthDoNotCount) {
    String10 a = String10::from("Anna");
    String10 b = String10::from("Annabella");
    b.length = 4;
    EXPECT_EQ(a, b);
    EXPECT_EQ(b.view(), "Anna");
}

// A damaged length byte never reads past the ten characters.
TEST(String10, LengthAbove10CountsAs10) {
    PlayerBytes bytes = fixture;
    bytes[14] = 200;
    PlayerRecord r;
    decode_player(bytes, r);
    EXPECT_EQ(r.name.size(), 10u);
    EXPECT_EQ(r.name.view(), std::string("Annalena\xFF\x07"));
    String10 ten;
    ten.assign(std::string("Annalena\xFF\x07"));
    EXPECT_EQ(r.name, ten);
}

PlayerRecord with_scores(int highest_level, std::vector<int> scores, int all_levels = 0) {
    PlayerRecord r;
    r.highest_level = static_cast<std::uint8_t>(highest_level);
    for (int level = 1; level <= last_level; ++level) r.best_score[level] = static_cast<std::int16_t>(all_levels);
    for (std::size_t i = 0; i < scores.size(); ++i) r.best_score[i + 1] = static_cast<std::int16_t>(scores[i]);
    return r;
}

TEST(TotalScore, Table) {
    struct Case {
        const char* name;
        PlayerRecord record;
        std::int32_t total;
    } cases[] = {
        {"levels 1 to 3, the rest ignored", with_scores(3, {100, -50, 20, 999, 999}), 70},
        {"highest level 0 gives 0", with_scores(0, {100, 200}), 0},
        {"highest level 1", with_scores(1, {-600, 500}), -600},
        {"the highest level counts, solved or not", with_scores(2, {10, -5}), 5},
        {"past 32,767 the sum stays positive", with_scores(50, {}, 1000), 50000},
        {"two of the largest", with_scores(2, {32767, 32767}), 65534},
        {"all levels at the lowest step score", with_scores(50, {}, -600), -30000},
        {"all levels at the 16-bit floor", with_scores(50, {}, -32768), -1638400},
        {"highest level 200 counts as 50", with_scores(200, {}, 10), 500},
        {"highest level 51 counts as 50", with_scores(51, {}, 10), 500},
        {"highest level 255 counts as 50", with_scores(255, {}, -1), -50},
    };
    for (const Case& c : cases) EXPECT_EQ(total_score(c.record), c.total) << c.name;
}

TEST(TotalScore, FromTheFixture) {
    PlayerRecord r;
    decode_player(fixture, r);
    EXPECT_EQ(total_score(r), 70);
}

// A stored highest level is read as one of the fifty levels, and written back so.
TEST(PlayerRecord, HighestLevelIsReadWithinTheFiftyLevels) {
    struct Case {
        int stored;
        int read;
    } cases[] = {{0, 1}, {1, 1}, {7, 7}, {50, 50}, {51, 50}, {200, 50}, {255, 50}};
    for (const Case& c : cases) {
        PlayerBytes bytes = fixture;
        bytes[25] = static_cast<std::uint8_t>(c.stored);
        PlayerRecord r;
        decode_player(bytes, r);
        EXPECT_EQ(r.highest_level, c.read) << c.stored;
        EXPECT_EQ(encode_player(r)[25], c.read) << c.stored;
    }
}

}  // namespace
}  // namespace trulen
