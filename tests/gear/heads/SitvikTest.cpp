#include "gear/amps/heads/Sitvik.h"
#include "dsp/heads/HeadBiquadStep.h"
#include "tests/gear/heads/HeadUnitHarness.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ModellingDSP::BrastokDSP;
using namespace vandrel::test::heads;

namespace
{
std::unique_ptr<AmpHeadMono> makeHead (bool dirty)
{
    if (dirty)
        return std::make_unique<SitvikDirty>();
    return std::make_unique<SitvikClean>();
}

const char* kind (bool dirty)
{
    return dirty ? "dirty" : "clean";
}

// The head members the switches write, and the switch state of every filter hook.
std::vector<float> switchState (const AmpHeadMono& head)
{
    std::vector<float> state { head.inputLevel, head.preampLevel, head.triodeCeiling, head.triodeFloor,
                               head.toneStack.midWeight };
    for (auto* hook : head.specialProcesses)
        state.push_back (hook->isEnabled ? 1.0f : 0.0f);
    return state;
}

// Magnitude of the head's front hooks at f (Hz): the steady-state peak of a sine run through them.
float frontHookMagnitude (AmpHeadMono& head, float f, float rate)
{
    float peak = 0.0f;
    const int n = (int) rate; // 1 s: the 114 Hz high-pass has long settled
    for (int i = 0; i < n; ++i)
    {
        float x = std::sin (2.0f * juce::MathConstants<float>::pi * f * (float) i / rate);
        for (auto* hook : head.specialProcesses)
            if (! hook->isPost)
                x = hook->processSample (x);
        if (i > n / 2)
            peak = std::max (peak, std::abs (x));
    }
    return peak;
}
} // namespace

// "special3" moves four head members between their off and on constants; anything below 1 counts as off.
TEST (Sitvik, GainBoostSwitchConstants)
{
    struct Case
    {
        bool dirty;
        float value;
        float inputLevel, preampLevel, triodeCeiling, triodeFloor;
    };
    const Case cases[] = {
        { false, 0.0f, 0.06f, 3.0f, 8.0f, -3.0f },   { false, 1.0f, 0.4f, 1.0f, 5.0f, -1.88f },
        { false, 0.5f, 0.06f, 3.0f, 8.0f, -3.0f },   { true, 0.0f, 0.9f, 1.0f, 8.0f, -1.03f },
        { true, 1.0f, 2.3f, 1.5f, 2.5f, -0.88f },    { true, 0.5f, 0.9f, 1.0f, 8.0f, -1.03f },
    };
    for (const auto& c : cases)
    {
        auto head = makeHead (c.dirty);
        head->parameterChanged ("special3", 1.0f);
        head->parameterChanged ("special3", c.value);
        SCOPED_TRACE (juce::String (kind (c.dirty)) + " at " + juce::String (c.value));
        EXPECT_EQ (head->inputLevel, c.inputLevel);
        EXPECT_EQ (head->preampLevel, c.preampLevel);
        EXPECT_EQ (head->triodeCeiling, c.triodeCeiling);
        EXPECT_EQ (head->triodeFloor, c.triodeFloor);
    }
}

TEST (Sitvik, MidBoostSwitchAndKnobLaws)
{
    for (bool dirty : { false, true })
    {
        SCOPED_TRACE (kind (dirty));
        auto head = makeHead (dirty);
        EXPECT_EQ (head->toneStack.midWeight, 0.28f);
        head->parameterChanged ("special2", 1.0f);
        EXPECT_EQ (head->toneStack.midWeight, 0.48f);
        head->parameterChanged ("special2", 0.0f);
        EXPECT_EQ (head->toneStack.midWeight, 0.28f);

        EXPECT_NEAR (head->gainRange.map (5.0f), 0.2f, 1e-6f);
        EXPECT_NEAR (head->masterRange.map (5.0f), 0.6f, 1e-5f);
        EXPECT_EQ (head->masterRange.map (10.0f), 0.78f);
        EXPECT_EQ (head->gainRange.map (0.0f), 0.03f);
    }
}

// "special1" at the front of the head: a 114.347 Hz high-pass and an 8878.31 Hz low-pass (the 1 kHz peak
// in between has 0 dB); off, the front hooks pass the signal unchanged.
TEST (Sitvik, TightSwitchIsAHighPassThenALowPassAtTheFront)
{
    constexpr float rate = 44100.0f;
    for (bool dirty : { false, true })
    {
        SCOPED_TRACE (kind (dirty));
        auto head = makeHead (dirty);
        head->prepare (rate);

        const auto input = vandrel::test::uniformNoise (2000, 6, 0.5f);
        std::vector<float> through;
        for (float x : input)
        {
            for (auto* hook : head->specialProcesses)
                if (! hook->isPost)
                    x = hook->processSample (x);
            through.push_back (x);
        }
        EXPECT_EQ (through, input);

        head->parameterChanged ("special1", 1.0f);
        auto highPass = HeadBiquad::designed (1, 114.347f, 0.5f, 0.0f, rate);
        auto lowPass = HeadBiquad::designed (0, 8878.31f, 0.5f, 0.0f, rate);
        for (size_t i = 0; i < input.size(); ++i)
        {
            float x = input[i];
            for (auto* hook : head->specialProcesses)
                if (! hook->isPost)
                    x = hook->processSample (x);
            ASSERT_NEAR (x, lowPass.process (highPass.process (input[i])), 1e-5f) << i;
        }

        // At each corner, a Q of 0.5 gives half the level; the other filter is near unity there.
        auto measured = makeHead (dirty);
        measured->prepare (rate);
        measured->parameterChanged ("special1", 1.0f);
        EXPECT_NEAR (frontHookMagnitude (*measured, 114.347f, rate), 0.5f, 0.01f);
        EXPECT_NEAR (frontHookMagnitude (*measured, 8878.31f, rate), 0.5f, 0.01f);
        EXPECT_GT (frontHookMagnitude (*measured, 1000.0f, rate), 0.95f);
    }
}

