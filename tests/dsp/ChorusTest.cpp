/*
 * Drives the chorus one sample at a time: a test sets parameters, calls prepare with a sample
 * rate, feeds processSample and then reads getLastOutput for the wet part of the sample just
 * played. Expected values are rebuilt from the input and that wet part, or come from a second
 * instance with matching settings. A parameter such as depth ramps when it is set after prepare,
 * so tests that need steady settings set them first. Further checks cover the delay line's length,
 * allocation and page faults while playing, and parameter indices that must be ignored.
 */
#include "dsp/Chorus.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <sys/resource.h>

using ChorusParam = ModellingDSP::BrastokDSP::ChorusParam;

using ModellingDSP::BrastokDSP::Chorus;

namespace
{
// The seed is fixed, so calls with the same length and seed give the same samples and a failing
// index can be reproduced.
std::vector<float> noise (int n, unsigned seed = 3)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> v ((size_t) n);
    for (auto& s : v)
        s = dist (rng);
    return v;
}

// A moving chorus: 2 Hz sine LFO, deep, some feedback.
void setMoving (Chorus& c)
{
    c.setParameter (ChorusParam::baseDelay, 3.0f);
    c.setParameter (ChorusParam::rate, 2.0f);
    c.setParameter (ChorusParam::depth, 0.8f);
    c.setParameter (ChorusParam::feedback, 0.3f);
    c.setParameter (ChorusParam::width, 40.0f);
    c.setParameter (ChorusParam::lfoShape, 1.0f);
}
} // namespace

// The angle is mix times pi / 2 up to 0.5 (0.25 gives pi / 8), but mix 1 stops at 3 pi / 8. Full
// mix therefore still carries cos (3 pi / 8) = 0.383 of the dry signal beside 0.924 of the wet.
TEST (Chorus, ConstantPowerMix)
{
    struct Case { float mix, angle; };
    const float pi = juce::MathConstants<float>::pi;
    for (const auto& c : { Case { 0.0f, 0.0f }, Case { 0.5f, pi / 4.0f }, Case { 1.0f, 3.0f * pi / 8.0f },
                           Case { 0.25f, pi / 8.0f } })
    {
        // A new chorus for each mix, so no delay line content or LFO position carries over from
        // the previous case.
        Chorus chorus;
        setMoving (chorus);
        chorus.setParameter (ChorusParam::mix, c.mix);
        chorus.prepare (48000.0f);

        const auto in = noise (3000);
        for (size_t i = 0; i < in.size(); ++i)
        {
            const float out = chorus.processSample (in[i]);
            // Must be read after processSample: it belongs to the sample just played.
            const float y = chorus.getLastOutput();
            // At mix 0 the dry path has to be bit exact, hence no tolerance here.
            if (c.mix == 0.0f)
                ASSERT_EQ (out, in[i]) << i;
            else
                ASSERT_NEAR (out, in[i] * std::cos (c.angle) + y * std::sin (c.angle), 1e-5f) << "mix " << c.mix << " at " << i;
        }
    }

    // Never prepared: a chorus must be playable as constructed. Mix 0.5 weighs both parts with cos
    // (pi / 4) = sin (pi / 4) = 0.7071.
    Chorus half;
    half.setParameter (ChorusParam::mix, 0.5f);
    const float out = half.processSample (0.8f);
    EXPECT_NEAR (out, 0.70710678f * (0.8f + half.getLastOutput()), 1e-6f);
}

TEST (Chorus, ToneOneGivesTwiceWetMinusTwiceTheLowPass)
{
    Chorus flat, bright;
    for (auto* c : { &flat, &bright })
    {
        setMoving (*c);
        c->setParameter (ChorusParam::feedback, 0.0f); // without feedback the wet signal does not depend on the tone
    }
    // The one setting in which the two instances differ, so flat's output can serve as bright's
    // wet signal before the tone stage.
    bright.setParameter (ChorusParam::tone, 1.0f);
    flat.prepare (44100.0f);
    bright.prepare (44100.0f);

    const float w = 3769.9114f, fs = 44100.0f;
    // At 44.1 kHz a is about 0.9446 and b about 0.0277, so a + 2b = 1. A constant wet signal makes
    // lp settle on that same value, and 2 wet - 2 lp then cancels to 0: tone 1 removes the steady
    // part and doubles the highs.
    const float a = (3.0f * fs - w) / (3.0f * fs + w), b = w / (3.0f * fs + w);
    float lp = 0.0f;
    for (float x : noise (4000))
    {
        flat.processSample (x);
        bright.processSample (x);
        const float wet = flat.getLastOutput(); // tone 0.5 passes the wet signal unchanged
        lp = a * lp + b * 2.0f * wet;
        ASSERT_NEAR (bright.getLastOutput(), 2.0f * wet - 2.0f * lp, 1e-4f);
    }
}

