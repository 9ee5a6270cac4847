#pragma once

#include "gear/mixing/MixingUnit.h"

#include <array>

namespace Mixing
{
// A mixing unit without an oversampler that runs one state per channel (a mono block uses the first only).
// Each state prepares itself at the host rate converted to float; settings go to both.
template <typename Channel>
class ChannelPairUnit : public MixingUnit
{
public:
    const Channel& getChannel (int index) const noexcept { return channels[(size_t) index]; }

protected:
    explicit ChannelPairUnit (const MixingUnitData& unitData) : MixingUnit (unitData) {}

    void prepareHostRate (const juce::dsp::ProcessSpec& spec) override
    {
        for (auto& channel : channels)
            channel.prepare ((double) (float) spec.sampleRate);
    }

    std::array<Channel, 2> channels;
};
} // namespace Mixing
