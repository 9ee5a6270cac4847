// Second-generation models against renders recorded before their speed work: the one-stage knee-clipper
// models (a bass amp and pedals of both knees) and the many-stage amps, at their defaults and with every
// knob moved, at oversampling choices 0, 2 and 4, 44.1 and 96 kHz, in host blocks of 16, 64 and 4096.
// (Skanfen and Rikvik have their own cases among the amp families.)

#include "gear/impulse_pair/KorvaneProcessor.h"
#include "tests/support/GearUnitRig.h"
#include "tests/support/ReferenceRenders.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

namespace
{
const std::filesystem::path referenceFile = VANDREL_SOURCE_DIR "/tests/gear/reference/KorvaneModels.txt";

// Knobs at `position` (0..1 of their range); the power switch stays on.
void moveKnobs (vandrel::test::GearUnitRig& rig, float position)
{
    for (const char* id : { "gain", "presence", "depth", "master", "bass", "mid", "treble" })
        rig.set (id, 10.0f * position);
}
} // namespace

TEST (KorvaneReference, ModelsSoundAsRecorded)
{
    juce::ScopedJuceInitialiser_GUI juce;

    struct Setting
    {
        const char* name;
        int oversampling;
        float knobs; // < 0: defaults
    };
    const Setting settings[] = { { "defaults", 0, -1.0f }, { "knobsHigh", 4, 0.9f }, { "knobsLow", 2, 0.2f } };

    for (const char* model : { "Himli", "Gusvo", "Kavsel", "Brivgar", "Numro", "Pumli", "Gremgan", "Skosnok" })
        for (const auto& s : settings)
            for (const double rate : { 44100.0, 96000.0 })
                for (const int block : { 16, 64, 4096 })
                {
                    const auto name = std::string (model) + "_" + s.name + "_" + std::to_string ((int) rate) + "_"
                                    + std::to_string (block);
                    SCOPED_TRACE (name);

                    KorvaneProcessor unit (model);
                    ASSERT_NE (unit.getModel(), nullptr);
                    vandrel::test::GearUnitRig rig (unit);
                    rig.oversamplingChoice = s.oversampling;
                    rig.prepare (rate, block);
                    if (s.knobs >= 0.0f)
                        moveKnobs (rig, s.knobs);

                    // 40 ms of different noise on each side.
                    const int length = (int) (0.04 * rate);
                    auto render = vandrel::test::stereoNoise (length, 60u, 0.2f);
                    rig.runInBlocks (render, { block });
                    EXPECT_TRUE (vandrel::test::matchesReference (referenceFile, name, render));
                }
}
