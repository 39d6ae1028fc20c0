// The scripted console device for flow tests: keys from a script, each with
// the moment it arrives on a virtual clock that moves only when the program
// waits; the screen model as the screen; tones and waits recorded.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/device.h"
#include "console/keys.h"

namespace trulen::testing {

struct ScriptedKey {
    std::int64_t at_ms;  // arrives at this moment of the virtual clock
    Key key;
};

struct Wait {
    std::int64_t start_ms;
    std::int64_t length_ms;
};

struct Tone {
    std::int64_t at_ms;
    std::uint16_t hertz;  // 0: off
};

// Thrown when the program wants a key the script does not have: a test that
// forgot its ending key fails instead of hanging.
struct ScriptExhausted {};

class ScriptedDevice final : public Device {
public:
    // Keys that arrive at once, at the current moment.
    ScriptedDevice& type(std::string_view characters);
    ScriptedDevice& key(Key k);
    ScriptedDevice& key_at(std::int64_t at_ms, Key k);
    ScriptedDevice& up() { return key(keys::up); }
    ScriptedDevice& down() { return key(keys::down); }
    ScriptedDevice& left() { return key(keys::left); }
    ScriptedDevice& right() { return key(keys::right); }
    ScriptedDevice& enter() { return key(keys::enter); }
    ScriptedDevice& esc() { return key(keys::escape); }

    // What the program did.
    std::vector<Wait> waits;
    std::vector<Tone> tones;
    std::vector<std::string> reports;
    // The sentences the normal screen got on the way out (before the report).
    std::vector<std::string> sentences;
    int presents = 0;
    int bells = 0;
    std::int64_t clock_ms = 0;
    std::uint32_t time_of_day = 12 * 3600 * 1000;
    std::uint32_t ticks = 0;
    bool fail_enter = false;  // a terminal too small
    // Called at every present, wait and tone with what happened ("present",
    // "wait 100", "tone 300", "tone off"), so a test can look at the screen then.
    std::function<void(const std::string& event)> on_event;

    std::size_t keys_left() const { return keys_.size(); }

    int enter_game_screen() override;
    void leave_game_screen() override;
    bool game_screen_active() const override { return active_; }
    void present(ScreenModel& screen) override;
    bool key_waiting(ScreenModel& screen) override;
    Key take_key(ScreenModel& screen) override;
    std::int64_t now_ms() override { return clock_ms; }
    void sleep_until(std::int64_t moment_ms, ScreenModel& screen) override;
    std::uint32_t time_of_day_ms() override { return time_of_day; }
    std::uint32_t tick_count() override { return ticks; }
    void tone_on(std::uint16_t hertz) override;
    void tone_off() override;
    void restore(const char* sentence, const char* report) override;

private:
    std::deque<ScriptedKey> keys_;
    bool active_ = false;
};

// The screen model as 25 lines of UTF-8 text, trailing blanks cut.
std::vector<std::string> screen_lines();
std::string screen_line(int row);  // row 1..25
// The whole screen as one text, rows joined by newlines, trailing blank rows cut.
std::string screen_picture();

}  // namespace trulen::testing
