#include "gear/impulse_pair/KorvaneModel.h"

#include <algorithm>
#include <cmath>

using InputCapParam = ModellingDSP::BrastokDSP::InputCapParam;
using PowerAmpParam = ModellingDSP::BrastokDSP::PowerAmpParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;

namespace Korvane
{
namespace
{
    juce::NormalisableRange<float> toRange (const RangeSpec& r)
    {
        return { r.start, r.end, r.interval, r.skew };
    }

    // One vector multiply per channel, on every channel of the block.
    void scaleBlock (const juce::dsp::AudioBlock<float>& block, float gain) noexcept
    {
        const int numSamples = (int) block.getNumSamples();
        if (numSamples == 0)
            return;

        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
            juce::FloatVectorOperations::multiply (block.getChannelPointer (ch), gain, numSamples);
    }
} // namespace

template <Shape S>
typename ModelRuntime<S>::ImpulseTable ModelRuntime<S>::copyTable (const float* source)
{
    ImpulseTable table {};
    if constexpr (withImpulsePair)
        if (source != nullptr)
            std::copy_n (source, tableSize, table.begin());
    return table;
}

template <Shape S>
typename ModelRuntime<S>::Cascade ModelRuntime<S>::makeCascade (int stageCount)
{
    if constexpr (withTubeCascade)
        return Cascade (juce::jlimit (0, 8, stageCount));
    else
        return {};
}

template <Shape S>
typename ModelRuntime<S>::Convolver ModelRuntime<S>::makeConvolver (const ImpulseTable& table, int irALength)
{
    if constexpr (withImpulsePair)
        return Convolver (table.data(), irALength);
    else
        return {};
}

template <Shape S>
ModelRuntime<S>::ModelRuntime (const ModelDescriptor& d)
    : impulseTable (copyTable (d.impulseTable)),
      tubeCascade (makeCascade (d.stageCount)),
      irConvolver (makeConvolver (impulseTable, d.irALength))
{
    jassert (d.shape == S);
    jassert (descriptorProblem (d) == nullptr);

    name = d.name != nullptr ? d.name : "";

    inputGain = d.inputGain;
    outputGain = d.outputGain;
    preampOutputGain = d.preampOutputGain;
    toneStackEnabled = d.toneStackEnabled;
    powerAmpEnabled = d.powerAmpEnabled;
    masterBoostThreshold = d.masterBoostThreshold;
    masterBoostDb = d.masterBoostDb;
    masterToneAmount = d.masterToneAmount;
    masterTaper = d.masterTaper;

    gainRange = toRange (d.gainRange);
    masterRange = toRange (d.masterRange);
    presenceRange = toRange (d.presenceRange);
    depthRange = toRange (d.depthRange);
    bassRange = toRange (d.bassRange);
    midRange = toRange (d.midRange);
    trebleRange = toRange (d.trebleRange);

    for (const auto& constant : d.constants)
        applyConstant (constant);

    for (const char* id : { "gain", "bass", "mid", "treble", "presence", "master" })
        parameterChanged (id, 5.0f);
}

template <Shape S>
void ModelRuntime<S>::applyConstant (const BlockConstant& c)
{
    switch (c.block)
    {
        case Block::tube:
            if constexpr (withTubeCascade)
            {
                auto& stages = tubeCascade.stages;
                if (c.stage == allStages)
                {
                    for (auto* stage : stages)
                        stage->setNumberedParameter (c.index, c.value);
                }
                else if (c.stage >= 0 && c.stage < stages.size())
                {
                    stages[c.stage]->setNumberedParameter (c.index, c.value);
                }
            }
            break;
        case Block::toneStack: toneStack.setNumberedParameter (c.index, c.value); break;
        case Block::powerAmp: powerAmp.setNumberedParameter (c.index, c.value); break;
        case Block::inputCap: inputCap.setNumberedParameter (c.index, c.value); break;
    }
}

template <Shape S>
void ModelRuntime<S>::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    const auto& block = context.getOutputBlock();

    // The data store the input gain negative; its sign is never applied.
    scaleBlock (block, std::abs (inputGain));
    inputCap.process (block);

    if constexpr (withImpulsePair)
        irConvolver.processIrA (context);

    if constexpr (withTubeCascade)
        tubeCascade.process (context); // also completes a pending factor change

    if (toneStackEnabled == 1)
        toneStack.process (block);

    scaleBlock (block, preampOutputGain);

    if (powerAmpEnabled == 1)
        runPowerSection (block);

    if constexpr (withImpulsePair)
        irConvolver.process (context);

    scaleBlock (block, outputGain);
}

