#pragma once

#include "dsp/ShimmerReverb.h"
#include "gear/effects/EffectUnit.h"

#include <array>

namespace Effects
{
// Grisfis and Mikdax: one shimmer reverb engine per channel (the tank's left output plays on channel 0,
// its right on channel 1), pitch first in Grisfis, the octave in the tank's feedback in Mikdax. "decay"
// runs through the engine's decay range (2 .. 90, 60 at the middle of the knob); "channel" and "dwell" are
// kept and act on nothing.
//
// Switching the pedal off empties both engines on the audio thread: the filters, the shifters and their
// outputs at once, the 2 x 5.8 MB of reverb lines in slices while the pedal is off (about 8 KB per sample of
// each block that passes), and what is left at the start of the next processed block. So a pedal switched
// back on starts from silence, and no block pays for the whole clear unless the pedal comes back on within
// a few milliseconds.
class ShimmerPedal : public EffectUnit
{
public:
    // Floats of reverb line emptied per sample of a block that passes while the pedal is off.
    static constexpr size_t clearFloatsPerSample = 2048;

    // [host's prepare thread, or message thread for a unit being built] Allocates the shifters' buffers.
    void prepare (juce::dsp::ProcessSpec spec) override;
    void setOversampling (int) override {}

    const ModellingDSP::BrastokDSP::ShimmerReverb& getEngine (int channel) const { return engines.at ((size_t) channel); }
    // True while emptied reverb lines remain to be cleared.
    bool isClearing() const noexcept { return clearing; }

    // "decay" 0..10 to the engine's decay value d, through the engine's decay range (2 .. 90).
    float decayFor (float knob) const noexcept;

protected:
    ShimmerPedal (const GearModel& unitModel, bool pitchFirst);

    void processChain (const Context& context) noexcept override;
    void applyParameter (const juce::String& id, float value) override;
    void powerSwitched (bool isOn) noexcept override;
    void whileOff (size_t numSamples) noexcept override;

private:
    void continueClear (size_t floats) noexcept;

    std::array<ModellingDSP::BrastokDSP::ShimmerReverb, 2> engines;
    size_t clearPosition = 0; // over both engines' line storage, engine 0 first
    bool clearing = false;
};

namespace shimmer
{
    extern const GearModel grisfis, mikdax;
}

class GrisfisProcessor final : public ShimmerPedal
{
public:
    GrisfisProcessor() : ShimmerPedal (shimmer::grisfis, true) {}
};

class MikdaxProcessor final : public ShimmerPedal
{
public:
    MikdaxProcessor() : ShimmerPedal (shimmer::mikdax, false) {}
};
} // namespace Effects
