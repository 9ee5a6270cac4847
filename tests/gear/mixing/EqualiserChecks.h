#pragma once

// Checks every mixing equaliser shares: finite sound everywhere, mono blocks, and an allocation-free audio
// thread. `make` builds a fresh unit; `setUp` moves its knobs through a GearUnitRig.

#include "gear/GearCatalogue.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/GearUnitRig.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

namespace vandrel::test
{
template <typename Unit>
std::unique_ptr<Unit> makeEqualiser (const char* catalogueName)
{
    auto unit = RadeRedavuvo2::builtInGearFactory().create (catalogueName);
    auto* typed = dynamic_cast<Unit*> (unit.get());
    EXPECT_NE (typed, nullptr) << catalogueName;
    unit.release();
    return std::unique_ptr<Unit> (typed);
}

// Every rate, "dvoversampling" 0..3, mono and stereo, blocks of 1, 64 and 512: four thousand samples of
// full-scale noise stay finite.
template <typename Make, typename SetUp>
void expectFiniteEverywhere (Make&& make, std::initializer_list<double> rates, SetUp&& setUp)
{
    for (double rate : rates)
        for (int stages = 0; stages <= 3; ++stages)
            for (int channels : { 1, 2 })
                for (int blockSize : { 1, 64, 512 })
                {
                    auto unit = make();
                    GearUnitRig rig (*unit);
                    rig.prepare (rate, 512, channels);
                    rig.set ("dvoversampling", (float) stages);
                    setUp (rig);
                    auto buffer = noiseBuffer (channels, 4096, 1.0f, 7);
                    rig.runInBlocks (buffer, { blockSize });
                    for (int ch = 0; ch < channels; ++ch)
                        for (int i = 0; i < 4096; ++i)
                            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)))
                                << rate << " Hz, " << stages << " stages, " << channels << " channels, blocks of " << blockSize;
                }
}

// Twelve blocks, each after the changes `step` makes (and a stage switch every four), allocate nothing.
template <typename Unit, typename Step>
void expectNoAllocationWhilePlaying (Unit& unit, Step&& step)
{
    if (! AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";
    GearUnitRig rig (unit);
    rig.prepare (48000.0, 512);
    auto buffer = noiseBuffer (2, 512, 0.3f);
    rig.run (buffer);
    for (int n = 0; n < 12; ++n)
    {
        step (rig, n);
        rig.set ("dvoversampling", (float) (n / 4));
        EXPECT_NO_ALLOCATION (rig.run (buffer));
    }
}

// A mono block runs only the channel-0 equaliser: channel 1's keeps its state (its copy before the block and
// after it play alike).
template <typename Unit>
void expectMonoLeavesChannelOne (Unit& unit, GearUnitRig& rig)
{
    rig.playNoise (4, 256);
    const auto before = unit.getEqualiser (1);
    auto mono = noiseBuffer (1, 256, 0.5f, 3);
    rig.run (mono);
    auto a = before, b = unit.getEqualiser (1);
    for (float x : uniformNoise (512, 5, 0.5f))
        ASSERT_EQ (a.processSample (x), b.processSample (x));
}
} // namespace vandrel::test
