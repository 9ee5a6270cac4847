#pragma once

#include "gear/amps/AmpUnit.h"
#include "gear/amps/core_based/SpringChannel.h"

namespace CoreBased
{
namespace stimlex
{
    extern const SpringChannelData clean, crunch;
    extern const Amps::AmpModel cleanUnit, crunchUnit;
} // namespace stimlex

// The channels of the two "STIMLEX" amps: the spring reverb in front (fed from the input, so the amp plays
// the dry signal and the reverb together), pre list, the amp-core pair at the oversampling factor, tone
// stack, power amp, post list; the clean channel then runs its chorus and x 0.46, the crunch channel x 0.1
// and x 0.81. "depth" (both) and the clean channel's "presence" have no parameter: they stay at 5.
class StimlexClean final : public SpringChannel
{
public:
    StimlexClean() : SpringChannel (stimlex::clean) {}
};

class StimlexCrunch final : public SpringChannel
{
public:
    StimlexCrunch() : SpringChannel (stimlex::crunch) {}
};

// Stimlex Velvor ("StimlexClean") and Stimlex Klomban ("StimlexCrunch"): one channel each; "channel" is
// stored but changes nothing. The reverb's tanks make each a large unit: the factory builds it on the heap,
// on the message thread.
class StimlexCleanProcessor final : public Amps::AmpUnit
{
public:
    StimlexCleanProcessor();

    const SpringChannel& getStimlexChannel() const { return dynamic_cast<const SpringChannel&> (getChannel (0)); }
};

class StimlexCrunchProcessor final : public Amps::AmpUnit
{
public:
    StimlexCrunchProcessor();

    const SpringChannel& getStimlexChannel() const { return dynamic_cast<const SpringChannel&> (getChannel (0)); }
};
} // namespace CoreBased
