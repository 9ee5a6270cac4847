/*
 * Turns the spring tanks' 0..10 knobs into coefficients of one shared engine type and runs the
 * slot's audio through it in place. A constant model supplies the unit description and the
 * engine's construction settings; SpringUnit builds the engine from them, then applies the start
 * values on top. After that applyParameter writes straight into the engine's channels and mix
 * gains, which processChain uses on the next block. prepare has to give the engine the rate and
 * channel count before audio runs.
 */
#include "gear/effects/SpringUnits.h"

#include "gear/effects/RackEffectLayouts.h"

namespace Effects
{
namespace springs
{
    namespace
    {
        using GearTexts::knobRow;

        // "channel" is stored and open to automation; nothing reads it.
        constexpr GearTexts::ParameterRow springParameters[] = {
            GearTexts::switchRow ("channel", 1.0f), powerParameter, knobRow ("drip"), knobRow ("howl"), knobRow ("dwell"), knobRow ("mix"),
        };

        // "drip" and "howl" keep the engine's construction values until they first change.
        constexpr StartValue springStartValues[] = { { "dwell", 5.0f }, { "mix", 5.0f } };

        constexpr GearModel springUnit (const char* name, const char* packName, GearLayouts::Lookup layouts)
        {
            return { .catalogueName = name, .displayName = name, .packName = packName, .parameters = springParameters, .layouts = layouts };
        }

        constexpr float springPosition (float value) { return value / 10.0f; }
    } // namespace

    // Two straight segments meet at knob 5, so the middle is exactly 1: knob 2 gives 0.7 + 0.6 x
    // 0.2 = 0.82, knob 10 gives 1 + 0.64 x 0.5 = 1.32.
    float dwell (float value) noexcept
    {
        const float v = springPosition (value);
        return v <= 0.5f ? 0.7f + 2.0f * 0.3f * v : 1.0f + 2.0f * 0.32f * (v - 0.5f);
    }

    // Also two segments meeting at 1, but the upper one is much steeper: knob 7.5 gives 1 + 7.12 x
    // 0.25 = 2.78.
    float howl (float value) noexcept
    {
        const float v = springPosition (value);
        return v <= 0.5f ? 2.0f * v : 1.0f + 2.0f * 3.56f * (v - 0.5f);
    }

    float dryGain (float value) noexcept
    {
        const float v = springPosition (value);
        return 1.0f - v * v;
    }

    // The two gains do not sum to a constant: knob 5 leaves 0.75 dry and 0.0975 wet, knob 10 no
    // dry and 0.39 wet.
    float wetGain (float value) noexcept
    {
        const float v = springPosition (value);
        return 0.39f * v * v;
    }

    // SpringUnit holds a reference to its model, so a model must outlive its units; at namespace
    // scope it does.
    constexpr SpringModel plunli {
        springUnit ("Plunli", "PLUNLI", &RackEffectLayouts::texts),
        { 1.0f, 1.0f, 1.0f, 1.1f, 1.0f, 473.98f, 0.06f, 1.0f, 0.74f, 1.0f, 0.5f, 0.6f, 62.21f, 40.0f, 20.0f },
        0.74f,
    };

    constexpr SpringModel grikros {
        springUnit ("Grikros", "GRIKROS", &RackEffectLayouts::texts),
        { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 473.98f, 0.06f, 1.0f, 1.0f, 1.0f, 0.5f, 0.6f, 62.21f, 40.0f, 40.0f },
        1.0f,
    };

    constexpr SpringModel puvtis {
        springUnit ("Puvtis", "PUVTIS", &RackEffectLayouts::texts),
        { 1.0f, 1.1f, 1.0f, 1.1f, 1.0f, 423.98f, 0.05f, 1.8f, 0.94f, 1.1f, 0.65f, 0.2f, 76.21f, 60.0f, 50.0f },
        0.74f,
        true,
    };
} // namespace springs

//==============================================================================
SpringUnit::SpringUnit (const SpringModel& model)
    : EffectUnit (model.unit),
      spring (model),
      engine (model.settings)
{
    // Needs the engine already built, since the knob laws write into it.
    applyStartValues (springs::springStartValues);
}

void SpringUnit::prepare (juce::dsp::ProcessSpec spec)
{
    engine.prepare (spec.sampleRate, (int) spec.numChannels);
}

void SpringUnit::processChain (const Context& context) noexcept
{
    const auto& block = context.getOutputBlock();
    // Undone after the engine, so the trim changes how hard the engine is driven but not the level
    // of what passes through linearly.
    block.multiplyBy (inputTrim);

    // The dry input is not trimmed: the envelopes hear the player as the slot gets it.
    if (spring.keysOnDryInput && dryContext != nullptr)
    {
        const juce::dsp::AudioBlock<const float> side (dryContext->getOutputBlock());
        engine.process (block, &side);
    }
    else
        engine.process (block);

    block.multiplyBy (1.0f / inputTrim);
}

void SpringUnit::applyParameter (const juce::String& id, float value)
{
    if (id == "mix")
    {
        engine.dryGain = springs::dryGain (value);
        engine.wetGain = springs::wetGain (value);
    }
    else if (id == "dwell")
    {
        const float d = springs::dwell (value);
        for (auto& channel : engine.channels)
        {
            channel.p[0] = d;
            // The order matters, as line i takes lateLineRatios[i]. At dwell 10 the third line
            // gets 1.32 x 0.64565426, about 0.852.
            ModellingDSP::BrastokDSP::SpringDelay* late[] = { &channel.d1, &channel.d2, &channel.d3, &channel.d4 };
            for (size_t i = 0; i < 4; ++i)
                late[i]->feedback = d * springs::lateLineRatios[i];
        }
    }
    else if (id == "drip")
    {
        // Knob 5 gives exactly dripScale, which is 0.74 on Plunli, and knob 0 gives 0.
        for (auto& channel : engine.channels)
            channel.p[13] = 2.0f * (value / 10.0f) * spring.dripScale;
    }
    else if (id == "howl")
    {
        for (auto& channel : engine.channels)
            channel.p[12] = springs::howl (value);
    }
}
} // namespace Effects