TEST (Chorus, VoicesReadTheirTaps)
{
    // Width 0: every tap sits at a fixed delay. 1 ms at 48 kHz = 48 samples; taps at 48, 105.6 and 120.
    struct Case { int voices; std::vector<std::pair<int, float>> expected; };
    // A tap between two samples is interpolated linearly: 105.6 gives 0.4 to sample 105 and 0.6 to
    // 106. Voices add up without being scaled down, so the first tap stays at 1 with three voices.
    // The zero expected at 96 also rules out feedback in a fresh chorus.
    for (const auto& c : { Case { 1, { { 48, 1.0f } } },
                           Case { 2, { { 48, 1.0f }, { 105, 0.4f }, { 106, 0.6f } } },
                           Case { 3, { { 48, 1.0f }, { 105, 0.4f }, { 106, 0.6f }, { 120, 1.0f } } } })
    {
        Chorus chorus;
        chorus.setParameter (ChorusParam::baseDelay, 1.0f);
        chorus.setParameter (ChorusParam::width, 0.0f);
        chorus.setParameter (ChorusParam::voices, (float) c.voices);
        chorus.prepare (48000.0f);

        std::vector<float> wet (200);
        for (size_t i = 0; i < wet.size(); ++i)
        {
            // A unit impulse at sample 0, so wet[i] is directly the weight of a delay of i
            // samples.
            chorus.processSample (i == 0 ? 1.0f : 0.0f);
            wet[i] = chorus.getLastOutput();
        }

        std::vector<float> want (200, 0.0f);
        for (auto [index, value] : c.expected)
            want[(size_t) index] = value;
        for (size_t i = 0; i < wet.size(); ++i)
            ASSERT_NEAR (wet[i], want[i], 1e-4f) << c.voices << " voices at " << i;
    }
}

TEST (Chorus, RampsLast20MsAndTheLineHoldsOneSecond)
{
    Chorus chorus;
    chorus.prepare (48000.0f);
    EXPECT_EQ (chorus.getMaxDelaySamples(), 48000);

    chorus.setParameter (ChorusParam::depth, 1.0f);
    // 20 ms at 48 kHz is 960 samples: after 959 the ramp must still be short of its target, and
    // the next sample must land on it exactly.
    for (int i = 0; i < 959; ++i)
        chorus.processSample (0.0f);
    EXPECT_LT (chorus.getParameter (ChorusParam::depth), 1.0f);
    chorus.processSample (0.0f);
    EXPECT_EQ (chorus.getParameter (ChorusParam::depth), 1.0f);

    // Direct parameters apply at once.
    chorus.setParameter (ChorusParam::mix, 0.9f);
    EXPECT_EQ (chorus.getParameter (ChorusParam::mix), 0.9f);

    // Delays beyond the line are limited, without allocating.
    chorus.setParameter (ChorusParam::baseDelay, 5000.0f);
    chorus.setParameter (ChorusParam::width, 1e6f);
    // 5000 ms would be 240000 samples on a line of 48000. The 2000 samples outlast a 960 sample
    // ramp, so the limit is tested at the target as well as on the way.
    for (int i = 0; i < 2000; ++i)
    {
        float out = 0.0f;
        EXPECT_NO_ALLOCATION (out = chorus.processSample (0.5f));
        ASSERT_TRUE (std::isfinite (out));
    }
}

// Prepared at a higher rate than the constructor's, the line grows through a zeroing allocation: its pages
// must be in memory before the audio thread writes them, or each costs that thread a page fault.
TEST (Chorus, APreparedLineTakesNoPageFaultWhenItPlays)
{
    // Minor faults of the calling thread alone, so other threads of the test process do not
    // disturb the count. It is a running total, hence the difference taken below.
    const auto faults = [] {
        rusage usage {};
        getrusage (RUSAGE_THREAD, &usage);
        return usage.ru_minflt;
    };
    Chorus chorus, first;
    for (auto* c : { &chorus, &first })
    {
        c->prepare (48000.0f);
        setMoving (*c);
    }
    for (int i = 0; i < 64; ++i)  // the code's own pages, on a test of its own
        first.processSample (0.25f);
    const auto before = faults();
    float sum = 0.0f;
    for (int i = 0; i < chorus.getMaxDelaySamples() + 1; ++i)  // every sample of the line written once
        sum += chorus.processSample (0.25f);
    EXPECT_EQ (faults() - before, 0);
    EXPECT_TRUE (std::isfinite (sum));
}

TEST (Chorus, IndicesOutsideTheTableChangeNothing)
{
    Chorus reference, probed;
    for (auto* c : { &reference, &probed })
    {
        setMoving (*c);
        c->prepare (44100.0f);
    }
    // Sent after both are prepared alike, so a single write that got through would make the exact
    // comparison below fail.
    for (int index : { 10, 11, 100, -1 })
        probed.setNumberedParameter (index, 0.77f);

    for (float x : noise (3000))
        ASSERT_EQ (reference.processSample (x), probed.processSample (x));
}
