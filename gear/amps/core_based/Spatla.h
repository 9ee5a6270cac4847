#pragma once

#include "dsp/FilterBank.h"
#include "dsp/FixedIRConvolver.h"
#include "gear/amps/AmpUnit.h"
#include "gear/amps/core_based/ToneAndPowerChannel.h"

namespace CoreBased
{
// The one channel of the Spatla: IR A of its table; with "boost" a tiny noise (+-3.16e-9, the same value on
// both audio channels), a 552 Hz peak and an 80 Hz high-pass and x 3.14; the amp-core pair at the
// oversampling factor; tone stack; an 8.5 kHz high shelf; the master stage (x M^0.25 up to M = 1, else x M);
// power amp; x 1 / M above 1; IR B x 0.425. Both responses are scaled by sqrt (44100 / rate).
//
// The noise comes from the channel's own generator, seeded once at construction: a unit's output depends on
// nothing outside it. Ids (0..10): "gain", "bass" (reversed: 0 is full bass), "mid", "treble", "presence",
// "depth", "master" (M = 10 x p^3.32: 1 at knob 5, 10 at 10), "boost"; any other id does nothing.
class SpatlaLead final : public ToneAndPowerChannel
{
public:
    static constexpr double noiseAmplitude = 3.1622776601683795e-9;
    static constexpr juce::int64 noiseSeed = 0x5370746c61;

    SpatlaLead();

    // [audio thread]
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    // [audio thread; direct from the constructor]
    void parameterChanged (const juce::String& id, float value) override;
    void prepare (double sampleRate, int maximumBlockSize) override;

    float getMasterLevel() const noexcept { return masterLevel; }
    bool isBoosted() const noexcept { return boost; }
    const ModellingDSP::BrastokDSP::FixedIRConvolver& getConvolver() const noexcept { return convolver; }

private:
    void addNoise (const juce::dsp::AudioBlock<float>& block) noexcept;

    float masterLevel = 1.0f;
    const juce::NormalisableRange<float> masterRange;
    ModellingDSP::BrastokDSP::FilterBank postToneBank, boostBank;
    bool boost = false;
    juce::Random noise { noiseSeed };
    ModellingDSP::BrastokDSP::FixedIRConvolver convolver;
};

namespace spatla
{
    extern const Amps::AmpModel spatla;
} // namespace spatla

// The Spatla: x 0.315, the one channel behind the short-form channel selector, x 0.53.
class SpatlaProcessor final : public Amps::AmpUnit
{
public:
    SpatlaProcessor();

    const SpatlaLead& getLead() const { return dynamic_cast<const SpatlaLead&> (getChannel (0)); }
};
} // namespace CoreBased
