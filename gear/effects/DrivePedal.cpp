/*
 * Runs a drive pedal as a list of steps over a block of audio: the constructor builds the parts
 * the model asks for, applyParameter changes them through the model's bindings, and runChain walks
 * the chain and applies them in place. Steps and bindings find their parts by position, so the
 * order of the model's tables is part of its meaning. A chain with a keepDry step also needs the
 * dry buffer that prepare sizes; until then processChain leaves the block as it is.
 */
#include "gear/effects/DrivePedal.h"

#include "dsp/SimpleBlockSteps.h"
#include "dsp/LinearRampStep.h"
#include "dsp/PairRuns.h"
#include "core/DirtManager.h"
#include "gear/mixing/LevelAndMix.h"

#include <algorithm>
#include <cmath>

namespace Effects
{
float SkewedRange::fromProportion (float proportion) const noexcept
{
    float p = juce::jlimit (0.0f, 1.0f, proportion);
    // A skew below 1 pulls values towards start: with skew 0.5 the proportion 0.5 becomes 0.25.
    // Zero skips the logarithm, which has no finite value there, and stays at start.
    if (skew != 1.0f && p > 0.0f)
        p = std::exp (std::log (p) / skew);
    return start + (end - start) * p;
}

SkewedRange SkewedRange::withCentre (float start, float end, float centre) noexcept
{
    return { start, end, BrastokGUI::skewForCentre (start, end, centre) };
}

//==============================================================================
namespace
{
    bool hasStep (std::span<const Step> chain, StepKind kind)
    {
        return std::any_of (chain.begin(), chain.end(), [kind] (const Step& s) { return s.kind == kind; });
    }
} // namespace

DrivePedal::DrivePedal (const DrivePedalModel& model)
    : EffectUnit (model.unit),
      pedal (model),
      usesDryCopy (hasStep (model.chain, StepKind::keepDry))
{
    using namespace ModellingDSP::BrastokDSP;

    // Groups, banks and high cuts are added in table order and later fetched with getUnchecked,
    // which doesn't check the range, so an index in a step or binding has to exist in the model's
    // table.
    for (const auto& bands : model.groups)
        groups.add (new FilterGroup (bands.bank1.data(), (int) bands.bank1.size(),
                                     juce::Array<float> (bands.bank2.data(), (int) bands.bank2.size())));
    for (const auto& bands : model.banks)
        banks.add (new FilterBank (bands.data(), (int) bands.size()));

    // Built only for a model with a table. The impulse steps use the pointer without a test, so a
    // chain that contains them needs the table.
    if (model.impulseTable != nullptr)
        impulsePair = std::make_unique<FixedIRConvolver> (model.impulseTable, FixedIRConvolver::irBOffset);

    // The same rule holds here: toneStack steps and bindings need hasToneStack to be set.
    if (model.hasToneStack)
    {
        toneStack = std::make_unique<ToneStacks>();
        for (const auto& setting : model.toneStackSettings)
            toneStack->setParameter (setting.parameter, setting.value);
    }

    for (double seconds : model.rampSeconds)
        ramps.emplace_back (seconds);
    // Gains start at unity and switches at off, so a step tied to a switch is skipped until a
    // parameter turns it on.
    gains.assign ((size_t) model.numGains, 1.0f);
    switches.assign ((size_t) model.numSwitches, 0);

    for (auto* block : clipper.processors)
        for (const auto& setting : model.clipperSettings)
            block->setParameter (setting.parameter, setting.value);

    for (float cutoff : model.highCuts)
        highCuts.add (new HighCut())->setParameter (OnePoleParam::cutoff, cutoff);
    // Starts fully on the chain's output, with no glide from another value.
    mix.setCurrentAndTarget (1.0f);

    // Comes last, when the parts that bindings refer to by index are in place.
    applyStartValues (model.startValues);
}

DrivePedal::~DrivePedal() = default;

void DrivePedal::prepare (juce::dsp::ProcessSpec spec)
{
    const auto rate = (float) spec.sampleRate;

    clipper.prepare (spec);
    if (impulsePair != nullptr)
        impulsePair->prepare (spec.sampleRate, spec);
    for (auto* group : groups)
        group->prepare (rate);
    for (auto* bank : banks)
        bank->prepare (rate);
    if (toneStack != nullptr)
        toneStack->prepare (rate);
    for (auto& r : ramps)
        r.prepare (spec.sampleRate);
    for (auto* h : highCuts)
        h->prepare (rate);

    mix.reset (spec.sampleRate, mixRampSeconds);
    // Resized only when the channel count or block size differs, so preparing again with the same
    // spec keeps the buffer. A chain without keepDry leaves it empty.
    if (usesDryCopy && (dry.getNumChannels() != (int) spec.numChannels || dry.getNumSamples() != (int) spec.maximumBlockSize))
        dry.setSize ((int) spec.numChannels, (int) spec.maximumBlockSize);
}

void DrivePedal::processChain (const Context& context) noexcept
{
    const auto& block = context.getOutputBlock();
    if (block.getNumChannels() == 0 || block.getNumSamples() == 0)
        return;

    if (! usesDryCopy)
        return runChain (context);

    // The dry copy holds the prepared block: without one there is nothing to mix against.
    if (dry.getNumChannels() == 0 || dry.getNumSamples() == 0)
        return;

    // The whole chain runs once per piece, so the dry copy taken in a piece is the one mixed back
    // into it. The buffer length is the limit: with 512 samples prepared, a block of 1200 goes
    // through as 512, 512 and 176.
    Mixing::LevelAndMix::inPieces (block, dry.getNumSamples(), [this] (juce::dsp::AudioBlock<float> piece, size_t)
                                   { runChain (Context (piece)); });
}

void DrivePedal::keepDry (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // The copy holds the signal as it stands at this step, after the steps before it in the chain.
    // Both sizes are limited to the buffer, so a block with more channels has its extra ones left
    // out here and in mixWithDry.
    const auto numChannels = std::min (block.getNumChannels(), (size_t) dry.getNumChannels());
    const auto numSamples = std::min (block.getNumSamples(), (size_t) dry.getNumSamples());
    for (size_t ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::copy (dry.getWritePointer ((int) ch), block.getChannelPointer (ch), (int) numSamples);
}

void DrivePedal::mixWithDry (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = std::min (block.getNumChannels(), (size_t) dry.getNumChannels());
    const auto numSamples = std::min (block.getNumSamples(), (size_t) dry.getNumSamples());
    const float* const* dryChannels = dry.getArrayOfReadPointers();
    for (size_t i = 0; i < numSamples; ++i)
    {
        // Advanced once per sample and shared by the channels; inside the channel loop a stereo
        // block would glide twice as fast, with a different mix on each side.
        const float m = mix.next();
        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            float& out = block.getChannelPointer (ch)[i];
            // With m = 0.25, a chain output of 0.8 and a dry sample of 0.4 give 0.2 + 0.3 = 0.5.
            out = out * m + dryChannels[ch][i] * (1.0f - m);
        }
    }
}

void DrivePedal::runChain (const Context& context) noexcept
{
    const auto& block = context.getOutputBlock();

    for (const auto& step : pedal.chain)
    {
        // A negative onlyWhile means the step runs regardless of the switches. A skipped filter
        // isn't processed at all, so it resumes later from the state it last had.
        if (step.onlyWhile >= 0 && switches[(size_t) step.onlyWhile] == 0)
            continue;

        switch (step.kind)
        {
            case StepKind::multiply: block.multiplyBy (step.factor); break;
            case StepKind::bank: banks.getUnchecked (step.index)->process (block); break;
            case StepKind::group: groups.getUnchecked (step.index)->process (block); break;
            case StepKind::clipper: clipper.process (context); break;
            case StepKind::impulseA: impulsePair->processIrA (context); break;
            case StepKind::impulseB: impulsePair->process (context); break;
            case StepKind::ramp: ramps[(size_t) step.index].process (block); break;
            // Takes effect as one factor for the whole block, so a change arrives as a jump at a
            // block boundary; a value that has to glide belongs in a ramp.
            case StepKind::gain: block.multiplyBy (gains[(size_t) step.index]); break;
            case StepKind::toneStack: toneStack->process (block); break;
            case StepKind::keepDry: keepDry (block); break;
            case StepKind::dryMix: mixWithDry (block); break;
            case StepKind::highCut: highCuts.getUnchecked (step.index)->process (block); break;
        }
    }
}

void DrivePedal::applyParameter (const juce::String& id, float value)
{
    using namespace ModellingDSP::BrastokDSP;

    // The search continues after a match, so one knob can drive several targets, for example a
    // gain and a filter bank, each with its own law.
    for (const auto& binding : pedal.bindings)
    {
        if (id != binding.id)
            continue;

        const float v = binding.law (value);
        switch (binding.target)
        {
            case Target::groupAmount: groups.getUnchecked (binding.index)->setAmount (v); break;
            case Target::bankAmount: banks.getUnchecked (binding.index)->applyFactor (v); break;
            case Target::clipper:
                for (auto* block : clipper.processors)
                    block->setNumberedParameter (binding.index, v);
                break;
            case Target::ramp: ramps[(size_t) binding.index].setTarget (v); break;
            case Target::gain: gains[(size_t) binding.index] = v; break;
            // Tested after the law, so any result other than exactly 0 turns the switch on.
            case Target::toggle: switches[(size_t) binding.index] = v != 0.0f ? 1 : 0; break;
            case Target::toneStack: toneStack->setNumberedParameter (binding.index, v); break;
            case Target::bankFrequency:
            {
                auto& bank = *banks.getUnchecked (binding.index);
                // Each filter of the bank gets the same frequency on both sides, so a bank with
                // several bands would have them all moved to v.
                for (auto* list : { &bank.left, &bank.right })
                    for (auto* filter : *list)
                        filter->setParameter (FilterParam::frequency, v);
                break;
            }
            // Sets only the target; mixWithDry moves towards it sample by sample.
            case Target::mix: mix.setTarget (v); break;
            case Target::highCut: highCuts.getUnchecked (binding.index)->setParameter (OnePoleParam::cutoff, v); break;
        }
    }
}
} // namespace Effects
