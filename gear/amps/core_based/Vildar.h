#pragma once

#include "gear/amps/AmpUnit.h"
#include "gear/amps/core_based/ToneAndPowerChannel.h"

#include <utility>
#include <vector>

namespace CoreBased
{
// One of the two channels of the Vildar unit: the voice mode's pre list (mode 1 then x 0.3), the amp-core
// pair at the oversampling factor, tone stack, the mode's post list, the attenuator's x 2.2 (watts off), the
// bold list (bold on), power amp, x 0.45454544 (watts off), the output list and x 0.04.
//
// Ids: "channelc" (voice mode 0..2: 16, 33 or 52 dB of core gain), "gain", "bass", "mid", "treble",
// "presence", "depth", "master", "watts", "bold"; any other id does nothing. Constructed in mode 2 with every
// knob at 5, watts on and bold off.
class Vildar final : public ToneAndPowerChannel
{
public:
    Vildar();

    // [audio thread]
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    // [audio thread; direct from the constructor]
    void parameterChanged (const juce::String& id, float value) override;
    void prepare (double sampleRate, int maximumBlockSize) override;

    int getMode() const noexcept { return mode; }
    float getGainPosition() const noexcept { return gainPosition; }
    bool isWattsOn() const noexcept { return watts; }
    bool isBold() const noexcept { return bold; }
    // The pre or post list of a voice mode 0..2.
    const ModellingDSP::BrastokDSP::BiquadList& getPreList (int voiceMode) const { return preLists.at ((size_t) voiceMode); }
    const ModellingDSP::BrastokDSP::BiquadList& getPostList (int voiceMode) const { return postLists.at ((size_t) voiceMode); }

private:
    void setMode (int newMode);

    int mode = 2;
    float gainPosition = 0.5f;
    std::array<ModellingDSP::BrastokDSP::BiquadList, 3> preLists, postLists;
    ModellingDSP::BrastokDSP::BiquadList outputList, boldList;
    bool watts = true, bold = false;
};

namespace vildar
{
    extern const Amps::AmpModel vildar;
} // namespace vildar

// The Vildar unit: two Vildar channels; "nochannel" 1 plays the second from the next block, without a fade,
// while the other keeps its state; the output is x 4. Every id with a "2" reaches the second channel with
// its "2"s removed, every other id the first.
class VildarProcessor final : public Amps::AmpUnit
{
public:
    VildarProcessor();

    bool isSecondChannelPlaying() const noexcept { return second; }
    const Vildar& getVildar (int index) const { return dynamic_cast<const Vildar&> (getChannel (index)); }

protected:
    void processChannels (const Context& context) noexcept override;
    void routeParameter (const juce::String& id, float value) override;

private:
    bool second = false;
    // Every id of the manager that holds a "2", with the id the second channel receives: routing on the audio
    // thread builds no string.
    std::vector<std::pair<juce::String, juce::String>> secondIds;
};
} // namespace CoreBased
