/*
 * Checks two power amp stages against gains, filter settings and outputs worked out beforehand.
 * The PowerAmp tests set parameters by name or number and read the derived values back from the
 * amp and its inner filters, then run sound through bypass and both models. The PowerAmpSingle
 * tests go from the knob curves to the sound, and end by holding the stereo block path to the
 * sample-by-sample one. Each test builds its own amps, so nothing passes between tests, but within
 * one the parameters and filter memory carry over from step to step. Several tests skip prepare
 * and so rest on the freshly constructed state.
 */
#include "dsp/PowerAmp.h"

#include "dsp/PairRuns.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace ModellingDSP::BrastokDSP;

// Up to 0.5 the master leaves the factor and shelves alone; above that they move in a straight
// line to their ends at 1. At 0.75 the way is half done: 1 - 0.5 x 0.9 = 0.55, with half of -40
// and half of -12 on the shelves.
TEST (PowerAmp, MasterSetsShelfCutsAndPresenceFactor)
{
    struct Case { float master, factor, shelfA, shelfB; };
    const Case cases[] = { { 0.3f, 1.0f, 0.0f, 0.0f },
                           { 0.5f, 1.0f, 0.0f, 0.0f },
                           { 0.75f, 0.55f, -20.0f, -6.0f },
                           { 1.0f, 0.1f, -40.0f, -12.0f },
                           { 1.5f, 0.1f, -40.0f, -12.0f } };

    for (const auto& c : cases)
    {
        PowerAmp amp;
        amp.setParameter (PowerAmpParam::master, c.master);
        EXPECT_NEAR (amp.getMasterFactor(), c.factor, 1e-6f) << c.master;
        EXPECT_NEAR (amp.getShelfA().getParameter (FilterParam::gain), c.shelfA, 1e-4f) << c.master;
        EXPECT_NEAR (amp.getShelfB().getParameter (FilterParam::gain), c.shelfB, 1e-4f) << c.master;
        // At 1.5 the derived values stay at those of 1, yet the parameter reads back as 1.5: the
        // limit belongs to the curve, not to the stored knob.
        EXPECT_FLOAT_EQ (amp.getParameter (PowerAmpParam::master), c.master);
    }
}

TEST (PowerAmp, ModeOnePresenceAddsDoubledBandPassWithWeight)
{
    PowerAmp amp;
    amp.setParameter (PowerAmpParam::presenceDepthMode, 1.0f);
    amp.setParameter (PowerAmpParam::presence, 2.0f);
    EXPECT_FLOAT_EQ (amp.getPresenceDepthWeight(), 1.3f);
    EXPECT_EQ (amp.getPresenceFilter().getParameter (FilterParam::type), 3.0f);

    amp.setParameter (PowerAmpParam::inputGain, 0.5f); // input gain below 1 weighs the terms by itself
    EXPECT_FLOAT_EQ (amp.getPresenceDepthWeight(), 0.5f);
    // Back to unity first, because a gain below 1 would set the weight alone and hide what the
    // mode contributes.
    amp.setParameter (PowerAmpParam::inputGain, 1.0f);
    // The boost above 1 was 0.3 in mode 1; 0.4 x 0.3 = 0.12 gives the 1.12 expected next.
    amp.setParameter (PowerAmpParam::presenceDepthMode, 2.0f); // shelving mode: 0.4 of the boost, shelf types
    EXPECT_FLOAT_EQ (amp.getPresenceDepthWeight(), 1.12f);
    EXPECT_EQ (amp.getPresenceFilter().getParameter (FilterParam::type), 8.0f);
    EXPECT_EQ (amp.getDepthFilter().getParameter (FilterParam::type), 7.0f);

    // With mode 1, bypass returns input gain x (x + presence x band-pass + depth x band-pass).
    PowerAmp bypassed;
    // Plays the part of the amp's own presence band-pass. The bypassed amp gets neither prepare
    // nor a presence frequency, so its starting state has to match these settings, 44.1 kHz
    // included, for the outputs to agree.
    Filter reference;
    reference.setParameter (FilterParam::type, 3.0f);
    reference.setParameter (FilterParam::frequency, 1000.0f);
    reference.setParameter (FilterParam::q, 0.55f);
    reference.prepare (44100.0f);
    bypassed.setParameter (PowerAmpParam::presenceDepthMode, 1.0f);
    bypassed.setParameter (PowerAmpParam::presence, 2.0f);
    bypassed.setParameter (PowerAmpParam::bypass, 1.0f);
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    for (int i = 0; i < 256; ++i)
    {
        const float x = dist (rng);
        // Both filters have memory, so the reference must take each sample once and in the same
        // order as the amp. Depth keeps its starting value and adds nothing to the expected sum.
        const float bp = reference.processSample (x);
        ASSERT_NEAR (bypassed.processSample (x), x + 2.0f * bp, 1e-5f) << i;
    }
}

