#pragma once

#include "dsp/ProportionalQ.h"
#include "dsp/StereoProcessor.h"
#include "gear/effects/EffectUnit.h"
#include "gear/effects/RampedGain.h"

#include <array>

namespace Effects
{
// Drenmar, a ten-fader graphic EQ: peaking bands at 31 Hz .. 16 kHz of fixed Q 0.7, run lowest first, then
// a 20 ms output ramp. The "63" fader drives both the 31 Hz and the 63 Hz band; the "31" fader is the
// output level (-10 .. +10 dB). A fader change redesigns its band at once. "q" is kept and acts on nothing.
class PedalEQProcessor final : public EffectUnit
{
public:
    static constexpr std::array<float, 10> bandFrequencies { 31.0f, 63.0f, 125.0f, 250.0f, 500.0f,
                                                             1000.0f, 2000.0f, 4000.0f, 8000.0f, 16000.0f };

    PedalEQProcessor();

    // [host's prepare thread, or message thread for a unit being built]
    void prepare (juce::dsp::ProcessSpec spec) override;

    const ModellingDSP::BrastokDSP::ProportionalQ& getBand (int band, int channel) const { return *bands.at ((size_t) band).processors[channel]; }
    const RampedGain& getOutput() const noexcept { return output; }

protected:
    void processChain (const Context& context) noexcept override;
    void applyParameter (const juce::String& id, float value) override;

private:
    std::array<ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::ProportionalQ>, 10> bands;
    RampedGain output { 0.02 };
};
} // namespace Effects
