// The block paths of the amp blocks (chunked passes, stereo pairs in one loop) against the plain sample step:
// the same arithmetic in the same order per sample, so the outputs are identical to the bit. Each case runs
// 150 samples in blocks of 70, 1, 64 and 15 (chunks of 64 split inside and across calls), with different
// signals and, where a case says so, different settings on the two sides.

#include "dsp/AmpCore.h"
#include "dsp/PairRuns.h"
#include "dsp/BiquadStep.h"
#include "dsp/CompressorsV2.h"
#include "dsp/Drive.h"
#include "dsp/FilterLoop.h"
#include "dsp/FilterBank.h"
#include "dsp/InputCap.h"
#include "dsp/PowerAmp.h"
#include "dsp/ToneStack.h"
#include "dsp/Tube.h"
#include "tests/support/BlockPathCheck.h"
#include "tests/support/ReferenceRenders.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace ModellingDSP::BrastokDSP;

using vandrel::test::expectBlockPathMatchesSampleStep;
using vandrel::test::expectInStepPlaysAsApart;
using vandrel::test::inBlocks;
constexpr int length = vandrel::test::blockPathLength;

// The tube's filters, output DC blocker and dry low-pass run four samples ahead: their sums run in another
// order than the sample step's, so the two agree to within rounding (below -120 dB of the peak), not to the bit.
constexpr double tubeTolerance = 1.0e-6;

// The same holds for the power amp's and the tone stack's filters and DC blockers where the processor has AVX2
// (elsewhere they run the plain loops, to the bit).
double aheadTolerance()
{
#if defined(__x86_64__)
    return vandrel::simd::onAvx2() ? tubeTolerance : 0.0;
#else
    return 0.0;
#endif
}

