// The tone device behind `sound_on` and `sound_off`: what stands in for the
// PC speaker. Chosen once, opened when the first tone is asked for.
#pragma once

#include <cstdint>
#include <memory>

namespace trulen {

enum class ToneKind {
    ConsoleSpeaker,  // the Linux console's own tone: the PC speaker itself
    SoundOutput,     // a square wave on the default sound output
    Silent,          // nothing to sound on, or the sound output could not be opened
};

// Neither operation ever waits for a device: a tone costs the game no time.
class ToneOutput {
public:
    virtual ~ToneOutput() = default;
    virtual void on(std::uint16_t hertz) = 0;
    virtual void off() = 0;
    // What the player hears by. A sound output that finds no device (it opens
    // at its first tone, off the game's thread) turns Silent for good.
    virtual ToneKind kind() const = 0;
};

// The best tone output this terminal and machine offer: the console's own
// speaker, the sound system, or silence. `terminal_fd` is the player's terminal.
// Silence over a remote login (SSH_CONNECTION or SSH_TTY set) and wherever
// TRULEN_SOUND=off; TRULEN_SOUND=on asks for the tones over a remote login too.
std::unique_ptr<ToneOutput> make_tone_output(int terminal_fd);

// Silences a console speaker tone and hushes a sound output; async-signal-safe,
// for the ways out that end in a signal handler.
void tone_emergency_off() noexcept;

}  // namespace trulen
