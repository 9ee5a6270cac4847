/*
 * Checks how a selector passes parameters and audio on to one of the channels it holds. Stub
 * channels fill the block with a constant marker, so one output sample tells both which channel
 * ran and how far it was faded. A "channel" change moves the requested channel and the layout at
 * once, while the active channel follows later, inside process, when the fade-out has ended; the
 * tests therefore read the two separately and run blocks to move the fade on. prepare sets the
 * fade length, and a selector that was not prepared switches at the end of its next block.
 */
#include "dsp/AmpChannel.h"

#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

using ModellingDSP::AmpChannelGenericProcessor;
using ModellingDSP::BrastokDSP::AmpChannelSelector;

namespace
{
// Writes its own marker into every sample and records the parameters it receives.
struct MarkerChannel : AmpChannelGenericProcessor
{
    // Room is reserved so that recording an id does not grow the array inside
    // EXPECT_NO_ALLOCATION.
    explicit MarkerChannel (float m) : marker (m) { received.ensureStorageAllocated (16); }

    void process (const juce::dsp::ProcessContextReplacing<float>& c) override { c.getOutputBlock().fill (marker); }
    void parameterChanged (const juce::String& id, float value) override { received.add (id); lastValue = value; }
    void prepare (double rate, int) override { preparedRate = rate; }
    void setIntMode (int) override {}

    float marker;
    juce::StringArray received;
    float lastValue = 0.0f;
    double preparedRate = 0.0;
};

struct TwoChannelRig
{
    MarkerChannel lead { 1.0f }, rhythm { 2.0f };
    int changed = 0;
    // The selector is given the addresses of changed, lead and rhythm, so they are declared before
    // it and outlive it. The id gainx begins with a listed id without being one, which shows
    // whether layout ids are matched whole.
    AmpChannelSelector selector { &changed,
                                  { &lead, &rhythm },
                                  0,
                                  R"(<panel><knob id="gain"/><knob id="gainx"/><knob id="bass"/></panel>)",
                                  { "lead", "rhythm" },
                                  { "gain", "bass" } };

    juce::AudioBuffer<float> buffer { 2, 512 };

    // Runs one block and returns its last sample of channel 1.
    float runBlock()
    {
        juce::dsp::AudioBlock<float> block (buffer);
        selector.process (juce::dsp::ProcessContextReplacing<float> (block));
        return buffer.getSample (1, buffer.getNumSamples() - 1);
    }
};
} // namespace

TEST (AmpChannelSelector, RoutesIdsByPrefix)
{
    TwoChannelRig rig;

    struct Case { const char* id; int channel; const char* local; };
    // leadtreble must arrive as treble although treble is in neither the layout nor the id list:
    // the prefix alone picks the channel.
    const Case cases[] = { { "leadgain", 0, "gain" }, { "rhythmbass", 1, "bass" }, { "leadtreble", 0, "treble" } };

    for (const auto& c : cases)
    {
        rig.lead.received.clear();
        rig.rhythm.received.clear();
        rig.selector.parameterChanged (c.id, 0.25f);

        auto& hit = c.channel == 0 ? rig.lead : rig.rhythm;
        auto& miss = c.channel == 0 ? rig.rhythm : rig.lead;
        ASSERT_EQ (hit.received.size(), 1) << c.id;
        EXPECT_EQ (hit.received[0], juce::String (c.local)) << c.id;
        EXPECT_FLOAT_EQ (hit.lastValue, 0.25f) << c.id;
        EXPECT_TRUE (miss.received.isEmpty()) << c.id;
    }

    rig.lead.received.clear();
    rig.rhythm.received.clear();
    rig.selector.parameterChanged ("power", 1.0f);
    EXPECT_TRUE (rig.lead.received.isEmpty());
    EXPECT_TRUE (rig.rhythm.received.isEmpty());
    EXPECT_EQ (rig.changed, 0);
}

TEST (AmpChannelSelector, LayoutIdsRoutedWithoutAllocation)
{
    TwoChannelRig rig;
    // Built before the guarded call, since making a juce::String from a literal allocates.
    const juce::String id ("rhythmgain");
    EXPECT_NO_ALLOCATION (rig.selector.parameterChanged (id, 0.5f));
    EXPECT_EQ (rig.rhythm.received[0], "gain");

    const juce::String channelId ("channel");
    EXPECT_NO_ALLOCATION (rig.selector.parameterChanged (channelId, 1.0f));
    rig.selector.prepare (48000.0, 512);
    EXPECT_NO_ALLOCATION (rig.runBlock());
}

TEST (AmpChannelSelector, WithoutPrefixesEveryChannelGetsEveryId)
{
    MarkerChannel a { 1.0f }, b { 2.0f };
    AmpChannelSelector selector ({ &a, &b }, 1);
    selector.parameterChanged ("gain", 0.7f);
    EXPECT_EQ (a.received, juce::StringArray ("gain"));
    EXPECT_EQ (b.received, juce::StringArray ("gain"));
}