TEST (AmpBlockPasses, TubeMatchesItsSampleStep)
{
    struct Case
    {
        const char* name;
        float mode, placement, dryCutoff, biasOffset, rightPlacement;
        float drive = 0.7f, ceiling = 3.0f, floor = -1.5f, inputGainB = 1.0f;
        float rightDryCutoff = -1.0f; // below 0: the left's
        float dryGain = -1.0f;        // below 0: 0.07 on the left, 0.1 on the right
        bool dryPlayedBefore = false; // the dry path played a few samples before its gain was set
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
        { "dry high-pass on the left only", 0.0f, 0.0f, 300.0f, 0.0f, 0.0f, 0.7f, 3.0f, -1.5f, 1.0f, 22000.0f },
        // A silent dry path with its high-pass on (its low-pass is skipped while at rest).
        // A silent dry path with its high-pass on: its low-pass is skipped while at rest, and runs (decays)
        // after the path played.
        { "silent dry path", 0.0f, 0.0f, 300.0f, 0.0f, 0.0f, 0.7f, 3.0f, -1.5f, 1.0f, -1.0f, 0.0f },
        { "dry path silenced after playing", 0.0f, 0.0f, 300.0f, 0.0f, 0.0f, 0.7f, 3.0f, -1.5f, 1.0f, -1.0f, 0.0f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both halves, the bias, ceiling and floor all reached; the right tube drives harder.
        expectBlockPathMatchesSampleStep<Tube> ([&] (Tube& t, int side)
        {
            for (auto [index, value] : { std::pair { TubeParam::shiftDepth, 0.32f }, { TubeParam::bias, 1.2f },
                                                   { TubeParam::ceiling, c.ceiling }, { TubeParam::floor, c.floor },
                                                   { TubeParam::drive, c.drive },
                                         { TubeParam::gridFrequency, 35.0f }, { TubeParam::outputDcTimeFactor, 3.0f },
                                         { TubeParam::inputGainB, c.inputGainB } })
                t.setParameter (index, value);
            if (c.dryPlayedBefore)
            {
                t.setParameter (TubeParam::dryGain, 1.0f);
                for (int i = 0; i < 8; ++i)
                    t.processSample (0.5f);
            }
            t.setParameter (TubeParam::dryGain, c.dryGain >= 0.0f ? c.dryGain : (side == 0 ? 0.07f : 0.1f));
            t.setParameter (TubeParam::dryHighPassCutoff, side == 1 && c.rightDryCutoff >= 0.0f ? c.rightDryCutoff : c.dryCutoff);
            t.setParameter (TubeParam::inputGainA, side == 0 ? 2.0f : 3.0f);
            t.setParameter (TubeParam::positiveGain, side == 0 ? 1.3f : 0.8f);
            t.setParameter (TubeParam::filterPlacement, side == 0 ? c.placement : c.rightPlacement);
            t.setParameter (TubeParam::lowPassFrequency, 3000.0f);
            t.setParameter (TubeParam::biasOffset, c.biasOffset);
            t.setParameter (TubeParam::shaperMode, c.mode);
        }, 2.0f, 96000.0, tubeTolerance);
    }
}

// The tube's lane passes (input compression, piecewise shaper differences) on each instruction set against the
// same passes one sample at a time (the sample step's arithmetic): SSE2 to the bit, AVX2 (fused multiply-adds,
// shorter series) within a float step of each term. Values cover every piece: at and around 0 (-0 too), the
// straight part, the cubic, past the ceiling, the tanh down to the floor and below it, the compression's knee
// and its flat tail; tanh arguments past its flat part, on either side of 0 (a negative drive); NaN. Offsets
// from the grid filter, at rest or shifted.
TEST (AmpBlockPasses, TubeLanePassesFollowTheSampleStep)
{
    struct Case
    {
        const char* name;
        float bias, ceiling, floor, drive, biasOffset;
    };
    const Case cases[] = {
        { "driven", 1.11f, 8.0f, -1.5f, 0.75f, 0.0f },
        { "low ceiling, shallow floor, offset", 0.3f, 0.8f, -0.6f, 2.0f, 0.2f },
        { "deep floor, hard drive", 1.2f, 3.0f, -4.0f, 30.0f, 0.0f },
        { "no drive", 1.5f, 4.0f, -1.5f, 0.0f, 0.1f },
        { "hard negative drive", 1.2f, 3.0f, -2.0f, -400.0f, 0.0f },
        { "resting past the bias", 0.3f, 0.8f, -0.6f, 2.0f, 0.5f },
        { "resting below 0", 1.11f, 8.0f, -1.5f, 0.75f, -0.2f },
    };
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> x = { 0.0f, -0.0f, 1.0e-30f, -1.0e-30f, 1.0e-5f, -1.0e-5f, nan, 0.0f };
    for (int i = 0; x.size() < 200; ++i)
        x.push_back (-13.0f + 0.131f * (float) i);
    x.push_back (300.0f); // a group past the compression's flat tail
    for (int i = 0; i < 3; ++i)
        x.push_back (400.0f);
    x.push_back (0.5f); // a tail past the last group
    const int n = (int) x.size();
    // The grid filter's output: resting (>= 0) in whole groups and lane by lane, and negative.
    std::vector<float> grid ((size_t) n);
    for (int i = 0; i < n; ++i)
        grid[(size_t) i] = i < 16 || (i >= 24 && i < 28) ? 0.25f : (i % 3 == 0 ? 0.1f : -0.02f * (float) (i % 17));

    for (const auto& c : cases)
        for (const auto path : { vandrel::simd::SimdPath::plain, vandrel::simd::SimdPath::sse2, vandrel::simd::SimdPath::avx2 })
        {
            SCOPED_TRACE (std::string (c.name) + ", path " + std::to_string ((int) path));
            Tube t;
            for (auto [index, value] : { std::pair { TubeParam::shiftDepth, 0.32f }, { TubeParam::bias, c.bias },
                                                   { TubeParam::ceiling, c.ceiling }, { TubeParam::floor, c.floor },
                                                   { TubeParam::drive, c.drive },
                                         { TubeParam::inputGainA, 1.5f }, { TubeParam::inputGainB, 1.0f },
                                         { TubeParam::biasOffset, c.biasOffset } })
                t.setParameter (index, value);
            // A float step of the largest term, and of the compressed sample.
            const float step = std::max ({ 1.0f, c.ceiling, std::abs (c.floor), 13.0f }) * 0x1p-23f;

            std::vector<float> v ((size_t) n), vOne ((size_t) n);
            t.compressInputs (x.data(), v.data(), n, path);
            for (int i = 0; i < n; ++i)
                t.compressInputs (x.data() + i, vOne.data() + i, 1, path);
            auto g = grid, gOne = grid;
            t.piecewiseDifferences (x.data(), g.data(), n, path);
            for (int i = 0; i < n; ++i)
                t.piecewiseDifferences (x.data() + i, gOne.data() + i, 1, path);

            // Eight lanes at a time, each lane is what a group of four gives it, to the bit (the groups from the
            // start, and from the second group on).
            for (const int from : { 0, 4 })
            {
                std::vector<float> vFours ((size_t) n), vWhole ((size_t) n);
                auto gFours = grid, gWhole = grid;
                for (int i = from; i < n; i += 4)
                {
                    t.compressInputs (x.data() + i, vFours.data() + i, std::min (4, n - i), path);
                    t.piecewiseDifferences (x.data() + i, gFours.data() + i, std::min (4, n - i), path);
                }
                t.compressInputs (x.data() + from, vWhole.data() + from, n - from, path);
                t.piecewiseDifferences (x.data() + from, gWhole.data() + from, n - from, path);
                for (int i = from; i < n; ++i)
                {
                    const auto s = (size_t) i;
                    ASSERT_EQ (std::bit_cast<std::uint32_t> (vWhole[s]), std::bit_cast<std::uint32_t> (vFours[s])) << "from " << from << ", x " << x[s];
                    ASSERT_EQ (std::bit_cast<std::uint32_t> (gWhole[s]), std::bit_cast<std::uint32_t> (gFours[s]))
                        << "from " << from << ", x " << x[s] << ", grid " << grid[s];
                }
            }

            for (int i = 0; i < n; ++i)
            {
                const auto s = (size_t) i;
                if (std::isnan (vOne[s]))
                {
                    EXPECT_TRUE (std::isnan (v[s]) && std::isnan (g[s]) && std::isnan (gOne[s])) << "x " << x[s];
                    continue;
                }
                if (path != vandrel::simd::SimdPath::avx2)
                {
                    ASSERT_EQ (std::bit_cast<std::uint32_t> (v[s]), std::bit_cast<std::uint32_t> (vOne[s])) << "x " << x[s];
                    ASSERT_EQ (std::bit_cast<std::uint32_t> (g[s]), std::bit_cast<std::uint32_t> (gOne[s])) << "x " << x[s];
                    continue;
                }
                ASSERT_LE (std::abs (v[s] - vOne[s]), std::abs (vOne[s]) * 0x1p-23f) << "x " << x[s];
                ASSERT_LE (std::abs (g[s] - gOne[s]), 2.0f * step) << "x " << x[s] << ", grid " << grid[s];
            }
        }
}

// The byte compare-and-copy of runInStep takes the blocks that run in step as bytes, and refuses a block
// that holds a pointer, one that does not say what it holds, and one that a derived class could extend.
namespace ModellingDSP::BrastokDSP
{
struct HoldsPointer final : SingleSampleProcess, ZeroFilledStorage
{
    void prepare (float) override {}
    float processSample (float x) override { return *last = x; }
    void setNumberedParameter (int, float) override {}
    float value = 0.0f;
    float* last = &value;
};
template <>
inline constexpr bool holdsOnlyValues<HoldsPointer> = valuesOnly<float, float*>;

struct SaysNothing final : SingleSampleProcess, ZeroFilledStorage
{
    void prepare (float) override {}
    float processSample (float x) override { return x; }
    void setNumberedParameter (int, float) override {}
};

struct NotFinal : SingleSampleProcess, ZeroFilledStorage
{
    void prepare (float) override {}
    float processSample (float x) override { return x; }
    void setNumberedParameter (int, float) override {}
};
template <>
inline constexpr bool holdsOnlyValues<NotFinal> = true;
} // namespace ModellingDSP::BrastokDSP

static_assert (CopiesAsBytes<Tube> && CopiesAsBytes<PowerAmp> && CopiesAsBytes<ToneStack> && CopiesAsBytes<LowHigh>
               && CopiesAsBytes<Scratcher> && CopiesAsBytes<ScreamerDistortion> && CopiesAsBytes<AnalogCompressorV2>);
static_assert (! CopiesAsBytes<HoldsPointer> && ! CopiesAsBytes<SaysNothing> && ! CopiesAsBytes<NotFinal>);
static_assert (! valuesOnly<Filter*> && ! valuesOnly<const float*> && ! valuesOnly<float* [4]> && valuesOnly<double[4]>);

// Two blocks apart, sample by sample.
template <typename T>
void playSamplesApart (T& a, float* left, T& b, float* right, int n)
{
    for (int i = 0; i < n; ++i)
    {
        left[i] = a.processSample (left[i]);
        right[i] = b.processSample (right[i]);
    }
}

// expectInStepPlaysAsApart on a StereoProcessor pair.
template <typename T>
void expectPairInStepPlaysAsTwo (const std::function<void (T&)>& setUp, const std::function<void (T&)>& setApart,
                                 const std::function<void (T&, float*, T&, float*, int)>& playApart)
{
    StereoProcessor<T> pair;
    std::unique_ptr<T> apart[] = { std::make_unique<T>(), std::make_unique<T>() };
    for (int side = 0; side < 2; ++side)
    {
        setUp (pair[side]);
        setUp (*apart[side]);
    }

    expectInStepPlaysAsApart<T> (
        pair[1], *apart[1], setApart, [&] (float* left, float* right, int n) { pair.processChannels (left, right, (size_t) n); },
        [&] (float* left, float* right, int n) { playApart (*apart[0], left, *apart[1], right, n); });
}

TEST (AmpBlockPasses, PairsOnOneSignalPlayAsTwoBlocks)
{
    {
        SCOPED_TRACE ("tube");
        expectPairInStepPlaysAsTwo<Tube> ([] (Tube& t)
        {
            t.prepare (96000.0f);
            for (auto [index, value] : { std::pair { TubeParam::shiftDepth, 0.32f }, { TubeParam::bias, 1.2f },
                                                   { TubeParam::drive, 0.7f }, { TubeParam::gridFrequency, 35.0f },
                                                   { TubeParam::dryGain, 0.07f },
                                         { TubeParam::outputDcTimeFactor, 3.0f }, { TubeParam::inputGainA, 2.0f },
                                         { TubeParam::filterPlacement, 1.0f },
                                         { TubeParam::lowPassFrequency, 3000.0f } })
                t.setParameter (index, value);
        },
        [] (Tube& t) { t.setParameter (TubeParam::inputGainA, 3.0f); },
        [] (Tube& a, float* left, Tube& b, float* right, int n) { Tube::processPair (a, left, b, right, n); });
    }
    {
        SCOPED_TRACE ("power amp");
        expectPairInStepPlaysAsTwo<PowerAmp> ([] (PowerAmp& p)
        {
            p.prepare (96000.0f);
            for (auto [index, value] : { std::pair { PowerAmpParam::model, 1.0f }, { PowerAmpParam::inputGain, 3.0f },
                                                   { PowerAmpParam::presenceDepthMode, 1.0f },
                                                   { PowerAmpParam::presence, 1.5f }, { PowerAmpParam::depth, 0.7f },
                                                   { PowerAmpParam::shelfUse, 2.0f } })
                p.setParameter (index, value);
        },
        [] (PowerAmp& p) { p.setParameter (PowerAmpParam::outputGain, 0.8f); },
        [] (PowerAmp& a, float* left, PowerAmp& b, float* right, int n)
        {
            a.process (left, n);
            b.process (right, n);
        });
    }
    for (const float mode : { 0.0f, 2.0f })
    {
        SCOPED_TRACE (mode == 0.0f ? "screamer, cubic" : "screamer, knees");
        expectPairInStepPlaysAsTwo<ScreamerDistortion> ([mode] (ScreamerDistortion& s)
        {
            s.prepare (96000.0f);
            for (auto [index, value] : { std::pair { ScreamerParam::driveA, 3.0f }, { ScreamerParam::offset, 0.5f },
                                                   { ScreamerParam::positiveFactor, 1.3f },
                                                   { ScreamerParam::gridFrequency, 700.0f },
                                                   { ScreamerParam::shiftDepth, 0.4f },
                                                   { ScreamerParam::compressionKnee, 0.8f },
                                         { ScreamerParam::mode, mode }, { ScreamerParam::toneFrequency, 6000.0f } })
                s.setParameter (index, value);
        },
        [] (ScreamerDistortion& s) { s.setParameter (ScreamerParam::level, 0.7f); },
        [] (ScreamerDistortion& a, float* left, ScreamerDistortion& b, float* right, int n)
        {
            ScreamerDistortion::processPair (a, left, b, right, n);
        });
    }
    for (const float threeBand : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (threeBand > 0.0f ? "tone stack, three bands" : "tone stack, passive");
        expectPairInStepPlaysAsTwo<ToneStack> ([threeBand] (ToneStack& t)
        {
            t.prepare (96000.0f);
            for (auto [index, value] : { std::pair { ToneStackParam::threeBand, threeBand },
                                                   { ToneStackParam::bassKnob, 0.3f },
                                                   { ToneStackParam::midKnob, 0.7f },
                                                   { ToneStackParam::treble, 0.8f } })
                t.setParameter (index, value);
        },
        [] (ToneStack& t) { t.setParameter (ToneStackParam::midKnob, 0.2f); },
        [] (ToneStack& a, float* left, ToneStack& b, float* right, int n) { ToneStack::processPair (a, left, b, right, n); });
    }
    {
        SCOPED_TRACE ("low/high balance");
        expectPairInStepPlaysAsTwo<LowHigh> ([] (LowHigh& b)
        {
            b.prepare (48000.0f);
            for (auto [index, value] : { std::pair { LowHighParam::lowAmount, 0.8f },
                                                   { LowHighParam::highAmount, 0.3f },
                                                   { LowHighParam::lowSplitFrequency, 500.0f } })
                b.setParameter (index, value);
        },
        [] (LowHigh& b) { b.setParameter (LowHighParam::lowAmount, 0.6f); },
        playSamplesApart<LowHigh>);
    }
    {
        SCOPED_TRACE ("scratcher");
        expectPairInStepPlaysAsTwo<Scratcher> ([] (Scratcher& b)
        {
            b.prepare (96000.0f);
            for (auto [index, value] : { std::pair { ScratcherParam::frequency, 1985.0f },
                                                   { ScratcherParam::amount, 0.7f } })
                b.setParameter (index, value);
        },
        [] (Scratcher& b) { b.setParameter (ScratcherParam::amount, 0.4f); },
        playSamplesApart<Scratcher>);
    }
    for (const bool linked : { false, true })
    {
        SCOPED_TRACE (linked ? "linked compressor" : "compressor");
        StereoSidechainCompressor pair;
        std::unique_ptr<AnalogCompressorV2> apart[] = { std::make_unique<AnalogCompressorV2>(),
                                                        std::make_unique<AnalogCompressorV2>() };
        pair.linked = linked;
        for (auto* c : { pair.compressors[0], pair.compressors[1], apart[0].get(), apart[1].get() })
        {
            c->prepare (96000.0f);
            for (auto [index, value] : { std::pair { CompressorV2Param::threshold, -30.0f },
                                                   { CompressorV2Param::ratio, 6.0f },
                                                   { CompressorV2Param::attack, 1.0f },
                                                   { CompressorV2Param::release, 80.0f } })
                c->setParameter (index, value);
            c->useExternalKey = linked;
        }
        expectInStepPlaysAsApart<AnalogCompressorV2> (
            *pair.compressors[1], *apart[1], [] (AnalogCompressorV2& c) { c.setParameter (CompressorV2Param::threshold, -20.0f); },
            [&] (float* left, float* right, int n)
            {
                float* channels[] = { left, right };
                pair.process (juce::dsp::AudioBlock<float> (channels, 2, (size_t) n));
            },
            [&] (float* left, float* right, int n)
            {
                for (int i = 0; i < n; ++i)
                {
                    if (linked)
                        apart[0]->externalKey = apart[1]->externalKey = (left[i] + right[i]) * 0.5f;
                    left[i] = apart[0]->processSample (left[i]);
                    right[i] = apart[1]->processSample (right[i]);
                }
            });
    }
    {
        SCOPED_TRACE ("amp core");
        AmpCoreSettings settings;
        settings.tonestackEnabled = settings.hasPoweramp = settings.hasPresenceAndDepth = settings.capEnabled = true;
        AmpCoreStereo pair (&settings);
        AmpCore apart[] = { AmpCore (&settings), AmpCore (&settings) };
        for (auto* core : { &pair.left, &pair.right, &apart[0], &apart[1] })
        {
            core->applyCapSettings();
            core->setGain (0.8f);
            core->setMaster (0.6f);
            core->prepare (96000.0f);
        }
        expectInStepPlaysAsApart<AmpCore> (
            pair.right, apart[1], [] (AmpCore& c) { c.setGain (0.6f); },
            [&] (float* left, float* right, int n)
            {
                float* channels[] = { left, right };
                pair.process (juce::dsp::AudioBlock<float> (channels, 2, (size_t) n));
            },
            [&] (float* left, float* right, int n)
            {
                apart[0].process (left, n);
                apart[1].process (right, n);
            });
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
                f.setParameter (FilterParam::type, (float) (side == 1 && glide ? (type + 1) % 14 : type));
                f.setParameter (FilterParam::frequency, 800.0f);
                f.setParameter (FilterParam::q, 0.9f);
                f.setParameter (FilterParam::gain, 6.0f);
                if (glide && side == 0)
                    f.setParameter (FilterParam::gain, -9.0f); // ramps over the whole run
            }, 0.5f);
        }
}

