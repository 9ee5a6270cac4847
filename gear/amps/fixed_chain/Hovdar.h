#pragma once

#include "gear/amps/fixed_chain/LeadRhythmUnit.h"

namespace FixedChain
{
namespace hovdar
{
    extern const StandardChannelData lead;   // channel 1, "HovdarLead", the default
    extern const StandardChannelData rythm;  // channel 0, "HovdarRythm", ids with the prefix "clean"
    extern const FixedChainModel model;
} // namespace hovdar

// Two standard channels behind the channel selector.
class HovdarProcessor final : public LeadRhythmUnit
{
public:
    HovdarProcessor();
};
} // namespace FixedChain
