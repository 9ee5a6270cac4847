// The drive pedals (every shaper mode of the clipping stage, the impulse pairs, the tone stack, the dry mix),
// the bass drive units and the rack compressors against renders recorded before their speed work: at their
// defaults, with every knob up at the slot's 4x and with every knob down and every switch flipped at 2x,
// 44.1 and 96 kHz, in host blocks of 16, 64 and 4096. The rack compressors' own oversampler runs at its
// largest setting in the knobs-up case (their defaults are in the mixing units' references).

#include "gear/GearCatalogue.h"
#include "tests/support/GearUnitRig.h"
#include "tests/support/ReferenceRenders.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

namespace
{
// One file per unit: each comparison reads its unit's file whole.
std::filesystem::path referenceFile (const char* id)
{
    return std::filesystem::path (VANDREL_SOURCE_DIR "/tests/gear/reference/drive") / (std::string (id) + ".txt");
}

bool isSwitch (const juce::RangedAudioParameter& p) { return p.getNumSteps() == 2; }

// Knobs at `position` (0..1 of their range); with `flipSwitches` every two-state switch but "power" flipped.
// The slot's parameters (automation, aux, "dv...") keep their values.
void moveControls (vandrel::test::GearUnitRig& rig, float position, bool flipSwitches)
{
    auto* manager = rig.unit.getDirtManager();
    ASSERT_NE (manager, nullptr);
    for (const auto& id : manager->parameterIds)
    {
        if (id.startsWith ("Automation") || id.startsWith ("aux") || id.startsWith ("dv") || id == "power")
            continue;
        auto* parameter = manager->parameterState.getParameter (id);
        if (parameter == nullptr)
            continue;
        if (parameter->getNumSteps() >= 100)
            parameter->setValueNotifyingHost (position);
        else if (flipSwitches && isSwitch (*parameter))
            parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
    }
}
} // namespace

class DrivePedalReference : public ::testing::TestWithParam<const char*>
{
};

TEST_P (DrivePedalReference, SoundsAsRecorded)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const char* id = GetParam();

    struct Setting
    {
        const char* name;
        int oversampling;
        float knobs; // < 0: defaults
        bool flipSwitches;
    };
    const Setting settings[] = { { "defaults", 0, -1.0f, false }, { "knobsHigh", 2, 0.8f, false }, { "knobsLow", 1, 0.2f, true } };

    for (const auto& s : settings)
        for (const double rate : { 44100.0, 96000.0 })
            for (const int block : { 16, 64, 4096 })
            {
                const auto name = std::string (s.name) + "_" + std::to_string ((int) rate) + "_" + std::to_string (block);
                SCOPED_TRACE (name);

                auto unit = RadeRedavuvo2::builtInGearFactory().create (id);
                ASSERT_NE (unit, nullptr);
                vandrel::test::GearUnitRig rig (*unit);
                rig.oversamplingChoice = s.oversampling;
                const bool ownOversampler = unit->getDirtManager()->parameterState.getParameter ("dvoversampling") != nullptr;
                if (ownOversampler && s.knobs > 0.5f)
                    rig.set ("dvoversampling", 3.0f); // before prepare: no fade
                unit->deliverPendingParameterChanges();
                rig.prepare (rate, block);
                if (s.knobs >= 0.0f)
                    moveControls (rig, s.knobs, s.flipSwitches);

                // 60 ms of different noise on each side, quiet then loud (the compressors attack mid-way).
                const int length = (int) (0.06 * rate);
                auto render = vandrel::test::stereoNoise (length, 60u, 0.4f);
                render.applyGain (0, length / 2, 0.1f);
                rig.runInBlocks (render, { block });
                EXPECT_TRUE (vandrel::test::matchesReference (referenceFile (id), name, render));
            }
}

INSTANTIATE_TEST_SUITE_P (Units, DrivePedalReference,
                          ::testing::Values ("Zefen", "Kutvard", "Numlen", "Klilri", "Femvo", "Vrivrik", "FlogarDistortion",
                                             "SPELZORBoost", "SPELZOROverdrive", "SPELZORDistortion", "Sletvan", "SletvanX",
                                             "Screamer", "REMNEL", "SLEKUS", "Compressor", "CompressorRed"),
                          [] (const auto& info) { return std::string (info.param); });