TEST (PowerAmp, BypassModeZeroIsInputGain)
{
    PowerAmp amp;
    amp.setParameter (PowerAmpParam::bypass, 1.0f);
    amp.setParameter (PowerAmpParam::inputGain, 0.7f);
    // The input 2.0 must give 1.4: bypass scales without shaping or limiting, even past full
    // scale.
    for (const float x : { -0.9f, 0.0f, 0.3f, 2.0f })
        EXPECT_FLOAT_EQ (amp.processSample (x), 0.7f * x);

    amp.setParameter (PowerAmpParam::bypass, 0.5f); // anything but exactly 1 switches bypass off
    EXPECT_EQ (amp.getParameter (PowerAmpParam::bypass), 0.0f);
}

TEST (PowerAmp, ExtraFilterUseAndType)
{
    struct Case { float value; float type; float use; };
    // Among these cases 1 and 3 pick types of their own, while 2, 4 and 0 share type 9. The use
    // value is kept apart from the type, so those three still read back differently.
    const Case cases[] = { { 1.0f, 10.0f, 1.0f }, { 2.0f, 9.0f, 2.0f }, { 3.0f, 2.0f, 3.0f }, { 4.0f, 9.0f, 4.0f }, { 0.0f, 9.0f, 0.0f } };

    for (const auto& c : cases)
    {
        PowerAmp amp;
        amp.setParameter (PowerAmpParam::extraFilterUse, c.value);
        EXPECT_EQ (amp.getExtraFilter().getParameter (FilterParam::type), c.type) << c.value;
        EXPECT_EQ (amp.getParameter (PowerAmpParam::extraFilterUse), c.use) << c.value;
    }
}

TEST (PowerAmp, PresenceSetsItsFilterAndTheModelIsWhole)
{
    PowerAmp amp;
    amp.setParameter (PowerAmpParam::presence, 4.0f);
    EXPECT_EQ (amp.getParameter (PowerAmpParam::presence), 4.0f);
    EXPECT_EQ (amp.getPresenceFilter().getParameter (FilterParam::gain), 4.0f);

    amp.setParameter (PowerAmpParam::presenceFrequency, 2500.0f);
    EXPECT_EQ (amp.getParameter (PowerAmpParam::presenceFrequency), 2500.0f);
    // Rounding to the nearest whole number would give 2; the expected 1 keeps a value just short
    // of 2 on model 1.
    amp.setParameter (PowerAmpParam::model, 1.9f);
    EXPECT_EQ (amp.getParameter (PowerAmpParam::model), 1.0f);
}

TEST (PowerAmp, ParametersReadBack)
{
    // Plain stores: index -> value read back unchanged.
    const int plain[] = { 1, 2, 3, 4, 5, 7, 8, 10, 11, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27, 28, 30, 31, 32, 34, 35 };
    PowerAmp amp;
    for (const int index : plain)
    {
        // Each index gets its own value, 0.31 at 1 up to 0.65 at 35, so a getter still returning
        // the previous index's value would fail.
        const float value = 0.3f + 0.01f * (float) index;
        amp.setNumberedParameter (index, value);
        EXPECT_FLOAT_EQ (amp.getNumberedParameter (index), value) << index;
    }
    // This switch reads as on at 0.2, unlike bypass, which needs exactly 1.
    amp.setParameter (PowerAmpParam::inputOnePoleOn, 0.2f);
    EXPECT_EQ (amp.getParameter (PowerAmpParam::inputOnePoleOn), 1.0f);
    amp.setNumberedParameter (37, 5.0f); // ignored
    EXPECT_EQ (amp.getNumberedParameter (37), 0.0f);
}

