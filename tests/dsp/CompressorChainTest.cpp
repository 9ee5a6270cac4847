// The compressor chain: where each named setting lands, the mirrored equalisers, the switch and link rules,
// the ratio's slopes, and which channels and blocks a processed block touches.
#include "dsp/CompressorChain.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace ModellingDSP::BrastokDSP;

namespace
{
using Setting = CompressorChain::Setting;

// Signals are functions of channel and index, so a test can call this again to get the unprocessed
// input back.
juce::AudioBuffer<float> filled (int numChannels, int length, const std::function<float (int, int)>& signal)
{
    juce::AudioBuffer<float> buffer (numChannels, length);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, signal (ch, i));
    return buffer;
}

// A loud, slightly different signal per channel, so that the compressors work and left differs from right.
float loud (int ch, int i)
{
    // The peaks, 0.9 and 0.5, are about -1 dB and -6 dB, far above the -30 dB threshold set in
    // compressHard.
    return (ch == 0 ? 0.9f : 0.5f) * std::sin (0.05f * (float) i + 0.3f * (float) ch);
}

// Every readable target of the chain, in one vector: both equalisers' band Filter parameters 0, 1, 3 on
// both channels, both compressors' 36 parameters, the linked flag.
std::vector<float> everything (const CompressorChain& chain)
{
    // The order is fixed, so one position means the same value in two snapshots and a changed
    // position shows which target was written. Filter parameter 2 is left out, so a write to it
    // would go unnoticed here.
    std::vector<float> values;
    for (const auto* eq : { &chain.inputEQ, &chain.outputEQ })
        for (int band = 0; band < ConsoleEQ::numBands; ++band)
            for (int filter = 0; filter < 2; ++filter)
                for (int index : { 0, 1, 3 })
                    values.push_back (eq->band ((ConsoleEQ::Band) band)[filter].getNumberedParameter (index));
    for (const auto* c : chain.compressor.compressors)
        for (int index = 0; index < 36; ++index)
            values.push_back (c->getNumberedParameter (index));
    values.push_back (chain.compressor.linked ? 1.0f : 0.0f);
    return values;
}

// A chain that compresses a loud signal hard.
void compressHard (CompressorChain& chain)
{
    chain.setParameter (Setting::threshold, -30.0f);
    chain.setParameter (Setting::ratio, 8.0f);
    chain.setParameter (Setting::attack, 1.0f);
    chain.setParameter (Setting::release, 50.0f);
}
} // namespace

