// The chain compressors (mixing and rack), the de-esser, the tube-channel units and the units with the
// dynamics shaper against renders recorded before their speed work: their defaults and their own
// oversampler at 4x, 44.1 and 96 kHz, in host blocks of 16, 64 and 4096.

#include "gear/GearCatalogue.h"
#include "tests/support/GearUnitRig.h"
#include "tests/support/ReferenceRenders.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

namespace
{
const std::filesystem::path referenceFile = VANDREL_SOURCE_DIR "/tests/gear/reference/MixingUnits.txt";

// Trusdar's compressors hold their gain-domain envelopes in dB from sample to sample, where the recorded
// code took them through the level and back (log10, then pow) every sample. That round trip moved the
// envelope by a few float steps, and the feedback detector carries such steps into the output: the worst
// print value lies -84.2 dB of the peak from the recording (44.1 and 96 kHz, 1x and 4x), so -83 dB.
double toleranceDbFor (const std::string& id)
{
    return id == "Trusdar" ? -83.0 : -100.0;
}
} // namespace

TEST (MixingReference, SoundsAsRecorded)
{
    juce::ScopedJuceInitialiser_GUI juce;

    for (const char* id : { "Trusdar", "Spura", "Savper", "Trekmar", "Compressor", "CompressorRed", "Deessor", "Nuvnel",
                            "Kliklis", "GrorvenTape", "ChannelLivrix", "BarlumEQ", "Kadun", "Krastis", "Rotlan", "Vraksel" })
        for (const int stages : { 0, 2 })
            for (const double rate : { 44100.0, 96000.0 })
                for (const int block : { 16, 64, 4096 })
                {
                    const auto name = std::string (id) + "_x" + std::to_string (1 << stages) + "_" + std::to_string ((int) rate) + "_"
                                    + std::to_string (block);
                    SCOPED_TRACE (name);

                    auto unit = RadeRedavuvo2::builtInGearFactory().create (id);
                    ASSERT_NE (unit, nullptr);
                    vandrel::test::GearUnitRig rig (*unit);
                    if (unit->getDirtManager()->parameterState.getParameter ("dvoversampling") == nullptr)
                    {
                        if (stages > 0)
                            continue;
                    }
                    else
                    {
                        rig.set ("dvoversampling", (float) stages); // before prepare: no fade
                    }
                    unit->deliverPendingParameterChanges();
                    rig.prepare (rate, block);

                    // 0.1 s of different noise on each side, quiet then loud: the detectors attack mid-way.
                    const int length = (int) (0.1 * rate);
                    auto render = vandrel::test::stereoNoise (length, 50u, 0.5f);
                    render.applyGain (0, length / 2, 0.05f);
                    rig.runInBlocks (render, { block });
                    EXPECT_TRUE (vandrel::test::matchesReference (referenceFile, name, render, toleranceDbFor (id)));
                }
}
