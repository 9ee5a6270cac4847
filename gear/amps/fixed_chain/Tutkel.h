#pragma once

#include "gear/amps/fixed_chain/LeadRhythmUnit.h"

namespace FixedChain
{
namespace tutkel
{
    extern const StandardChannelData lead;   // channel 1, "TutkelLead", the default
    extern const StandardChannelData rythm;  // channel 0, "TutkelRythm", ids with the prefix "clean"
    extern const FixedChainModel model;
} // namespace tutkel

// Hovdar's unit with Tutkel's data: the two channels share every constant but their gains and tables.
class TutkelProcessor final : public LeadRhythmUnit
{
public:
    TutkelProcessor();
};
} // namespace FixedChain
