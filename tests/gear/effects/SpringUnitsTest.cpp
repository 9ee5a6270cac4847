// The spring reverbs: knob laws, the construction values they keep, the exact dry path and Puvtis's
// detector input.

#include "gear/GearCatalogue.h"
#include "gear/effects/SpringUnits.h"
#include "tests/support/AudioCompare.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vandrel::test;

namespace
{
struct SpringUnits : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;

    static std::unique_ptr<Effects::SpringUnit> make (const char* catalogueName)
    {
        auto unit = RadeRedavuvo2::builtInGearFactory().create (catalogueName);
        auto* spring = dynamic_cast<Effects::SpringUnit*> (unit.get());
        EXPECT_NE (spring, nullptr) << catalogueName;
        unit.release();
        std::unique_ptr<Effects::SpringUnit> owned (spring);
        owned->prepare ({ 44100.0, 512, 2 });
        return owned;
    }
};

using Probe = std::function<float (const ModellingDSP::BrastokDSP::SpringReverb&)>;

// A setting of both engine channels (NaN when they differ).
Probe setting (int index)
{
    return [index] (const auto& e) { return e.channels[0].p[(size_t) index] == e.channels[1].p[(size_t) index] ? e.channels[0].p[(size_t) index] : std::nanf (""); };
}

Probe lateLine (int line)
{
    return [line] (const auto& e)
    {
        const ModellingDSP::BrastokDSP::SpringDelay* lines[] = { &e.channels[1].d1, &e.channels[1].d2, &e.channels[1].d3, &e.channels[1].d4 };
        return lines[line]->feedback;
    };
}

const Probe dryGain = [] (const auto& e) { return e.dryGain; };
const Probe wetGain = [] (const auto& e) { return e.wetGain; };

struct LawCase
{
    const char* id; // null: the fresh unit
    float value;
    Probe probe;
    float expected;
    float tolerance;
};

juce::AudioBuffer<float> play (GearProcessor& unit, juce::AudioBuffer<float> buffer, int choice = 0)
{
    juce::dsp::AudioBlock<float> block (buffer);
    unit.setOversampling (choice);
    unit.deliverPendingParameterChanges();
    unit.process (juce::dsp::ProcessContextReplacing<float> (block));
    return buffer;
}
} // namespace

TEST_F (SpringUnits, KnobLawsAndConstructionValues)
{
    const float ratios[] = { 0.0724436f, 0.39810717f, 0.64565426f, 0.60255957f };
    std::vector<LawCase> shared {
        { "dwell", 0.0f, setting (0), 0.7f, 1e-6f },
        { "dwell", 5.0f, setting (0), 1.0f, 1e-6f },
        { "dwell", 10.0f, setting (0), 1.32f, 1e-6f },
        { "howl", 0.0f, setting (12), 0.0f, 0.0f },
        { "howl", 5.0f, setting (12), 1.0f, 1e-6f },
        { "howl", 10.0f, setting (12), 4.56f, 1e-5f },
        { "mix", 5.0f, dryGain, 0.75f, 1e-7f },
        { "mix", 5.0f, wetGain, 0.0975f, 1e-7f },
        { "mix", 10.0f, dryGain, 0.0f, 0.0f },
        { "mix", 10.0f, wetGain, 0.39f, 1e-7f },
        { "mix", 0.0f, dryGain, 1.0f, 0.0f },
        { "mix", 0.0f, wetGain, 0.0f, 0.0f },
        // A fresh unit: dwell and mix at 5, howl at the engine's 1 until it moves.
        { nullptr, 0.0f, setting (0), 1.0f, 1e-6f },
        { nullptr, 0.0f, setting (12), 1.0f, 0.0f },
        { nullptr, 0.0f, dryGain, 0.75f, 1e-7f },
    };
    for (int line = 0; line < 4; ++line)
        for (float dwell : { 0.0f, 10.0f })
            shared.push_back ({ "dwell", dwell, lateLine (line), (dwell == 0.0f ? 0.7f : 1.32f) * ratios[line], 1e-6f });

    const std::pair<const char*, std::vector<LawCase>> own[] = {
        { "Plunli", { { "drip", 10.0f, setting (13), 1.48f, 1e-6f }, { nullptr, 0.0f, setting (13), 0.74f, 0.0f } } },
        { "Grikros", { { "drip", 10.0f, setting (13), 2.0f, 0.0f }, { nullptr, 0.0f, setting (13), 1.0f, 0.0f } } },
        // A new Puvtis plays drip 0.94 until "drip" moves; its law then gives at most 1.48.
        { "Puvtis", { { "drip", 10.0f, setting (13), 1.48f, 1e-6f }, { "drip", 5.0f, setting (13), 0.74f, 1e-7f },
                      { nullptr, 0.0f, setting (13), 0.94f, 0.0f } } },
    };

    // Each probe reads only what its own id writes, so one unit takes every change in turn; the fresh cases
    // look at a unit that no change has reached.
    for (const auto& [name, cases] : own)
    {
        auto fresh = make (name), changed = make (name);
        GearUnitRig rig (*changed);
        for (const auto* list : { &std::as_const (shared), &cases })
            for (const auto& c : *list)
            {
                if (c.id != nullptr)
                {
                    rig.set (c.id, c.value);
                    changed->deliverPendingParameterChanges();
                }
                const auto& unit = c.id != nullptr ? *changed : *fresh;
                EXPECT_NEAR (c.probe (unit.getEngine()), c.expected, c.tolerance)
                    << name << ": \"" << (c.id != nullptr ? c.id : "fresh") << "\" " << c.value;
            }
    }
}