TEST (AmpBlockPasses, FilterPairMatchesTwoFilters)
{
    // The block loop on a pair of filters of one realisation, the run split at a chunk's size.
    Filter a, b, plainA, plainB;
    for (auto* f : { &a, &b, &plainA, &plainB })
    {
        f->prepare (48000.0f);
        f->setParameter (FilterParam::type, 10.0f);
        f->setParameter (FilterParam::q, 0.7f);
    }
    for (auto* f : { &a, &plainA })
        f->setParameter (FilterParam::frequency, 300.0f);
    for (auto* f : { &b, &plainB })
        f->setParameter (FilterParam::frequency, 2500.0f);

    const auto x = vandrel::test::uniformNoise (length, 3u, 0.5f);
    std::vector<float> outA (length), outB (length);
    const FilterStage first[] = { { &a, &b, outA.data(), outB.data() } };
    FilterLoop::run (x.data(), x.data(), first, 64);
    const FilterStage rest[] = { { &a, &b, outA.data() + 64, outB.data() + 64 } };
    FilterLoop::run (x.data() + 64, x.data() + 64, rest, length - 64);
    for (int i = 0; i < length; ++i)
    {
        ASSERT_EQ (outA[(size_t) i], plainA.processSample (x[(size_t) i])) << i;
        ASSERT_EQ (outB[(size_t) i], plainB.processSample (x[(size_t) i])) << i;
    }
}

