// The scripted console device.
#include "scripted_device.h"

#include "console/console.h"

namespace trulen::testing {

// Plays a script of keys to the program and records its waits, tones and presents against
// clock_ms, which here only take_key and sleep_until move, and only forwards. Keys stay in the
// order they were scripted, not sorted by moment. The functions at the end read the screen model
// back as text.
ScriptedDevice& ScriptedDevice::type(std::string_view characters) {
    for (char c : characters) key(keys::ordinary(static_cast<std::uint8_t>(c)));
    return *this;
}

ScriptedDevice& ScriptedDevice::key(Key k) {
    // After key_at(500, a), key(b) is due at 500 too; only an empty queue uses the clock.
    std::int64_t at = keys_.empty() ? clock_ms : keys_.back().at_ms;
    keys_.push_back({at, k});
    return *this;
}

ScriptedDevice& ScriptedDevice::key_at(std::int64_t at_ms, Key k) {
    keys_.push_back({at_ms, k});
    return *this;
}

int ScriptedDevice::enter_game_screen() {
    if (fail_enter) return 152;
    active_ = true;
    return 0;
}

void ScriptedDevice::leave_game_screen() { active_ = false; }

void ScriptedDevice::present(ScreenModel& screen) {
    ++presents;
    bells += screen.take_bells();
    if (on_event) on_event("present");
}

void ScriptedDevice::tone_on(std::uint16_t hertz) {
    tones.push_back({clock_ms, hertz});
    if (on_event) on_event("tone " + std::to_string(hertz));
}

// Looks at the front key alone: an earlier moment scripted behind a later one waits its turn.
bool ScriptedDevice::key_waiting(ScreenModel&) { return !keys_.empty() && keys_.front().at_ms <= clock_ms; }

Key ScriptedDevice::take_key(ScreenModel&) {
    if (keys_.empty()) throw ScriptExhausted{};
    ScriptedKey next = keys_.front();
    keys_.pop_front();
    // At clock 100, taking a key due at 250 moves the clock to 250; an overdue key leaves it.
    if (next.at_ms > clock_ms) clock_ms = next.at_ms;
    return next.key;
}

void ScriptedDevice::sleep_until(std::int64_t moment_ms, ScreenModel&) {
    waits.push_back({clock_ms, moment_ms - clock_ms});
    if (on_event) on_event("wait " + std::to_string(moment_ms - clock_ms));
    if (moment_ms > clock_ms) clock_ms = moment_ms;
}

void ScriptedDevice::tone_off() {
    // Already silent, so repeated calls add neither a record nor an event.
    if (tones.empty() || tones.back().hertz == 0) return;
    tones.push_back({clock_ms, 0});
    if (on_event) on_event("tone off");
}

void ScriptedDevice::restore(const char* sentence, const char* report) {
    active_ = false;
    if (sentence != nullptr) sentences.emplace_back(sentence);
    if (report != nullptr) reports.emplace_back(report);
}

std::vector<std::string> screen_lines() {
    std::vector<std::string> lines;
    for (int r = 0; r < ScreenModel::rows; ++r) {
        std::string line = screen().row_text(r);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Rows count from 1, so row 25 is element 24.
std::string screen_line(int row) { return screen_lines()[row - 1]; }

std::string screen_picture() {
    std::vector<std::string> lines = screen_lines();
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string picture;
    for (const std::string& line : lines) picture += line + "\n";
    return picture;
}

}  // namespace trulen::testing
