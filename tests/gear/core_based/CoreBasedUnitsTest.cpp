// What every core-based amp unit shares, run on each registered unit: bounded output at every rate, choice,
// channel count and block length; the power switch; mono against dual mono; block splits; construction and
// destruction; allocation-free audio work; the panel.

#include "gear/GearLayoutTable.h"
#include "tests/gear/core_based/CoreBasedRig.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace vandrel::test::core_based;
using vandrel::test::GearUnitRig;

namespace
{
struct CoreBasedUnitsTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

// The knob ids of a unit: every float parameter of its own list.
juce::StringArray knobsOf (GearProcessor& unit)
{
    juce::StringArray knobs;
    auto& manager = *unit.getDirtManager();
    for (auto& id : manager.parameterIds)
        if (auto* p = manager.parameterState.getParameter (id);
            p != nullptr && dynamic_cast<juce::AudioParameterFloat*> (p) != nullptr && p->getNormalisableRange().end == 10.0f)
            knobs.add (id);
    return knobs;
}

// The switches of a unit other than "power": every int parameter of its own list, with its largest value.
std::vector<std::pair<juce::String, int>> switchesOf (GearProcessor& unit)
{
    std::vector<std::pair<juce::String, int>> switches;
    auto& manager = *unit.getDirtManager();
    for (auto& id : manager.parameterIds)
        if (auto* p = dynamic_cast<juce::AudioParameterInt*> (manager.parameterState.getParameter (id)); p != nullptr && id != "power")
            switches.emplace_back (id, p->getRange().getEnd());
    return switches;
}

float peakOf (const juce::AudioBuffer<float>& buffer, bool& finite)
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float v = buffer.getSample (ch, i);
            finite = finite && std::isfinite (v);
            peak = std::max (peak, std::abs (v));
        }
    return peak;
}
} // namespace

// A 0.5 sine through every rate, choice (0..3 for the amps, 0..4 for the bass units), channel count and host
// block length stays finite and below 100.
// The choices follow one another in one unit: each plays its predecessor's fade-out (0.2 s at the old factor;
// 50 ms in the bass units),
// its switch and the start of its fade-in. One-sample blocks come from a host prepared for 64: the switches
// play in blocks of 64, then 128 one-sample blocks at the new factor (a zero-latency convolution prepared for
// one sample costs a full pass per sample).
TEST_F (CoreBasedUnitsTest, EveryRateChoiceChannelCountAndBlockLengthStaysBounded)
{
    for (const char* name : everyUnit())
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            for (int numChannels : { 1, 2 })
                for (int blockLength : { 1, 64, 512 })
                {
                    auto unit = make (name);
                    GearUnitRig rig (*unit);
                    const int prepared = std::max (blockLength, 64);
                    rig.prepare (rate, prepared, numChannels);
                    juce::AudioBuffer<float> switching (numChannels, prepared), playing (numChannels, blockLength);
                    long position = 0;

                    for (int choice = 0; choice <= largestChoice (*unit); ++choice)
                    {
                        bool finite = true;
                        float peak = 0.0f;
                        const auto watch = [&] (const juce::AudioBuffer<float>& out) { peak = std::max (peak, peakOf (out, finite)); };

                        rig.oversamplingChoice = choice;
                        for (int n = 0; factorInUse (*unit) != choice && n < (int) (0.25 * rate); n += prepared)
                            playSine (rig, switching, position, 1, watch);
                        playSine (rig, playing, position, blockLength == 1 ? 128 : (int) (0.02 * rate) / blockLength + 1, watch);

                        EXPECT_EQ (factorInUse (*unit), choice) << name;
                        EXPECT_TRUE (finite && peak < 100.0f) << name << " " << rate << " Hz, choice " << choice << ", "
                                                              << numChannels << " channels, blocks of " << blockLength
                                                              << ": peak " << peak;
                    }
                }
}

// Knobs at their ends, at the largest factor, with a loud input.
TEST_F (CoreBasedUnitsTest, KnobExtremesStayBounded)
{
    for (const char* name : everyUnit())
        for (int channel : { 0, 1 })
            for (float knob : { 0.0f, 10.0f })
            {
                auto unit = make (name);
                GearUnitRig rig (*unit);
                rig.oversamplingChoice = 3;
                rig.prepare (48000.0, 256);
                for (auto& id : knobsOf (*unit))
                    rig.set (id, knob);
                setChannel (rig, (float) channel);

                juce::AudioBuffer<float> buffer (2, 256);
                long position = 0;
                bool finite = true;
                float peak = 0.0f;
                playSine (rig, buffer, position, 100, [&] (const juce::AudioBuffer<float>& out)
                          { peak = std::max (peak, peakOf (out, finite)); });
                EXPECT_TRUE (finite && peak < 100.0f) << name << " channel " << channel << " knobs " << knob << ": " << peak;
            }
}

TEST_F (CoreBasedUnitsTest, PowerOffLeavesTheBlockBitIdentical)
{
    for (const char* name : everyUnit())
    {
        auto unit = make (name);
        GearUnitRig rig (*unit);
        rig.prepare (48000.0, 512);
        const float playing = vandrel::test::peakOf (rig.playNoise (4));
        ASSERT_GT (playing, 0.0f) << name;

        rig.set ("power", 0.0f);
        for (int block = 0; block < 3; ++block)
        {
            auto input = vandrel::test::noiseBuffer (2, 512, 0.5f, 40u + (unsigned) block);
            auto output = input;
            rig.run (output);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << name;
        }

        rig.set ("power", 1.0f);
        EXPECT_GT (vandrel::test::peakOf (rig.playNoise (2)), 0.2f * playing) << name;
    }
}