// Each case writes one value to a fresh chain and compares snapshots from before and after. The
// number of changed positions shows that nothing else moved: 4 for a band setting, 2 for a
// compressor setting, 1 for the link.
TEST (CompressorChain, EveryNameReachesItsTarget)
{
    // Band settings: {band, Filter parameter}; compressor settings: AnalogCompressorV2 index; -1 the link.
    struct Case { const char* name; float value; int band, filterParameter, compressorIndex; float readBack; };
    // Each value must differ from what a fresh chain holds, or its position would not count as
    // changed. The -2 in the band rows is never used as an index, because the band is tested
    // first.
    const Case cases[] = {
        { "B1Freq", 123.0f, 0, 0, -2, 123.0f },  { "B1Q", 1.3f, 0, 1, -2, 1.3f },  { "B1Gain", 6.0f, 0, 3, -2, 6.0f },
        { "B2Freq", 456.0f, 1, 0, -2, 456.0f },  { "B2Q", 0.4f, 1, 1, -2, 0.4f },  { "B2Gain", -2.5f, 1, 3, -2, -2.5f },
        { "B3Freq", 3210.0f, 2, 0, -2, 3210.0f }, { "B3Q", 2.0f, 2, 1, -2, 2.0f }, { "B3Gain", 4.0f, 2, 3, -2, 4.0f },
        { "HSFreq", 9000.0f, 3, 0, -2, 9000.0f }, { "HSQ", 0.5f, 3, 1, -2, 0.5f }, { "HSGain", -8.0f, 3, 3, -2, -8.0f },
        { "threshold", -20.0f, -1, -1, 0, -20.0f }, { "ratio", 5.0f, -1, -1, 1, 5.0f }, { "attack", 3.0f, -1, -1, 2, 3.0f },
        { "release", 70.0f, -1, -1, 3, 70.0f },  { "hold", 2.0f, -1, -1, 4, 2.0f }, { "knee", 6.0f, -1, -1, 5, 6.0f },
        { "model", 2.0f, -1, -1, 6, 2.0f },      { "tcm", 1.0f, -1, -1, 7, 1.0f }, { "pdm", 0.0f, -1, -1, 8, 0.0f },
        { "filter", 24.0f, -1, -1, 9, 24.0f },   { "attackcurve", 1.05f, -1, -1, 10, 1.05f }, { "isLin", 1.0f, -1, -1, 12, 1.0f },
        { "env2Enabled", 1.0f, -1, -1, 13, 1.0f }, { "env2Attack", 60.0f, -1, -1, 14, 60.0f },
        { "env2Release", 900.0f, -1, -1, 15, 900.0f }, { "env2TCM", 2.0f, -1, -1, 16, 2.0f }, { "env2PDM", 2.0f, -1, -1, 17, 2.0f },
        { "env2Mix", 0.33f, -1, -1, 18, 0.33f }, { "env2Curve", 1.2f, -1, -1, 19, 1.2f }, { "gainCurve", 1.1f, -1, -1, 20, 1.1f },
        { "fgain", 0.2f, -1, -1, 21, 0.2f },     { "fgaincurve", 0.52f, -1, -1, 22, 0.52f }, { "isRelcast", 1.0f, -1, -1, 23, 1.0f },
        { "relcastAmount", -0.2f, -1, -1, 24, -0.2f }, { "isAuto", 1.0f, -1, -1, 25, 1.0f }, { "autoMax", 0.61f, -1, -1, 26, 0.61f },
        { "mix", 0.25f, -1, -1, 11, 0.25f },     { "linked", 1.0f, -1, -1, -1, 1.0f },
        { "badBias", 0.01f, -1, -1, 27, 0.01f }, { "classicFeedback", 0.57f, -1, -1, 28, 0.57f }, { "cfbgain", 2.6f, -1, -1, 29, 2.6f },
        { "isDumb", 1.0f, -1, -1, 30, 1.0f },    { "isDistressor", 1.0f, -1, -1, 31, 1.0f },
        { "dLowLimitdB", -40.0f, -1, -1, 32, -40.0f }, { "dHighLimitdB", -10.0f, -1, -1, 33, -10.0f },
        { "dCurve", 2.0f, -1, -1, 34, 2.0f },    { "dAmount", 300.0f, -1, -1, 35, 300.0f },
    };
    // One row per setting: adding a setting without a row here fails the test at once.
    ASSERT_EQ (std::size (cases), (size_t) CompressorChain::numSettings);

    for (const auto& c : cases)
    {
        // Both ways in, the name lookup and the Setting value, must give the same result.
        for (const bool byName : { true, false })
        {
            // A new chain for each pass, since a second write of the same value to the same chain
            // would change nothing.
            CompressorChain chain;
            const auto before = everything (chain);
            if (byName)
            {
                chain.setParameter (juce::String (c.name), c.value);
            }
            else
            {
                // The position in settingNames is used as the Setting value, so the names and the
                // enum must keep the same order. The search has no end check, so each name in the
                // table must also exist in settingNames.
                int index = 0;
                while (juce::String (CompressorChain::settingNames[index]) != c.name)
                    ++index;
                // Only this path is held to no allocation; the one above builds a juce::String
                // first.
                EXPECT_NO_ALLOCATION (chain.setParameter ((Setting) index, c.value));
            }
            const auto after = everything (chain);

            std::vector<size_t> changed;
            for (size_t i = 0; i < after.size(); ++i)
                if (after[i] != before[i])
                    changed.push_back (i);

            const std::string what = std::string (c.name) + (byName ? " by name" : " by setting");
            if (c.band >= 0)
            {
                // An ASSERT, so a wrong count ends the test before the single readings add noise.
                ASSERT_EQ (changed.size(), 4u) << what; // two channels of two equalisers
                for (int filter = 0; filter < 2; ++filter)
                {
                    // Only the gain, parameter 3, changes sign on the output side; frequency and Q
                    // are the same on both. B2Gain -2.5 reads -2.5 in the input equaliser and +2.5
                    // in the output one.
                    const float mirrored = c.filterParameter == 3 ? -c.readBack : c.readBack;
                    EXPECT_FLOAT_EQ (chain.inputEQ.band ((ConsoleEQ::Band) c.band)[filter].getNumberedParameter (c.filterParameter), c.readBack) << what;
                    EXPECT_FLOAT_EQ (chain.outputEQ.band ((ConsoleEQ::Band) c.band)[filter].getNumberedParameter (c.filterParameter), mirrored) << what;
                }
            }
            else if (c.compressorIndex >= 0)
            {
                ASSERT_EQ (changed.size(), 2u) << what; // the same index on both compressors
                for (const auto* comp : chain.compressor.compressors)
                    EXPECT_FLOAT_EQ (comp->getNumberedParameter (c.compressorIndex), c.readBack) << what;
            }
            else
            {
                ASSERT_EQ (changed.size(), 1u) << what;
                EXPECT_TRUE (chain.compressor.linked) << what;
            }
        }
    }

}

