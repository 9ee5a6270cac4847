#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/LinearRamp.h"

#include <atomic>
#include <vector>

namespace ModellingDSP
{
// One channel of an amp unit (clean, crunch, lead ...). The unit owns its channels; a selector
// or the unit itself drives them.
class AmpChannelGenericProcessor
{
public:
    virtual ~AmpChannelGenericProcessor() = default;

    // [audio thread] One or two channels, in place.
    virtual void process (const juce::dsp::ProcessContextReplacing<float>& context) = 0;
    // [audio thread] The channel's own id, without any selector prefix.
    virtual void parameterChanged (const juce::String& id, float value) = 0;
    virtual void prepare (double sampleRate, int maximumBlockSize) = 0;
    // [audio thread] The slot's oversampling choice, forwarded once per block.
    virtual void setIntMode (int mode) = 0;

    virtual juce::String getName() { return "empty"; }
    virtual juce::String getExtraName() { return {}; }
};

namespace BrastokDSP
{
// Switches between the channels of a multi-channel amp: runs the active one, routes parameter ids
// by prefix ("leadgain" -> channel "lead" as "gain"), fades out / switches / fades in on a request
// and rewrites the panel layout to the requested channel's ids.
class AmpChannelSelector
{
public:
    using Channel = AmpChannelGenericProcessor;

    // [message thread] Channels are not owned. changeFlag may be null; it is set to 1 on every
    // channel request.
    AmpChannelSelector (int* changeFlag,
                        const juce::Array<Channel*>& channels,
                        int defaultChannel,
                        const juce::String& layout,
                        const juce::StringArray& prefixes,
                        const juce::StringArray& prefixedIds);

    // No prefixes, no layout: every id reaches every channel unchanged.
    AmpChannelSelector (const juce::Array<Channel*>& channels, int defaultChannel);

    // Fade length 100 ms at this rate; any running fade ends at its target. Prepares every channel.
    void prepare (double sampleRate, int maximumBlockSize);

    // [audio thread]
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // [audio thread] "channel" requests a channel (index clamped to the channels held); any other
    // id is routed by prefix. Ids of the layout's prefixed list are routed without allocating.
    void parameterChanged (const juce::String& id, float value);

    // [message thread] The layout with the requested channel's prefix put in front of every
    // prefixed id that appears as a whole attribute value.
    juce::String getLayoutXml() const;

    int getActiveChannel() const noexcept { return activeChannel; }
    int getRequestedChannel() const noexcept { return requestedChannel.load (std::memory_order_relaxed); }
    int getFadeLengthSamples() const noexcept { return fadeLength; }
    float getFadeGain() const noexcept { return fadeGain.getCurrent(); }

private:
    struct Route
    {
        int channel;
        juce::String fullId, localId;
    };

    const juce::String* findRoute (int channel, const juce::String& id) const noexcept;

    int* changeFlag = nullptr;
    juce::String layout;
    juce::StringArray prefixes, prefixedIds;
    std::atomic<int> requestedChannel { 0 };
    LinearRamp fadeGain;               // starts at 1, no ramp
    int fadeLength = 0; // samples per fade; 0 until prepared (a request then switches at once)
    const juce::String channelParameterId { "channel" };
    juce::Array<Channel*> channels;
    int activeChannel = 0;
    std::vector<Route> routes; // prefix + id -> id, built once so routing does not allocate
};
} // namespace BrastokDSP
} // namespace ModellingDSP
