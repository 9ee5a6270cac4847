#pragma once

#include "gear/amps/AmpUnit.h"
#include "gear/amps/fixed_chain/StandardChannel.h"

#include <initializer_list>
#include <span>

namespace FixedChain
{
// What a fixed-chain amp model is beyond its channels: its names, parameter list and layout row, and its
// selector's default channel, prefixes and prefixed ids.
using FixedChainModel = Amps::AmpModel;

// The id prefixes of the three-channel models: lead, crunch, clean.
inline constexpr const char* leadCrunchCleanPrefixes[] = { "_LD_", "_CR_", "_CL_" };

// The amp unit of the fixed-chain models: parameters from the model's list, its channels behind a channel
// selector that routes ids by prefix and switches channels with a 100 ms fade-out and fade-in, "power" as
// a bypass, and the layout with the requested channel's prefix.
class FixedChainUnit : public Amps::AmpUnit
{
public:
    using AmpUnit::AmpUnit;

    // Standard channels built in list order from their data, by channel index. [message thread]
    static Channels standardChannels (std::initializer_list<const StandardChannelData*> voicings)
    {
        Channels channels;
        for (const auto* data : voicings)
            channels.push_back (std::make_unique<StandardChannel> (*data));
        return channels;
    }

protected:
    // [audio thread] The panel's channel toggles, one per channel index: a toggle going to exactly 1 requests
    // its channel through the selector (the playing one too: it dips, and the panel flag is set); any other
    // value requests nothing. True when `id` is one of the toggles.
    bool requestChannelByToggle (std::span<const char* const> toggles, const juce::String& id, float value)
    {
        for (size_t index = 0; index < toggles.size(); ++index)
        {
            if (id != toggles[index])
                continue;
            if (value == 1.0f)
                selector->parameterChanged (channelId, (float) index);
            return true;
        }
        return false;
    }

    const juce::String channelId { "channel" };  // built here so that a request does not allocate
};
} // namespace FixedChain
