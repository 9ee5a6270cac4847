#pragma once

#include "gear/amps/fixed_chain/FixedChainUnit.h"
#include "gear/amps/fixed_chain/StandardChannel.h"

namespace FixedChain
{
namespace ditnel
{
    // Channels 0, 1, 2 with the id prefixes "_LD_", "_CR_", "_CL_"; each adds a five-peak voicing bank
    // behind the tone stack scaled by "balance", and calls mid and depth "middle" and "resonance".
    extern const StandardChannelData lead, crunch, clean;
    extern const FixedChainModel model;
} // namespace ditnel

// Three standard channels with a voicing bank behind the channel selector. No "channel" parameter: the radio
// toggles "ld", "cr" and "cl" request channel 0, 1 or 2 when they go to exactly 1.
class DitnelProcessor final : public FixedChainUnit
{
public:
    DitnelProcessor();

protected:
    void routeParameter (const juce::String& id, float value) override;
};
} // namespace FixedChain