TEST (PowerAmp, BothModelsStayFiniteAndDoNotAllocate)
{
    for (const float model : { 0.0f, 1.0f })
    {
        PowerAmp amp;
        amp.setParameter (PowerAmpParam::model, model);
        amp.setParameter (PowerAmpParam::presenceDepthMode, 1.0f);
        amp.setParameter (PowerAmpParam::presence, 1.5f);
        amp.setParameter (PowerAmpParam::shelfUse, 2.0f);
        amp.setParameter (PowerAmpParam::inputOnePoleOn, 1.0f);
        amp.setParameter (PowerAmpParam::extraFilterUse, 2.0f);
        amp.setParameter (PowerAmpParam::dryAtanWeight, 0.1f);
        amp.prepare (48000.0f);

        float peak = 0.0f;
        // The parameter changes sit inside the guard with the audio loop, since retuning while
        // sound runs must not touch the heap either. The loop lasts 4800 samples, 0.1 s at 48 kHz.
        EXPECT_NO_ALLOCATION ({
            amp.setParameter (PowerAmpParam::master, 0.9f);
            amp.setParameter (PowerAmpParam::presenceFrequency, 3000.0f);
            for (int i = 0; i < 4800; ++i)
            {
                const float y = amp.processSample (0.8f * std::sin (0.05f * (float) i));
                ASSERT_TRUE (std::isfinite (y)) << model;
                peak = std::max (peak, std::abs (y));
            }
        });
        // Silence would pass the finite check too, so the output also has to reach an audible
        // level.
        EXPECT_GT (peak, 0.01f) << model;
    }
}

TEST (PowerAmp, ArctangentModelWithZeroDriveStaysFinite)
{
    PowerAmp amp;
    amp.setParameter (PowerAmpParam::model, 1.0f);
    // A shaper that divides by its drive, or by the drive's arctangent, meets 0 / 0 here, and the
    // resulting NaN would fail the finite check.
    amp.setParameter (PowerAmpParam::inputGain, 0.0f); // input gain 0 is the arctangent drive
    amp.setParameter (PowerAmpParam::dryAtanWeight, 0.5f);
    for (int i = 0; i < 512; ++i)
    {
        const float x = std::sin (0.01f * (float) i);
        const float y = amp.processSample (x);
        ASSERT_TRUE (std::isfinite (y));
        EXPECT_NEAR (y, 0.5f * std::atan (x), 1e-3f); // only the dry arctangent remains
    }
}

TEST (PowerAmpSingle, KnobMappings)
{
    PowerAmpSingle amp;
    // The lower point is twice the knob, 0.25 to 0.5. The upper points follow 12 dB x (p - 0.5):
    // 1.0 gives 6 dB, or 1.9953, and depth at 0.75 gives 3 dB.
    amp.setParameter (PowerAmpSingleParam::presence, 0.25f);
    EXPECT_FLOAT_EQ (amp.getParameter (PowerAmpSingleParam::presence), 0.5f);
    amp.setParameter (PowerAmpSingleParam::presence, 1.0f);
    EXPECT_NEAR (amp.getParameter (PowerAmpSingleParam::presence), 1.9953f, 1e-4f);
    amp.setParameter (PowerAmpSingleParam::depth, 0.75f);
    EXPECT_NEAR (amp.getParameter (PowerAmpSingleParam::depth), std::pow (10.0f, 3.0f / 20.0f), 1e-5f);

    // Master curve around the unity position t = 0.5 with a 6 dB maximum boost.
    amp.setParameter (PowerAmpSingleParam::maximumMasterBoost, 6.0f);
    // The level follows 24 dB x (p - 0.5) below unity, so p = 0.25 gives -6 dB, or 0.50119. Under
    // t / 2 = 0.25 a factor p / 0.25 is multiplied in to bring the gain down to 0 at the bottom: p
    // = 0.1 gives -9.6 dB times 0.4. At full the boost is 6 dB, and the output gain takes half of
    // it back: -3 dB, or 0.70795.
    struct Case { float p, master, output; };
    const Case cases[] = { { 0.25f, 0.50119f, 1.0f },
                           { 0.1f, std::pow (10.0f, -9.6f / 20.0f) * 0.4f, 1.0f },
                           { 0.5f, 1.0f, 1.0f },
                           { 1.0f, 1.99526f, 0.70795f },
                           { 0.0f, 0.0f, 1.0f } };
    for (const auto& c : cases)
    {
        amp.setParameter (PowerAmpSingleParam::master, c.p);
        EXPECT_NEAR (amp.getMaster(), c.master, 1e-4f) << c.p;
        EXPECT_NEAR (amp.getOutputGain(), c.output, 1e-4f) << c.p;
        EXPECT_FLOAT_EQ (amp.getParameter (PowerAmpSingleParam::master), c.p);
    }

    // Continuous at t / 2 from both sides.
    amp.setParameter (PowerAmpSingleParam::master, 0.2499f);
    const float below = amp.getMaster();
    amp.setParameter (PowerAmpSingleParam::master, 0.25f);
    // At 0.2499 the extra factor is 0.9996 and the gain only about 0.0003 lower, so the tolerance
    // admits the slope but not a jump between the two branches.
    EXPECT_NEAR (below, amp.getMaster(), 1e-3f);
}

