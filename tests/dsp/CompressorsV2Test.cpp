/*
 * Checks the analog-style compressor and its stereo pair against numbers worked out by hand,
 * against its own getters, and, for the pair, against two compressors run alone. A test sets
 * parameters, calls prepare, feeds samples one at a time through processSample and then reads the
 * meter, the last detector input, the held reduction or a follower. Modes 0, 1 and 2 compress,
 * while the other mode numbers tried pass the signal through. The pair is fed whole blocks in
 * place, so a test that needs the input afterwards must read or copy it first. Allocation guards
 * wrap the calls that have to run without touching the heap.
 */
#include "dsp/CompressorsV2.h"

#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace ModellingDSP::BrastokDSP;

namespace
{
// A compressor that compresses hard: threshold -30 dB, ratio 8, fast times.
AnalogCompressorV2 makeCompressor (int mode, float sampleRate = 44100.0f)
{
    // The 50 ms release doubles as the base time that the program release test counts on, so
    // changing it here changes the expected values there.
    AnalogCompressorV2 c;
    c.setParameter (CompressorV2Param::threshold, -30.0f);
    c.setParameter (CompressorV2Param::ratio, 8.0f);
    c.setParameter (CompressorV2Param::attack, 1.0f);
    c.setParameter (CompressorV2Param::release, 50.0f);
    c.setParameter (CompressorV2Param::mode, (float) mode);
    c.prepare (sampleRate);
    return c;
}

// Peaks at 0.8, about -1.9 dB, so it stands some 28 dB above the -30 dB threshold of
// makeCompressor. A step of 0.0625 rad per sample is about 439 Hz at 44.1 kHz.
float sine (int i) { return 0.8f * std::sin (0.0625f * (float) i); }
} // namespace

