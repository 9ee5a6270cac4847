#pragma once

#include "dsp/ReverbTank.h"
#include "gear/effects/EffectUnit.h"

namespace Effects
{
// The rack plate reverb: the ReverbTank's figure-eight network run in this unit's own per-sample order
// (size glide first, no early reflections), its output filters, an equal-power dry/wet blend and a width
// control that folds each side into the other.
//
// The tank's size glides over 0.2 s; every step of the glide restarts the tank lines' positions, so the
// tail is disturbed while it runs. Left allpass 1 is 0.02 x size x rate long wherever it is set, so a tail
// sounds the same before and after a size change.
class ZQVerbProcessor final : public EffectUnit
{
public:
    ZQVerbProcessor();

    // [host's prepare thread] The tank at the rate: filters redesigned, every line emptied and sized.
    void prepare (juce::dsp::ProcessSpec spec) override;

    const ModellingDSP::BrastokDSP::ReverbTank& getTank() const noexcept { return tank; }
    float getBlend() const noexcept { return blend; }
    float getWidth() const noexcept { return width; }

    // "blend" (0..100) to b: (value / 100)^(1 / log10 2), 50 giving 0.1.
    static float blendLaw (float value) noexcept;

protected:
    void processChain (const Context& context) noexcept override;
    void applyParameter (const juce::String& id, float value) override;

private:
    void designFilters() noexcept;
    void stepSize() noexcept;

    ModellingDSP::BrastokDSP::ReverbTank tank { false };  // lines emptied by prepare, as far as they reach
    float blend = 1.0f, width = 1.0f;
    float dryGain = 0.0f, wetGain = 1.0f; // sin ((1 - b) pi / 2), sin (b pi / 2)
};
} // namespace Effects
