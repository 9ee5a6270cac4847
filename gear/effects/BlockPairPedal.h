#pragma once

#include "dsp/StereoProcessor.h"
#include "gear/effects/EffectUnit.h"
#include "gear/effects/RampedGain.h"

#include <span>
#include <vector>

namespace Effects
{
// An output stage of a block-pair pedal, by its place in BlockPairModel::rampSeconds.
struct OutputStage
{
    int index;
};

// What a parameter of a block-pair pedal drives once its law has mapped it: a parameter of both blocks (by
// the block's name for it, Name) or the target of an output stage.
template <typename Name>
struct PairBinding
{
    constexpr PairBinding (const char* parameterId, Name blockParameter, Law valueLaw) noexcept
        : id (parameterId), parameter (blockParameter), law (valueLaw) {}
    constexpr PairBinding (const char* parameterId, OutputStage stage, Law valueLaw) noexcept
        : id (parameterId), ramp (stage.index), law (valueLaw) {}

    const char* id;
    Name parameter {};
    int ramp = -1; // the output stage, or -1 for the blocks
    Law law;
};

// A pedal that runs one single-sample block per channel (channel 0 through the first, channel 1 through the
// last), then ramped output stages over the block. Name: the block's parameter names.
template <typename Name>
struct BlockPairModel
{
    GearModel unit;
    std::span<const BlockSetting<Name>> settings {}; // given to both blocks in this order at construction
    std::span<const PairBinding<Name>> bindings {};  // an id may have several, applied in table order
    std::span<const StartValue> startValues {};      // the constructor's last step
    std::span<const double> rampSeconds {};          // one output stage per entry (glide time), starting at 1
};

// The unit of a BlockPairModel. Parameter changes reach the blocks on the audio thread; the blocks' own
// parameter setters do not allocate.
template <typename Block>
class BlockPairPedal : public EffectUnit
{
public:
    using Blocks = ModellingDSP::BrastokDSP::StereoProcessor<Block>;
    using Model = BlockPairModel<typename Block::Parameter>;

    explicit BlockPairPedal (const Model& model);
    ~BlockPairPedal() override;

    // [host's prepare thread, or message thread for a unit being built]
    void prepare (juce::dsp::ProcessSpec spec) override;

    const Block& getBlock (int channel) const { return *blocks.processors[channel]; }
    const RampedGain& getRamp (int index) const { return ramps.at ((size_t) index); }

protected:
    void processChain (const Context& context) noexcept override;
    void applyParameter (const juce::String& id, float value) override;

private:
    const Model& pedal;
    Blocks blocks;
    std::vector<RampedGain> ramps;
};
} // namespace Effects
