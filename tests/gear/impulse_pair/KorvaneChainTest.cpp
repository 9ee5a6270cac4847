#include "tests/gear/impulse_pair/KorvaneFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using InputCapParam = ModellingDSP::BrastokDSP::InputCapParam;
using PowerAmpParam = ModellingDSP::BrastokDSP::PowerAmpParam;

using namespace korvane_test;

namespace
{
std::vector<float> channel (const juce::AudioBuffer<float>& b, int ch)
{
    return { b.getReadPointer (ch), b.getReadPointer (ch) + b.getNumSamples() };
}

// Channel 0 of a model at a master value after the given number of samples at 48 kHz.
template <Shape S>
std::vector<float> outputAt (const ModelDescriptor& d, float master, int samples)
{
    ModelRuntime<S> model (d);
    model.parameterChanged ("master", master);
    model.prepare (48000.0, 256);
    Signal signal (2, samples);
    runBlocks (model, signal.buffer, 256);
    return channel (signal.buffer, 0);
}

// A linear bare model: output = 0.5 x boost x drive x 1.25 x the input stage.
std::vector<float> linearOutput (const ModelDescriptor& d, float master)
{
    return outputAt<Shape::bare> (d, master, 1024);
}

std::vector<float> fullOutput (const ModelDescriptor& d, float master = 5.0f)
{
    return outputAt<Shape::full> (d, master, 4800);
}
} // namespace

// Unit impulses in both responses, no tone stack, no power amp: what comes out is the input stage times the
// factors the convolver applies after its engines (the bypassed engines pass the block at 48 and 96 kHz,
// where a resampled unit impulse is no longer one).
TEST (KorvaneChain, ConvolverScalesFollowTheRateTheConvolverWasPreparedFor)
{
    struct Case
    {
        std::optional<double> rate; // none: never prepared
        bool bypassed;
        float expected;
    };
    const Case cases[] = {
        { std::nullopt, false, 1.0f * 0.425f },
        { 44100.0, false, 1.0f * 0.425f },
        { 48000.0, true, 0.95851f * 0.40737f },
        { 96000.0, true, 0.67777f * 0.28805f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate.value_or (0.0));
        auto d = fixture (Shape::pairOnly);
        d.impulseTable = unitPairTable.data();
        d.irALength = 1024;
        d.toneStackEnabled = 0;
        d.powerAmpEnabled = 0;
        d.preampOutputGain = 1.0f;
        d.outputGain = 1.0f;
        d.constants = {};
        ModelRuntime<Shape::pairOnly> model (d);

        Blocks::InputCap reference;
        reference.setParameter (InputCapParam::gain, model.getInputCap()[0].getParameter (InputCapParam::gain));
        if (c.rate)
        {
            model.prepare (*c.rate, 256);
            reference.prepare ((float) *c.rate);
        }

        // Long enough for the engines' 50 ms bypass crossfade; the last block is compared.
        const int total = (int) (c.rate.value_or (44100.0) * 0.1) + 256;
        Signal signal (2, total);
        signal.buffer.applyGain (0.05f);
        const auto input = channel (signal.buffer, 0);
        runBlocks (model, signal.buffer, 256, c.bypassed);

        for (int i = 0; i < total; ++i)
        {
            const float expected = c.expected * reference.processSample (7.0f * input[(size_t) i]);
            if (i >= total - 256)
            {
                ASSERT_NEAR (signal.buffer.getSample (0, i), expected, 1e-5f) << i;
            }
        }
    }
}

TEST (KorvaneChain, MasterBoostRisesLinearlyInDecibelsAboveTheThreshold)
{
    struct Case
    {
        float threshold, boostDb, master, expected;
    };
    const Case cases[] = {
        { 0.5f, 7.8f, 7.5f, 1.5668f },
        { 0.5f, 7.8f, 10.0f, 2.4547f },
        { 0.25f, 7.8f, 5.0f, 1.3490f },
        { 0.5f, 39.0f, 10.0f, 89.125f },
        { 0.5f, -200.0f, 10.0f, 0.0f }, // -100 dB or less silences
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.threshold << " " << c.boostDb << " dB, master " << c.master);
        auto d = linearFixture (Shape::bare);
        d.masterBoostThreshold = c.threshold;
        d.masterBoostDb = c.boostDb;
        auto noBoost = d;
        noBoost.masterBoostDb = 0.0f;

        const auto boosted = linearOutput (d, c.master);
        const auto plain = linearOutput (noBoost, c.master);
        for (size_t i = 0; i < plain.size(); ++i)
            if (std::abs (plain[i]) > 1e-3f)
            {
                ASSERT_NEAR (boosted[i] / plain[i], c.expected, 1e-4f * std::max (1.0f, c.expected)) << i;
            }
    }

    // At the threshold itself no boost applies, whatever its size.
    auto d = linearFixture (Shape::bare);
    auto huge = d;
    huge.masterBoostDb = 60.0f;
    EXPECT_EQ (linearOutput (d, 5.0f), linearOutput (huge, 5.0f));
}

