#pragma once

#include "dsp/FilterBank.h"
#include "dsp/FixedIRConvolver.h"
#include "gear/amps/AmpUnit.h"
#include "gear/amps/core_based/ToneAndPowerChannel.h"

namespace CoreBased
{
// Everything the two Bumfen channels differ in. Their own ids start with the channel's prefix.
struct BumfenChannelData
{
    const char* prefix = nullptr;        // "_LD_" (VNTG) or "_CR_" (MDRN)
    const float* table = nullptr;        // IR A: the input response with "cap" off; IR B: the output response
    const float* capTable = nullptr;     // the input response with "cap" on
    bool capUsesIrB = false;             // the cap table's IR B (through the convolver's output level), else its IR A
    float capLevel = 1.0f;               // before the cap response
    bool aggrBeforeInput = false;        // "aggr" runs before the input response, else after it
    float inputLevel = 1.0f;
    float reactLevel = 1.0f;             // before the "react" bank
    float powerAmpLevel = 1.0f;          // before the power amp
    float outputLevel = 1.0f;
    bool trebleMovesCorner = false;      // treble also moves the tone stack's treble corner
    bool presenceAndResonance = false;   // presence and resonance reach the power amp
    std::span<const float> aggrBank {}, reactBank {};  // 5-value bands
    ToneAndPowerVoicing voicing {};
};

// One Bumfen channel: input level, the input response (IR A of the table, or with "cap" the cap table's
// response) and the "aggr" boost bank (x 0.4 first), in the data's order; the amp-core pair at the
// oversampling factor; tone stack; the "react" bank; power amp; the table's IR B x 0.425; output level. Every
// response is scaled by sqrt (44100 / rate).
//
// Ids: the prefix with "gain", "bass", "mid", "treble", "master" and, where the data says so, "presence" and
// "resonance"; "aggr", "react" and "cap"; any other id does nothing.
class BumfenChannel final : public ToneAndPowerChannel
{
public:
    explicit BumfenChannel (const BumfenChannelData& data);

    // [audio thread]
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    // [audio thread; direct from the constructor]
    void parameterChanged (const juce::String& id, float value) override;
    void prepare (double sampleRate, int maximumBlockSize) override;

    const BumfenChannelData& getData() const noexcept { return data; }
    bool isAggr() const noexcept { return aggr; }
    bool isReact() const noexcept { return react; }
    bool isCap() const noexcept { return cap; }
    const ModellingDSP::BrastokDSP::FixedIRConvolver& getConvolver() const noexcept { return convolver; }
    const ModellingDSP::BrastokDSP::FixedIRConvolver& getCapConvolver() const noexcept { return capConvolver; }

private:
    void processInput (const juce::dsp::ProcessContextReplacing<float>& context);
    void processAggr (const juce::dsp::AudioBlock<float>& block);

    const BumfenChannelData& data;
    const juce::String gainId, bassId, midId, trebleId, masterId, presenceId, resonanceId;
    bool aggr = false, react = false, cap = false;
    ModellingDSP::BrastokDSP::FixedIRConvolver convolver, capConvolver;
    ModellingDSP::BrastokDSP::FilterBank aggrBank, reactBank;
};

namespace bumfen
{
    extern const BumfenChannelData vntg, mdrn;
    extern const Amps::AmpModel bumfen;
} // namespace bumfen

// The Bumfen: VNTG (0) or MDRN (1, the channel a new unit plays) behind the short-form channel selector, then
// x 0.6. "aggr", "react" and "cap" reach both channels.
class BumfenProcessor final : public Amps::AmpUnit
{
public:
    BumfenProcessor();

    const BumfenChannel& getBumfenChannel (int index) const { return dynamic_cast<const BumfenChannel&> (getChannel (index)); }
};
} // namespace CoreBased
