#include "dsp/ProportionalQ.h"

#include "dsp/AmpFilterSetup.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
ProportionalQ::ProportionalQ()
{
    setUpFilter (band, 6, 20000.0f, 0.7f, 0.0f, 44100.0f);
}

float ProportionalQ::proportionalQ (float gainDb) noexcept
{
    const float q = 0.7f * std::abs (gainDb) / 12.0f;
    return q < 0.11f ? 0.11f : std::min (q, 0.7f);
}

void ProportionalQ::prepare (float sampleRate)
{
    band.prepare (sampleRate); // redesigns; the gain ramp (unused: no smoothing) gets its 8820 steps
}

void ProportionalQ::setParameter (int index, float value)
{
    switch (index)
    {
        case 0: band.setParameter (0, value); break;
        case 1: applyGain (value); break;
        case 2:
            fixedQ = value == 1.0f;
            applyGain (gain);
            break;
        default: break;
    }
}

float ProportionalQ::getParameter (int index) const
{
    switch (index)
    {
        case 0: return band.getParameter (0);
        case 1: return gain;
        case 2: return fixedQ ? 1.0f : 0.0f;
        default: return 0.0f;
    }
}

void ProportionalQ::applyGain (float gainDb) noexcept
{
    gain = gainDb;
    band.setParameter (3, gainDb);
    band.setParameter (1, fixedQ ? 0.7f : proportionalQ (gainDb));
}
} // namespace ModellingDSP::BrastokDSP
