// The terminal device: the PC's screen, keyboard, clock and speaker on a
// POSIX terminal. Raw mode and the alternate screen while the game screen is
// set; every way out gives the terminal back as it was.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "console/device.h"
#include "console/renderer.h"
#include "console/tone.h"

namespace trulen {

class TerminalDevice final : public Device {
public:
    // Keys are read from `input_fd`, the screen is written to `output_fd`.
    TerminalDevice(int input_fd = 0, int output_fd = 1);
    ~TerminalDevice() override;

    int enter_game_screen() override;
    void leave_game_screen() override;
    bool game_screen_active() const override;
    void present(ScreenModel& screen) override;
    bool key_waiting(ScreenModel& screen) override;
    Key take_key(ScreenModel& screen) override;
    std::int64_t now_ms() override;
    void sleep_until(std::int64_t moment_ms, ScreenModel& screen) override;
    std::uint32_t time_of_day_ms() override;
    std::uint32_t tick_count() override;
    void tone_on(std::uint16_t hertz) override;
    void tone_off() override;
    void restore(const char* report) override;

private:
    bool read_available();          // false when nothing more is there now
    void decode_buffered(bool stale);
    int stale_after_ms() const;     // how long the buffered bytes may wait for more
    void handle_signals(ScreenModel& screen);
    void write_all(const char* bytes, std::size_t length);
    [[noreturn]] void hang_up();

    int input_fd_;
    int output_fd_;
    FrontBuffer front_;
    std::string out_;
    std::uint32_t presented_version_ = 0;
    bool presented_once_ = false;

    // Bytes read but not yet decoded, and the keys decoded but not yet taken
    // (the PC's keyboard buffer).
    std::array<std::uint8_t, 64> bytes_{};
    std::size_t byte_count_ = 0;
    std::int64_t last_byte_ms_ = 0;
    std::array<Key, 256> keys_{};
    std::size_t key_head_ = 0;
    std::size_t key_count_ = 0;

    std::unique_ptr<ToneOutput> tone_;
    bool tone_opened_ = false;
};

}  // namespace trulen
