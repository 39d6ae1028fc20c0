// The PIN check value: made from the name and the four keys, each weighted
// by its position. Player files depend on these exact values.
#include "players/login.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/console.h"
#include "scripted_device.h"

namespace trulen {
namespace {

std::uint16_t pin(const std::string& name, const char (&keys)[5]) {
    const std::uint8_t k[4] = {static_cast<std::uint8_t>(keys[0]), static_cast<std::uint8_t>(keys[1]),
                               static_cast<std::uint8_t>(keys[2]), static_cast<std::uint8_t>(keys[3])};
    return pin_value(String10::from(name), k);
}

// Worked out by hand from the starting value 0x1D5B (7515), modulus 97 and
// base 0x2F (47); the working is beside each value.
TEST(PinValue, KnownValues) {
    // "A": 7515 + 65 = 7580; 7580 mod 97 = 14, so the weights are 61..64:
    // 7580 + 49 * 61 + 50 * 62 + 51 * 63 + 52 * 64 = 7580 + 2989 + 3100 + 3213 + 3328.
    EXPECT_EQ(pin("A", "1234"), 20210);
    // No name: 7515 mod 97 = 46, weights 93..96: 7515 + 48 * 378 = 7515 + 18144.
    EXPECT_EQ(pin("", "0000"), 25659);
    // Ten bytes of 255: 7515 + 255 * 55 = 21540; mod 97 = 6, weights 53..56:
    // 21540 + 57 * 218 = 21540 + 12426.
    EXPECT_EQ(pin("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", "9999"), 33966);
    // The sum wraps in 16 bits: 7580 + 255 * 250 = 71330, less 65536.
    EXPECT_EQ(pin("A", "\xFF\xFF\xFF\xFF"), 5794);
}

TEST(PinValue, EveryPositionCounts) {
    const char base[5] = "1234";
    for (int j = 0; j < 4; ++j) {
        char changed[5] = "1234";
        ++changed[j];
        EXPECT_NE(pin("Anna", changed), pin("Anna", base)) << "key " << j + 1;
    }
}

TEST(PinValue, OrderMatters) {
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            char swapped[5] = "1234";
            std::swap(swapped[i], swapped[j]);
            EXPECT_NE(pin("Anna", swapped), pin("Anna", "1234")) << "keys " << i + 1 << " and " << j + 1;
        }
    }
}

TEST(PinValue, NameWeightedByPosition) {
    EXPECT_NE(pin("AB", "1234"), pin("BA", "1234"));
    EXPECT_NE(pin("Anna", "1234"), pin("anna", "1234"));
    EXPECT_NE(pin("Anna", "1234"), pin("Anna ", "1234"));
}

// The keys read at the login make the same value, and every key counts
// with the code wait_key gives it: Enter, Esc, an extended key's scan code.
TEST(PinValue, ReadPinCodeReadsFourKeys) {
    reset_console();
    testing::ScriptedDevice device;
    set_console_device(&device);
    set_video_mode(1);
    device.type("4").enter().esc().up();
    const String10 name = String10::from("Anna");
    const std::uint8_t keys[4] = {'4', 13, 27, 72};
    EXPECT_EQ(read_pin_code(name), pin_value(name, keys));
    EXPECT_EQ(device.keys_left(), 0u);
    set_console_device(nullptr);
}

}  // namespace
}  // namespace trulen
