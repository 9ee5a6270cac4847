#include "cabinet/Impact.h"

#include <algorithm>

#include <cmath>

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

void designFilter (BrastokDSP::Filter& filter, int type, float frequency, float q, float gainDb)
{
    filter.setParameter (2, (float) type);
    filter.setParameter (0, frequency);
    filter.setParameter (1, q);
    filter.setParameter (3, gainDb);
    filter.prepare (44100.0f);
}
} // namespace

Impact::Impact()
{
    designFilter (toneHigh, 8, 3266.0f, 0.16f, 6.0f);
    designFilter (toneLow, 6, 60.0f, 0.7f, 8.0f);

    detector.prepare (44100.0f);
    setParameter (1, 0.0f);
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
    const float s = toneHigh.processSample (toneLow.processSample (x));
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

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);

        // The saturated path's filters, low then high, as processSample chains them.
        if constexpr (N == 2)
        {
            BrastokDSP::Filter::processPair (units[0]->toneLow, units[1]->toneLow, data[0] + start, s[0], data[1] + start, s[1], n);
            BrastokDSP::Filter::processPair (units[0]->toneHigh, units[1]->toneHigh, s[0], s[0], s[1], s[1], n);
        }
        else
        {
            units[0]->toneLow.process (data[0] + start, s[0], n);
            units[0]->toneHigh.process (s[0], s[0], n);
        }

        for (int c = 0; c < N; ++c)
        {
            Impact& u = *units[c];
            float* x = data[c] + start;
            const float sensitivity = u.sensitivity, outputGain = u.outputGain;
            for (int i = 0; i < n; ++i)
            {
                const float e = u.detector.process (x[i]);
                const float g = juce::jlimit (0.0f, 1.0f, 30.0f * e * sensitivity);
                x[i] = outputGain * (g > 0.0f ? x[i] + g * std::tanh (0.5f * s[c][i]) : x[i]);
            }
        }
    }
}

void Impact::setParameter (int index, float value)
{
    if (index == 0)
    {
        sensitivity = value * 0.08f;
        const float db = -1.1f * value;
        outputGain = db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
    }
    else if (index == 1)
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

float Impact::getParameter (int index) const
{
    if (index == 0)
        return sensitivity / 0.08f;
    if (index == 1)
        return (float) algorithm;
    return 0.0f;
}
} // namespace ModellingDSP

template <>
void ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::Impact>::processChannels (float* left, float* right, size_t numSamples) noexcept
{
    if (right != nullptr)
        Impact::processPair (*processors.getFirst(), left, *processors.getLast(), right, (int) numSamples);
    else
        processors.getFirst()->process (left, (int) numSamples);
}
