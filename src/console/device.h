// The device behind the console operations: the seam between the game and
// whatever stands in for the PC. The game uses the terminal; tests use a
// scripted device with a virtual clock.
#pragma once

#include <cstdint>

#include "console/key_decoder.h"
#include "console/screen_model.h"

namespace trulen {

class Device {
public:
    virtual ~Device() = default;

    // Video mode 1 on and off. `enter_game_screen` answers 0 when the screen is
    // set, otherwise the error number of why it cannot be.
    virtual int enter_game_screen() = 0;
    virtual void leave_game_screen() = 0;
    virtual bool game_screen_active() const = 0;

    // Brings what the player sees in line with `screen`. Called before every
    // wait and key read, and at the end.
    virtual void present(ScreenModel& screen) = 0;

    // The keyboard buffer: whether a key waits (never taking it), and taking
    // one, blocking until it comes. `screen` is presented again whenever the
    // device has to repaint while it blocks.
    virtual bool key_waiting(ScreenModel& screen) = 0;
    virtual Key take_key(ScreenModel& screen) = 0;

    // A monotonic clock in milliseconds, and a sleep until a moment on it.
    virtual std::int64_t now_ms() = 0;
    virtual void sleep_until(std::int64_t moment_ms, ScreenModel& screen) = 0;

    // The time of day (milliseconds since midnight) for the random seed, and a
    // counter that changes many times a second, in place of the BIOS ticks.
    virtual std::uint32_t time_of_day_ms() = 0;
    virtual std::uint32_t tick_count() = 0;

    // The speaker: a tone of `hertz` until switched off.
    virtual void tone_on(std::uint16_t hertz) = 0;
    virtual void tone_off() = 0;

    // Puts the player's terminal back as the program found it, and writes on
    // it `sentence`, then `report`, each on lines of its own, those given.
    // Called on the way out; safe to call again.
    virtual void restore(const char* sentence, const char* report) = 0;
};

}  // namespace trulen
