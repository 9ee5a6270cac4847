#pragma once

#include "dsp/FilterBank.h"
#include "gear/amps/AmpUnit.h"
#include "gear/amps/core_based/ToneAndPowerChannel.h"

namespace CoreBased
{
// Everything the rhythm and lead channels of the Sitli differ in. Their ids end in the channel's name.
struct SitliChannelData
{
    const char* eqId = nullptr;        // the equaliser switch ("eq2" rhythm, "eq" lead)
    bool eqOn = false;                 // at construction
    const char* midWeightId = nullptr; // "gain1...": the tone stack's mid-band weight
    Taper midWeight {};                // knob -> weight x 10
    const char* gainId = nullptr;      // "gain2...": the core gain
    std::optional<Taper> gain {};      // knob -> position x 10; none: the knob / 10
    const char* bassId = nullptr;
    const char* midId = nullptr;
    const char* trebleId = nullptr;
    const char* shiftBassId = nullptr;
    const char* shiftTrebleId = nullptr;
    const char* brightId = nullptr;    // bright cap on at 0, off at 1; nullptr: the cap stays as built
    float inputLevel = 1.0f;
    float outputLevel = 0.14f;         // after the power amp
    float initialMidWeight = 5.0f;     // the knob value the constructor gives the weight
    ToneAndPowerVoicing voicing {};
};

// One Sitli channel: input level, a 4.8 kHz low-pass, the tone stack in front of the amp-core pair (at the
// oversampling factor), the five-band equaliser when switched on (low, low-mid, mid, high-mid, high), power
// amp, output level and two voicing filters (85.82 Hz peak, 813 Hz shelf).
//
// The band faders ("lowband" ... "hiband", dB) move the equaliser whether or not it is on; "master" above
// 7.5 acts as 7.5. Ids: the data's own and "presence", "depth", "master" and the five bands; "aggr", "react",
// "cap" and "impedance" do nothing, as does any other id.
class SitliChannel final : public ToneAndPowerChannel
{
public:
    static constexpr int numBands = 5;

    explicit SitliChannel (const SitliChannelData& data);

    // [audio thread]
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    // [audio thread; direct from the constructor]
    void parameterChanged (const juce::String& id, float value) override;
    void prepare (double sampleRate, int maximumBlockSize) override;

    const SitliChannelData& getData() const noexcept { return data; }
    bool isEqOn() const noexcept { return eqOn; }
    // Band 0..4: low, low-mid, mid, high-mid, high.
    const ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::Filter>& getBand (int band) const { return bands.at ((size_t) band); }

private:
    const SitliChannelData& data;
    bool eqOn;
    const juce::NormalisableRange<float> midWeightRange;
    const std::optional<juce::NormalisableRange<float>> gainRange;
    std::array<ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::Filter>, numBands> bands;
    ModellingDSP::BrastokDSP::FilterBank inputBank, outputBank;
};

namespace sitli
{
    extern const SitliChannelData rhythm, lead;
    extern const Amps::AmpModel sitli;
} // namespace sitli

// The Sitli: rhythm (0) or lead (1, the channel a new unit plays) behind the short-form channel selector,
// then x 0.32. Both channels' knobs stand on the panel at once.
class SitliProcessor final : public Amps::AmpUnit
{
public:
    SitliProcessor();

    const SitliChannel& getSitliChannel (int index) const { return dynamic_cast<const SitliChannel&> (getChannel (index)); }
};
} // namespace CoreBased
