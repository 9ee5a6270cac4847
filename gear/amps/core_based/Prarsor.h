#pragma once

#include "gear/amps/AmpUnit.h"
#include "gear/amps/core_based/ToneAndPowerChannel.h"

namespace CoreBased
{
// Everything the Prarsor and Stimlex Permun channels differ in.
struct PrarsorChannelData
{
    float inputLevel = 1.0f;
    std::span<const ModellingDSP::BrastokDSP::BiquadBand> pre {}, post {};
    std::array<float, 2> outputLevels { 1.0f, 1.0f };  // applied one after the other
    float initialGain = 5.0f, initialMaster = 5.0f;    // the knob values the channel starts from
    ToneAndPowerVoicing voicing {};
};

// The one channel of the Prarsor and Stimlex Permun units: input level, pre list, the amp-core pair at the
// oversampling factor, tone stack, power amp, post list and the two output levels.
//
// Ids: "gain", "bass", "mid", the treble id of the voicing, "presence", "depth", "master"; any other id does
// nothing.
class PrarsorChannel final : public ToneAndPowerChannel
{
public:
    explicit PrarsorChannel (const PrarsorChannelData& data);

    // [audio thread]
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    // [audio thread; direct from the constructor]
    void parameterChanged (const juce::String& id, float value) override;
    void prepare (double sampleRate, int maximumBlockSize) override;

    const PrarsorChannelData& getData() const noexcept { return data; }

private:
    const PrarsorChannelData& data;
    ModellingDSP::BrastokDSP::BiquadList preList, postList;
};

namespace prarsor
{
    extern const PrarsorChannelData prarsor, stimlexHeavy;
    extern const Amps::AmpModel prarsorUnit, stimlexHeavyUnit;
} // namespace prarsor

// "channel" is stored but changes nothing.
class PrarsorProcessor final : public Amps::AmpUnit
{
public:
    PrarsorProcessor();
};

class StimlexHeavyProcessor final : public Amps::AmpUnit
{
public:
    StimlexHeavyProcessor();
};
} // namespace CoreBased
