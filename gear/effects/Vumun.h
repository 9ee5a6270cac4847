#pragma once

#include "dsp/PitchShifter.h"
#include "gear/effects/EffectUnit.h"

#include <array>

namespace Effects
{
// The pitch-drop pedal: one grain pitch shifter per channel, fed the channel's sample as both halves of its
// pair. "pitch" 0..6 drops 1..7 semitones and plays the shifted signal only; "pitch" 7 drops an octave and
// "mix" blends it with the dry signal. The shift value glides into its target (a one-pole of 0.999 per
// sample), after each prepare from the shifter's set-up value 1.0. No latency is reported.
class VumunProcessor final : public EffectUnit
{
public:
    // The shift value of each "pitch" step: 2 (r - 1) for the frequency ratio r of the drop.
    static constexpr float shiftValues[8] = { -0.1122514f, -0.2182026f, -0.31820714f, -0.41259897f,
                                              -0.50169289f, -0.58578646f, -0.66516018f, -1.0f };

    VumunProcessor();

    // [host's prepare thread, or message thread for a unit being built] Sets the shifters up again (allocates).
    void prepare (juce::dsp::ProcessSpec spec) override;
    void setOversampling (int) override {}

    const ModellingDSP::BrastokDSP::PitchShifter& getShifter (int channel) const { return shifters.at ((size_t) channel); }
    float getTargetShift() const noexcept { return targetShift; }
    float getMix() const noexcept { return mix; }

protected:
    void processChain (const Context& context) noexcept override;
    void applyParameter (const juce::String& id, float value) override;

private:
    void setUpShifters (double sampleRate);

    int pitchStep = 0;
    float mix = 0.5f;
    float targetShift = 0.0f;
    std::array<ModellingDSP::BrastokDSP::PitchShifter, 2> shifters;
};
} // namespace Effects
