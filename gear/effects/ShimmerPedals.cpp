/*
 * Runs a stereo pair of shimmer reverb engines for two pedals that differ in their model and one
 * mode flag. Knob changes are written alike into both engines, and processChain runs the block
 * through them in place. Switching off empties the small state at once and leaves the long reverb
 * lines to a resumable clear. That clear keeps its place in clearPosition and clearing, which
 * powerSwitched starts, whileOff advances and processChain finishes before it makes sound.
 */
#include "gear/effects/ShimmerPedals.h"

#include "gear/effects/EffectPedalLayouts.h"

namespace Effects
{
namespace shimmer
{
    namespace
    {
        constexpr float step = 0.01f;

        // Takes the common knob row and changes its interval alone, so the other properties stay
        // those of a standard knob.
        constexpr GearTexts::ParameterRow shimmerKnob (const char* id)
        {
            auto row = GearTexts::knobRow (id);
            row.interval = step;
            return row;
        }

        constexpr GearTexts::ParameterRow toggle (const char* id)
        {
            auto row = GearTexts::switchRow (id, 1.0f);
            row.interval = step;
            return row;
        }

        constexpr GearTexts::ParameterRow shimmerParameters[] = {
            toggle ("channel"), toggle ("power"), shimmerKnob ("shimmer"), shimmerKnob ("decay"), shimmerKnob ("dwell"), shimmerKnob ("mix"),
        };
    } // namespace

    // The extern declaration in the header gives this constexpr object external linkage; without
    // it the name would stay local to this file.
    constexpr GearModel grisfis { "Grisfis", "Grisfis", "GRISFIS", true, shimmerParameters, &EffectPedalLayouts::texts };
    constexpr GearModel mikdax { "Mikdax", "Mikdax", "MIKDAX", true, shimmerParameters, &EffectPedalLayouts::texts };
} // namespace shimmer

namespace
{
    // Samples whose tank lines are asked for at once, ahead of the network.
    constexpr size_t prefetchChunk = 64;

    constexpr StartValue shimmerStartValues[] = { { "dwell", 5.0f }, { "mix", 5.0f } };
}

ShimmerPedal::ShimmerPedal (const GearModel& unitModel, bool pitchFirst)
    : EffectUnit (unitModel)
{
    applyStartValues (shimmerStartValues);
    for (auto& engine : engines)
        engine.mode = pitchFirst;
}

float ShimmerPedal::decayFor (float knob) const noexcept
{
    // Engine 0's range stands for both engines. The position is held to 0..1 first, so a value
    // beyond the knob's travel gives an end of the range.
    return engines[0].decayRange.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, knobPosition (knob)));
}

void ShimmerPedal::prepare (juce::dsp::ProcessSpec spec)
{
    for (auto& engine : engines)
        engine.prepare ((float) spec.sampleRate);
    clearing = false; // prepare empties every line
}

void ShimmerPedal::processChain (const Context& context) noexcept
{
    // SIZE_MAX lifts the budget, so the loop ends when both engines are empty. This has to come
    // before the audio, or the old tail would sound again.
    if (clearing)
        continueClear (SIZE_MAX);

    const auto& block = context.getOutputBlock();
    const auto numChannels = std::min<size_t> (block.getNumChannels(), 2);
    const size_t n = block.getNumSamples();
    if (numChannels == 2)
    {
        // The engines share nothing: run together, their chains overlap.
        auto* left = block.getChannelPointer (0);
        auto* right = block.getChannelPointer (1);
        ModellingDSP::BrastokDSP::ShimmerReverb::processPair (engines[0], left, engines[1], right, (int) n);
    }
    else if (numChannels == 1)
    {
        auto* samples = block.getChannelPointer (0);
        for (size_t start = 0; start < n; start += prefetchChunk)
        {
            // The last chunk may be short: 100 samples run as 64 and 36. The prefetch covers just
            // the samples that the next loop reads.
            const size_t end = std::min (n, start + prefetchChunk);
            engines[0].tank.prefetchMono ((int) (end - start));
            for (size_t i = start; i < end; ++i)
                samples[i] = engines[0].processSample (0, samples[i]);
        }
    }
}

void ShimmerPedal::applyParameter (const juce::String& id, float value)
{
    const float t = knobPosition (value);

    if (id == "shimmer")
    {
        for (auto& engine : engines)
            engine.amount = t;
    }
    else if (id == "decay")
    {
        const float d = decayFor (value);
        for (auto& engine : engines)
        {
            engine.decaySetting = d;
            // At the middle of the knob d is 60, which gives a tank decay of 0.54 and a smoothed
            // parameter of 0.7 x 0.98 = 0.686. The range's top, 90, gives 0.81 and 0.98.
            engine.tank.decay = d / 100.0f * 0.9f;
            engine.sizeSetting = d + 10.0f;
            engine.tank.setSmoothedParameter (juce::jlimit (0.1f, 1.0f, (d + 10.0f) / 100.0f * 0.98f));
        }
    }
    else if (id == "mix")
    {
        for (auto& engine : engines)
            engine.mix = t;
    }
}

void ShimmerPedal::powerSwitched (bool isOn) noexcept
{
    // Switching on leaves an unfinished clear pending; the next processed block completes it.
    if (isOn)
        return;

    for (auto& engine : engines)
    {
        engine.tank.restartBlocks();
        engine.tank.clearOutputFilters();
        engine.feedbackSample = 0.0f;
        engine.shifter.outputLeft = engine.shifter.outputRight = 0.0f;
        engine.shifter.clear();
    }
    // The position goes back to 0 even if an earlier clear was under way, since audio may have
    // refilled lines already passed.
    clearPosition = 0;
    clearing = true;
}

void ShimmerPedal::whileOff (size_t numSamples) noexcept
{
    // A 64-sample block has a budget of 131072 floats.
    if (clearing)
        continueClear (numSamples * clearFloatsPerSample);
}

void ShimmerPedal::continueClear (size_t floats) noexcept
{
    const size_t perEngine = engines[0].tank.getLineStorageSize();
    while (clearing && floats > 0)
    {
        const size_t index = clearPosition / perEngine;
        if (index >= engines.size())
        {
            clearing = false;
            break;
        }

        // clearLines works within one engine and returns the position it reached. Budget left over
        // at the end of engine 0 goes to engine 1 on the next pass.
        const size_t from = clearPosition % perEngine;
        const size_t done = engines[index].tank.clearLines (from, floats) - from;
        clearPosition += done;
        floats -= done;
        clearing = clearPosition < perEngine * engines.size();
    }
}
} // namespace Effects
