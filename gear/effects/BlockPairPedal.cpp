#include "gear/effects/BlockPairPedal.h"

#include "dsp/EnvelopeFollowerStep.h"
#include "dsp/PairRuns.h"
#include "dsp/Compressors.h"
#include "dsp/Chorus.h"
#include "dsp/Filter.h"
#include "dsp/Gates.h"
#include "dsp/SisvaSingle.h"
#include "dsp/Tremolo.h"

namespace Effects
{
template <typename Block, typename Name>
BlockPairPedal<Block, Name>::BlockPairPedal (const Model& model)
    : EffectUnit (model.unit),
      pedal (model)
{
    for (const auto& setting : model.settings)
        blocks.setParameter (setting.parameter, setting.value);
    for (double seconds : model.rampSeconds)
        ramps.emplace_back (seconds);

    applyStartValues (model.startValues);
}

template <typename Block, typename Name>
BlockPairPedal<Block, Name>::~BlockPairPedal() = default;

template <typename Block, typename Name>
void BlockPairPedal<Block, Name>::prepare (juce::dsp::ProcessSpec spec)
{
    blocks.prepare ((float) spec.sampleRate);
    for (auto& ramp : ramps)
        ramp.prepare (spec.sampleRate);
}

template <typename Block, typename Name>
void BlockPairPedal<Block, Name>::processChain (const Context& context) noexcept
{
    const auto& block = context.getOutputBlock();
    blocks.process (block);
    for (auto& ramp : ramps)
        ramp.process (block);
}

template <typename Block, typename Name>
void BlockPairPedal<Block, Name>::applyParameter (const juce::String& id, float value)
{
    for (const auto& binding : pedal.bindings)
    {
        if (id != binding.id)
            continue;

        const float v = binding.law (value);
        if (binding.ramp < 0)
            blocks.setParameter (binding.parameter, v);
        else
            ramps[(size_t) binding.ramp].setTarget (v);
    }
}

template class BlockPairPedal<ModellingDSP::BrastokDSP::Tremolo, ModellingDSP::BrastokDSP::TremoloParam>;
template class BlockPairPedal<ModellingDSP::BrastokDSP::Chorus, ModellingDSP::BrastokDSP::ChorusParam>;
template class BlockPairPedal<ModellingDSP::BrastokDSP::AnalogCompressor, ModellingDSP::BrastokDSP::CompressorParam>;
template class BlockPairPedal<ModellingDSP::BrastokDSP::SisvaSingle, ModellingDSP::BrastokDSP::SisvaSingleParam>;
template class BlockPairPedal<ModellingDSP::BrastokDSP::SampleGate, ModellingDSP::BrastokDSP::SampleGateParam>;
template class BlockPairPedal<ModellingDSP::BrastokDSP::Filter, ModellingDSP::BrastokDSP::FilterParam>;
} // namespace Effects
