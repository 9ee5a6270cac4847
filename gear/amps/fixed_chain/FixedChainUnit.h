#pragma once

#include "gear/amps/AmpUnit.h"

namespace FixedChain
{
// What a fixed-chain amp model is beyond its channels: its names, parameter list and layout row, and its
// selector's default channel, prefixes and prefixed ids.
using FixedChainModel = Amps::AmpModel;

// The amp unit of the fixed-chain models: parameters from the model's list, its channels behind a channel
// selector that routes ids by prefix and switches channels with a 100 ms fade-out and fade-in, "power" as
// a bypass, and the layout with the requested channel's prefix.
class FixedChainUnit : public Amps::AmpUnit
{
public:
    using AmpUnit::AmpUnit;
};
} // namespace FixedChain
