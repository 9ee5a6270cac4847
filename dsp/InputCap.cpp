/*
 * Scales a signal by a ramped gain and, while the capacitor is on, treats its high and low parts
 * differently depending on that gain. Parameters arrive by number and are stored here or passed on
 * to the filter, the one-pole or the ramp. Audio then runs through either the single-sample step
 * or the chunked block step, which share the ramp and filter states and must keep the same
 * formulas. The rate must be set through prepare before audio runs at anything but 44100 Hz.
 */
#include "dsp/InputCap.h"

#include "dsp/LinearRampStep.h"
#include "dsp/SimpleBlockSteps.h"
#include "dsp/FilterLoop.h"
#include "dsp/FilterStep.h"
#include "dsp/AmpFilterSetup.h"

namespace ModellingDSP::BrastokDSP
{
InputCap::InputCap()
{
    gain.setCurrentAndTarget (1.0f);
    setUpFilter (filter, 9, 5.0f, 0.7f, 0.0f, 44100.0f);
    capOnePole.setParameter (OnePoleParam::cutoff, capFrequency);
    capOnePole.prepare (44100.0f);
}

void InputCap::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    filter.prepare (newSampleRate);
    // The one-pole gets its cutoff only here, so a frequency set in modes 1 to 3 reaches it when
    // mode 0 is selected and the setter calls prepare.
    capOnePole.setParameter (OnePoleParam::cutoff, capFrequency); // used up to 20000 Hz
    capOnePole.prepare (newSampleRate);
    gain.reset (newSampleRate, 0.02); // ramps of 20 ms; a running ramp ends at its target
}

void InputCap::setNumberedParameter (int index, float value)
{
    switch (static_cast<InputCapParam> (index))
    {
        case InputCapParam::capFrequency:
            capFrequency = value;
            filter.setParameter (FilterParam::frequency, value);
            break;
        case InputCapParam::q: filter.setParameter (FilterParam::q, value); break;
        // Only exactly 1.0 switches it on; 0.99 counts as off.
        case InputCapParam::capOn: capOn = value == 1.0f; break;
        case InputCapParam::mode:
            // The cast drops the fraction, so 2.9 selects mode 2. Modes outside 1 to 3 keep the
            // filter's last type, as they never run it.
            mode = (int) value;
            if (mode == 1)
                filter.setParameter (FilterParam::type, 9.0f);
            else if (mode == 2)
                filter.setParameter (FilterParam::type, 10.0f);
            else if (mode == 3)
                filter.setParameter (FilterParam::type, 11.0f);
            break;
        case InputCapParam::gain: gain.setTarget (value); break;
        case InputCapParam::lowerGain: lowerGain = value; break;
        case InputCapParam::upperGain: upperGain = value; break;
        case InputCapParam::brightWeight: brightWeight = value; break;
        default: break;
    }

    // The one-pole split follows every change at once (and takes a new gain without a ramp).
    if (mode == 0)
        prepare (sampleRate);
}

float InputCap::getNumberedParameter (int index) const
{
    switch (static_cast<InputCapParam> (index))
    {
        case InputCapParam::capFrequency: return capFrequency;
        case InputCapParam::q: return filter.getParameter (FilterParam::q);
        case InputCapParam::capOn: return capOn ? 1.0f : 0.0f;
        case InputCapParam::mode: return (float) mode;
        // Reports the ramp's target, not the gain reached so far.
        case InputCapParam::gain: return gain.getTarget();
        case InputCapParam::lowerGain: return lowerGain;
        case InputCapParam::upperGain: return upperGain;
        case InputCapParam::brightWeight: return brightWeight;
        default: return 0.0f;
    }
}

float InputCap::rangePosition (float g) const noexcept
{
    // Written as a negation so that NaN limits also end here; past it the divisor is positive and
    // the clamp's limits are in order.
    if (! (upperGain > lowerGain))
        return 0.0f;

    // With limits 1 and 5, a gain of 2 gives 0.25 and a gain of 9 gives 1.
    return (std::clamp (g, lowerGain, upperGain) - lowerGain) / (upperGain - lowerGain);
}

float InputCap::processSample (float x)
{
    // Taken before any branch, so the ramp advances even where the gain goes unused.
    const float g = gain.next();

    if (! capOn)
        return g * x;

    switch (mode)
    {
        case 0:
        {
            const float L = capOnePole.processSample (x);
            const float H = x - L;
            // With lower gain 1 and weight 1, g = 0.5 gives 0.5x, since L + H is x; g = 4 gives 4L
            // + H, holding the highs back.
            return g * L + brightWeight * H * highBandGain (g);
        }
        // Up to the lower gain the position is 0 and g * x remains, yet the filter still steps and
        // keeps its state current.
        case 1: return g * (x + brightWeight * rangePosition (g) * filter.step (x));
        case 2: return g * (x - brightWeight * rangePosition (g) * filter.step (x));
        case 3:
        {
            const float F = filter.step (x);
            return g * F + (x - F) * highBandGain (g);
        }
        default: return x;
    }
}

void InputCap::process (float* data, int numSamples) noexcept
{
    constexpr int chunk = 64;
    float g[chunk], f[chunk];

    for (int start = 0; start < numSamples; start += chunk)
    {
        // 150 samples run as 64, 64 and 22.
        const int n = std::min (chunk, numSamples - start);
        float* x = data + start;

        // The gain's steps: its target once the ramp has ended.
        for (int i = 0; i < n; ++i)
            g[i] = gain.next();

        if (! capOn)
        {
            for (int i = 0; i < n; ++i)
                x[i] = g[i] * x[i];
            continue;
        }

        // Modes 1 to 3 mix the filter's output into the signal.
        if (mode >= 1 && mode <= 3)
        {
            const FilterStage bright[] = { { &filter, nullptr, f } };
            FilterLoop::run (x, nullptr, bright, n);
        }

        switch (mode)
        {
            case 0:
                for (int i = 0; i < n; ++i)
                {
                    // Both bands are taken from x[i] before the result overwrites it.
                    const float L = capOnePole.processSample (x[i]);
                    const float H = x[i] - L;
                    x[i] = g[i] * L + brightWeight * H * highBandGain (g[i]);
                }
                break;
            case 1:
                for (int i = 0; i < n; ++i)
                    x[i] = g[i] * (x[i] + brightWeight * rangePosition (g[i]) * f[i]);
                break;
            case 2:
                for (int i = 0; i < n; ++i)
                    x[i] = g[i] * (x[i] - brightWeight * rangePosition (g[i]) * f[i]);
                break;
            case 3:
                for (int i = 0; i < n; ++i)
                    x[i] = g[i] * f[i] + (x[i] - f[i]) * highBandGain (g[i]);
                break;
            // The samples stay as they came, without gain, though the ramp has moved on.
            default: break;
        }
    }
}

template <>
void StereoProcessor<InputCap>::processChannels (float* left, float* right, size_t numSamples) noexcept
{
    // The two blocks share no state: one channel after the other.
    processors.getFirst()->process (left, (int) numSamples);
    // Without a right channel the second processor does not run, so its ramp and filters stay
    // where they were.
    if (right != nullptr)
        processors.getLast()->process (right, (int) numSamples);
}
} // namespace ModellingDSP::BrastokDSP
