// The square wave that stands in for the PC speaker's tone on a sound
// output: a pure generator of 16-bit samples, free of any device.
#pragma once

#include <cstddef>
#include <cstdint>

namespace trulen {

class SquareWave {
public:
    // `rate` samples a second; `amplitude` the peak of the wave; `ramp_frames`
    // how many samples the wave takes to swell from silence to full height and
    // to fade back, so that switching it on and off does not click.
    SquareWave(std::uint32_t rate, std::int16_t amplitude, std::uint32_t ramp_frames);

    // The tone from the next sample on: `hertz` 0 fades it out. A new
    // frequency goes on from the point of the cycle the wave has reached, so a
    // change never breaks the wave.
    void set_frequency(std::uint16_t hertz);

    // The next `frames` samples.
    void fill(std::int16_t* out, std::size_t frames);

    // Switched off and faded out: nothing but zeros until the next tone.
    bool silent() const { return !on_ && level_ == 0; }
    std::uint32_t rate() const { return rate_; }

private:
    std::uint32_t rate_;
    std::int32_t amplitude_;
    std::uint32_t ramp_frames_;
    std::uint32_t hertz_ = 0;  // the frequency sounding, kept while it fades out
    bool on_ = false;
    std::uint32_t level_ = 0;  // 0 .. ramp_frames_: where the swell or fade stands
    // The position in the cycle, counted in 1/rate of a cycle: the first half
    // of the cycle is the high half. Advancing it by the frequency each sample
    // keeps the average frequency exact even where the period is not a whole
    // number of samples.
    std::uint32_t phase_ = 0;
};

}  // namespace trulen