// The master drives the stage ("ingain"), the reciprocal takes its level back out ("outgain"), so the master
// sets the saturation; above the threshold a boost, linear in dB, raises the level up to masterBoostDb.
template <Shape S>
void ModelRuntime<S>::runPowerSection (const juce::dsp::AudioBlock<float>& block) noexcept
{
    powerAmp.setParameter (PowerAmpParam::inputGain, masterDrive);

    // Limited to start + 0.001 .. end as two plain comparisons: the bounds are data and may cross.
    float x = masterDrive;
    const float lower = masterRange.start + 0.001f;
    if (x < lower)
        x = lower;
    else if (x > masterRange.end)
        x = masterRange.end;

    // 1 / x through the -100 dB floor of both conversions: at most 100,000, and 0 for x of 100,000 or more.
    const float makeup = juce::Decibels::decibelsToGain (-juce::Decibels::gainToDecibels (x));
    powerAmp.setParameter (PowerAmpParam::outputGain, makeup);

    powerAmp.process (block);

    float boost = 1.0f;
    if (masterPosition > masterBoostThreshold)
        boost = juce::Decibels::decibelsToGain ((masterPosition - masterBoostThreshold) / (1.0f - masterBoostThreshold)
                                                * masterBoostDb);

    scaleBlock (block, boost);
}

namespace
{
    // A knob value on the 0..10 scale through a range. The position is limited to 0..1 first, as the range
    // itself would (it asserts on a value outside).
    float mapKnob (const juce::NormalisableRange<float>& range, float value) noexcept
    {
        return range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, value / 10.0f));
    }
} // namespace

template <Shape S>
void ModelRuntime<S>::parameterChanged (const juce::String& id, float value)
{
    if (id == "bass")
        toneStack.setParameter (ToneStackParam::bass, mapKnob (bassRange, value));
    else if (id == "mid")
        toneStack.setParameter (ToneStackParam::mid, mapKnob (midRange, value));
    else if (id == "treble")
        toneStack.setParameter (ToneStackParam::treble, mapKnob (trebleRange, value));
    else if (id == "gain")
        inputCap.setParameter (InputCapParam::gain, mapKnob (gainRange, value));
    else if (id == "depth")
        powerAmp.setParameter (PowerAmpParam::depth, mapKnob (depthRange, value));
    else if (id == "presence")
        powerAmp.setParameter (PowerAmpParam::presence, mapKnob (presenceRange, value));
    else if (id == "master")
        setMaster (value);
}

template <Shape S>
void ModelRuntime<S>::setMaster (float value)
{
    if (masterTaper > 0.0f && value > 5.0f)
        value = 5.0f + (value - 5.0f) * masterTaper / 5.0f;

    // The position stays unclamped: the power amp limits its master level where it uses it.
    masterPosition = value / 10.0f;
    masterDrive = mapKnob (masterRange, value);

    // The power amp's master level is the position itself; the drive reaches it through the chain.
    powerAmp.setParameter (PowerAmpParam::master, masterPosition);

    // Above the threshold the master also opens the tone stack's direct path, up to masterToneAmount.
    if (masterToneAmount > 0.0f)
    {
        const float c = masterPosition < masterBoostThreshold ? masterBoostThreshold : std::min (masterPosition, 1.0f);
        toneStack.setParameter (ToneStackParam::directWeight, masterToneAmount * (c - masterBoostThreshold) / (1.0f - masterBoostThreshold));
    }
}

template <Shape S>
void ModelRuntime<S>::prepare (double sampleRate, int maximumBlockSize)
{
    prepare (juce::dsp::ProcessSpec { sampleRate, (juce::uint32) std::max (1, maximumBlockSize), 2 });
}

template <Shape S>
void ModelRuntime<S>::prepare (const juce::dsp::ProcessSpec& spec)
{
    if constexpr (withImpulsePair)
        irConvolver.prepare (spec.sampleRate, spec);

    if constexpr (withTubeCascade)
        tubeCascade.prepare (spec); // fade length floor (0.05 x rate); a running fade ends at its target

    const auto rate = (float) spec.sampleRate;
    powerAmp.prepare (rate);
    toneStack.prepare (rate);
    inputCap.prepare (rate);
}

template <Shape S>
void ModelRuntime<S>::setIntMode (int mode)
{
    if constexpr (withTubeCascade)
        tubeCascade.setFactorIndex (mode);
    else
        juce::ignoreUnused (mode);
}

template <Shape S>
juce::String ModelRuntime<S>::getName()
{
    return name;
}

template class ModelRuntime<Shape::full>;
template class ModelRuntime<Shape::pairOnly>;
template class ModelRuntime<Shape::cascadeOnly>;
template class ModelRuntime<Shape::bare>;
} // namespace Korvane