TEST (PowerAmpSingle, ProcessesAsymmetricallyWithoutAllocation)
{
    PowerAmpSingle amp;
    amp.prepare (48000.0f);
    amp.setParameter (PowerAmpSingleParam::positiveGain, 0.5f);
    float maxPos = 0.0f, maxNeg = 0.0f;
    EXPECT_NO_ALLOCATION ({
        amp.setParameter (PowerAmpSingleParam::master, 0.8f);
        for (int i = 0; i < 9600; ++i)
        {
            const float y = amp.processSample (3.0f * std::sin (0.02f * (float) i));
            ASSERT_TRUE (std::isfinite (y));
            maxPos = std::max (maxPos, y);
            maxNeg = std::min (maxNeg, y);
        }
    });
    EXPECT_GT (maxPos, 0.0f);
    EXPECT_LT (maxNeg, 0.0f);
    // With positive gain 0.5 the bound is 0.25 / 0.11, about 2.27, plus a little for rounding.
    EXPECT_LE (maxPos, 0.5f * 0.5f / 0.11f + 1e-4f); // output tanh bounds each half
}

TEST (PowerAmpSingle, StereoBlockMatchesProcessSampleToTheBit)
{
    // The block path (filters side by side, each tanh over a chunk) against processSample per side, over
    // chunk edges and a ragged end, with and without the presence/depth split and the master above and
    // below unity; also a mono block.
    struct Case { float presenceDepth, masterKnob; };
    for (const Case c : { Case { 1.0f, 0.9f }, Case { 1.0f, 0.3f }, Case { 0.0f, 0.9f }, Case { 0.0f, 0.3f } })
        for (const int channels : { 2, 1 })
        {
            StereoProcessor<PowerAmpSingle> block;
            PowerAmpSingle single[2];
            // One setup for both paths, so their amps get the same calls in the same order. It
            // prepares each inner processor directly instead of going through the stereo wrapper.
            auto voice = [&c] (PowerAmpSingle& amp) {
                amp.prepare (96000.0f);
                amp.setParameter (PowerAmpSingleParam::maximumMasterBoost, 6.0f);
                amp.setParameter (PowerAmpSingleParam::drive, 0.4f);
                amp.setParameter (PowerAmpSingleParam::presenceDepthOn, c.presenceDepth);
                amp.setParameter (PowerAmpSingleParam::positiveGain, 0.7f);
                amp.setParameter (PowerAmpSingleParam::master, c.masterKnob);
            };
            for (auto* amp : block.processors)
                voice (*amp);
            for (auto& amp : single)
                voice (amp);

            constexpr int n = 150;
            juce::AudioBuffer<float> buffer (channels, n);
            // A loud left and a quiet right, 11 samples apart, make swapped channels or shared
            // filter state show up as a mismatch.
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, (ch == 0 ? 4.0f : 0.3f) * std::sin (0.07f * (float) (i + 11 * ch)));
            // The block is processed in place, so the single amps need this copy of the input.
            juce::AudioBuffer<float> input (buffer);
            block.process (juce::dsp::AudioBlock<float> (buffer));
            // Each single amp walks its channel in sample order, because its filters remember what
            // came before.
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (buffer.getSample (ch, i), single[ch].processSample (input.getSample (ch, i)))
                        << "presence/depth " << c.presenceDepth << " master " << c.masterKnob << " channel " << ch << " sample " << i;
        }
}
