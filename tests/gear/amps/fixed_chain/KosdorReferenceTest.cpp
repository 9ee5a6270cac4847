// The Kosdor 1959 against renders recorded from the chain before its speed work: a few knob settings and
// oversampling choices at 44.1 and 96 kHz, in host blocks of 16, 64 and 4096.

#include "gear/amps/fixed_chain/Kosdor.h"
#include "tests/support/GearUnitRig.h"
#include "tests/support/ReferenceRenders.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

namespace
{
// VANDREL_SOURCE_DIR has to expand to a string literal, because it is joined to the path behind it
// at compile time.
const std::filesystem::path referenceFile = VANDREL_SOURCE_DIR "/tests/gear/reference/Kosdor1959.txt";

struct Setting
{
    const char* name;
    int oversampling;
    // The list only refers to its values; they live as long as the settings array that is
    // initialised with them, so a Setting copied out must not outlive it.
    std::initializer_list<std::pair<const char*, float>> knobs;
};
} // namespace

TEST (KosdorReference, SoundsAsRecorded)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const Setting settings[] = {
        { "defaults", 0, {} },
        { "cranked", 2, { { "gain", 10.0f }, { "bass", 10.0f }, { "mid", 0.0f }, { "treble", 10.0f }, { "presence", 10.0f }, { "master", 8.0f } } },
        { "clean", 1, { { "gain", 1.5f }, { "mid", 7.0f }, { "presence", 2.0f }, { "master", 3.0f } } },
    };

    for (const auto& s : settings)
        for (const double rate : { 44100.0, 96000.0 })
            for (const int block : { 16, 64, 4096 })
            {
                // The key of the recorded render, for example "cranked_96000_64"; renaming a
                // setting or changing a rate or block size asks for another key.
                const auto name = std::string (s.name) + "_" + std::to_string ((int) rate) + "_" + std::to_string (block);
                SCOPED_TRACE (name);

                // A new unit for each of the 18 combinations, so no knob or filter tail carries
                // over into the next render.
                FixedChain::KosdorProcessor unit;
                vandrel::test::GearUnitRig rig (unit);
                rig.oversamplingChoice = s.oversampling;
                rig.prepare (rate, block);
                for (const auto& [id, value] : s.knobs)
                    rig.set (id, value);

                // 0.1 s of different noise on each side.
                const int length = (int) (0.1 * rate);
                auto render = vandrel::test::stereoNoise (length, 30u, 0.2f);
                rig.runInBlocks (render, { block });
                EXPECT_TRUE (vandrel::test::matchesReference (referenceFile, name, render));
            }
}
