#include "cabinet/Impact.h"
#include "dsp/EnvelopeFollowerStep.h"
#include "dsp/FilterLoop.h"
#include "dsp/FilterStep.h"
#include "dsp/PairRuns.h"
#include "dsp/simd/Select.h"

#include <algorithm>

#include <cmath>

using FilterParam = ModellingDSP::BrastokDSP::FilterParam;

namespace ModellingDSP
{
namespace
{
// The detector of each algorithm: attack and release in ms, mode (0 peak, 2 RMS) and time constant.
struct DetectorSetting
{
    float attackMs, releaseMs;
    int mode;
    float k;
};

constexpr DetectorSetting detectorSettings[] = {
    { 0.01f, 0.3f, 0, -0.43533394f },
    { 0.01f, 0.3f, 2, -2.0f },
    { 0.01f, 0.3f, 0, -2.0f },
    { 2.01f, 8.3f, 0, -0.43533394f },
    { 2.01f, 8.3f, 2, -2.0f },
    { 2.01f, 8.3f, 0, -2.0f },
};

// Whether the follower steps as the detectors of every algorithm do: peak level, no hold (none running), no
// inversion, exponential release and no release override.
bool plainFollower (const BrastokDSP::EnvelopeFollower& f) noexcept
{
    return (f.detector == 0 || f.detector == 1) && f.holdSamples == 0 && f.holdCounter == 0 && ! f.inverted
           && ! f.linearRelease && ! (f.releaseOverride > 0.0f);
}

// EnvelopeFollower::process (x) for a plain follower, the attack or release coefficient chosen without a branch
// (the level crosses the envelope at random on noisy input): the same arithmetic, so the same envelope.
inline float followPeak (BrastokDSP::EnvelopeFollower& f, float x, vandrel::simd::SimdPath path) noexcept
{
    const float r = f.releaseCoefficient + 0.0f * 0.001f * 1.0f;
    const float level = std::abs (x);
    const float k = vandrel::simd::selectAbove (level, f.envelope, f.attackCoefficient, r, path);
    f.envelope = level + k * (f.envelope - level);
    f.output = f.envelope;
    return f.envelope;
}

void designFilter (BrastokDSP::Filter& filter, int type, float frequency, float q, float gainDb)
{
    filter.setParameter (FilterParam::type, (float) type);
    filter.setParameter (FilterParam::frequency, frequency);
    filter.setParameter (FilterParam::q, q);
    filter.setParameter (FilterParam::gain, gainDb);
    filter.prepare (44100.0f);
}
} // namespace

Impact::Impact()
{
    designFilter (toneHigh, 8, 3266.0f, 0.16f, 6.0f);
    designFilter (toneLow, 6, 60.0f, 0.7f, 8.0f);

    detector.prepare (44100.0f);
    setParameter (ImpactParam::algorithm, 0.0f);
}

void Impact::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    detector.prepare (newSampleRate); // keeps the algorithm's times and k
    toneHigh.prepare (newSampleRate);
    toneLow.prepare (newSampleRate);
}

float Impact::processSample (float x)
{
    // The filters and the detector always run: their state carries into later blocks.
    const float s = toneHigh.step (toneLow.step (x));
    const float e = detector.process (x);
    const float g = juce::jlimit (0.0f, 1.0f, 30.0f * e * sensitivity);
    // Without a share of the saturated path (amount 0, or a silent envelope) its tanh adds exactly nothing.
    return outputGain * (g > 0.0f ? x + g * std::tanh (0.5f * s) : x);
}

void Impact::process (float* data, int numSamples) noexcept
{
    Impact* unit = this;
    runChunks<1> (&unit, &data, numSamples);
}

void Impact::processPair (Impact& first, float* a, Impact& second, float* b, int numSamples) noexcept
{
    Impact* units[] = { &first, &second };
    float* data[] = { a, b };
    runChunks<2> (units, data, numSamples);
}