TEST (AmpChannelSelector, LayoutCarriesRequestedChannelIds)
{
    TwoChannelRig rig;
    EXPECT_EQ (rig.selector.getLayoutXml(), R"(<panel><knob id="leadgain"/><knob id="gainx"/><knob id="leadbass"/></panel>)");

    rig.selector.parameterChanged ("channel", 1.0f);
    EXPECT_EQ (rig.changed, 1);
    // The panel follows the request at once, before the fade has run.
    EXPECT_EQ (rig.selector.getLayoutXml(), R"(<panel><knob id="rhythmgain"/><knob id="gainx"/><knob id="rhythmbass"/></panel>)");
}

TEST (AmpChannelSelector, FadesOutSwitchesAfterTenthBlockAndFadesIn)
{
    TwoChannelRig rig;
    rig.selector.prepare (48000.0, 512);
    // 0.1 s x 48000 = 4800 samples, or 9.375 blocks of 512. After nine blocks 4608 samples are
    // done and the gain is still above 0; the fade-out ends inside the tenth block, so channel 0
    // must still be active before it and channel 1 after it.
    EXPECT_EQ (rig.selector.getFadeLengthSamples(), 4800);
    EXPECT_EQ (rig.lead.preparedRate, 48000.0);
    EXPECT_EQ (rig.rhythm.preparedRate, 48000.0);

    EXPECT_FLOAT_EQ (rig.runBlock(), 1.0f); // steady on the lead channel at unity

    rig.selector.parameterChanged ("channel", 1.0f);
    for (int blockIndex = 1; blockIndex <= 10; ++blockIndex)
    {
        EXPECT_EQ (rig.selector.getActiveChannel(), 0) << "before block " << blockIndex;
        const auto last = rig.runBlock();
        EXPECT_LE (last, 1.0f);
        if (blockIndex < 10)
        {
            EXPECT_GT (last, 0.0f) << "block " << blockIndex;
        }
    }
    EXPECT_EQ (rig.selector.getActiveChannel(), 1);

    // Fading in on the new channel: rises to the rhythm marker (2) within 100 ms.
    const auto firstIn = rig.runBlock();
    EXPECT_GT (firstIn, 0.0f);
    // One block covers 512 / 4800, about 0.107 of the fade, so a linear rise would stand near 0.21
    // here. The bound of 0.4 catches a jump to full level.
    EXPECT_LT (firstIn, 2.0f * 0.2f);
    // With the block above this makes 11 x 512 = 5632 samples, past the 4800 of the fade-in, so
    // the block after the loop is steady.
    for (int i = 0; i < 10; ++i)
        rig.runBlock();
    EXPECT_FLOAT_EQ (rig.runBlock(), 2.0f);
}

TEST (AmpChannelSelector, ChannelIndexIsClampedToChannelsHeld)
{
    struct Case { float value; int expected; };
    // Out-of-range values go to the nearest channel, 1.9 must not reach a third channel, and NaN,
    // which no comparison can clamp, must give 0.
    for (const auto c : { Case { 7.0f, 1 }, Case { -3.0f, 0 }, Case { 1.9f, 1 }, Case { std::numeric_limits<float>::quiet_NaN(), 0 } })
    {
        TwoChannelRig rig;
        rig.selector.parameterChanged ("channel", c.value);
        EXPECT_EQ (rig.selector.getRequestedChannel(), c.expected) << c.value;
        // Unprepared: no fade length, the switch happens at the end of the next block.
        rig.runBlock();
        EXPECT_EQ (rig.selector.getActiveChannel(), c.expected) << c.value;
        EXPECT_FLOAT_EQ (rig.runBlock(), c.expected == 0 ? 1.0f : 2.0f) << c.value;
    }
}

TEST (AmpChannelSelector, ShortFormStartsWithRequestedEqualToActive)
{
    MarkerChannel a { 1.0f }, b { 2.0f };
    AmpChannelSelector selector ({ &a, &b }, 1);
    EXPECT_EQ (selector.getActiveChannel(), 1);
    EXPECT_EQ (selector.getRequestedChannel(), 1);

    // A fade triggered elsewhere must come back on the same channel.
    selector.prepare (44100.0, 64);
    // Requests the channel that is already active. The 200 blocks of 64 give 12800 samples, enough
    // for 100 ms out and 100 ms in at 44100 (8820 samples).
    selector.parameterChanged ("channel", 1.0f);
    juce::AudioBuffer<float> buffer (1, 64);
    for (int i = 0; i < 200; ++i)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        selector.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
    EXPECT_EQ (selector.getActiveChannel(), 1);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 63), 2.0f);
}
