#pragma once

#include "gear/amps/fixed_chain/FixedChainUnit.h"
#include "gear/amps/fixed_chain/StandardChannel.h"

namespace FixedChain
{
namespace tovnis
{
    // Channels 0, 1, 2 with the id prefixes "_LD_", "_CR_", "_CL_"; each adds two tilt pairs ("low",
    // "high") ahead of the cascade and "focus" on the tone stack's mid path, and calls depth "resonance".
    extern const StandardChannelData lead, crunch, clean;
    extern const FixedChainModel model;
} // namespace tovnis

// Three standard channels with tilt pairs and focus behind the channel selector.
class TovnisProcessor final : public FixedChainUnit
{
public:
    TovnisProcessor();
};
} // namespace FixedChain
