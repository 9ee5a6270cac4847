// ZQ-Verb: the equal-power blend, the width fold, the predelay's one sample and the tank's line sizes.

#include "gear/GearCatalogue.h"
#include "gear/effects/ZQVerb.h"
#include "tests/support/AudioCompare.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vandrel::test;
using ModellingDSP::BrastokDSP::ReverbTank;

namespace
{
struct ZQVerb : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;

    // A unit with the settings given (straight to parameterChanged, as delivered), prepared afterwards so
    // the size has no glide left.
    static std::unique_ptr<Effects::ZQVerbProcessor> make (std::initializer_list<std::pair<const char*, float>> settings = {},
                                                          double rate = 44100.0)
    {
        auto unit = std::make_unique<Effects::ZQVerbProcessor>();
        for (auto [id, value] : settings)
            unit->parameterChanged (id, value);
        unit->prepare ({ rate, 512, 2 });
        return unit;
    }

    // `blocks` blocks of noise (seed = block + 1) through the unit, joined.
    static juce::AudioBuffer<float> playNoise (GearProcessor& unit, int channels, int blocks = 8)
    {
        juce::AudioBuffer<float> all (channels, blocks * 512);
        for (int b = 0; b < blocks; ++b)
        {
            auto buffer = noiseBuffer (channels, 512, 0.3f, (unsigned) b + 1);
            if (channels == 2)
                buffer.applyGain (1, 0, 512, -0.5f); // the channels differ
            juce::dsp::AudioBlock<float> block (buffer);
            unit.process (juce::dsp::ProcessContextReplacing<float> (block));
            for (int ch = 0; ch < channels; ++ch)
                all.copyFrom (ch, b * 512, buffer, ch, 0, 512);
        }
        return all;
    }

    static juce::AudioBuffer<float> input (int channels, int blocks = 8)
    {
        GearProcessor nothing;
        return playNoise (nothing, channels, blocks);
    }
};
} // namespace

// Blend 0 is the dry signal, 100 the wet alone, 50 weights them by sin (0.9 pi / 2) and sin (0.1 pi / 2).
TEST_F (ZQVerb, BlendIsAnEqualPowerCrossfade)
{
    EXPECT_EQ (Effects::ZQVerbProcessor::blendLaw (0.0f), 0.0f);
    EXPECT_NEAR (Effects::ZQVerbProcessor::blendLaw (50.0f), 0.1f, 1e-6f);
    EXPECT_EQ (Effects::ZQVerbProcessor::blendLaw (100.0f), 1.0f);

    const auto x = input (2);
    EXPECT_TRUE (sameSamples (playNoise (*make ({ { "blend", 0.0f } }), 2), x));

    auto wetUnit = make ({ { "blend", 100.0f } }), halfUnit = make ({ { "blend", 50.0f } });
    const auto wet = playNoise (*wetUnit, 2), half = playNoise (*halfUnit, 2);
    const float dryWeight = std::sin (0.9f * juce::MathConstants<float>::halfPi);
    const float wetWeight = std::sin (0.1f * juce::MathConstants<float>::halfPi);
    float wetPeak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < x.getNumSamples(); ++i)
        {
            ASSERT_NEAR (half.getSample (ch, i), dryWeight * x.getSample (ch, i) + wetWeight * wet.getSample (ch, i), 1e-6f) << ch << " " << i;
            wetPeak = std::max (wetPeak, std::abs (wet.getSample (ch, i)));
        }
    EXPECT_EQ (wet.getSample (0, 0), 0.0f) << "no dry signal at blend 100";
    EXPECT_GT (wetPeak, 0.01f);
}

// Width 0 folds each side into the other: both channels play oL + oR. A mono block adds its own input.
TEST_F (ZQVerb, WidthZeroFoldsTheSidesTogether)
{
    auto apart = make(), folded = make ({ { "width", 0.0f } });
    const auto a = playNoise (*apart, 2), f = playNoise (*folded, 2);
    for (int i = 0; i < a.getNumSamples(); ++i)
    {
        const float sum = a.getSample (0, i) + a.getSample (1, i);
        ASSERT_NEAR (f.getSample (0, i), sum, 1e-6f) << i;
        ASSERT_NEAR (f.getSample (1, i), sum, 1e-6f) << i;
    }

    auto monoApart = make(), monoFolded = make ({ { "width", 0.0f } });
    const auto ma = playNoise (*monoApart, 1), mf = playNoise (*monoFolded, 1), mx = input (1);
    for (int i = 0; i < ma.getNumSamples(); ++i)
        ASSERT_NEAR (mf.getSample (0, i), ma.getSample (0, i) + mx.getSample (0, i), 1e-6f) << i;
}

