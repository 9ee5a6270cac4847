// One amp of each family built on the amp blocks (tube, filter, power amp, DC blocker, tone stack, the heads'
// stages) against renders recorded before their speed work: a fixed-chain amp on the standard channel, a
// core-based amp, three heads and two impulse-pair models, at their defaults and with every knob moved, at
// oversampling choices 0 to 2, 44.1 and 96 kHz, in host blocks of 16, 64 and 4096. The Kosdor 1959 has its
// own cases. The other core-based amps (the channel frames and voicings around the amp core) follow in a
// second table against the same file; a third table (its own file) adds the heaviest oversampling.

#include "gear/amps/core_based/Brovel.h"
#include "gear/amps/core_based/Mutzel.h"
#include "gear/amps/core_based/Nisrel.h"
#include "gear/amps/core_based/Prarsor.h"
#include "gear/amps/core_based/Spatla.h"
#include "gear/amps/core_based/Tultis.h"
#include "gear/amps/core_based/Vildar.h"
#include "gear/amps/fixed_chain/Hovdar.h"
#include "gear/amps/fixed_chain/Klanma.h"
#include "gear/amps/fixed_chain/Tovnis.h"
#include "gear/amps/heads/Brenvi.h"
#include "gear/amps/heads/Sitvik.h"
#include "gear/amps/heads/Tulvo.h"
#include "gear/impulse_pair/KorvaneProcessor.h"
#include "tests/support/GearUnitRig.h"
#include "tests/support/ReferenceRenders.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>

namespace
{
const std::filesystem::path referenceFile = VANDREL_SOURCE_DIR "/tests/gear/reference/AmpFamilies.txt";
const std::filesystem::path moreAmpsFile = VANDREL_SOURCE_DIR "/tests/gear/reference/MoreAmps.txt";

struct Unit
{
    const char* name;
    std::function<std::unique_ptr<GearProcessor>()> create;
    // A switch that selects the unit's other channel (empty: none), set in the "knobsLow" case.
    const char* otherChannelId;
    float otherChannelValue;
};

// Knobs at `position` (0..1 of their range); switches and the automation and trim parameters keep their values.
void moveKnobs (vandrel::test::GearUnitRig& rig, float position)
{
    auto* manager = rig.unit.getDirtManager();
    ASSERT_NE (manager, nullptr);
    for (const auto& id : manager->parameterIds)
    {
        if (id.startsWith ("Automation") || id.startsWith ("aux") || id == "power")
            continue;
        auto* parameter = manager->parameterState.getParameter (id);
        if (parameter != nullptr && parameter->getNumSteps() >= 100)
            parameter->setValueNotifyingHost (position);
    }
}

// Every unit at its defaults and with its knobs moved (the second setting on the other channel), at 44.1 and
// 96 kHz in host blocks of 16, 64 and 4096, against its recorded prints.
// withHeaviest adds a case at the defaults with the slot's oversampling choice 4.
void expectSoundAsRecorded (std::span<const Unit> units, const std::filesystem::path& file = referenceFile,
                            bool withHeaviest = false)
{
    struct Setting
    {
        const char* name;
        int oversampling;
        float knobs; // < 0: defaults
        bool otherChannel;
    };
    const Setting settings[] = { { "defaults", 0, -1.0f, false }, { "knobsHigh", 2, 0.8f, false }, { "knobsLow", 1, 0.25f, true },
                                 { "heaviest", 4, -1.0f, false } };

    for (const auto& u : units)
        for (const auto& s : std::span (settings).first (withHeaviest ? 4 : 3))
            for (const double rate : { 44100.0, 96000.0 })
                for (const int block : { 16, 64, 4096 })
                {
                    const auto name = std::string (u.name) + "_" + s.name + "_" + std::to_string ((int) rate) + "_"
                                    + std::to_string (block);
                    SCOPED_TRACE (name);

                    auto unit = u.create();
                    vandrel::test::GearUnitRig rig (*unit);
                    rig.oversamplingChoice = s.oversampling;
                    rig.prepare (rate, block);
                    if (s.knobs >= 0.0f)
                        moveKnobs (rig, s.knobs);
                    if (s.otherChannel && *u.otherChannelId != 0)
                        rig.set (u.otherChannelId, u.otherChannelValue);

                    // 60 ms of different noise on each side.
                    const int length = (int) (0.06 * rate);
                    auto render = vandrel::test::stereoNoise (length, 40u, 0.2f);
                    rig.runInBlocks (render, { block });
                    EXPECT_TRUE (vandrel::test::matchesReference (file, name, render));
                }
}
} // namespace

TEST (AmpFamiliesReference, SoundAsRecorded)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const Unit units[] = {
        { "Hovdar", [] { return std::make_unique<FixedChain::HovdarProcessor>(); }, "channel", 0.0f },
        { "Brovel", [] { return std::make_unique<CoreBased::BrovelProcessor>(); }, "channel", 0.0f },
        { "Brenvi", [] { return std::make_unique<BrenviProcessor>(); }, "ch", 0.0f },
        { "Tulvo", [] { return std::make_unique<TulvoProcessor>(); }, "channel", 0.0f },
        { "Sitvik", [] { return std::make_unique<SitvikProcessor>(); }, "channel", 0.0f },
        { "Skanfen", [] { return std::make_unique<KorvaneProcessor> ("Skanfen"); }, "", 0.0f },
        { "Rikvik", [] { return std::make_unique<KorvaneProcessor> ("Rikvik"); }, "", 0.0f },
    };
    expectSoundAsRecorded (units);
}

TEST (AmpFamiliesReference, CoreBasedAmpsSoundAsRecorded)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const Unit units[] = {
        { "NisrelMetal", [] { return std::make_unique<CoreBased::NisrelMetalProcessor>(); }, "", 0.0f },
        { "NisrelFunk", [] { return std::make_unique<CoreBased::NisrelFunkProcessor>(); }, "", 0.0f },
        { "Strusnar", [] { return std::make_unique<CoreBased::StrusnarProcessor>(); }, "channel", 1.0f },
        { "Vildar", [] { return std::make_unique<CoreBased::VildarProcessor>(); }, "", 0.0f },
        { "Tultis", [] { return std::make_unique<CoreBased::TultisProcessor>(); }, "channel", 0.0f },
    };
    expectSoundAsRecorded (units);
}

// The two fixed-chain amps that run their own chains and the core-based amps outside the tables above.
TEST (AmpFamiliesReference, MoreAmpsSoundAsRecorded)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const Unit units[] = {
        { "Klanma", [] { return std::make_unique<FixedChain::KlanmaProcessor>(); }, "orangeRedChannel", 0.0f },
        { "Tovnis", [] { return std::make_unique<FixedChain::TovnisProcessor>(); }, "channel", 2.0f },
        { "Spatla", [] { return std::make_unique<CoreBased::SpatlaProcessor>(); }, "boost", 1.0f },
        { "StimlexHeavy", [] { return std::make_unique<CoreBased::StimlexHeavyProcessor>(); }, "", 0.0f },
        { "Lutwen", [] { return std::make_unique<CoreBased::LutwenProcessor>(); }, "channel", 1.0f },
        { "Slisper", [] { return std::make_unique<CoreBased::SlisperProcessor>(); }, "channel", 1.0f },
    };
    expectSoundAsRecorded (units, moreAmpsFile, true);
}
