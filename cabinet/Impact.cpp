#include "cabinet/Impact.h"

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
