#pragma once

#include "gear/amps/AmpUnit.h"
#include "gear/amps/core_based/SpringChannel.h"

namespace CoreBased
{
namespace tultis
{
    extern const SpringChannelData lead, rhythm;
    extern const Amps::AmpModel tultis;
} // namespace tultis

// The two Tultis channels: band-pass pre-filtering (Rhythm: a second one and a 127 Hz peak), the amp-core
// pair as a preamp at the oversampling factor, tone stack, spring reverb, single-ended power amp.
class TultisLead final : public SpringChannel
{
public:
    TultisLead() : SpringChannel (tultis::lead) {}
};

class TultisRhythm final : public SpringChannel
{
public:
    TultisRhythm() : SpringChannel (tultis::rhythm) {}
};

// The Tultis: Rhythm (0, prefix "rhythm") and Lead (1, prefix "lead", the channel a fresh unit plays) behind
// the full-form channel selector, x 0.125 after it. Its four reverb tanks make it a large unit: the factory
// builds it on the heap, on the message thread.
class TultisProcessor final : public Amps::AmpUnit
{
public:
    TultisProcessor();

    const SpringChannel& getRhythm() const { return dynamic_cast<const SpringChannel&> (getChannel (0)); }
    const SpringChannel& getLead() const { return dynamic_cast<const SpringChannel&> (getChannel (1)); }
};
} // namespace CoreBased
