// The block paths of the amp blocks (chunked passes, stereo pairs in one loop) against the plain sample step:
// the same arithmetic in the same order per sample, so the outputs are identical to the bit. Each case runs
// 150 samples in blocks of 70, 1, 64 and 15 (chunks of 64 split inside and across calls), with different
// signals and, where a case says so, different settings on the two sides.

#include "dsp/Filter.h"
#include "dsp/PowerAmp.h"
#include "dsp/ToneStack.h"
#include "dsp/Tube.h"
#include "tests/support/BlockPathCheck.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

using namespace ModellingDSP::BrastokDSP;

using vandrel::test::expectBlockPathMatchesSampleStep;
constexpr int length = vandrel::test::blockPathLength;

TEST (AmpBlockPasses, TubeMatchesItsSampleStep)
{
    struct Case
    {
        const char* name;
        float mode, placement, dryCutoff, biasOffset, rightPlacement;
        float drive = 0.7f, ceiling = 3.0f, floor = -1.5f, inputGainB = 1.0f;
    };
    const Case cases[] = {
        { "piecewise", 0.0f, 0.0f, 22000.0f, 0.0f, 0.0f },
        { "piecewise with offset and dry high-pass", 0.0f, 0.0f, 300.0f, 0.4f, 0.0f },
        { "tanh, filters before", 1.0f, 1.0f, 22000.0f, 0.0f, 1.0f },
        { "atan, filters after", 2.0f, 2.0f, 300.0f, 0.0f, 2.0f },
        { "knees", 3.0f, 0.0f, 22000.0f, 0.1f, 0.0f },
        { "placements differ", 0.0f, 1.0f, 22000.0f, 0.0f, 2.0f },
        // The piecewise shaper's edges: its tanh flat past 9.5, a ceiling below 1, a floor below -1, inputs far
        // past the grid compression's flat tail; no drive.
        { "piecewise, hard drive, low ceiling, deep floor", 0.0f, 0.0f, 22000.0f, 0.1f, 0.0f, 12.0f, 0.8f, -2.5f, 40.0f },
        { "piecewise without drive", 0.0f, 0.0f, 300.0f, 0.0f, 0.0f, 0.0f, 4.0f, -0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both halves, the bias, ceiling and floor all reached; the right tube drives harder.
        expectBlockPathMatchesSampleStep<Tube> ([&] (Tube& t, int side)
        {
            for (auto [index, value] : { std::pair { 0, 0.32f }, { 1, 1.2f }, { 2, c.ceiling }, { 3, c.floor }, { 4, c.drive },
                                         { 5, 35.0f }, { 9, 3.0f }, { 11, c.inputGainB } })
                t.setParameter (index, value);
            t.setParameter (7, side == 0 ? 0.07f : 0.1f);
            t.setParameter (8, c.dryCutoff);
            t.setParameter (10, side == 0 ? 2.0f : 3.0f);
            t.setParameter (16, side == 0 ? 1.3f : 0.8f);
            t.setParameter (12, side == 0 ? c.placement : c.rightPlacement);
            t.setParameter (14, 3000.0f);
            t.setParameter (15, c.biasOffset);
            t.setParameter (17, c.mode);
        }, 2.0f);
    }
}

TEST (AmpBlockPasses, FilterMatchesItsSampleStep)
{
    // Every type; a gliding gain ramps (and redesigns) through the block; types that differ per side take
    // the one-after-the-other path.
    for (int type = 0; type <= 13; ++type)
        for (const bool glide : { false, true })
        {
            SCOPED_TRACE ("type " + std::to_string (type) + (glide ? ", gliding gain" : ""));
            expectBlockPathMatchesSampleStep<Filter> ([&] (Filter& f, int side)
            {
                f.setSmoothGain (glide);
                f.setParameter (2, (float) (side == 1 && glide ? (type + 1) % 14 : type));
                f.setParameter (0, 800.0f);
                f.setParameter (1, 0.9f);
                f.setParameter (3, 6.0f);
                if (glide && side == 0)
                    f.setParameter (3, -9.0f); // ramps over the whole run
            }, 0.5f);
        }
}

TEST (AmpBlockPasses, FilterPairMatchesTwoFilters)
{
    // processPair on two filters of one realisation, the run split at a chunk's size.
    Filter a, b, plainA, plainB;
    for (auto* f : { &a, &b, &plainA, &plainB })
    {
        f->prepare (48000.0f);
        f->setParameter (2, 10.0f);
        f->setParameter (1, 0.7f);
    }
    for (auto* f : { &a, &plainA })
        f->setParameter (0, 300.0f);
    for (auto* f : { &b, &plainB })
        f->setParameter (0, 2500.0f);

    const auto x = vandrel::test::uniformNoise (length, 3u, 0.5f);
    std::vector<float> outA (length), outB (length);
    Filter::processPair (a, b, x.data(), outA.data(), x.data(), outB.data(), 64);
    Filter::processPair (a, b, x.data() + 64, outA.data() + 64, x.data() + 64, outB.data() + 64, length - 64);
    for (int i = 0; i < length; ++i)
    {
        ASSERT_EQ (outA[(size_t) i], plainA.processSample (x[(size_t) i])) << i;
        ASSERT_EQ (outB[(size_t) i], plainB.processSample (x[(size_t) i])) << i;
    }
}

TEST (AmpBlockPasses, PowerAmpMatchesItsSampleStep)
{
    struct Case
    {
        const char* name;
        std::initializer_list<std::pair<int, float>> settings;
    };
    const Case cases[] = {
        { "rational pair", { { 1, 2.0f }, { 4, 0.1f }, { 3, 0.2f }, { 5, 0.05f } } },
        { "rational pair, shelves, master up", { { 1, 2.0f }, { 14, 2.0f }, { 13, 0.9f }, { 34, 0.2f } } },
        { "arctangent pair, presence and depth", { { 0, 1.0f }, { 1, 3.0f }, { 6, 1.0f }, { 9, 1.5f }, { 12, 0.7f } } },
        { "shelves as presence and depth, input one-pole", { { 1, 1.5f }, { 6, 2.0f }, { 9, 4.0f }, { 12, -3.0f },
                                                             { 26, 1.0f }, { 27, 0.5f }, { 28, 400.0f } } },
        { "extra filter, low band of the one-pole", { { 1, 2.0f }, { 26, 1.0f }, { 29, 1.0f }, { 33, 3.0f }, { 31, 0.3f } } },
        { "bypass", { { 36, 1.0f }, { 6, 1.0f }, { 1, 1.3f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectBlockPathMatchesSampleStep<PowerAmp> ([&] (PowerAmp& p, int side)
        {
            for (auto [index, value] : c.settings)
                p.setParameter (index, value);
            if (side == 1)
                p.setParameter (2, 0.8f); // output gain differs on the right
        }, 1.5f);
    }
}

TEST (AmpBlockPasses, ToneStackMatchesItsSampleStep)
{
    struct Case
    {
        const char* name;
        float kind, threeBand, rightKind;
    };
    const Case cases[] = { { "passive", 0.0f, 0.0f, 0.0f }, { "three bands", 0.0f, 1.0f, 0.0f },
                           { "tilt", 1.0f, 0.0f, 1.0f }, { "passive left, tilt right", 0.0f, 0.0f, 1.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectBlockPathMatchesSampleStep<ToneStack> ([&] (ToneStack& t, int side)
        {
            t.setParameter (16, side == 0 ? c.kind : c.rightKind);
            t.setParameter (17, c.threeBand);
            t.setParameter (9, 0.3f);
            t.setParameter (10, side == 0 ? 0.7f : 0.2f);
            t.setParameter (11, 0.8f);
        }, 0.5f);
    }
}