// The filters' block loop against its stages run one after the other through the sample step: every shape
// it packs (a pair, series, two pairs on the inputs, three pairs then two), shapes it must not pack (mixed
// realisations, a gliding gain, a stage overwriting inputs a later stage reads) and one channel alone. Every
// buffer must hold the same bits; recursions run ahead agree to within rounding.
TEST (AmpBlockPasses, FilterLoopMatchesItsStagesOneByOne)
{
    // Buffers 0 and 1 hold the inputs; from is an earlier stage or FilterStage::inputs.
    struct Stage
    {
        int leftType, rightType, outLeft, outRight, from = FilterStage::inputs;
    };
    struct Case
    {
        const char* name;
        bool stereo;
        std::vector<Stage> stages;
        FilterRecursion recursion = FilterRecursion::exact;
        int glidingStage = -1;
    };
    const std::vector<Stage> threeThenTwo = { { 9, 9, 2, 3 }, { 10, 10, 4, 5 }, { 11, 11, 6, 7 }, { 9, 9, 8, 9, 2 }, { 11, 11, 10, 11, 2 } };
    const std::vector<Stage> threeThenTwoPeaks = { { 6, 6, 2, 3 }, { 0, 0, 4, 5 }, { 1, 1, 6, 7 }, { 4, 4, 8, 9, 2 }, { 6, 6, 10, 11, 2 } };
    const Case cases[] = {
        { "one channel", false, { { 9, 9, 2, 2 }, { 13, 13, 2, 2, 0 } } },
        { "pair", true, { { 0, 4, 2, 3 } } },
        { "pair of two realisations", true, { { 2, 9, 2, 3 } } },
        { "two realisations in series, in place", true, { { 6, 6, 0, 1 }, { 13, 13, 0, 1, 0 } } },
        { "three in series, in place", true, { { 0, 0, 0, 1 }, { 4, 4, 0, 1, 0 }, { 8, 8, 0, 1, 1 } } },
        { "four in series", true, { { 0, 0, 2, 3 }, { 1, 1, 2, 3, 0 }, { 6, 6, 2, 3, 1 }, { 8, 8, 2, 3, 2 } } },
        { "two on the inputs", true, { { 10, 10, 2, 3 }, { 12, 12, 4, 5 } } },
        { "two, the first over the inputs", true, { { 10, 10, 0, 1 }, { 12, 12, 4, 5 } } },
        { "three then two", true, threeThenTwo },
        { "three then two, the framework's form", true, threeThenTwoPeaks },
        { "three then two of mixed realisations", true, { { 6, 6, 2, 3 }, { 9, 9, 4, 5 }, { 2, 2, 6, 7 }, { 9, 9, 8, 9, 2 }, { 6, 6, 10, 11, 2 } } },
        { "three then two, one gliding", true, threeThenTwoPeaks, FilterRecursion::exact, 3 },
        { "three then two, ahead", true, threeThenTwo, FilterRecursion::ahead },
        { "one channel in series, ahead", false, { { 6, 6, 2, 2 }, { 13, 13, 2, 2, 0 } }, FilterRecursion::ahead },
        { "three then two on one channel, ahead", false, threeThenTwo, FilterRecursion::ahead },
        { "three then two on one channel, ahead, one gliding", false, threeThenTwoPeaks, FilterRecursion::ahead, 3 },
        { "three in series of mixed realisations", true, { { 0, 0, 0, 1 }, { 9, 9, 0, 1, 0 }, { 6, 6, 0, 1, 1 } } },
        { "no stages", true, {} },
        { "no stages, ahead", false, {}, FilterRecursion::ahead },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const size_t count = c.stages.size();
        std::vector<std::array<Filter, 2>> fast (count), plain (count);
        for (size_t k = 0; k < count; ++k)
            for (int side = 0; side < 2; ++side)
                for (auto* f : { &fast[k][(size_t) side], &plain[k][(size_t) side] })
                {
                    f->setSmoothGain ((int) k == c.glidingStage);
                    f->prepare (48000.0f);
                    f->setParameter (FilterParam::type, (float) (side == 0 ? c.stages[k].leftType : c.stages[k].rightType));
                    f->setParameter (FilterParam::frequency, 150.0f * (float) (k + 1) * (side == 0 ? 1.0f : 1.7f));
                    f->setParameter (FilterParam::q, 0.8f);
                    f->setParameter (FilterParam::gain, (int) k == c.glidingStage ? -9.0f : 6.0f); // a glide spans the run
                }

        std::vector<std::vector<float>> expected (12, std::vector<float> (length, 0.0f));
        expected[0] = vandrel::test::uniformNoise (length, 3u, 0.5f);
        expected[1] = vandrel::test::uniformNoise (length, 4u, 0.5f);
        auto buffers = expected;

        const int channels = c.stereo ? 2 : 1;
        for (size_t k = 0; k < count; ++k)
            for (int side = 0; side < channels; ++side)
            {
                const Stage& s = c.stages[k];
                const auto outOf = [side] (const Stage& t) { return (size_t) (side == 0 ? t.outLeft : t.outRight); };
                const auto& in = expected[s.from == FilterStage::inputs ? (size_t) side : outOf (c.stages[(size_t) s.from])];
                auto& out = expected[outOf (s)];
                for (int i = 0; i < length; ++i)
                    out[(size_t) i] = plain[k][(size_t) side].processSample (in[(size_t) i]);
            }

        int start = 0;
        for (int n : { 70, 1, 64, 15 })
        {
            std::vector<FilterStage> stages;
            for (size_t k = 0; k < count; ++k)
            {
                const Stage& s = c.stages[k];
                stages.push_back ({ &fast[k][0], c.stereo ? &fast[k][1] : nullptr, buffers[(size_t) s.outLeft].data() + start,
                                    c.stereo ? buffers[(size_t) s.outRight].data() + start : nullptr, s.from });
            }
            FilterLoop::run (buffers[0].data() + start, c.stereo ? buffers[1].data() + start : nullptr, stages, n, c.recursion);
            start += n;
        }

        for (size_t b = 0; b < buffers.size(); ++b)
        {
            double peak = 0.0, error = 0.0;
            for (int i = 0; i < length; ++i)
            {
                if (c.recursion == FilterRecursion::exact)
                    ASSERT_EQ (buffers[b][(size_t) i], expected[b][(size_t) i]) << "buffer " << b << ", sample " << i;
                peak = std::max (peak, (double) std::abs (expected[b][(size_t) i]));
                error = std::max (error, std::abs ((double) buffers[b][(size_t) i] - expected[b][(size_t) i]));
            }
            EXPECT_LE (error, tubeTolerance * peak) << "buffer " << b;
        }
    }
}

