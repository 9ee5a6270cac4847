// The cabinet loader with the default cabinet against renders recorded before its convolution and output
// stages were made faster: the same sound at 44.1 and 96 kHz, in host blocks of 16, 64 and 4096, at its
// defaults and with the microphone, room, Impact and output filters moved.

#include "cabinet/CabLoaderProcessor.h"
#include "tests/support/GearUnitRig.h"
#include "tests/support/ReferenceRenders.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

namespace
{
const std::filesystem::path referenceFile = VANDREL_SOURCE_DIR "/tests/cabinet/reference/CabLoader.txt";

struct Setting
{
    const char* name;
    std::vector<std::pair<const char*, float>> values;
};
} // namespace

TEST (CabLoaderReference, SoundsAsRecorded)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const Setting settings[] = {
        { "default", {} },
        { "moved", { { "x", 0.6f }, { "y", 0.4f }, { "mic", 4 }, { "room", 30 }, { "impact", 60 }, { "impactalgo", 3 },
                     { "lowpass", 6000 }, { "highpass", 120 }, { "pan", 20 } } },
    };

    for (const auto& setting : settings)
        for (const double rate : { 44100.0, 96000.0 })
            for (const int block : { 16, 64, 4096 })
            {
                const auto name = std::string (setting.name) + "_" + std::to_string ((int) rate) + "_" + std::to_string (block);
                SCOPED_TRACE (name);

                // Set before the first prepare, which renders the default cabinet with them; offline, so the
                // response is installed in line and every run plays the same samples.
                CabLoaderProcessor unit;
                unit.setNonRealtime (true);
                vandrel::test::GearUnitRig rig (unit);
                for (const auto& [id, value] : setting.values)
                    rig.set (id, value);
                unit.deliverPendingParameterChanges();
                rig.prepare (rate, block);

                // 0.25 s of different noise on each side, from the start of the fade-in.
                const int length = (int) (0.25 * rate);
                auto render = vandrel::test::stereoNoise (length, 30u, 0.25f);
                rig.runInBlocks (render, { block });
                EXPECT_EQ (unit.internal.processing.regenerationsPosted.load(), 0);
                EXPECT_TRUE (vandrel::test::matchesReference (referenceFile, name, render));
            }
}
