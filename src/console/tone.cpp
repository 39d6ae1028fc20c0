// The tone device. Silent for now: a square wave comes with the sound output.
#include "console/tone.h"

namespace trulen {
namespace {

class SilentTone final : public ToneOutput {
public:
    void on(std::uint16_t) override {}
    void off() override {}
};

}  // namespace

std::unique_ptr<ToneOutput> make_tone_output(int) { return std::make_unique<SilentTone>(); }

void tone_emergency_off() noexcept {}

}  // namespace trulen