template <int N>
void Impact::runChunks (Impact* const* units, float* const* data, int numSamples) noexcept
{
    static_assert (N == 1 || N == 2);
    constexpr int chunk = 64;
    float s[N][chunk];
    const auto path = vandrel::simd::activePath();

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);

        // The saturated path's filters, low then high, as processSample chains them.
        Impact* const pairedUnit = N == 2 ? units[1] : nullptr;
        float* const pairedOut = N == 2 ? s[N - 1] : nullptr;
        const BrastokDSP::FilterStage tone[] = {
            { &units[0]->toneLow, pairedUnit != nullptr ? &pairedUnit->toneLow : nullptr, s[0], pairedOut },
            { &units[0]->toneHigh, pairedUnit != nullptr ? &pairedUnit->toneHigh : nullptr, s[0], pairedOut, 0 }
        };
        BrastokDSP::FilterLoop::run (data[0] + start, pairedUnit != nullptr ? data[1] + start : nullptr, tone, n);

        // The detectors and the mix, the channels in one loop; each detector is a local copy, so its state stays
        // in registers across the writes to the block.
        BrastokDSP::EnvelopeFollower first = units[0]->detector, second = units[N - 1]->detector;
        // A plain follower stays plain through the chunk: with no hold its counter stays 0.
        const bool plain[] = { plainFollower (first), plainFollower (second) };
        const auto mix = [&] (int c, BrastokDSP::EnvelopeFollower& detector, int i)
        {
            const Impact& u = *units[c];
            float* x = data[c] + start;
            const float e = plain[c] ? followPeak (detector, x[i], path) : detector.process (x[i]);
            const float g = juce::jlimit (0.0f, 1.0f, 30.0f * e * u.sensitivity);
            x[i] = u.outputGain * (g > 0.0f ? x[i] + g * std::tanh (0.5f * s[c][i]) : x[i]);
        };
        // At amount 0 (the default) the saturated path never joins (g is 0, or NaN past an infinite envelope:
        // never above 0): the detectors step and the samples take the output gain alone.
        const bool quiet = units[0]->sensitivity == 0.0f && units[N - 1]->sensitivity == 0.0f && plain[0] && plain[1];
        if (quiet)
        {
            float* x[] = { data[0] + start, data[N - 1] + start };
            for (int i = 0; i < n; ++i)
            {
                followPeak (first, x[0][i], path);
                x[0][i] = units[0]->outputGain * x[0][i];
                if constexpr (N == 2)
                {
                    followPeak (second, x[1][i], path);
                    x[1][i] = units[1]->outputGain * x[1][i];
                }
            }
        }
        else
            for (int i = 0; i < n; ++i)
            {
                mix (0, first, i);
                if constexpr (N == 2)
                    mix (1, second, i);
            }
        units[0]->detector = first;
        if constexpr (N == 2)
            units[1]->detector = second;
    }
}

void Impact::setNumberedParameter (int index, float value)
{
    if (static_cast<ImpactParam> (index) == ImpactParam::amount)
    {
        sensitivity = value * 0.08f;
        const float db = -1.1f * value;
        outputGain = db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
    }
    else if (static_cast<ImpactParam> (index) == ImpactParam::algorithm)
    {
        algorithm = std::isfinite (value) ? (int) juce::jlimit (-1.0e6f, 1.0e6f, value) : -1;

        if (algorithm >= 0 && algorithm < (int) std::size (detectorSettings))
        {
            const auto& setting = detectorSettings[algorithm];
            detector.detector = setting.mode;
            detector.K = setting.k;
            detector.setAttackMs (setting.attackMs);
            detector.setReleaseMs (setting.releaseMs);
        }
    }
}

float Impact::getNumberedParameter (int index) const
{
    if (static_cast<ImpactParam> (index) == ImpactParam::amount)
        return sensitivity / 0.08f;
    if (static_cast<ImpactParam> (index) == ImpactParam::algorithm)
        return (float) algorithm;
    return 0.0f;
}
} // namespace ModellingDSP

template <>
void ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::Impact>::processChannels (float* left, float* right, size_t numSamples) noexcept
{
    const int n = (int) numSamples;
    auto& first = *processors.getFirst();
    auto& second = *processors.getLast();
    if (right == nullptr)
        first.process (left, n);
    else if (! runInStep (first, second, left, right, numSamples, [n] (Impact& unit, float* data) { unit.process (data, n); }))
        Impact::processPair (first, left, second, right, n);
}
