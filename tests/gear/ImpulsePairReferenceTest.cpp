// Impulse-pair units that the amp references leave out, against renders recorded before the pair moved off
// the framework's convolution engines: the Drokzel's drive channel (its pair normalised on load) and a
// Spelzor pedal, at 44.1 and 96 kHz, in host blocks of 16, 64 and 4096.

#include "gear/amps/fixed_chain/Drokzel.h"
#include "gear/effects/Spelzor.h"
#include "tests/support/GearUnitRig.h"
#include "tests/support/ReferenceRenders.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
const std::filesystem::path referenceFile = VANDREL_SOURCE_DIR "/tests/gear/reference/ImpulsePairs.txt";
} // namespace

TEST (ImpulsePairReference, SoundsAsRecorded)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const std::pair<const char*, std::function<std::unique_ptr<GearProcessor>()>> units[] = {
        { "Drokzel", [] { return std::make_unique<FixedChain::DrokzelProcessor>(); } },
        { "SpelzorOverdrive", [] { return std::make_unique<Effects::SpelzorOverdriveProcessor>(); } },
    };

    for (const auto& [unitName, create] : units)
        for (const double rate : { 44100.0, 96000.0 })
            for (const int block : { 16, 64, 4096 })
            {
                const auto name = std::string (unitName) + "_" + std::to_string ((int) rate) + "_" + std::to_string (block);
                SCOPED_TRACE (name);

                auto unit = create();
                vandrel::test::GearUnitRig rig (*unit);
                rig.prepare (rate, block);

                // 60 ms of different noise on each side.
                const int length = (int) (0.06 * rate);
                auto render = vandrel::test::stereoNoise (length, 50u, 0.2f);
                rig.runInBlocks (render, { block });
                EXPECT_TRUE (vandrel::test::matchesReference (referenceFile, name, render));
            }
}
