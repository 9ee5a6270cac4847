#include "gear/mixing/Barlum.h"
#include "tests/gear/mixing/EqualiserChecks.h"

#include <gtest/gtest.h>

using namespace vandrel::test;
using ModellingDSP::BrastokDSP::BarlumEqualiser;

namespace
{
struct Barlum : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;

    std::unique_ptr<BarlumProcessor> make() { return makeEqualiser<BarlumProcessor> ("BarlumEQ"); }
};

// The frequency (Hz) at the largest magnitude of an equaliser's impulse response.
float peakFrequency (BarlumEqualiser eq, double rate)
{
    constexpr int order = 15, size = 1 << order;
    std::vector<float> data (2 * size, 0.0f);
    for (int i = 0; i < size; ++i)
        data[(size_t) i] = eq.processSample (i == 0 ? 1.0f : 0.0f);
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());
    const auto top = std::max_element (data.begin() + 1, data.begin() + size / 2);
    return (float) ((double) std::distance (data.begin(), top) * rate / size);
}
} // namespace

TEST_F (Barlum, NamesAndFrequencyLines)
{
    auto unit = make();
    EXPECT_EQ (unit->getName(), "Barlum EQ");
    EXPECT_EQ (unit->getPackName(), "BARLUM EQ");
    EXPECT_FALSE (unit->hasMeter());
    EXPECT_TRUE (unit->hasDrovaskMenu());
    EXPECT_EQ (unit->getDirtManager()->parameterState.state.getType().toString(), "BarlumEQ");
    EXPECT_NEAR (BarlumProcessor::frequencyFactor (0, 150.0f), 1.00474f, 1e-5f);

    // Bands 3 and 4 shelve 0.72 lower than they bell; band 4 reaches 22 kHz; bands 1 and 4 shelve.
    const auto& eq = unit->getEqualiser (1);
    EXPECT_EQ (eq.bands[2].frequencyScale, 0.72f);
    EXPECT_EQ (eq.bands[3].maximumFrequency, 22000.0f);
    EXPECT_EQ (eq.bands[2].maximumFrequency, 12000.0f);
    const bool shelves[] = { true, false, false, true };
    for (size_t b = 0; b < 4; ++b)
    {
        EXPECT_EQ (eq.bands[b].shelf, shelves[b]) << b;
        EXPECT_EQ (eq.bands[b].bellShape.position, 0.5f) << b;
    }
    // Band 1 keeps its stored frequencies until "frequency1" moves.
    EXPECT_NEAR (eq.bands[0].bellShape.sets[0].chains[1].record (0).frequency, 179.177, 1e-3);
    EXPECT_NEAR (eq.bands[1].bellShape.sets[0].chains[1].record (0).frequency, 179.177 * BarlumProcessor::frequencyFactor (1, 560.0f), 1e-2);
}

// Every "db" at 0: the equalisers return the input bit for bit, whatever the other controls say.
TEST_F (Barlum, FlatAtZeroGain)
{
    auto unit = make();
    GearUnitRig rig (*unit);
    rig.prepare (48000.0, 512);
    for (const char* id : { "bandwidth1", "bandwidth3" })
        rig.set (id, 25.0f);
    rig.set ("frequency2", 3000.0f);
    rig.set ("shelf3", 1.0f);
    unit->deliverPendingParameterChanges();
    for (int ch : { 0, 1 })
    {
        auto eq = unit->getEqualiser (ch);
        for (float x : uniformNoise (4096, 4, 0.8f))
            ASSERT_EQ (eq.processSample (x), x);
    }
}

// One band at "db" 1 with its shelf off: the bell peaks near 180, 679, 1,732 and 3,096 Hz at the default
// frequencies (band 1's after "frequency1" reaches its default).
TEST_F (Barlum, BellCentresAtTheDefaultFrequencies)
{
    const float centres[] = { 180.0f, 679.0f, 1732.0f, 3096.0f };
    for (int band = 1; band <= 4; ++band)
    {
        auto unit = make();
        GearUnitRig rig (*unit);
        rig.prepare (48000.0, 512);
        const auto n = juce::String (band);
        rig.set ("db" + n, 1.0f);
        rig.set ("shelf" + n, 0.0f);
        unit->parameterChanged ("frequency1", 150.0f);
        unit->deliverPendingParameterChanges();
        EXPECT_NEAR (peakFrequency (unit->getEqualiser (0), 48000.0), centres[band - 1], 0.03f * centres[band - 1]) << "band " << band;
    }
}

// A mono block runs only the channel-0 equaliser; the channel-1 equaliser keeps its state.
TEST_F (Barlum, MonoBlocksLeaveTheSecondEqualiser)
{
    auto unit = make();
    GearUnitRig rig (*unit);
    rig.prepare (44100.0, 256);
    rig.set ("db2", 0.8f);
    expectMonoLeavesChannelOne (*unit, rig);
}

// Every rate, stage count, channel count and block size plays finite sound with the bands moved; the audio
// thread's work (blocks, band changes, a stage switch) never allocates.
TEST_F (Barlum, FiniteEverywhereAndNoAllocation)
{
    expectFiniteEverywhere ([this] { return make(); }, { 44100.0, 48000.0, 96000.0 }, [] (GearUnitRig& rig)
    {
        for (int b = 1; b <= 4; ++b)
        {
            rig.set ("db" + juce::String (b), b % 2 == 0 ? -1.0f : 0.6f);
            rig.set ("bandwidth" + juce::String (b), 30.0f * (float) b);
        }
        rig.set ("frequency4", 27000.0f);
    });

    auto unit = make();
    expectNoAllocationWhilePlaying (*unit, [] (GearUnitRig& rig, int step)
    {
        rig.set ("db3", step % 2 == 0 ? 0.9f : -0.4f);
        rig.set ("frequency3", 500.0f + 700.0f * (float) step);
        rig.set ("bandwidth1", 8.0f * (float) step);
    });
}
