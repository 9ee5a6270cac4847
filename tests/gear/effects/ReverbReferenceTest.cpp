// The spring reverbs, and the other units on the plate tank (the rack plate, the shimmer pedals), against renders
// recorded before their speed work: at their defaults and the springs and shimmer pedals with their knobs moved
// (Puvtis with its detector on a dry input of its own), 44.1 and 96 kHz, in host blocks of 16, 64 and 4096.

#include "gear/GearCatalogue.h"
#include "tests/support/GearUnitRig.h"
#include "tests/support/ReferenceRenders.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
const std::filesystem::path referenceFile = VANDREL_SOURCE_DIR "/tests/gear/reference/Reverbs.txt";

struct Case
{
    const char* id;
    const char* setting;
    std::vector<std::pair<const char*, float>> knobs;
    bool dryInput; // the slot gives the unit a dry input of its own
};
} // namespace

TEST (ReverbReference, SoundsAsRecorded)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const std::vector<std::pair<const char*, float>> springKnobs { { "drip", 8.0f }, { "howl", 7.5f }, { "dwell", 9.0f }, { "mix", 7.0f } };
    const std::vector<std::pair<const char*, float>> shimmerKnobs { { "shimmer", 8.0f }, { "decay", 3.0f }, { "mix", 7.0f } };
    const Case cases[] = {
        { "Plunli", "defaults", {}, false },
        { "Plunli", "moved", springKnobs, false },
        { "Grikros", "defaults", {}, false },
        { "Grikros", "moved", { { "drip", 2.0f }, { "howl", 3.0f }, { "dwell", 1.0f }, { "mix", 10.0f } }, false },
        { "Puvtis", "defaults", {}, false },
        { "Puvtis", "moved", springKnobs, true },
        { "ZQVerb", "defaults", {}, false },
        { "Grisfis", "defaults", {}, false },
        { "Grisfis", "moved", shimmerKnobs, false },
        { "Mikdax", "defaults", {}, false },
        { "Mikdax", "moved", shimmerKnobs, false },
    };

    for (const auto& c : cases)
        for (const double rate : { 44100.0, 96000.0 })
            for (const int block : { 16, 64, 4096 })
            {
                const auto name = std::string (c.id) + "_" + c.setting + "_" + std::to_string ((int) rate) + "_" + std::to_string (block);
                SCOPED_TRACE (name);

                auto unit = RadeRedavuvo2::builtInGearFactory().create (c.id);
                ASSERT_NE (unit, nullptr);
                vandrel::test::GearUnitRig rig (*unit);
                rig.prepare (rate, block);
                for (const auto& [id, value] : c.knobs)
                    rig.set (id, value);

                // 0.12 s of different noise on each side, its last third silent: the tail as well.
                const int length = (int) (0.12 * rate);
                auto render = vandrel::test::stereoNoise (length, 60u, 0.4f);
                render.clear (2 * length / 3, length - 2 * length / 3);

                // The dry input: louder noise of its own, so that the detector hears something else.
                auto dry = vandrel::test::stereoNoise (length, 70u, 0.9f);
                juce::dsp::AudioBlock<float> dryBlock (dry);
                for (int start = 0; start < length; start += block)
                {
                    const int n = std::min (block, length - start);
                    auto slice = dryBlock.getSubBlock ((size_t) start, (size_t) n);
                    juce::dsp::ProcessContextReplacing<float> dryContext (slice);
                    unit->dryContext = c.dryInput ? &dryContext : nullptr;
                    rig.run (render, start, n);
                }
                unit->dryContext = nullptr;
                EXPECT_TRUE (vandrel::test::matchesReference (referenceFile, name, render));
            }
}

// The shimmer pedals' splice points come from a cross-correlation peak: on a steady low tone neighbouring lags
// come closest to a tie, so half a second of 110 Hz (a few dozen splices per engine) holds the choice of each
// splice to the recorded one.
TEST (ReverbReference, ShimmerSplicesOnAToneAsRecorded)
{
    juce::ScopedJuceInitialiser_GUI juce;

    for (const char* id : { "Mikdax", "Grisfis" })
        for (const double rate : { 44100.0, 96000.0 })
        {
            const auto name = std::string (id) + "_tone_" + std::to_string ((int) rate) + "_64";
            SCOPED_TRACE (name);

            auto unit = RadeRedavuvo2::builtInGearFactory().create (id);
            ASSERT_NE (unit, nullptr);
            vandrel::test::GearUnitRig rig (*unit);
            rig.prepare (rate, 64);

            const int length = (int) (0.5 * rate);
            juce::AudioBuffer<float> render (2, length);
            for (int i = 0; i < length; ++i)
            {
                const double phase = 2.0 * juce::MathConstants<double>::pi * 110.0 * i / rate;
                render.setSample (0, i, (float) (0.4 * std::sin (phase)));
                render.setSample (1, i, (float) (0.4 * std::sin (phase + 1.0)));
            }
            for (int start = 0; start < length; start += 64)
                rig.run (render, start, std::min (64, length - start));
            EXPECT_TRUE (vandrel::test::matchesReference (referenceFile, name, render));
        }
}
