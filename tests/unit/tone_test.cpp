// The square wave on its own: period, duty cycle and height at the rates a
// sound output runs at, a change of frequency that keeps the wave whole, and
// the swell and fade that keep switching from clicking.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "console/square_wave.h"

namespace trulen {
namespace {

constexpr std::int16_t height = 5000;
constexpr std::uint32_t ramp = 192;

std::vector<std::int16_t> take(SquareWave& wave, std::size_t frames) {
    std::vector<std::int16_t> samples(frames);
    wave.fill(samples.data(), frames);
    return samples;
}

// The lengths of the runs of samples of one sign, the first and last
// (possibly cut) left out.
std::vector<int> inner_runs(const std::vector<std::int16_t>& samples) {
    std::vector<int> runs;
    int length = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (i > 0 && (samples[i] > 0) != (samples[i - 1] > 0)) {
            runs.push_back(length);
            length = 0;
        }
        ++length;
    }
    if (!runs.empty()) runs.erase(runs.begin());
    return runs;
}

struct RateCase {
    std::uint32_t rate;
    std::uint16_t hertz;
};

class SquareWavePeriod : public ::testing::TestWithParam<RateCase> {};

TEST_P(SquareWavePeriod, PeriodDutyAndHeight) {
    const RateCase c = GetParam();
    SquareWave wave(c.rate, height, ramp);
    wave.set_frequency(c.hertz);
    take(wave, ramp);  // past the swell
    std::vector<std::int16_t> samples = take(wave, 2 * c.rate);

    for (std::int16_t s : samples) ASSERT_EQ(std::abs(s), height);

    const double period = static_cast<double>(c.rate) / c.hertz;
    std::vector<int> runs = inner_runs(samples);
    ASSERT_GE(runs.size(), 2U * c.hertz * 2 - 4);
    // Every half cycle is half the period, rounded one way or the other: no
    // cycle is lost or doubled where the period is not a whole number of samples.
    for (int run : runs) {
        EXPECT_GE(run, std::floor(period / 2)) << c.rate << " " << c.hertz;
        EXPECT_LE(run, std::ceil(period / 2)) << c.rate << " " << c.hertz;
    }
    // Over the two seconds the cycles count out the frequency exactly, and
    // the high halves take half the time.
    std::vector<std::size_t> rises;
    for (std::size_t i = 1; i < samples.size(); ++i)
        if (samples[i] > 0 && samples[i - 1] < 0) rises.push_back(i);
    ASSERT_GE(rises.size(), 2U);
    const std::size_t first = rises.front(), last = rises.back();
    const double cycles = static_cast<double>(rises.size() - 1);
    EXPECT_NEAR(static_cast<double>(last - first) / cycles, period, 1.0 / cycles);
    std::size_t high = 0;
    for (std::size_t i = first; i < last; ++i) high += samples[i] > 0 ? 1 : 0;
    // (An odd period cannot split evenly: one sample of each cycle may lean.)
    EXPECT_NEAR(static_cast<double>(high) / static_cast<double>(last - first), 0.5, 1.0 / period);
}

INSTANTIATE_TEST_SUITE_P(Rates, SquareWavePeriod,
                         ::testing::Values(RateCase{48000, 300}, RateCase{48000, 400}, RateCase{44100, 300},
                                           RateCase{44100, 400}),
                         [](const auto& param_info) {
                             return std::to_string(param_info.param.rate) + "Hz_rate_" +
                                    std::to_string(param_info.param.hertz) + "Hz_tone";
                         });

TEST(SquareWave, ExactPeriodsAtTheDeviceRate) {
    // 48000 samples a second: 300 Hz is 160 samples, 80 high and 80 low;
    // 400 Hz is 120 samples, 60 and 60.
    for (auto [hertz, half] : {std::pair<std::uint16_t, int>{300, 80}, {400, 60}}) {
        SquareWave wave(48000, height, 0);
        wave.set_frequency(hertz);
        std::vector<std::int16_t> samples = take(wave, 48000);
        EXPECT_GT(samples.front(), 0);  // a tone starts on the high half
        for (int run : inner_runs(samples)) ASSERT_EQ(run, half) << hertz;
    }
}

// A change from 300 to 400 Hz at many points of the cycle: the half cycle
// under way is finished at the new speed, so no run is shorter than the
// shorter half or longer than the longer one, and the wave never drops.
TEST(SquareWave, FrequencyChangeKeepsTheWaveWhole) {
    for (int offset = 0; offset < 160; offset += 7) {
        SquareWave wave(48000, height, ramp);
        wave.set_frequency(300);
        std::vector<std::int16_t> samples = take(wave, 160 * 20 + static_cast<std::size_t>(offset));
        const std::int16_t last_before = samples.back();
        wave.set_frequency(400);
        std::vector<std::int16_t> after = take(wave, 120 * 20);
        samples.insert(samples.end(), after.begin(), after.end());

        std::vector<std::int16_t> settled(samples.begin() + ramp, samples.end());
        for (std::int16_t s : settled) ASSERT_EQ(std::abs(s), height) << "offset " << offset;
        std::vector<int> runs = inner_runs(settled);
        for (int run : runs) {
            ASSERT_GE(run, 60) << "offset " << offset;
            ASSERT_LE(run, 80) << "offset " << offset;
        }
        // Before the change the halves are 80, after it 60, and the one run
        // that spans the change lies between.
        EXPECT_EQ(runs.front(), 80);
        EXPECT_EQ(runs.back(), 60);
        // The first sample at the new frequency goes on where the old wave
        // was, unless the old half cycle happened to end just there.
        const int into_half = (20 * 160 + offset) % 80;
        if (into_half != 0) {
            EXPECT_EQ(after.front(), last_before) << "offset " << offset;
        }
    }
}

TEST(SquareWave, SwellsAndFadesWithoutAJump) {
    SquareWave wave(48000, height, ramp);
    EXPECT_TRUE(wave.silent());
    for (std::int16_t s : take(wave, 100)) ASSERT_EQ(s, 0);  // nothing before the first tone

    wave.set_frequency(300);
    EXPECT_FALSE(wave.silent());
    std::vector<std::int16_t> swell = take(wave, ramp);
    EXPECT_LE(std::abs(swell.front()), height / 100);
    for (std::size_t i = 1; i < swell.size(); ++i) ASSERT_GE(std::abs(swell[i]), std::abs(swell[i - 1]));
    EXPECT_EQ(std::abs(swell.back()), height);

    wave.set_frequency(0);
    EXPECT_FALSE(wave.silent());  // still fading
    std::vector<std::int16_t> fade = take(wave, ramp);
    for (std::size_t i = 1; i < fade.size(); ++i) ASSERT_LE(std::abs(fade[i]), std::abs(fade[i - 1]));
    EXPECT_EQ(fade.back(), 0);
    EXPECT_TRUE(wave.silent());
    for (std::int16_t s : take(wave, 1000)) ASSERT_EQ(s, 0);
}

TEST(SquareWave, ToneAgainWhileFadingSwellsBackWithoutSilence) {
    SquareWave wave(48000, height, ramp);
    wave.set_frequency(300);
    take(wave, 1000);
    wave.set_frequency(0);
    std::vector<std::int16_t> fading = take(wave, ramp / 2);
    wave.set_frequency(400);
    std::vector<std::int16_t> back = take(wave, ramp);
    EXPECT_NE(back.front(), 0);
    EXPECT_GE(std::abs(back.front()), std::abs(fading.back()));
    EXPECT_EQ(std::abs(back.back()), height);
}

TEST(SquareWave, FullHeightIsKeptInRange) {
    SquareWave wave(48000, -32768, 0);
    wave.set_frequency(300);
    std::vector<std::int16_t> samples = take(wave, 160);
    EXPECT_EQ(samples.front(), 32767);
    EXPECT_EQ(samples.back(), -32767);
}

}  // namespace
}  // namespace trulen