TEST (AnalogCompressorV2, RatioSlopes)
{
    // The ratio is stored as a magnitude held between 1 and 24, and the slope is what the gain
    // computer applies per dB over the threshold. A ratio of 4 gives 1/4 - 1 = -0.75. Near the top
    // the slope goes past -1, so the output falls as the input rises: 23.95 expects -1.0041, where
    // 1/23.95 - 1 would be only -0.958. The sign still matters at the limit, as 30 and -30 both
    // store 24 but expect -1.05 and about -1.092.
    struct Case { float value, stored, slope; };
    const Case cases[] = { { 4.0f, 4.0f, -0.75f }, { 23.95f, 23.95f, -1.0041f }, { 30.0f, 24.0f, -1.05f },
                           { -4.0f, 4.0f, -0.75f }, { -30.0f, 24.0f, -(0.1338911f / 0.10000038f * 0.1f + 0.95815897f) },
                           // A magnitude below 1 is taken as 1 (no compression), never an infinite or rising slope.
                           { 0.0f, 1.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { -0.25f, 1.0f, 0.0f } };
    for (const auto& c : cases)
    {
        AnalogCompressorV2 comp;
        comp.setParameter (CompressorV2Param::ratio, c.value);
        EXPECT_NEAR (comp.getParameter (CompressorV2Param::ratio), c.stored, 1e-5f) << c.value;
        EXPECT_NEAR (comp.getSlope(), c.slope, 1e-4f) << c.value;
    }
}

// With no wet signal the output must equal the input exactly, yet the meter has to show that
// detection went on. Without the meter check, a compressor that skipped its work at mix 0 would
// pass too.
TEST (AnalogCompressorV2, MixZeroPassesWhileDetectorsRun)
{
    for (const int mode : { 0, 1, 2 })
    {
        auto comp = makeCompressor (mode);
        comp.setParameter (CompressorV2Param::mix, 0.0f);
        // makeCompressor has already prepared once, before the mix was changed, so a second
        // prepare is needed for the exact comparison to hold from the first sample.
        comp.prepare (44100.0f); // the mix lands on 0
        for (int i = 0; i < 4410; ++i)
        {
            const float x = sine (i);
            ASSERT_EQ (comp.processSample (x), x) << "mode " << mode << " sample " << i;
        }
        EXPECT_GT (comp.getMeterValue(), 0.1f) << "mode " << mode;
    }
}

TEST (AnalogCompressorV2, UnityModesPassWithMeterZero)
{
    // These lie above and below the range 0 to 2, so an unknown mode must fall back to unity gain
    // instead of picking some compressing branch.
    for (const int mode : { 3, 5, -1 })
    {
        auto comp = makeCompressor (mode);
        for (int i = 0; i < 1000; ++i)
        {
            const float x = sine (i);
            ASSERT_EQ (comp.processSample (x), x) << mode;
            ASSERT_EQ (comp.getMeterValue(), 0.0f) << mode;
        }
    }
}

TEST (AnalogCompressorV2, FeedbackAmountOneDetectsOnlyPreviousOutput)
{
    for (const int mode : { 0, 1 })
    {
        auto comp = makeCompressor (mode);
        comp.setParameter (CompressorV2Param::feedbackAmount, 1.0f);
        comp.setParameter (CompressorV2Param::detectorOffset, 0.3f); // an offset on the key must vanish too
        for (int i = 0; i < 2000; ++i)
        {
            // Has to be read before processSample, which replaces the previous output with the new
            // one.
            const float before = comp.getPreviousOutput();
            comp.processSample (sine (i));
            ASSERT_EQ (comp.getLastDetectorInput(), before) << mode << " " << i;
        }
    }

    // At twice the rate half of it is fed back: d = 0.5 key + 0.5 previous output, the key being
    // x (1 - g) with the gain-shaping term off and g the previous gain (previous output / x).
    auto comp = makeCompressor (1, 88200.0f);
    comp.setParameter (CompressorV2Param::feedbackAmount, 1.0f);
    comp.setParameter (CompressorV2Param::keyGainShaping, 0.0f);
    for (int i = 0; i < 100; ++i)
    {
        // The first call of each pass leaves an output made from a known input of 0.5, from which
        // the gain can be recovered. If that output is 0.4, the gain is 0.8, the key 0.5 * (1 -
        // 0.8) = 0.1, and the second call must detect 0.05 + 0.2 = 0.25.
        comp.processSample (0.5f);
        const float previous = comp.getPreviousOutput();
        comp.processSample (0.5f);
        const float key = 0.5f * (1.0f - previous / 0.5f);
        ASSERT_NEAR (comp.getLastDetectorInput(), 0.5f * key + 0.5f * previous, 1e-6f) << i;
    }
}

TEST (AnalogCompressorV2, CompressesLoudSignalsInEveryActiveMode)
{
    for (const int mode : { 0, 1, 2 })
    {
        auto comp = makeCompressor (mode);
        float peakOut = 0.0f;
        for (int i = 0; i < 44100; ++i)
        {
            const float y = comp.processSample (sine (i));
            ASSERT_TRUE (std::isfinite (y)) << mode;
            // Only the second half of the one second run counts, so the overshoot before the
            // attack has settled does not raise the peak.
            if (i > 22050)
                peakOut = std::max (peakOut, std::abs (y));
        }
        // The input peaks at 0.8, so 0.6 asks for real reduction, while the lower bound rejects a
        // compressor that merely mutes the signal.
        EXPECT_LT (peakOut, 0.6f) << mode;
        EXPECT_GT (peakOut, 0.001f) << mode;
        EXPECT_GT (comp.getMeterValue(), 0.2f) << mode;
    }
}

TEST (AnalogCompressorV2, HeldReductionRefreshesEvery89SamplesAndIgnoresSilence)
{
    auto comp = makeCompressor (1);
    float held = comp.getHeldReduction();
    int lastChange = 0;
    // Counting from 1 makes i the number of samples processed so far, which is what the test for
    // multiples of 89 relies on.
    for (int i = 1; i <= 2000; ++i)
    {
        comp.processSample (sine (i));
        if (comp.getHeldReduction() != held)
        {
            EXPECT_EQ (i % 89, 0) << "changed at sample " << i;
            held = comp.getHeldReduction();
            lastChange = i;
        }
    }
    // Guards the loop above, which would also pass if the held value never moved at all.
    EXPECT_GT (lastChange, 0);

    // 200 samples are enough to reach a refresh from any position in the 89-sample cycle. After
    // 2000 samples the next ones fall at counts 2047 and 2136, both inside this run at -120 dB,
    // and the held reduction must be back at 0.
    for (int i = 0; i < 200; ++i)
        comp.processSample (1.0e-6f);
    EXPECT_EQ (comp.getHeldReduction(), 0.0f);
}

TEST (AnalogCompressorV2, ProgramReleaseWithEmptyRangeIsAStep)
{
    // low = high = -20 dB: keys below release at the base time, keys at or above add the whole program time.
    auto base = makeCompressor (1);
    base.setParameter (CompressorV2Param::programReleaseOn, 1.0f);
    base.setParameter (CompressorV2Param::programLowDb, -20.0f);
    base.setParameter (CompressorV2Param::programHighDb, -20.0f);
    base.setParameter (CompressorV2Param::programTimeMs, 500.0f);
    const float k = base.getFollower (0).K;

    struct Case { float key; float releaseMs; };
    for (const auto c : { Case { 0.05f, 50.0f }, Case { 0.0999f, 50.0f }, Case { 0.2f, 550.0f }, Case { 0.5f, 550.0f } })
    {
        // A fresh copy for each key keeps the follower state of one case out of the next. The step
        // sits at -20 dB, which is 0.1, so 0.0999 still releases in 50 ms and 0.2 in 50 + 500 =
        // 550 ms, or 24255 samples.
        auto comp = base;
        comp.processSample (c.key);
        const float expected = std::exp (k / (c.releaseMs * 44100.0f * 0.001f));
        EXPECT_NEAR (comp.getFollower (0).releaseOverride, expected, 1e-6f) << c.key;
        // A range of zero width has no slope to interpolate along, so a second sample checks that
        // no infinity or NaN has entered the state.
        EXPECT_TRUE (std::isfinite (comp.processSample (c.key)));
    }
}

TEST (AnalogCompressorV2, ParametersReadBackAndProcessingDoesNotAllocate)
{
    AnalogCompressorV2 comp;
    // Plain stores: these come back as given.
    const int plain[] = { 0, 2, 3, 4, 5, 9, 10, 11, 14, 15, 18, 19, 20, 21, 22, 24, 26, 27, 28, 29, 32, 33, 34, 35 };
    for (const int index : plain)
    {
        // Gives each index its own value, from 0.25 at index 0 to 17.75 at 35, so two parameters
        // sharing or swapping a slot would show.
        const float value = 0.25f + 0.5f * (float) index;
        comp.setNumberedParameter (index, value);
        EXPECT_FLOAT_EQ (comp.getNumberedParameter (index), value) << index;
    }
    for (const int flag : { 12, 13, 30, 31 })
    {
        comp.setNumberedParameter (flag, 1.0f);
        EXPECT_EQ (comp.getNumberedParameter (flag), 1.0f) << flag;
        // A switch is not stored as given: 1 reads back as on, but 2 reads back as 0.
        comp.setNumberedParameter (flag, 2.0f);
        EXPECT_EQ (comp.getNumberedParameter (flag), 0.0f) << flag;
    }

    auto c = makeCompressor (1);
    // The optional stages are turned on so that their code runs inside the guard as well. The mix
    // is set within the guard because a parameter may change while audio plays.
    c.setParameter (CompressorV2Param::secondStageOn, 1.0f);
    c.setParameter (CompressorV2Param::adaptiveBlendOn, 1.0f);
    c.setParameter (CompressorV2Param::programReleaseOn, 1.0f);
    c.setParameter (CompressorV2Param::releaseModulationOn, 1.0f);
    EXPECT_NO_ALLOCATION ({
        c.setParameter (CompressorV2Param::mix, 0.5f);
        for (int i = 0; i < 512; ++i)
            c.processSample (sine (i));
    });
}

TEST (StereoSidechainCompressor, LinkedPairKeysOnMeanAndMetersTheMean)
{
    StereoSidechainCompressor pair;
    pair.linked = true;
    for (auto* c : pair.compressors)
    {
        c->setParameter (CompressorV2Param::threshold, -30.0f);
        c->setParameter (CompressorV2Param::ratio, 8.0f);
        c->prepare (44100.0f);
    }

    juce::AudioBuffer<float> buffer (2, 512);
    for (int i = 0; i < 512; ++i)
    {
        buffer.setSample (0, i, sine (i));
        buffer.setSample (1, i, 0.1f * sine (3 * i));
    }
    // Taken before process, which overwrites the buffer with the compressed signal. The key left
    // in both compressors afterwards is that of the last sample, 511.
    const float lastKey = 0.5f * (buffer.getSample (0, 511) + buffer.getSample (1, 511));

    juce::dsp::AudioBlock<float> block (buffer);
    EXPECT_NO_ALLOCATION (pair.process (block));

    EXPECT_TRUE (pair.compressors[0]->useExternalKey);
    EXPECT_FLOAT_EQ (pair.compressors[0]->externalKey, lastKey);
    EXPECT_FLOAT_EQ (pair.compressors[1]->externalKey, lastKey);
    EXPECT_FLOAT_EQ (pair.getMeter(), 0.5f * (pair.compressors[0]->getMeterValue() + pair.compressors[1]->getMeterValue()));
    EXPECT_GT (pair.getMeter(), 0.0f);
    // Same key, same settings: both sides receive the same gain.
    EXPECT_FLOAT_EQ (pair.compressors[0]->getMeterValue(), pair.compressors[1]->getMeterValue());
}

TEST (StereoSidechainCompressor, ExternalSideChainKeysEachSide)
{
    StereoSidechainCompressor pair;
    for (auto* c : pair.compressors)
        c->prepare (44100.0f);

    juce::AudioBuffer<float> buffer (2, 64), keys (2, 64);
    buffer.clear();
    for (int i = 0; i < 64; ++i)
    {
        // The two keys differ in size and sign, so swapped channels or a key rectified before it
        // is stored would be caught. The audio itself is silent and cannot be mistaken for the
        // key.
        keys.setSample (0, i, 0.3f);
        keys.setSample (1, i, -0.7f);
    }
    juce::dsp::AudioBlock<float> block (buffer);
    const juce::dsp::AudioBlock<const float> keyBlock (keys);
    pair.process (block, &keyBlock);
    EXPECT_EQ (pair.compressors[0]->externalKey, 0.3f);
    EXPECT_EQ (pair.compressors[1]->externalKey, -0.7f);

    // Unlinked without a side chain: each side keys on itself.
    pair.process (block);
    // The flag set by the previous call must be cleared, or the compressor would go on reacting to
    // a key that no longer arrives.
    EXPECT_FALSE (pair.compressors[0]->useExternalKey);
}

TEST (AnalogCompressorV2, QuietSignalPassesRightAfterPrepare)
{
    // Below the threshold there is nothing to reduce, also in the first milliseconds after a prepare.
    for (const int mode : { 0, 1 })
    {
        AnalogCompressorV2 comp;
        comp.setParameter (CompressorV2Param::threshold, -20.0f);
        comp.setParameter (CompressorV2Param::ratio, 4.0f);
        comp.setParameter (CompressorV2Param::mode, (float) mode);
        comp.prepare (44100.0f);
        // The peak of 0.01 is -40 dB, 20 dB under the threshold, and 441 samples are 10 ms. An
        // envelope that started at a wrong level would pull the gain down here, before it had time
        // to recover.
        for (int i = 1; i < 441; ++i)
        {
            const float x = 0.01f * std::sin (0.05f * (float) i);
            ASSERT_NEAR (comp.processSample (x), x, 1e-4f) << "mode " << mode << " sample " << i;
        }
    }
}

TEST (AnalogCompressorV2, EnvelopesKeepTheirLevelInAndOutOfTheGainDomain)
{
    // The gain domain holds its envelopes in dB: a preloaded level and a switch out of that mode must
    // both arrive as the same reduction, not as unity gain or silence.
    auto comp = makeCompressor (1);
    // The loaded state stands for a gain of 0.1, so an input of 0.001 has to come out near 0.0001
    // on the very first sample.
    comp.loadRunningState ({ 0.1f, 0.0f, 0.9f, 0.1f, 0.1f });
    const float first = comp.processSample (0.001f); // far below the threshold: the envelope only releases
    EXPECT_NEAR (first / 0.001f, 0.1f, 0.01f);

    for (int i = 0; i < 4410; ++i)
        comp.processSample (sine (i));
    const float before = std::abs (comp.processSample (0.8f)) / 0.8f;
    ASSERT_LT (before, 0.5f);
    // No prepare follows the switch, since it is the running state that has to carry over. The
    // bounds below reject both a jump to unity gain and a collapse to silence.
    comp.setParameter (CompressorV2Param::mode, 0.0f); // the level domain reads the held gain as a level: a reduction carries on
    const float after = std::abs (comp.processSample (0.8f)) / 0.8f;
    EXPECT_GT (after, 0.1f);
    EXPECT_LT (after, 0.8f);
}

TEST (StereoSidechainCompressor, PairStepsMatchEachCompressorAlone)
{
    // The pair runs both compressors' steps interleaved; each side must be its own processSample to the
    // bit, in every mode, with the second stage, program release and gain shaping on.
    for (const int mode : { 0, 1, 2 })
    {
        StereoSidechainCompressor pair;
        AnalogCompressorV2 aloneLeft, aloneRight;
        for (auto* c : { pair.compressors[0], pair.compressors[1], &aloneLeft, &aloneRight })
        {
            c->setParameter (CompressorV2Param::threshold, -30.0f);
            c->setParameter (CompressorV2Param::ratio, 8.0f);
            c->setParameter (CompressorV2Param::mode, (float) mode);
            c->setParameter (CompressorV2Param::secondStageOn, 1.0f);  // second stage
            c->setParameter (CompressorV2Param::fixedBlendWeight, 0.4f);  // its blend
            c->setParameter (CompressorV2Param::gainExponent, 1.3f);  // gain shaping
            c->setParameter (CompressorV2Param::feedbackAmount, 0.3f);  // feedback
            c->setParameter (CompressorV2Param::programReleaseOn, 1.0f);  // program release
            c->setParameter (CompressorV2Param::programCurve, 2.0f);
            c->setParameter (CompressorV2Param::programTimeMs, 300.0f);
            c->prepare (48000.0f);
        }

        juce::AudioBuffer<float> block (2, 400);
        for (int i = 0; i < 400; ++i)
        {
            block.setSample (0, i, sine (i));
            block.setSample (1, i, 0.5f * std::sin (0.13f * (float) i));
        }
        // Copied before the pair runs, because process works in place and the lone compressors
        // need the same untouched input. The two channels carry different signals, so state
        // leaking from one side to the other would break the match.
        juce::AudioBuffer<float> expected (block);
        pair.process (juce::dsp::AudioBlock<float> (block));
        for (int i = 0; i < 400; ++i)
        {
            expected.setSample (0, i, aloneLeft.processSample (expected.getSample (0, i)));
            expected.setSample (1, i, aloneRight.processSample (expected.getSample (1, i)));
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 400; ++i)
                ASSERT_EQ (block.getSample (ch, i), expected.getSample (ch, i)) << "mode " << mode << " channel " << ch << " sample " << i;
    }
}