TEST (CompressorChain, UnknownNamesSwitchesAndLink)
{
    CompressorChain chain;
    const auto before = everything (chain);
    // Near misses: wrong case, part of a name, an empty name, a trailing space. Names must match
    // whole and case by case, and the rest is ignored without an error.
    for (const char* name : { "Threshold", "r", "gain", "", "B1gain", "linked " })
        chain.setParameter (juce::String (name), 7.0f);
    EXPECT_EQ (everything (chain), before);

    // Switches take 1 only for exactly 1.
    struct Case { const char* name; int index; };
    for (const auto c : { Case { "env2Enabled", 13 }, Case { "isAuto", 25 }, Case { "isDumb", 30 }, Case { "isDistressor", 31 } })
    {
        // Set to 1 first, so that the 0 read back must have been written by the 0.5 and is not
        // just a value left from the start.
        chain.setParameter (c.name, 1.0f);
        chain.setParameter (c.name, 0.5f);
        for (const auto* comp : chain.compressor.compressors)
            EXPECT_EQ (comp->getNumberedParameter (c.index), 0.0f) << c.name;
    }

    chain.setParameter ("linked", 1.0f);
    EXPECT_TRUE (chain.compressor.linked);
    // The link follows the same rule as the switches: 0.9 turns it off again.
    chain.setParameter ("linked", 0.9f);
    EXPECT_FALSE (chain.compressor.linked);
}

TEST (CompressorChain, RatioSlopes)
{
    // In turn on one fresh chain (built at ratio 24): the sign alone changes the top slope.
    CompressorChain chain;
    struct Case { float ratio, slope; };
    // 23.9 still follows 1 / ratio - 1 = -0.958159, while 24 and -24 have slopes of their own,
    // both steeper than -1. Starting at -24 on a chain built at 24 catches a setter that compares
    // sizes only, and coming back to -24 shows that the order of calls leaves no trace. Ratios of
    // 1, 0 and -1 give no compression and no division by zero.
    for (const auto c : { Case { -24.0f, -1.09205f }, Case { 24.0f, -1.05f }, Case { -24.0f, -1.09205f },
                          Case { 23.9f, -0.958159f }, Case { 1.0f, 0.0f }, Case { 0.0f, 0.0f }, Case { -1.0f, 0.0f } })
    {
        chain.setParameter ("ratio", c.ratio);
        for (const auto* comp : chain.compressor.compressors)
            EXPECT_NEAR (comp->getSlope(), c.slope, 1e-4f) << c.ratio;
    }
}

TEST (CompressorChain, MirroredEqualisersCancelAroundAnIdleCompressor)
{
    // B1 +6 dB before the compressor, -6 dB after it: a quiet sine at the band's centre (the compressor
    // stays at gain 1) leaves at its own level.
    CompressorChain chain;
    chain.prepare ({ 48000.0, 512, 2 });
    chain.setParameter ("B1Freq", 1000.0f);
    chain.setParameter ("B1Gain", 6.0f);
    // The shelf is mirrored as well, -8 dB before and +8 dB after, so its small effect at 1 kHz
    // has to cancel too.
    chain.setParameter ("HSGain", -8.0f);
    chain.setParameter ("HSFreq", 5000.0f);

    // A peak of 0.01 is -40 dB, and still only about -34 dB after the 6 dB lift, which keeps the
    // compressor idle. If it worked, the two equalisers would no longer cancel.
    auto buffer = filled (2, 48000, [] (int, int i) { return 0.01f * std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * (float) i / 48000.0f); });
    const auto input = buffer;
    chain.process (juce::dsp::AudioBlock<float> (buffer));
    // Only the second half is measured, when the filters have settled. Its 24000 samples hold
    // exactly 500 periods of 48 samples, so the phase does not affect the RMS.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (buffer.getRMSLevel (ch, 24000, 24000), input.getRMSLevel (ch, 24000, 24000), 1e-5f) << ch;

    // The input equaliser alone lifts the band: the output equaliser must have cut it back.
    auto lifted = input;
    // Without this check the test would also pass if neither equaliser did anything. 6 dB is a
    // factor of 10^(6 / 20) = 1.9953, and the tolerance leaves room for the shelf's effect at 1
    // kHz.
    chain.inputEQ.process (juce::dsp::AudioBlock<float> (lifted));
    EXPECT_NEAR (lifted.getRMSLevel (0, 24000, 24000) / input.getRMSLevel (0, 24000, 24000), 1.9953f, 0.01f);
}

