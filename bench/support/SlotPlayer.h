#pragma once

#include "core/GearProcessor.h"

namespace vandrel::bench
{
// Plays a unit the way its slot does, one block per call: the slot's oversampling choice, the parameter
// changes recorded since the last block, then the block in place. For SineBlocks::next and settle.
inline auto slotPlayer (GearProcessor& unit, int choice)
{
    return [&unit, choice] (juce::dsp::AudioBlock<float>& block)
    {
        unit.setOversampling (choice);
        unit.deliverPendingParameterChanges();
        unit.process (juce::dsp::ProcessContextReplacing<float> (block));
    };
}
} // namespace vandrel::bench
