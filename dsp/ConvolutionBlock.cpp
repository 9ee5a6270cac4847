/*
 * Sums a response's squared samples and turns that sum into a scaling gain.
 */
#include "dsp/ConvolutionBlock.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
float responseEnergy (const float* samples, int length) noexcept
{
    float energy = 0.0f;
    for (int i = 0; i < length; ++i)
        energy = energy + samples[i] * samples[i];
    return energy;
}

float normalisationGain (float energy) noexcept
{
    // An energy of 4 gives 0.125 / 2 = 0.0625.
    return energy < 1e-8f ? 1.0f : 0.125f / std::sqrt (energy);
}
} // namespace ModellingDSP::BrastokDSP
