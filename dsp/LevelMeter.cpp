#include "dsp/LevelMeter.h"
#include "dsp/LevelMeterLanes.h"


#include <algorithm>
#include <cstdint>
#include <limits>

namespace ModellingDSP::BrastokDSP
{
void LevelMeter::prepare (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;

    for (auto& d : detectors)
    {
        d.sampleRate = newSampleRate;
        if (d.attackMs == 0.0)
            d.attackMs = 0.0001;
        if (d.releaseMs == 0.0)
            d.releaseMs = 0.0001;
        d.attackCoefficient = d.coefficientFor (d.attackMs);
        d.releaseCoefficient = d.coefficientFor (d.releaseMs);
    }
}

void LevelMeter::setTimes (double attackMs, double releaseMs) noexcept
{
    for (auto& d : detectors)
    {
        d.setAttackMs (attackMs);
        d.setReleaseMs (releaseMs);
    }
}

void LevelMeter::process (const juce::dsp::ProcessContextReplacing<float>& context, bool update, bool separateSides) noexcept
{
    const auto& block = context.getOutputBlock();
    process (juce::dsp::AudioBlock<const float> (block), update, separateSides);
}

namespace
{
// The largest of m and a[0 .. n - 1] by a > m ? a : m (NaN never wins), in four lanes where the path has them.
float runningMaximum (const float* a, int n, float m) noexcept
{
    int i = levelMeterLanes::maximumGroups (a, n, m);
    for (; i < n; ++i)
        m = a[i] > m ? a[i] : m;
    return m;
}

// Detector::process over a[i] on first and b[i] on second, sample by sample (in lanes where the path has them,
// the same values).
void runDetectors (LevelMeter::Detector& first, const float* a, LevelMeter::Detector& second, const float* b, int n) noexcept
{
    if (levelMeterLanes::runDetectors (first, a, second, b, n))
        return;
    for (int i = 0; i < n; ++i)
    {
        first.process (a[i]);
        second.process (b[i]);
    }
}
} // namespace

void LevelMeter::updatePeak (int side, const float* a, int n, float holdLimit) noexcept
{
    float& peak = peaks[side];
    int& counter = holdCounters[side];

    // While the counter cannot pass the hold time within the run, nothing decays: the peak is the run's
    // maximum and the counter restarts at its first occurrence (later equal values do not beat it).
    if (! holdMode || (float) std::min<std::int64_t> ((std::int64_t) counter + n, std::numeric_limits<int>::max()) <= holdLimit)
    {
        const float m = runningMaximum (a, n, peak);
        if (m > peak)
        {
            int first = 0;
            while (! (a[first] == m))
                ++first;
            peak = m;
            counter = holdMode ? n - first : 0;
        }
        else if (holdMode)
            counter = (int) std::min<std::int64_t> ((std::int64_t) counter + n, std::numeric_limits<int>::max());
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        if (a[i] > peak)
        {
            peak = a[i];
            counter = 0;
        }
        if (counter < std::numeric_limits<int>::max()) // hours of hold mode must not overflow
            ++counter;
        if ((float) counter > holdLimit)
            peak *= 0.75f;
    }
}

void LevelMeter::process (const juce::dsp::AudioBlock<const float>& block, bool update, bool separateSides) noexcept
{
    if (! update)
        return;

    if (! holdMode)
        peaks[0] = peaks[1] = 0.0f;

    const auto numChannels = block.getNumChannels();
    const auto numSamples = numChannels > 0 ? (int) block.getNumSamples() : 0;
    // An empty block (a host may send one) has no samples to point at.
    const float* x0 = numSamples > 0 ? block.getChannelPointer (0) : nullptr;
    const float* x1 = numSamples > 0 && numChannels > 1 ? block.getChannelPointer (1) : nullptr;
    const bool twoSides = x1 != nullptr && separateSides;
    const float holdLimit = sampleRate * holdSeconds; // single precision

    // In chunks: the measured magnitudes, the detectors over them, then each side's peak and hold.
    constexpr int chunk = 64;
    float a[chunk], b[chunk];
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        const float* p = x0 + start;
        if (x1 == nullptr)
            for (int i = 0; i < n; ++i)
                a[i] = std::abs (p[i]);
        else if (separateSides)
            for (int i = 0; i < n; ++i)
            {
                a[i] = std::abs (p[i]);
                b[i] = std::abs (x1[start + i]);
            }
        else
            for (int i = 0; i < n; ++i)
                a[i] = std::abs ((p[i] + x1[start + i]) * 0.5f);
        const float* sideB = twoSides ? b : a;

        if (holdMode)
        {
            if (twoSides)
                runDetectors (detectors[0], a, detectors[1], b, n);
            else
            {
                Detector unused = detectors[0];
                runDetectors (detectors[0], a, unused, a, n);
                detectors[1].value = detectors[0].value;
            }
        }

        updatePeak (0, a, n, holdLimit);
        updatePeak (1, sideB, n, holdLimit);
    }

    levels[0] = peaks[0];
    levels[1] = peaks[1];

    if (holdMode)
    {
        // An empty block has no last sample: it publishes 0, 0.
        envelopeLevels[0] = numSamples > 0 ? (float) detectors[0].value : 0.0f;
        envelopeLevels[1] = numSamples > 0 ? (float) detectors[1].value : 0.0f;
    }
}
} // namespace ModellingDSP::BrastokDSP
