// The rack chorus: its knobs on the blocks' settings, the right channel's phase offset, mono.

#include "gear/effects/RackChorus.h"
#include "tests/support/AudioCompare.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

using ModellingDSP::BrastokDSP::ChorusParam;
using namespace vandrel::test;

namespace
{
struct RackChorus : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

struct LawCase
{
    const char* id;
    float value;
    int block;
    ChorusParam setting;
    float expected;
    float tolerance;
};
} // namespace

// Every case on a fresh unit, changed through its manager, then prepared so the blocks' glides have ended.
TEST_F (RackChorus, KnobLaws)
{
    const LawCase cases[] = {
        { "rate", 0.0f, 0, ChorusParam::rate, 0.0f, 0.0f },
        { "rate", 5.0f, 1, ChorusParam::rate, 3.83f, 1e-4f },
        { "rate", 10.0f, 0, ChorusParam::rate, 18.0f, 1e-5f },
        { "width", 10.0f, 1, ChorusParam::lfoOffset, 0.8f, 1e-7f },
        { "width", 10.0f, 0, ChorusParam::lfoOffset, 0.0f, 0.0f },
        { "width", 5.0f, 1, ChorusParam::lfoOffset, 0.4f, 1e-7f },
        { "level", 3.0f, 0, ChorusParam::mix, 0.3f, 1e-7f },
        { "eq", 8.0f, 1, ChorusParam::tone, 0.8f, 1e-7f },
        { "depth", 2.0f, 0, ChorusParam::depth, 0.2f, 1e-7f },
        { "shape", 10.0f, 1, ChorusParam::lfoShape, 1.0f, 0.0f },
        // The constant settings: feedback, centre delay and modulation range.
        { "level", 5.0f, 1, ChorusParam::feedback, 0.12f, 0.0f },
        { "level", 5.0f, 0, ChorusParam::baseDelay, 14.0f, 0.0f },
        { "level", 5.0f, 1, ChorusParam::width, 25.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        Effects::RackChorusProcessor unit;
        GearUnitRig rig (unit);
        rig.set (c.id, c.value);
        unit.deliverPendingParameterChanges();
        rig.prepare (44100.0, 512);
        EXPECT_NEAR (unit.getBlock (c.block).getParameter (c.setting), c.expected, c.tolerance)
            << "\"" << c.id << "\" " << c.value << ", block " << c.block << ", setting " << static_cast<int> (c.setting);
    }
}

// A mono block runs the first block only: the right channel's phase offset changes nothing there.
TEST_F (RackChorus, WidthChangesNothingInMono)
{
    Effects::RackChorusProcessor wide, narrow;
    wide.parameterChanged ("width", 10.0f);
    narrow.parameterChanged ("width", 0.0f);
    for (auto* unit : { &wide, &narrow })
        unit->prepare ({ 44100.0, 512, 1 });

    bool stereoDiffers = false;
    for (int block = 0; block < 20; ++block)
    {
        auto a = noiseBuffer (1, 512, 0.3f, (unsigned) block + 1), b = a;
        juce::dsp::AudioBlock<float> blockA (a), blockB (b);
        wide.process (juce::dsp::ProcessContextReplacing<float> (blockA));
        narrow.process (juce::dsp::ProcessContextReplacing<float> (blockB));
        ASSERT_TRUE (sameSamples (a, b)) << block;
    }

    // In stereo the offset moves the right channel's sweep away from the left's.
    Effects::RackChorusProcessor stereo;
    stereo.parameterChanged ("width", 10.0f);
    stereo.prepare ({ 44100.0, 512, 2 });
    for (int block = 0; block < 20; ++block)
    {
        auto s = noiseBuffer (2, 512, 0.3f, (unsigned) block + 1);
        juce::dsp::AudioBlock<float> blockS (s);
        stereo.process (juce::dsp::ProcessContextReplacing<float> (blockS));
        for (int i = 0; i < 512; ++i)
            stereoDiffers = stereoDiffers || s.getSample (0, i) != s.getSample (1, i);
    }
    EXPECT_TRUE (stereoDiffers);
}
