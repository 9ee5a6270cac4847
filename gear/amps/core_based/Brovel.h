#pragma once

#include "dsp/Gates.h"
#include "gear/amps/AmpUnit.h"
#include "gear/amps/core_based/ToneAndPowerChannel.h"

namespace CoreBased
{
// Everything one Brovel or Hetlund channel (Ultra, Crunch or Clean) differs in.
struct BrovelChannelData
{
    const char* prefix = nullptr;  // of the channel's own ids: "ultra", "crunch", "clean"
    float inputLevel = 1.0f;
    std::span<const ModellingDSP::BrastokDSP::BiquadBand> pre {}, fatPre {}, post {};
    float postLevel = 1.0f;        // after the post list
    float volumeSpread = 5.0f;     // volume factor above knob 5: (2 v / 10 - 1) x this + 1
    ToneAndPowerVoicing voicing {};
};

// One channel of a Brovel or Hetlund unit: input level, the pre list (or the fat pre list), the amp-core pair
// at the oversampling factor, tone stack, volume factor, power amp, 1 / volume^(2/3) when the volume is
// above 1, the post list, the post level and x 0.04.
//
// Ids: the prefix with "gain", "volume", "bass", "mid", "treble" and "fat"; "presence", "depth" and
// "master"; any other id does nothing. Constructed with every knob at 5 and the fat list off.
class BrovelChannel final : public ToneAndPowerChannel
{
public:
    explicit BrovelChannel (const BrovelChannelData& data);

    // [audio thread]
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    // [audio thread; direct from the constructor]
    void parameterChanged (const juce::String& id, float value) override;
    void prepare (double sampleRate, int maximumBlockSize) override;

    const BrovelChannelData& getData() const noexcept { return data; }
    float getVolume() const noexcept { return volume; }
    // The gain after the power amp (1 up to a volume of 1).
    float getVolumeReturn() const noexcept { return volumeReturn; }
    bool isFat() const noexcept { return fat; }
    const ModellingDSP::BrastokDSP::BiquadList& getPreList() const noexcept { return preList; }
    const ModellingDSP::BrastokDSP::BiquadList& getFatPreList() const noexcept { return fatPreList; }
    const ModellingDSP::BrastokDSP::BiquadList& getPostList() const noexcept { return postList; }

private:
    const BrovelChannelData& data;
    const juce::String gainId, volumeId, bassId, midId, trebleId, fatId;
    bool fat = false;
    float volume = 1.0f, volumeReturn = 1.0f;
    ModellingDSP::BrastokDSP::BiquadList preList, fatPreList, postList;
};

namespace brovel
{
    extern const BrovelChannelData brovelUltra, brovelCrunch, clean;
    extern const BrovelChannelData hetlundUltra, hetlundCrunch;
    extern const Amps::AmpModel brovel, hetlund;
} // namespace brovel

// The Brovel and Hetlund units: a noise gate in front of three channels (Ultra, Crunch, Clean, held in that
// order) of which "channel" (2 Ultra, 1 Crunch, 0 Clean) runs one from the next block, without a fade; the
// others keep their state. The output is x 3.8 x 1.77. Every id reaches all three channels.
class BrovelUnit : public Amps::AmpUnit
{
public:
    // The "channel" value that plays: 2 Ultra, 1 Crunch, 0 Clean (another value plays none).
    int getChannelChoice() const noexcept { return choice; }
    const BrovelChannel& getBrovelChannel (int choiceValue) const;
    const ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::OneKnobGate>& getGate() const noexcept { return gate; }

protected:
    BrovelUnit (const Amps::AmpModel& model, const BrovelChannelData& ultra, const BrovelChannelData& crunch,
                const BrovelChannelData& cleanChannel);

    void processChannels (const Context& context) noexcept override;
    void routeParameter (const juce::String& id, float value) override;
    void prepareChannels (const juce::dsp::ProcessSpec& spec) override;

private:
    int choice = 2;
    ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::OneKnobGate> gate;
};

class BrovelProcessor final : public BrovelUnit
{
public:
    BrovelProcessor();
};

class HetlundProcessor final : public BrovelUnit
{
public:
    HetlundProcessor();
};
} // namespace CoreBased