// "mix" 0: the trim, the engine's dry path and the restoring gain give the input back bit for bit.
TEST_F (SpringUnits, MixZeroGivesTheInputExactly)
{
    for (const char* name : { "Plunli", "Grikros", "Puvtis" })
    {
        auto unit = make (name);
        unit->parameterChanged ("mix", 0.0f);
        for (int block = 0; block < 20; ++block)
        {
            const auto input = noiseBuffer (2, 512, 0.8f, (unsigned) block + 1);
            ASSERT_TRUE (sameSamples (play (*unit, input), input)) << name << " block " << block;
        }
    }
}

// Puvtis keys its envelopes on the slot's dry input (untrimmed) when the slot gives one, on its own trimmed
// block otherwise; Plunli never looks at the dry input. The oversampling choice reaches no spring.
TEST_F (SpringUnits, PuvtisFollowsTheDryInputWhenTheSlotGivesOne)
{
    auto own = make ("Puvtis"), trimmedDry = make ("Puvtis"), loudDry = make ("Puvtis");
    auto plunli = make ("Plunli"), plunliWithDry = make ("Plunli");
    for (auto* u : { own.get(), trimmedDry.get(), loudDry.get(), plunli.get(), plunliWithDry.get() })
        u->parameterChanged ("mix", 10.0f);

    bool loudDiffers = false;
    for (int block = 0; block < 40; ++block)
    {
        const auto input = noiseBuffer (2, 512, 0.1f, (unsigned) block + 1);
        auto trimmed = input;
        trimmed.applyGain (0.5f);
        auto loud = input;
        loud.applyGain (8.0f);

        juce::dsp::AudioBlock<float> trimmedBlock (trimmed), loudBlock (loud);
        juce::dsp::ProcessContextReplacing<float> trimmedContext (trimmedBlock), loudContext (loudBlock);
        trimmedDry->dryContext = &trimmedContext;
        loudDry->dryContext = &loudContext;
        plunliWithDry->dryContext = &loudContext;

        const auto reference = play (*own, input);
        ASSERT_TRUE (sameSamples (play (*trimmedDry, input), reference)) << block;
        loudDiffers = loudDiffers || ! sameSamples (play (*loudDry, input), reference);
        ASSERT_TRUE (sameSamples (play (*plunliWithDry, input, block % 5), play (*plunli, input))) << block;
    }
    EXPECT_TRUE (loudDiffers);
}