// A mono block runs core 0 and the first element of every pair: the left of the same signal in stereo.
TEST_F (CoreBasedUnitsTest, MonoEqualsTheLeftOfDualMono)
{
    for (const char* name : everyUnit())
        for (int choice : { 0, 2 })
        {
            auto mono = make (name), stereo = make (name);
            GearUnitRig monoRig (*mono), stereoRig (*stereo);
            monoRig.oversamplingChoice = stereoRig.oversamplingChoice = choice;
            monoRig.prepare (48000.0, 256, 1);
            stereoRig.prepare (48000.0, 256, 2);

            juce::AudioBuffer<float> one (1, 256), two (2, 256);
            long monoPosition = 0, stereoPosition = 0;
            for (int block = 0; block < 60; ++block)
            {
                playSine (monoRig, one, monoPosition, 1, [] (auto&) {});
                playSine (stereoRig, two, stereoPosition, 1, [] (auto&) {});
                for (int i = 0; i < 256; ++i)
                    ASSERT_EQ (one.getSample (0, i), two.getSample (0, i)) << name << " choice " << choice << " block " << block;
            }
        }
}

// The output does not depend on how the host cuts the blocks: the prepared maximum, single samples and an
// uneven split agree to within float rounding of the partitioned convolution in front of the cores, which
// the high-gain channels raise to about 1e-5 of full scale.
TEST_F (CoreBasedUnitsTest, BlockSplitDoesNotChangeTheOutput)
{
    const vandrel::test::BlockSplitCheck check { .maximumBlock = 256, .settleBlocks = 70, .length = 1024, .tolerance = 1e-4f };
    for (const char* name : everyUnit())
        for (int choice : { 0, 1 })
            vandrel::test::expectSameOutputForEveryBlockSplit ([name] { return make (name); }, choice, check, name);
}

// Under the sanitizers: each unit built, prepared, played and freed ten times.
TEST_F (CoreBasedUnitsTest, TenConstructionsAndDestructionsAreClean)
{
    for (const char* name : everyUnit())
        for (int i = 0; i < 10; ++i)
        {
            auto unit = make (name);
            GearUnitRig rig (*unit);
            rig.oversamplingChoice = i % 4;
            rig.prepare (i % 2 == 0 ? 44100.0 : 96000.0, 128);
            setChannel (rig, (float) (i % 2));
            rig.playNoise (3, 128);
        }
}

TEST_F (CoreBasedUnitsTest, AudioWorkParameterDeliveryAndSwitchesDoNotAllocate)
{
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";

    for (const char* name : everyUnit())
    {
        auto unit = make (name);
        GearUnitRig rig (*unit);
        rig.prepare (48000.0, 512);
        auto buffer = vandrel::test::noiseBuffer (2, 512, 0.3f);
        rig.run (buffer);

        const auto knobs = knobsOf (*unit);
        const auto switches = switchesOf (*unit);
        for (int step = 0; step < 60; ++step)
        {
            // Knobs, power, a channel request, every other switch and a new oversampling choice (some outside the
            // table), delivered and played; the choices change often enough that several factor switches happen
            // in between.
            for (auto& id : knobs)
                rig.set (id, (float) ((step * 3) % 11));
            rig.set ("power", step % 13 == 6 ? 0.0f : 1.0f);
            if (step % 10 == 0)
                setChannel (rig, (float) ((step / 10) % 2));
            if (step % 7 == 3)
                for (const auto& [id, largest] : switches)
                    rig.set (id, (float) ((step / 7) % (largest + 1)));
            rig.oversamplingChoice = (step / 5) % 6 - 1;

            EXPECT_NO_ALLOCATION (rig.run (buffer));
        }
        EXPECT_NO_ALLOCATION (unit->setAutomationValue (1, 0.5f));
    }
}

// Every widget lies inside the 922 x 518 panel and none covers another; every one is unbound ("parameter" empty).
TEST_F (CoreBasedUnitsTest, PanelsKeepTheirWidgetsInsideAndApart)
{
    for (const char* name : everyUnit())
    {
        auto unit = make (name);
        auto xml = juce::parseXML (unit->getGuiXml());
        ASSERT_NE (xml, nullptr) << name;
        EXPECT_TRUE (xml->hasTagName ("Components"));

        std::vector<juce::Rectangle<float>> widgets;
        for (auto* e : xml->getChildIterator())
        {
            const juce::Rectangle<float> r ((float) e->getDoubleAttribute ("x"), (float) e->getDoubleAttribute ("y"),
                                            (float) e->getDoubleAttribute ("w"), (float) e->getDoubleAttribute ("h"));
            EXPECT_TRUE (e->hasAttribute ("parameter") && e->getStringAttribute ("parameter").isEmpty()) << name;
            if (e->hasTagName ("background"))
            {
                EXPECT_EQ (r, juce::Rectangle<float> (0, 0, 922, 518)) << name;
                continue;
            }
            EXPECT_TRUE (juce::Rectangle<float> (0, 0, 922, 518).contains (r)) << name << " " << e->getStringAttribute ("id");
            for (const auto& other : widgets)
                EXPECT_FALSE (other.intersects (r)) << name << " " << e->getStringAttribute ("id");
            widgets.push_back (r);
        }
        EXPECT_FALSE (widgets.empty()) << name;
    }
}
