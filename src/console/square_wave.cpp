// The square wave generator.
#include "console/square_wave.h"

#include <algorithm>
#include <cstdlib>

namespace trulen {

// A rate of 0 becomes 1, as `fill` divides by it. The amplitude is widened before `abs`, so -32768
// gives 32768, then 32767.
SquareWave::SquareWave(std::uint32_t rate, std::int16_t amplitude, std::uint32_t ramp_frames)
    : rate_(rate == 0 ? 1 : rate),
      amplitude_(std::min<std::int32_t>(std::abs(static_cast<std::int32_t>(amplitude)), 32767)),
      ramp_frames_(ramp_frames) {}

void SquareWave::set_frequency(std::uint16_t hertz) {
    if (hertz == 0) {
        on_ = false;
        return;
    }
    // During a fade the phase is kept, so a new tone joins the old wave without a jump.
    if (silent()) phase_ = 0;  // a fresh tone starts at the top of its cycle
    on_ = true;
    hertz_ = hertz;
}

void SquareWave::fill(std::int16_t* out, std::size_t frames) {
    for (std::size_t i = 0; i < frames; ++i) {
        // One step per sample, from wherever the level stands: a tone switched on in mid-fade
        // swells again from there.
        if (on_ && level_ < ramp_frames_) ++level_;
        if (!on_ && level_ > 0) --level_;
        if (level_ == 0 && !on_) {
            out[i] = 0;
            continue;
        }
        // Multiplied in 64 bits before dividing: amplitude 8000 at level 50 of 200 gives 2000.
        std::int32_t height =
            ramp_frames_ == 0
                ? amplitude_
                : static_cast<std::int32_t>(static_cast<std::int64_t>(amplitude_) * level_ / ramp_frames_);
        out[i] = static_cast<std::int16_t>(phase_ < rate_ / 2 ? height : -height);
        // The remainder carries over: at rate 44100 and 440 Hz, 101 steps from 0 reach 44440,
        // which leaves 340.
        phase_ = static_cast<std::uint32_t>((static_cast<std::uint64_t>(phase_) + hertz_) % rate_);
    }
}

}  // namespace trulen
