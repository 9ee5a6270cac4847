/*
 * Turns a constant model into a working pedal: the constructor hands the settings to both blocks
 * and builds one ramp per glide time, applyParameter sends a value through its law to the blocks
 * or to a ramp, and processChain runs the blocks first and the ramps after them, in place. The
 * model is kept by reference, so it has to outlive the pedal.
 */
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
template <typename Block>
BlockPairPedal<Block>::BlockPairPedal (const Model& model)
    : EffectUnit (model.unit),
      pedal (model)
{
    for (const auto& setting : model.settings)
        blocks.setParameter (setting.parameter, setting.value);
    for (double seconds : model.rampSeconds)
        ramps.emplace_back (seconds);

    applyStartValues (model.startValues);
}

template <typename Block>
BlockPairPedal<Block>::~BlockPairPedal() = default;

template <typename Block>
void BlockPairPedal<Block>::prepare (juce::dsp::ProcessSpec spec)
{
    blocks.prepare ((float) spec.sampleRate);
    for (auto& ramp : ramps)
        ramp.prepare (spec.sampleRate);
}

template <typename Block>
void BlockPairPedal<Block>::processChain (const Context& context) noexcept
{
    const auto& block = context.getOutputBlock();
    blocks.process (block);
    for (auto& ramp : ramps)
        ramp.process (block);
}

template <typename Block>
void BlockPairPedal<Block>::applyParameter (const juce::String& id, float value)
{
    // The loop goes on after a match, so one knob can move a block parameter and a ramp together,
    // each through its own law.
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

// The member bodies live in this source, so a pedal over another block type links only once it has
// a line here.
template class BlockPairPedal<ModellingDSP::BrastokDSP::Tremolo>;
template class BlockPairPedal<ModellingDSP::BrastokDSP::Chorus>;
template class BlockPairPedal<ModellingDSP::BrastokDSP::AnalogCompressor>;
template class BlockPairPedal<ModellingDSP::BrastokDSP::SisvaSingle>;
template class BlockPairPedal<ModellingDSP::BrastokDSP::SampleGate>;
template class BlockPairPedal<ModellingDSP::BrastokDSP::Filter>;
} // namespace Effects
