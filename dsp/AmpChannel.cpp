/*
 * Runs one channel of a multi-channel amp at a time and hides the change between channels behind a
 * fade. parameterChanged records a request and aims the gain at silence; process keeps running the
 * old channel until the gain reads zero, then swaps and fades back in. Other parameter ids go to
 * the channels by prefix, through a table built in the constructor. The fade gain is plain shared
 * state, so process and parameterChanged belong on the same thread.
 */
#include "dsp/AmpChannel.h"

#include "dsp/LinearRampStep.h"
#include "dsp/BlockRamps.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{

AmpChannelSelector::AmpChannelSelector (int* flag,
                                        const juce::Array<Channel*>& channelList,
                                        int defaultChannel,
                                        const juce::String& layoutXml,
                                        const juce::StringArray& channelPrefixes,
                                        const juce::StringArray& layoutIds)
    : changeFlag (flag),
      layout (layoutXml),
      prefixes (channelPrefixes),
      prefixedIds (layoutIds),
      requestedChannel (defaultChannel),
      channels (channelList),
      activeChannel (defaultChannel)
{
    fadeGain.setCurrentAndTarget (1.0f);

    for (int i = 0; i < channels.size(); ++i)
    {
        const auto prefix = prefixes[i];
        if (prefix.isEmpty())
            continue;

        for (const auto& id : prefixedIds)
        {
            // Prefix "lead" and id "gain" give the route "leadgain" to "gain". The replace removes
            // each occurrence of the prefix, so an id that contains it again loses that part too.
            const auto full = prefix + id;
            routes.push_back ({ i, full, full.replace (prefix, {}) });
        }
    }
}

// The requested channel starts equal to the active one: a later fade must not land on a channel
// nobody asked for.
AmpChannelSelector::AmpChannelSelector (const juce::Array<Channel*>& channelList, int defaultChannel)
    : AmpChannelSelector (nullptr, channelList, defaultChannel, {}, {}, {})
{
}

void AmpChannelSelector::prepare (double sampleRate, int maximumBlockSize)
{
    fadeLength = (int) std::floor (sampleRate * 0.1);
    fadeGain.reset (fadeLength);

    for (auto* channel : channels)
        if (channel != nullptr)
            channel->prepare (sampleRate, maximumBlockSize);
}

void AmpChannelSelector::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    // An index outside the array gives null, so with no channel to run the input passes on and
    // just gets the fade gain.
    if (auto* channel = channels[activeChannel])
        channel->process (context);

    applyRamp (fadeGain, context.getOutputBlock());

    // One extra step per block; the switch happens once that step reads silence.
    if (fadeGain.next() != 0.0f)
        return;

    // Read only now, so of several requests during one fade-out the last one wins.
    activeChannel = requestedChannel.load (std::memory_order_relaxed);
    fadeGain.setTarget (1.0f);
}

const juce::String* AmpChannelSelector::findRoute (int channel, const juce::String& id) const noexcept
{
    for (const auto& route : routes)
        if (route.channel == channel && route.fullId == id)
            return &route.localId;

    return nullptr;
}

void AmpChannelSelector::parameterChanged (const juce::String& id, float value)
{
    if (id == channelParameterId)
    {
        if (changeFlag != nullptr)
            *changeFlag = 1;

        // Channel indices come from a parameter; keep them inside the channels held.
        const auto last = juce::jmax (0, channels.size() - 1);
        // NaN and infinity select channel 0. The clamp to a million comes before the cast, since
        // converting a float beyond the int range is undefined. With three channels 1.9 gives 1, 7
        // gives 2 and -3 gives 0.
        const auto index = std::isfinite (value) ? juce::jlimit (0, last, (int) juce::jlimit (-1.0e6f, 1.0e6f, value)) : 0;
        requestedChannel.store (index, std::memory_order_relaxed);
        fadeGain.setTarget (0.0f); // at once while the fade length is 0
        return;
    }

    for (int i = 0; i < channels.size(); ++i)
    {
        auto* channel = channels.getUnchecked (i);
        if (channel == nullptr)
            continue;

        const auto prefix = prefixes[i]; // empty past the end of the list

        if (prefix.isEmpty())
        {
            channel->parameterChanged (id, value);
            continue;
        }

        if (! id.startsWith (prefix))
            continue;

        if (const auto* local = findRoute (i, id))
            channel->parameterChanged (*local, value);
        else
            channel->parameterChanged (id.replace (prefix, {}), value); // not in the layout: allocates
    }
}

juce::String AmpChannelSelector::getLayoutXml() const
{
    const auto prefix = prefixes[getRequestedChannel()];
    auto result = layout;

    // The quotes limit the match to whole values: with prefix "lead", "gain" becomes "leadgain"
    // while "gain2" stays.
    for (const auto& id : prefixedIds)
        result = result.replace ("\"" + id + "\"", "\"" + prefix + id + "\"");

    return result;
}
} // namespace ModellingDSP::BrastokDSP
