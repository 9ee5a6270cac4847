/*
 * Runs a single peaking filter whose Q can move with its gain. Settings arrive by index; a new
 * gain and a change of the fixed-Q flag both go through applyGain, which hands gain and Q to the
 * band, so that the sample path only steps the filter, one sample at a time or as a stereo pair.
 */
#include "dsp/ProportionalQ.h"

#include "dsp/PairRuns.h"
#include "dsp/AmpFilterSetup.h"
#include "dsp/FilterStep.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
ProportionalQ::ProportionalQ()
{
    setUpFilter (band, 6, 20000.0f, 0.7f, 0.0f, 44100.0f);
}

float ProportionalQ::proportionalQ (float gainDb) noexcept
{
    // A 6 dB boost or cut gives 0.7 * 6 / 12 = 0.35. At 0 dB the formula gives 0, so the floor of
    // 0.11 holds, and from 12 dB up the Q stays at 0.7.
    const float q = 0.7f * std::abs (gainDb) / 12.0f;
    return q < 0.11f ? 0.11f : std::min (q, 0.7f);
}

void ProportionalQ::prepare (float sampleRate)
{
    band.prepare (sampleRate); // redesigns; the gain ramp (unused: no smoothing) gets its 8820 steps
}

void ProportionalQ::setNumberedParameter (int index, float value)
{
    switch (static_cast<ProportionalQParam> (index))
    {
        case ProportionalQParam::frequency: band.setParameter (FilterParam::frequency, value); break;
        case ProportionalQParam::gain: applyGain (value); break;
        case ProportionalQParam::fixedQ:
            fixedQ = value == 1.0f;
            // The stored gain goes in again so that the Q follows the new flag at once.
            applyGain (gain);
            break;
        default: break;
    }
}

float ProportionalQ::getNumberedParameter (int index) const
{
    switch (static_cast<ProportionalQParam> (index))
    {
        case ProportionalQParam::frequency: return band.getParameter (FilterParam::frequency);
        case ProportionalQParam::gain: return gain;
        case ProportionalQParam::fixedQ: return fixedQ ? 1.0f : 0.0f;
        default: return 0.0f;
    }
}

void ProportionalQ::applyGain (float gainDb) noexcept
{
    gain = gainDb;
    band.setParameter (FilterParam::gain, gainDb);
    band.setParameter (FilterParam::q, fixedQ ? 0.7f : proportionalQ (gainDb));
}

float ProportionalQ::processSample (float x)
{
    return band.isEnabled() ? band.step (x) : x;
}

// Flattened so that the loop inlines the block's step and the filter's.
template <>
[[gnu::flatten]] void StereoProcessor<ProportionalQ>::processChannels (float* left, float* right, size_t numSamples) noexcept
{
    runPairInStep (*processors.getFirst(), *processors.getLast(), left, right, numSamples);
}
} // namespace ModellingDSP::BrastokDSP