// A predelay of 0 still delays the tank by one sample: a predelay line of two samples plays the same wet
// signal one sample later.
TEST_F (ZQVerb, PredelayZeroStillDelaysTheTankByOneSample)
{
    const float twoSamples = 2.5f / 44100.0f / 0.3f * 100.0f; // "predelay" for a 2.5-sample line
    auto none = make ({ { "blend", 100.0f } }), two = make ({ { "blend", 100.0f }, { "predelay", twoSamples } });
    ASSERT_EQ (none->getTank().predelayLine.length, 0);
    ASSERT_EQ (two->getTank().predelayLine.length, 2);

    const auto a = playNoise (*none, 2), b = playNoise (*two, 2);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 1; i < a.getNumSamples(); ++i)
            ASSERT_NEAR (b.getSample (ch, i), a.getSample (ch, i - 1), 1e-6f) << ch << " " << i;
}

// Every line is as long as its factor x rate x size gives it, left allpass 1 at 0.02 x size: at 192 kHz,
// size 100 and predelay 100 nothing reaches the 96,000-sample buffers.
TEST_F (ZQVerb, LinesFitTheirBuffersAtTheHighestRateAndSize)
{
    for (double rate : { 44100.0, 192000.0 })
    {
        auto unit = make ({ { "size", 100.0f }, { "predelay", 100.0f } }, rate);
        const auto& t = unit->getTank();
        const float s = t.sizeFactor * (float) rate;
        EXPECT_NEAR (t.sizeFactor, 0.05f + 0.95f * 0.98f, 1e-6f);

        const std::pair<const ReverbTank::Line*, float> lines[] = {
            { &t.leftAllpass1, 0.02f * s }, { &t.leftDelay1, 0.15f * s },  { &t.leftAllpass2, 0.06f * s },
            { &t.leftDelay2, 0.12f * s },   { &t.rightAllpass1, 0.03f * s }, { &t.rightDelay1, 0.14f * s },
            { &t.rightAllpass2, 0.089f * s }, { &t.rightDelay2, 0.11f * s }, { &t.predelayLine, 0.3f * (float) rate },
        };
        for (auto [line, samples] : lines)
        {
            EXPECT_EQ (line->length, (int) samples) << rate;
            EXPECT_LT (line->length, ReverbTank::maxLength) << rate;
        }
        EXPECT_EQ (t.leftDelay1.taps[2], (int) (0.121f * s)) << rate;
    }
}

// A size change glides over 0.2 s (8,820 samples at 44.1 kHz), restarting the tank lines at every step.
TEST_F (ZQVerb, SizeChangeGlidesOverTwoTenthsOfASecond)
{
    auto unit = make();
    const auto& t = unit->getTank();
    const int before = t.leftDelay1.length;
    unit->parameterChanged ("size", 100.0f);
    EXPECT_EQ (t.sizeRamp.getRemainingSteps(), 8820);

    juce::AudioBuffer<float> buffer (2, 4410);
    buffer.clear();
    juce::dsp::AudioBlock<float> block (buffer);
    unit->process (juce::dsp::ProcessContextReplacing<float> (block));
    EXPECT_GT (t.leftDelay1.length, before);
    EXPECT_LT (t.leftDelay1.length, (int) (0.15f * 44100.0f * (0.05f + 0.95f * 0.98f)));
    EXPECT_TRUE (t.sizeRamp.isRamping());

    unit->process (juce::dsp::ProcessContextReplacing<float> (block));
    EXPECT_FALSE (t.sizeRamp.isRamping());
    EXPECT_NEAR (t.sizeFactor, 0.05f + 0.95f * 0.98f, 1e-3f); // the glide's last step, in float steps
}
