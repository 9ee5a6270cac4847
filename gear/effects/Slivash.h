#pragma once

#include "dsp/Phaser.h"
#include "gear/effects/EffectUnit.h"

#include <array>

namespace Effects
{
// Three phasers in series inside a dry/wet mix (linear rule). Only the first follows "rate"; "depth" sets
// the three depths in the fixed proportion 2 : 1 : 4. The phasers' normalised centres are fixed when the
// unit is built (at the 44.1 kHz sweep top of 20 kHz) and kept at every host rate.
class SlivashProcessor final : public EffectUnit
{
public:
    SlivashProcessor();

    // [host's prepare thread, or message thread for a unit being built]
    void prepare (juce::dsp::ProcessSpec spec) override;
    void setOversampling (int) override {}

    const ModellingDSP::BrastokDSP::Phaser<float>& getPhaser (int index) const { return phasers.at ((size_t) index); }

protected:
    void processChain (const Context& context) noexcept override;
    void applyParameter (const juce::String& id, float value) override;

private:
    std::array<ModellingDSP::BrastokDSP::Phaser<float>, 3> phasers;
    juce::dsp::DryWetMixer<float> mixer;
    size_t maximumBlock = 0;
    size_t numChannels = 0;
};
} // namespace Effects