TEST (KorvaneChain, PowerAmpGetsTheDriveAndItsReciprocalEveryBlock)
{
    struct Case
    {
        const char* what;
        RangeSpec masterRange;
        std::optional<float> master, drive; // a knob value, or a drive set directly
        float expectedIn, expectedOut, tolerance;
    };
    const Case cases[] = {
        { "drive 0", { 0.0f, 0.045f, 0.001f, 1.0f }, 0.0f, {}, 0.0f, 1000.0f, 0.01f },
        { "drive at the end", { 0.0f, 0.045f, 0.001f, 1.0f }, 10.0f, {}, 0.045f, 22.222f, 0.001f },
        { "drive past the end", { 0.0f, 0.045f, 0.001f, 1.0f }, {}, 0.09f, 0.09f, 1.0f / 0.045f, 0.001f },
        { "drive negative", { 0.0f, 0.045f, 0.001f, 1.0f }, {}, -1.0f, -1.0f, 1000.0f, 0.01f },
        { "limit 1e-5", { -0.00099f, 0.045f, 0.001f, 1.0f }, {}, 0.0f, 0.0f, 100000.0f, 2.0f },
        { "limit 100000", { 0.0f, 100000.0f, 0.001f, 1.0f }, 10.0f, {}, 100000.0f, 0.0f, 0.0f },
        { "limit 200000", { 0.0f, 200000.0f, 0.001f, 1.0f }, 10.0f, {}, 200000.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        auto d = linearFixture (Shape::bare);
        d.masterRange = c.masterRange;
        Probe<Shape::bare> model (d);
        if (c.master)
            model.parameterChanged ("master", *c.master);
        if (c.drive)
            model.setMasterDrive (*c.drive);
        model.prepare (48000.0, 64);

        // A block of no samples still sends both.
        juce::AudioBuffer<float> empty (2, 0);
        juce::dsp::AudioBlock<float> none (empty);
        model.process (juce::dsp::ProcessContextReplacing<float> (none));

        for (int k = 0; k < 2; ++k)
        {
            EXPECT_EQ (model.getPowerAmp()[k].getParameter (PowerAmpParam::inputGain), model.getMasterDrive()) << c.what;
            EXPECT_NEAR (model.getPowerAmp()[k].getParameter (PowerAmpParam::inputGain), c.expectedIn, 1e-6f * std::abs (c.expectedIn)) << c.what;
            EXPECT_NEAR (model.getPowerAmp()[k].getParameter (PowerAmpParam::outputGain), c.expectedOut, c.tolerance) << c.what;
        }
    }
}

TEST (KorvaneChain, ToneStackAndPowerSectionRunOnlyWhenTheirFlagIsExactlyOne)
{
    auto withTone = [] (int flag)
    {
        auto d = fixture (Shape::full);
        d.toneStackEnabled = flag;
        return fullOutput (d);
    };
    const auto toneOff = withTone (0);
    EXPECT_EQ (withTone (2), toneOff);
    EXPECT_EQ (withTone (-1), toneOff);
    EXPECT_NE (withTone (1), toneOff);

    for (int flag : { 0, 2, -1, 1 })
    {
        SCOPED_TRACE (flag);
        auto d = fixture (Shape::full);
        d.powerAmpEnabled = flag;

        // Drive and makeup are sent only when the section runs; so is the boost of a master above 5.
        ModelRuntime<Shape::full> model (d);
        model.parameterChanged ("master", 10.0f);
        model.prepare (48000.0, 64);
        juce::AudioBuffer<float> empty (2, 0);
        juce::dsp::AudioBlock<float> none (empty);
        model.process (juce::dsp::ProcessContextReplacing<float> (none));

        const Blocks::PowerAmp fresh;
        const bool runs = flag == 1;
        EXPECT_EQ (model.getPowerAmp()[0].getParameter (PowerAmpParam::inputGain), runs ? 0.045f : fresh.getParameter (PowerAmpParam::inputGain));
        EXPECT_EQ (model.getPowerAmp()[1].getParameter (PowerAmpParam::outputGain) == fresh.getParameter (PowerAmpParam::outputGain), ! runs);
        EXPECT_EQ (fullOutput (d, 10.0f) == fullOutput (d, 5.0f), ! runs);
    }
}

// A mono block runs block 0 of each pair (and channel 0 of the engines and the cascade) only: the channel-1
// state stays as a model's that never saw it. Channels past 1 get only the scale steps.
TEST (KorvaneChain, MonoAndWideBlocks)
{
    const auto d = fixture (Shape::full);
    for (int choice : { 0, 1 })
    {
        SCOPED_TRACE (choice);
        ModelRuntime<Shape::full> monoToo (d), stereoOnly (d), wide (d), narrow (d);
        for (auto* m : { &monoToo, &stereoOnly, &wide, &narrow })
        {
            m->prepare (48000.0, 512);
            m->setIntMode (choice);
        }

        for (auto* m : { &monoToo, &stereoOnly })
        {
            Signal settle (2, 9600, 3);
            runBlocks (*m, settle.buffer, 512);
        }
        Signal mono (1, 2048, 7);
        runBlocks (monoToo, mono.buffer, 512);

        Signal a (2, 1024, 9), b (2, 1024, 9);
        runBlocks (monoToo, a.buffer, 512);
        runBlocks (stereoOnly, b.buffer, 512);
        EXPECT_EQ (channel (a.buffer, 1), channel (b.buffer, 1));
        EXPECT_NE (channel (a.buffer, 0), channel (b.buffer, 0));

        // Three channels: 0 and 1 as in a stereo run, channel 2 scaled only (master 5: no boost).
        Signal three (3, 4800, 11), two (2, 4800, 11);
        const auto input2 = channel (three.buffer, 2);
        runBlocks (wide, three.buffer, 512);
        runBlocks (narrow, two.buffer, 512);
        EXPECT_EQ (channel (three.buffer, 0), channel (two.buffer, 0));
        EXPECT_EQ (channel (three.buffer, 1), channel (two.buffer, 1));

        const float irA = std::sqrt (44100.0f / 48000.0f);
        const float irB = irA * 0.425f;
        for (size_t i = 0; i < input2.size(); ++i)
        {
            const float expected = input2[i] * 7.0f * irA * 1.25f * 1.0f * irB * 0.5f;
            ASSERT_FLOAT_EQ (three.buffer.getSample (2, (int) i), expected) << i;
        }
    }
}

// Outside a factor change, the host's split of the blocks changes nothing but the convolution engines'
// rounding (which eight driven tube stages raise to about 1e-5 of the peak).
TEST (KorvaneChain, OutputDoesNotDependOnTheBlockSplit)
{
    const auto d = fixture (Shape::full, 8);
    ModelRuntime<Shape::full> whole (d), split (d);
    for (auto* m : { &whole, &split })
    {
        m->prepare (48000.0, 512);
        m->setIntMode (1);
        Signal settle (2, 48000 / 4, 3);
        runBlocks (*m, settle.buffer, 512);
    }

    Signal a (2, 4096, 5), b (2, 4096, 5);
    runBlocks (whole, a.buffer, 512);
    runBlocks (split, b.buffer, { 1, 7, 100, 404, 3, 509, 1, 511, 64 });

    const float peak = std::max (a.buffer.getMagnitude (0, 0, 4096), a.buffer.getMagnitude (1, 0, 4096));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4096; ++i)
            ASSERT_NEAR (a.buffer.getSample (ch, i), b.buffer.getSample (ch, i), 1e-4f * peak) << ch << " " << i;
    EXPECT_GT (peak, 1e-3f);
}

// The data give the input gain negative; only its magnitude scales.
TEST (KorvaneChain, InputGainScalesByItsMagnitude)
{
    auto negative = fixture (Shape::full);
    auto positive = negative;
    positive.inputGain = 7.0f;
    auto other = negative;
    other.inputGain = -5.0f;

    const auto reference = fullOutput (negative);
    EXPECT_EQ (fullOutput (positive), reference);
    EXPECT_NE (fullOutput (other), reference);
}
