#pragma once

#include "gear/amps/fixed_chain/LeadRhythmUnit.h"

namespace FixedChain
{
namespace narlo
{
    extern const StandardChannelData lead;   // channel 1, "NarloLead", the default
    extern const StandardChannelData rythm;  // channel 0, "NarloRythm", ids with the prefix "clean"
    extern const FixedChainModel model;
} // namespace narlo

// Hovdar's unit with Narlo's data: the two channels share every constant but their input and output gains and
// their tables.
class NarloProcessor final : public LeadRhythmUnit
{
public:
    NarloProcessor();
};
} // namespace FixedChain
