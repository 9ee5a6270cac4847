#pragma once

#include "gear/amps/fixed_chain/FixedChainUnit.h"
#include "gear/amps/fixed_chain/StandardChannel.h"

namespace FixedChain
{
namespace skokzor
{
    extern const StandardChannelData lead;    // channel 0, ids with the prefix "_LD_", the default
    extern const StandardChannelData crunch;  // channel 1, ids with the prefix "_CR_"
    extern const FixedChainModel model;
} // namespace skokzor

// Two standard channels picked by the push buttons "a" (channel 0) and "b" (channel 1) instead of a
// "channel" parameter; each channel adds the "wide" and "agrr" switches and bends its master knob.
class SkokzorProcessor final : public FixedChainUnit
{
public:
    SkokzorProcessor();

protected:
    // [audio thread] A button at exactly 1 requests its channel first; then every id goes to the selector.
    void routeParameter (const juce::String& id, float value) override;
};
} // namespace FixedChain