TEST (AmpBlockPasses, PowerAmpMatchesItsSampleStep)
{
    struct Case
    {
        const char* name;
        std::initializer_list<std::pair<PowerAmpParam, float>> settings;
    };
    const Case cases[] = {
        { "rational pair", { { PowerAmpParam::inputGain, 2.0f }, { PowerAmpParam::linearExtra, 0.1f },
                             { PowerAmpParam::positiveExtra, 0.2f }, { PowerAmpParam::linearOutput, 0.05f } } },
        { "rational pair, shelves, master up", { { PowerAmpParam::inputGain, 2.0f }, { PowerAmpParam::shelfUse, 2.0f },
                                                 { PowerAmpParam::master, 0.9f },
                                                 { PowerAmpParam::dryAtanWeight, 0.2f } } },
        { "arctangent pair, presence and depth", { { PowerAmpParam::model, 1.0f }, { PowerAmpParam::inputGain, 3.0f },
                                                   { PowerAmpParam::presenceDepthMode, 1.0f },
                                                   { PowerAmpParam::presence, 1.5f },
                                                   { PowerAmpParam::depth, 0.7f } } },
        { "shelves as presence and depth, input one-pole", { { PowerAmpParam::inputGain, 1.5f },
                                                             { PowerAmpParam::presenceDepthMode, 2.0f },
                                                             { PowerAmpParam::presence, 4.0f },
                                                             { PowerAmpParam::depth, -3.0f },
                                                             { PowerAmpParam::inputOnePoleOn, 1.0f },
                                                             { PowerAmpParam::inputOnePoleMix, 0.5f },
                                                             { PowerAmpParam::inputOnePoleFrequency, 400.0f } } },
        { "extra filter, low band of the one-pole", { { PowerAmpParam::inputGain, 2.0f },
                                                      { PowerAmpParam::inputOnePoleOn, 1.0f },
                                                      { PowerAmpParam::inputOnePoleOutput, 1.0f },
                                                      { PowerAmpParam::extraFilterUse, 3.0f },
                                                      { PowerAmpParam::extraFilterMix, 0.3f } } },
        { "bypass", { { PowerAmpParam::bypass, 1.0f }, { PowerAmpParam::presenceDepthMode, 1.0f },
                      { PowerAmpParam::inputGain, 1.3f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectBlockPathMatchesSampleStep<PowerAmp> ([&] (PowerAmp& p, int side)
        {
            for (auto [index, value] : c.settings)
                p.setParameter (index, value);
            if (side == 1)
                p.setParameter (PowerAmpParam::outputGain, 0.8f); // output gain differs on the right
        }, 1.5f, 96000.0, aheadTolerance());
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
            t.setParameter (ToneStackParam::kind, side == 0 ? c.kind : c.rightKind);
            t.setParameter (ToneStackParam::threeBand, c.threeBand);
            t.setParameter (ToneStackParam::bassKnob, 0.3f);
            t.setParameter (ToneStackParam::midKnob, side == 0 ? 0.7f : 0.2f);
            t.setParameter (ToneStackParam::treble, 0.8f);
        }, 0.5f, 96000.0, aheadTolerance());
    }
}

TEST (AmpBlockPasses, InputCapMatchesItsSampleStep)
{
    // Every mode with the split on and off; the gain ramps through the lower and upper gains where it
    // ramps (modes 1 to 4: mode 0 takes a new gain at once), or holds at 1 where it is never set.
    struct Case
    {
        const char* name;
        float mode, capOn;
        bool setGain;
    };
    const Case cases[] = { { "split off, ramping", 1.0f, 0.0f, true }, { "split off, steady", 3.0f, 0.0f, false },
                           { "one-pole split", 0.0f, 1.0f, true },      { "low boost", 1.0f, 1.0f, true },
                           { "high cut", 2.0f, 1.0f, true },            { "band split", 3.0f, 1.0f, true },
                           { "band split, steady", 3.0f, 1.0f, false }, { "passing mode", 4.0f, 1.0f, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectBlockPathMatchesSampleStep<InputCap> ([&] (InputCap& cap, int side)
        {
            for (auto [index, value] : { std::pair { InputCapParam::mode, c.mode },
                                                   { InputCapParam::capFrequency, side == 0 ? 700.0f : 1500.0f },
                                                   { InputCapParam::q, 0.7f }, { InputCapParam::capOn, c.capOn },
                                         { InputCapParam::lowerGain, 1.1f }, { InputCapParam::upperGain, 1.25f },
                                         { InputCapParam::brightWeight, 0.6f } })
                cap.setParameter (index, value);
            if (c.setGain)
                cap.setParameter (InputCapParam::gain, side == 0 ? 5.0f : 4.0f);
        }, 0.5f);
    }
}

TEST (AmpBlockPasses, AmpCoreMatchesItsSampleStepAndItsRecording)
{
    // Every stage's variant: input cap with and without its low cut, triodes (one or two) or the clipper,
    // limiter on or off, the tone split or the tone stack's three kinds (both sides of 0.5 for the skewed
    // mixes), the power stage with and without presence and depth, master below and above unity. The tone
    // sections ramp from their start to their frequencies over the first 2 ms (88 samples), so the run covers
    // ramping and steady sections. Each case also holds to its render recorded before the block passes.
    struct Case
    {
        const char* name;
        std::function<void (AmpCoreSettings&)> voice;
        std::function<void (AmpCore&, int side)> set;
        float gain, master, bass, mid, treble;
    };
    const Case cases[] = {
        { "triodes, split", [] (AmpCoreSettings&) {}, [] (AmpCore&, int) {}, 0.6f, 0.5f, 0.5f, 0.5f, 0.5f },
        { "cap with low cut, one triode, limiter drive 2",
          [] (AmpCoreSettings& s) { s.capEnabled = true; s.capFreq = 2000.0f; s.maxGain = 30.0f; s.triodeNegativeDrive = 2.0f; },
          [] (AmpCore& c, int side) { c.capLowCut = side == 1; c.skipFirstTriode = true; c.limiterDrive = 2.0f; c.triodeFloor = -2.0f; },
          0.9f, 0.5f, 0.3f, 0.7f, 0.8f },
        { "clipper, no limiter",
          [] (AmpCoreSettings&) {},
          [] (AmpCore& c, int side) { c.useTriodes = false; c.envelopeBias = side == 0 ? 0.3f : 0.0f; c.limiterEnabled = false;
                                     c.clipKneePositive = 0.2f; c.clipSlopeNegative = 1.5f; },
          0.4f, 0.5f, 0.5f, 0.5f, 0.5f },
        { "passive stack, power with presence and depth, master up",
          [] (AmpCoreSettings& s) { s.tonestackEnabled = true; s.hasPoweramp = true; s.hasPresenceAndDepth = true; s.powerampMax = 6.0f; },
          [] (AmpCore& c, int) { c.presenceGain = 1.5f; c.depthGain = 0.7f; },
          0.7f, 0.9f, 0.02f, 0.8f, 0.9f },
        { "passive stack, low knobs, power at low master",
          [] (AmpCoreSettings& s) { s.tonestackEnabled = true; s.hasPoweramp = true; s.capEnabled = true; },
          [] (AmpCore&, int) {}, 0.5f, 0.3f, 0.2f, 0.1f, 0.3f },
        { "three bands, power with presence and depth at low master",
          [] (AmpCoreSettings& s) { s.tonestackEnabled = true; s.hasPoweramp = true; s.hasPresenceAndDepth = true; },
          [] (AmpCore& c, int) { c.toneThreeBand = true; }, 0.8f, 0.4f, 0.6f, 0.5f, 0.4f },
        { "tilt up", [] (AmpCoreSettings& s) { s.tonestackEnabled = true; },
          [] (AmpCore& c, int) { c.toneKind = 1; }, 0.6f, 0.5f, 0.5f, 0.8f, 0.5f },
        { "tilt down", [] (AmpCoreSettings& s) { s.tonestackEnabled = true; },
          [] (AmpCore& c, int) { c.toneKind = 1; }, 0.6f, 0.5f, 0.5f, 0.2f, 0.5f },
    };

    const std::filesystem::path referenceFile = VANDREL_SOURCE_DIR "/tests/dsp/reference/AmpCore.txt";
    constexpr int coreLength = 600;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AmpCoreSettings settings;
        c.voice (settings);

        // A pair through its block paths (stereo blocks and each core alone), two single cores sample by sample.
        AmpCoreStereo fast (&settings);
        AmpCore plainLeft (&settings), plainRight (&settings);
        AmpCore* sides[2][2] = { { &fast.left, &plainLeft }, { &fast.right, &plainRight } };
        for (int side = 0; side < 2; ++side)
            for (auto* core : sides[side])
            {
                core->applyCapSettings();
                c.set (*core, side);
                core->bass = c.bass;
                core->mid = c.mid;
                core->treble = c.treble;
                core->setGain (c.gain);
                core->setMaster (c.master);
                core->prepare (44100.0f);
            }
        fast.bass = c.bass;
        fast.mid = c.mid;
        fast.treble = c.treble;

        auto render = vandrel::test::stereoNoise (coreLength, 11u, 0.5f);
        const juce::AudioBuffer<float> input (render);
        const int blocks[] = { 70, 1, 64, 15 };
        for (int start = 0, k = 0; start < coreLength; ++k)
        {
            const int n = std::min (blocks[k % 4], coreLength - start);
            float* channels[] = { render.getWritePointer (0) + start, render.getWritePointer (1) + start };
            if (k % 2 == 0)
                fast.process (juce::dsp::AudioBlock<float> (channels, 2, (size_t) n));
            else // each core on its own (the mono path)
                for (int side = 0; side < 2; ++side)
                    sides[side][0]->process (channels[side], n);
            start += n;
        }

        for (int i = 0; i < coreLength; ++i)
        {
            ASSERT_EQ (render.getSample (0, i), plainLeft.processSample (input.getSample (0, i))) << "left sample " << i;
            ASSERT_EQ (render.getSample (1, i), plainRight.processSample (input.getSample (1, i))) << "right sample " << i;
        }
        auto key = std::string ("AmpCore_") + c.name;
        std::replace_if (key.begin(), key.end(), [] (char ch) { return ! std::isalnum ((unsigned char) ch); }, '_');
        EXPECT_TRUE (vandrel::test::matchesReference (referenceFile, key, render));
    }
}

TEST (AmpBlockPasses, FilterBankMatchesItsFiltersSampleBySample)
{
    // Bands of every realisation, one off; the right side of one band switched off alone, one gliding gain.
    // Then six steady bands of the framework's form: four in one loop, then two.
    const std::vector<float> bandLists[] = {
        { 1, 80, 0.7f, 0, 1,   6, 800, 1.2f, 5, 1,   12, 200, 0.7f, -4, 1,
          9, 5000, 0.9f, 0, 1, 8, 3000, 0.7f, 3, 0,  2, 1500, 2.0f, 0, 1 },
        { 1, 80, 0.7f, 0, 1,   6, 800, 1.2f, 5, 1,   3, 200, 0.7f, -4, 1,
          4, 5000, 0.9f, 2, 1, 8, 3000, 0.7f, 3, 1,  0, 9000, 0.7f, 0, 1 },
    };
    for (const auto& bands : bandLists)
    {
        const bool steady = &bands != &bandLists[0];
        SCOPED_TRACE (steady ? "steady bands" : "mixed bands");
        FilterBank fast (bands.data(), (int) bands.size()), plain (bands.data(), (int) bands.size());
        for (auto* bank : { &fast, &plain })
        {
            bank->prepare (48000.0f);
            if (steady)
                continue;
            bank->right[2]->enabled = false;
            bank->left[1]->setSmoothGain (true);
            bank->left[1]->setParameter (FilterParam::gain, -6.0f); // ramps through the whole run
        }

        const auto left = vandrel::test::uniformNoise (length, 5u, 0.5f);
        const auto right = vandrel::test::uniformNoise (length, 6u, 0.5f);
        auto l = left, r = right;
        inBlocks (l, r, [&] (float* left, float* right, int n)
        {
            float* channels[] = { left, right };
            fast.process (juce::dsp::AudioBlock<float> (channels, 2, (size_t) n));
        });

        for (int i = 0; i < length; ++i)
        {
            float pl = left[(size_t) i], pr = right[(size_t) i];
            for (int k = 0; k < plain.getNumBands(); ++k)
            {
                if (plain.left[k]->enabled)
                    pl = plain.left[k]->processSample (pl);
                if (plain.right[k]->enabled)
                    pr = plain.right[k]->processSample (pr);
            }
            ASSERT_EQ (l[(size_t) i], pl) << "left sample " << i;
            ASSERT_EQ (r[(size_t) i], pr) << "right sample " << i;
        }
    }
}

TEST (AmpBlockPasses, BiquadListMatchesItsEntriesOneAfterAnother)
{
    // Seven entries (a group of four side by side, then three), different types, both channels.
    juce::Array<BiquadBand> bands;
    for (const auto& band : { BiquadBand { 4, 555.4, 0.7, 0.0 }, { 0, 13044.7, 0.9, 0.0 }, { 6, 106.5, 0.95, 19.9 },
                              { 6, 3267.2, 0.29, 7.8 }, { 7, 24.7, 0.5, -20.2 }, { 3, 842.5, 0.53, 0.0 }, { 1, 60.0, 0.7, 0.0 } })
        bands.add (band);
    auto fast = makeBiquadList (bands), plain = makeBiquadList (bands);
    prepareBiquadList (fast, 48000.0f);
    prepareBiquadList (plain, 48000.0f);

    const auto left = vandrel::test::uniformNoise (length, 9u, 0.5f);
    const auto right = vandrel::test::uniformNoise (length, 10u, 0.5f);
    auto l = left, r = right;
    inBlocks (l, r, [&] (float* left, float* right, int n)
    {
        float* channels[] = { left, right };
        juce::dsp::AudioBlock<float> block (channels, 2, (size_t) n);
        processBiquadList (fast, juce::dsp::ProcessContextReplacing<float> (block));
    });

    for (int i = 0; i < length; ++i)
    {
        float pl = left[(size_t) i], pr = right[(size_t) i];
        for (auto* entry : plain)
        {
            pl = entry->left.processSample (pl);
            pr = entry->right.processSample (pr);
        }
        ASSERT_EQ (l[(size_t) i], pl) << "left sample " << i;
        ASSERT_EQ (r[(size_t) i], pr) << "right sample " << i;
    }
}
