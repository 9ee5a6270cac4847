#pragma once

#include "dsp/LinearRamp.h"
#include "gear/mixing/ChannelPairUnit.h"
#include "gear/mixing/DetectorBlocks.h"


// One band of the transient shaper: a band of the signal (high-pass then low-pass) raised or lowered by
// r^amount while a moving envelope of the detector band runs above a 33.3 ms reference (r is their ratio of
// square roots, at least 1). Doubling squares the factor; the shape exponent bends it; it stays in 0..10.
struct TransientStage
{
    bool doubling = false;
    double amount = 0.0;
    double sampleRate = 44100.0;
    double shapeExponent = 1.0;
    Mixing::OnePoleEnvelope reference { 33.3 }, moving;
    Mixing::DesignedBiquad bandHighPass { 1, 22.0 }, bandLowPass { 0, 22000.0 }, detectorHighPass { 1, 22.0 },
        detectorLowPass { 0, 22000.0 };

    explicit TransientStage (double movingMs);
    void prepare (double sampleRate) noexcept;
    void setHighPass (double hz) noexcept;
    void setLowPass (double hz) noexcept;
    // The stage's output for `signal`, its detector hearing `detectorInput`.
    float process (float signal, double detectorInput) noexcept;
    // The band's factor for a detector ratio r (at least 1).
    double factorFor (double r) const noexcept;
};

// One channel of the transient shaper: the attack stage (0.8 ms moving envelope: onsets), then the sustain
// stage (333.3 ms: the decay; it detects on the channel's input), the clip, the level and the mix.
struct TransientPlusChannel
{
    bool clip = true;
    juce::NormalisableRange<float> attackTime { 0.08f, 8.0f }, attackShape { 0.6f, 1.999f }, sustainTime { 110.0f, 3333.3f },
        sustainShape { 0.6f, 1.999f };
    float mix = 1.0f;
    ModellingDSP::BrastokDSP::LinearRamp level;
    TransientStage attack { 0.8 }, sustain { 333.3 };

    TransientPlusChannel();
    void prepare (double sampleRate) noexcept;
    float processSample (float x) noexcept;
};

// The two-band transient shaper "Transient+": each channel runs its own state (a mono block the first
// only). None of the mixing suite's common parameters; no oversampler, meter or menu; power off passes the
// block unchanged. "level" applies from the next sample, without a ramp.
class TransientPlusProcessor : public Mixing::ChannelPairUnit<TransientPlusChannel>
{
public:
    TransientPlusProcessor();

protected:
    void processHostRate (const juce::dsp::AudioBlock<float>& block) noexcept override;
    void unitParameterChanged (const juce::String& id, float value) override;
};
