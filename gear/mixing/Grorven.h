#pragma once

#include "gear/mixing/TubeChannelUnit.h"

#include <array>

// The Grorven tape unit: a tape-speed filter set at the host rate (a 50 Hz all-pass and, from speed 1 on, a
// head bump and a sub-sonic high-pass that move up with the speed, small bell corrections and a high cut),
// then the tube channel voiced with lows and highs cut before the tube and restored after it. "gain" drives
// the tube (0..24 dB), "bias" moves its operating point, "trim" sets the output level.
//
// A change of "ips" fades the output (after "trim") from its present level to silence over 0.08 s, switches
// to the new filter set at the first silent sample, so the new set runs from the next block, and fades back
// in over 0.08 s; a change during the fade-in starts a new fade-out from the present level. All four sets are
// built and prepared in advance: a switch costs no allocation and no redesign. While power is off the fade
// stands still.
class GrorvenProcessor : public Mixing::TubeChannelUnit
{
public:
    static constexpr int numSpeeds = 4;

    GrorvenProcessor();

    // [audio thread] The frame's block flow, then the speed fade while powered.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;

    const ModellingDSP::BrastokDSP::FilterBank& getSpeedFilters (int speed) const noexcept { return speedSets[(size_t) speed]; }
    int getCurrentSpeed() const noexcept { return currentSpeed; }
    int getPendingSpeed() const noexcept { return pendingSpeed; }
    const ModellingDSP::BrastokDSP::LinearRamp& getSpeedFade() const noexcept { return speedFade; }

    // Tube bias and grid of "bias" b (0..1): 0.02 to 8.0, and |1.3 b - 1.5| (1.5 to 0.2).
    static float tubeBiasFor (float b) noexcept { return b * 7.98f + 0.02f; }
    static float tubeGridFor (float b) noexcept { return std::abs (b * 1.3f - 1.5f); }

protected:
    void prepareHostRate (const juce::dsp::ProcessSpec& spec) override;
    void processHostRate (const juce::dsp::AudioBlock<float>& block) noexcept override;
    // "gain", "bias", "ips".
    void unitParameterChanged (const juce::String& id, float value) override;

private:
    std::array<ModellingDSP::BrastokDSP::FilterBank, numSpeeds> speedSets;
    int currentSpeed = 2;  // the set that runs; changes only inside process, at the silent sample
    int pendingSpeed = 2;  // the set "ips" asks for
    ModellingDSP::BrastokDSP::LinearRamp speedFade; // output gain that masks a speed change
};
