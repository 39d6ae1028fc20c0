// The level choice's number conversion.
#include "app/number.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace trulen {
namespace {

TEST(ParseNumber, Table) {
    struct Case {
        const char* text;
        std::optional<std::int16_t> value;  // nothing: invalid
    } cases[] = {
        // Zero in every spelling hands over to another player.
        {"0", 0},
        {"-0", 0},
        {"+0", 0},
        {"$0", 0},
        {"000", 0},
        {"0000000000000000000001", 1},
        // Negative numbers end the game.
        {"-1", -1},
        {"-7", -7},
        {"-$1", -1},
        // Leading spaces are skipped, and hex comes in both cases.
        {"  7", 7},
        {"7", 7},
        {"+7", 7},
        {"007", 7},
        {"$A", 10},
        {"$a", 10},
        {"$0a", 10},
        {"  $1F", 31},
        // Nothing but digits after the sign.
        {"7 ", std::nullopt},
        {"abc", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"$", std::nullopt},
        {"-$", std::nullopt},
        {"$G", std::nullopt},
        {"1a", std::nullopt},
        {"- 1", std::nullopt},
        {"+-1", std::nullopt},
        {"\t7", std::nullopt},
        {"7\t", std::nullopt},
        // The 16-bit range, and nothing wraps round into it.
        {"32767", 32767},
        {"-32768", -32768},
        {"32768", std::nullopt},
        {"-32769", std::nullopt},
        {"65535", std::nullopt},
        {"65536", std::nullopt},
        {"65537", std::nullopt},
        {"2147483647", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483648", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"$7FFF", 32767},
        {"$FFFF", std::nullopt},
        {"$10000", std::nullopt},
        {"$8000", std::nullopt},
        {"-$8000", -32768},
        {"$FFFFFFFF", -1},
        {"$FFFF8000", -32768},
        {"$00000000FFFFFFFF", -1},
        {"$100000000", std::nullopt},
        {"-$FFFFFFFF", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        std::int16_t value = 12345;
        bool valid = parse_number(c.text, value);
        EXPECT_EQ(valid, c.value.has_value());
        if (c.value) {
            EXPECT_EQ(value, *c.value);
        }
    }
}

// The text is a view: bytes behind its end are not part of it.
TEST(ParseNumber, ReadsOnlyItsView) {
    const char buffer[] = "12x";
    std::int16_t value = 0;
    EXPECT_TRUE(parse_number(std::string_view(buffer, 2), value));
    EXPECT_EQ(value, 12);
}

}  // namespace
}  // namespace trulen
