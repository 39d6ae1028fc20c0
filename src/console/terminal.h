// The terminal device: the PC's screen, keyboard, clock and speaker on a
// POSIX terminal. Raw mode and the alternate screen while the game screen is
// set; every way out gives the terminal back as it was.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "console/device.h"
#include "console/renderer.h"
#include "console/tone.h"

namespace trulen {

class TerminalDevice final : public Device {
public:
    // The clock the device's key timing reads, in milliseconds.
    using Clock = std::int64_t (*)();
    static std::int64_t monotonic_ms();

    // How many bytes one read takes at most, and how many keys wait decoded.
    static constexpr std::size_t read_buffer_size = 256;
    static constexpr std::size_t key_buffer_size = 256;

    // Keys are read from `input_fd`, the screen is written to `output_fd`.
    // A test may give a clock of its own to time the keys by; the waits still
    // sleep on the real one.
    TerminalDevice(int input_fd = 0, int output_fd = 1, Clock clock = monotonic_ms);
    ~TerminalDevice() override;

    // The terminal's character set, for its keys and its screen. Setting the
    // game screen reads it from the locale; a device that never sets it (a
    // test's, over a pipe) reads UTF-8 unless told otherwise here.
    void use_charset(const Charset& charset);
    // How long a key's bytes may lag behind each other. The device takes the
    // link's own from the start: remote over a remote login, else local.
    void use_key_timing(KeyTiming timing);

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
    void restore(const char* sentence, const char* report) override;

private:
    void take_in();    // reads and decodes all the key buffer has room for
    bool read_some();  // false when nothing more is there now
    void decode_buffered(bool stale);
    std::int64_t stale_at_ms() const;  // when the buffered bytes stop waiting for more
    Key next_key();
    // Sleeps until `moment_ms`, a byte comes, the buffered bytes' time is up,
    // or a signal comes.
    static constexpr std::int64_t no_moment = std::numeric_limits<std::int64_t>::max();
    void wait_for_input(std::int64_t moment_ms);
    void handle_signals(ScreenModel& screen);
    void render_notice(std::string& out) const;  // the terminal too small: what it needs
    void wait_until_large_enough(ScreenModel& screen);
    void drop_input(short events);
    void write_all(const char* bytes, std::size_t length);
    [[noreturn]] void hang_up();

    int input_fd_;
    int output_fd_;
    FrontBuffer front_;
    std::string out_;
    std::uint32_t presented_version_ = 0;
    bool presented_once_ = false;
    bool too_small_ = false;  // the notice shows in place of the picture

    // Bytes read but not yet decoded, and the keys decoded but not yet taken
    // (the PC's keyboard buffer). Between reads the bytes are at most one
    // unfinished sequence, or keys that wait for room in the key buffer.
    Clock clock_;
    std::array<std::uint8_t, read_buffer_size> bytes_{};
    std::size_t byte_count_ = 0;
    std::int64_t last_byte_ms_ = 0;
    KeyTiming timing_;
    // The last key taken from the bytes was Enter from a CR, read at this
    // moment: an LF that follows within a lone Esc's wait is its own.
    bool after_carriage_return_ = false;
    std::int64_t carriage_return_ms_ = 0;
    std::array<Key, key_buffer_size> keys_{};
    std::size_t key_head_ = 0;
    std::size_t key_count_ = 0;

    std::unique_ptr<ToneOutput> tone_;
    bool tone_opened_ = false;
};

}  // namespace trulen
