#pragma once

#include "dsp/Chorus.h"
#include "gear/effects/EffectUnit.h"

namespace Effects
{
// The rack chorus: one Chorus block per channel with six knobs mapped onto the blocks' settings. "width"
// offsets the right channel's modulation phase (0.8 cycle at 10); the left's stays at 0. All smoothing is
// the blocks' own.
class RackChorusProcessor final : public EffectUnit
{
public:
    RackChorusProcessor();

    // [host's prepare thread] Allocates the blocks' lines.
    void prepare (juce::dsp::ProcessSpec spec) override;

    const ModellingDSP::BrastokDSP::Chorus& getBlock (int index) const { return pair[index]; }

    // "rate" (0..10) to Hz: a range from 0 to 18 Hz with 3.83 Hz at the middle of the knob.
    static float rateLaw (float value) noexcept;

protected:
    void processChain (const Context& context) noexcept override;
    void applyParameter (const juce::String& id, float value) override;

private:
    ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::Chorus> pair;
};
} // namespace Effects