TEST (CompressorChain, BlocksChannelsAndTheEnableFlag)
{
    // Mono: the left compressor only, and the meter is its reading.
    {
        CompressorChain chain;
        compressHard (chain);
        auto mono = filled (1, 2048, loud);
        chain.process (juce::dsp::AudioBlock<float> (mono));
        EXPECT_GT (chain.compressor.compressors[0]->getMeterValue(), 0.1f);
        // A zero meter alone could also mean a compressor that ran without reducing; the zero
        // previous output shows that it got no samples.
        EXPECT_EQ (chain.compressor.compressors[1]->getMeterValue(), 0.0f);
        EXPECT_EQ (chain.compressor.compressors[1]->getPreviousOutput(), 0.0f);
        EXPECT_EQ (chain.getMeter(), chain.compressor.compressors[0]->getMeterValue());
    }

    // Enable flag cleared: the equalisers keep their settings but only the compressor touches the block,
    // sample for sample what a lone stereo compressor with the same settings gives.
    {
        CompressorChain chain;
        compressHard (chain);
        chain.setParameter ("B1Gain", 12.0f);
        chain.setParameter ("B1Freq", 500.0f);
        chain.enabled = false;
        // Clearing the flag must leave the settings in place, so that the equalisers return as
        // they were when it is set again.
        EXPECT_EQ (chain.inputEQ.band (ConsoleEQ::bell1)[0].getParameter (FilterParam::gain), 12.0f);

        // The reference has no equalisers at all. Any filtering left in the chain, even by a pair
        // that cancels, would show in the exact comparison.
        StereoSidechainCompressor lone;
        for (auto* c : lone.compressors)
        {
            c->setParameter (CompressorV2Param::threshold, -30.0f);
            c->setParameter (CompressorV2Param::ratio, 8.0f);
            c->setParameter (CompressorV2Param::attack, 1.0f);
            c->setParameter (CompressorV2Param::release, 50.0f);
            // The chain itself is not prepared in this block, so the match also depends on a fresh
            // chain running as if prepared at 44100.
            c->prepare (44100.0f);
        }

        auto a = filled (2, 2048, loud);
        auto b = a;
        chain.process (juce::dsp::AudioBlock<float> (a));
        lone.process (juce::dsp::AudioBlock<float> (b));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 2048; ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << ch << " " << i;
        EXPECT_NE (a.getSample (0, 2000), filled (2, 2048, loud).getSample (0, 2000)); // it did compress
    }

    // Three channels: the third passes untouched, the first two are compressed (linked on their mean).
    {
        // Prepared for nothing in particular: a block with more channels than the chain has
        // compressors must be accepted, and the extra channel passed through.
        CompressorChain chain;
        compressHard (chain);
        chain.setParameter ("B1Gain", 6.0f);
        chain.setParameter ("linked", 1.0f);
        auto buffer = filled (3, 2048, loud);
        const auto input = buffer;
        EXPECT_NO_ALLOCATION (chain.process (juce::dsp::AudioBlock<float> (buffer)));
        // Compared exactly, so even a filter at 0 dB running over the third channel would have to
        // be exact to go unnoticed.
        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ (buffer.getSample (2, i), input.getSample (2, i)) << i;
        // Peaks of the second half, 1024 samples in, long after the 1 ms attack (about 44 samples
        // at 44.1 kHz).
        EXPECT_LT (buffer.getMagnitude (0, 1024, 1024), 0.7f * input.getMagnitude (0, 1024, 1024));
    }
}

TEST (CompressorChain, SettingsSurviveAPrepare)
{
    CompressorChain chain;
    chain.setParameter ("B2Gain", 3.0f);
    chain.setParameter ("attack", 7.0f);
    chain.setParameter ("linked", 1.0f);
    // Taken after the writes and before the new rate, so prepare may recompute coefficients but
    // must not reset or round a value, including the mirrored -3 dB in the output equaliser.
    const auto before = everything (chain);
    chain.prepare ({ 96000.0, 64, 2 });
    EXPECT_EQ (everything (chain), before);
}