// The head ends in the same state, and sounds the same, whatever order the switches were moved in.
TEST (Sitvik, FinalStateDependsOnlyOnTheLastValueOfEachSwitch)
{
    using Move = std::pair<const char*, float>;
    const std::vector<Move> orders[] = {
        { { "special1", 1 }, { "special3", 1 }, { "special4", 1 } },
        { { "special4", 1 }, { "special2", 1 }, { "special3", 0 }, { "special3", 1 }, { "special1", 1 }, { "special2", 0 } },
        { { "special3", 1 }, { "special1", 0.5f }, { "special4", 1 }, { "special1", 1 }, { "special2", 1 }, { "special2", 0.5f } },
        { { "special2", 1 }, { "special1", 1 }, { "special4", 0 }, { "special3", 1 }, { "special4", 1 }, { "special2", 0 }, { "special5", 1 } },
    };
    const auto input = vandrel::test::uniformNoise (4410, 2, 0.3f);

    for (bool dirty : { false, true })
    {
        std::vector<float> firstState, firstOutput;
        for (size_t o = 0; o < std::size (orders); ++o)
        {
            auto head = makeHead (dirty);
            head->prepare (44100.0f);
            for (const auto& [id, value] : orders[o])
                head->parameterChanged (id, value);

            const auto state = switchState (*head);
            const auto output = vandrel::test::processEachSample (*head, input);
            if (o == 0)
            {
                firstState = state;
                firstOutput = output;
                continue;
            }
            EXPECT_EQ (state, firstState) << kind (dirty) << ", order " << o;
            EXPECT_EQ (output, firstOutput) << kind (dirty) << ", order " << o;
        }
    }
}

//==============================================================================
namespace
{
struct SitvikUnitTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    static constexpr double rate = 48000.0;

    // A lone channel, prepared as the unit prepares its own.
    template <typename Head>
    static std::unique_ptr<AmpModellerAmp<Head>> referenceChannel()
    {
        auto amp = std::make_unique<AmpModellerAmp<Head>>();
        amp->prepare (juce::dsp::ProcessSpec { rate, 512, 2 });
        return amp;
    }

    template <typename Channel>
    static void run (Channel& amp, juce::AudioBuffer<float>& buffer)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        for (size_t start = 0; start < block.getNumSamples(); start += 512)
        {
            auto sub = block.getSubBlock (start, std::min<size_t> (512, block.getNumSamples() - start));
            amp.process (juce::dsp::ProcessContextReplacing<float> (sub));
        }
    }
};
} // namespace

// "channel" exactly 1 plays the dirty channel; any other value, 0.5 included, plays the clean one.
TEST_F (SitvikUnitTest, ChannelSwitchPicksTheChannelThatPlays)
{
    const auto input = stereoNoise (rate, 0.1, 11);
    struct Case
    {
        float channel;
        bool dirty;
    };
    for (const auto& c : { Case { 1.0f, true }, Case { 0.5f, false }, Case { 0.0f, false } })
    {
        SitvikProcessor unit;
        unit.prepare ({ rate, 512, 2 });
        unit.parameterChanged ("channel", c.channel);
        EXPECT_EQ (unit.playsDirtyChannel(), c.dirty);

        auto played = input, expected = input;
        play (unit, played);
        if (c.dirty)
            run (*referenceChannel<SitvikDirty>(), expected);
        else
            run (*referenceChannel<SitvikClean>(), expected);
        EXPECT_TRUE (sameSamples (played, expected)) << "channel " << c.channel;
    }
}

// A knob moved while the clean channel plays is already in the dirty heads when the channel changes; the
// change reaches the unit between blocks and the next block is the dirty channel's, which resumes from the
// state it had (here: just prepared).
TEST_F (SitvikUnitTest, SilentChannelFollowsThePanelAndTakesOverAtTheNextBlock)
{
    SitvikProcessor unit;
    unit.prepare ({ rate, 512, 2 });
    setParameter (unit, "channel", 0.0f);
    setParameter (unit, "gain", 8.5f);
    setParameter (unit, "special3", 1.0f);

    auto cleanBlock = stereoNoise (rate, 0.05, 1);
    auto cleanExpected = cleanBlock;
    play (unit, cleanBlock);
    auto clean = referenceChannel<SitvikClean>();
    clean->parameterChanged ("gain", 8.5f);
    clean->parameterChanged ("special3", 1.0f);
    run (*clean, cleanExpected);
    EXPECT_TRUE (sameSamples (cleanBlock, cleanExpected));

    setParameter (unit, "channel", 1.0f);
    auto dirtyBlock = stereoNoise (rate, 0.05, 2);
    auto dirtyExpected = dirtyBlock;
    play (unit, dirtyBlock);
    EXPECT_TRUE (unit.playsDirtyChannel());

    auto dirty = referenceChannel<SitvikDirty>();
    dirty->parameterChanged ("gain", 8.5f);
    dirty->parameterChanged ("special3", 1.0f);
    run (*dirty, dirtyExpected);
    EXPECT_TRUE (sameSamples (dirtyBlock, dirtyExpected));
    EXPECT_EQ (unit.getDirtyChannel().getLeftHead().inputLevel, 2.3f);
}
