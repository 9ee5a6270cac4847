#include "dsp/Drive.h"

#include "dsp/Saturation.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
//==============================================================================
LowHigh::LowHigh()
{
    LowHigh::prepare (44100.0f);
}

void LowHigh::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    lowSplit.setup (std::min (lowSplitFrequency, 20000.0f), sampleRate);
    highSplit.setup (std::min (highSplitFrequency, 20000.0f), sampleRate);
}

void LowHigh::setParameter (int index, float value)
{
    switch (index)
    {
        case 0: lowAmount = mapAmount (value); break;
        case 1: highAmount = mapAmount (value); break;
        case 2: lowSplitFrequency = value; prepare (sampleRate); break;
        case 3: highSplitFrequency = value; prepare (sampleRate); break;
        default: break;
    }
}

float LowHigh::getParameter (int index) const
{
    switch (index)
    {
        case 0: return lowAmount;
        case 1: return highAmount;
        case 2: return lowSplitFrequency;
        case 3: return highSplitFrequency;
        default: return 0.0f;
    }
}

float LowHigh::processSample (float x)
{
    // Both one-poles run every sample so a switch of crossover finds a settled state.
    const float A = lowSplit.process (x);
    const float B = highSplit.process (x);
    const float L = ((double) lowAmount < 0.1 || (double) highAmount < 0.1) ? B : A;
    return highAmount * (x - L) + lowAmount * L;
}

//==============================================================================
Scratcher::Scratcher()
{
    Scratcher::prepare (44100.0f);
}

void Scratcher::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    rateFactor = std::sqrt (44100.0 / (double) sampleRate);
    highPass.prepare (sampleRate);
    lowPass.prepare (sampleRate);
}

void Scratcher::setParameter (int index, float value)
{
    switch (index)
    {
        case 0:
            highPass.setParameter (0, value);
            lowPass.setParameter (0, value);
            break;
        case 1: amount = value; break;
        case 2: highPassMode = value == 1.0f; break;
        default: break;
    }

    prepare (sampleRate);
}

float Scratcher::getParameter (int index) const
{
    switch (index)
    {
        case 0: return highPass.getParameter (0);
        case 1: return amount;
        case 2: return highPassMode ? 1.0f : 0.0f;
        default: return 0.0f;
    }
}

float Scratcher::processSample (float x)
{
    // Only the selected section advances.
    const float band = highPassMode ? highPass.processSample (x) : lowPass.processSample (x);
    return (float) ((double) x + std::abs (rateFactor * (double) amount * (double) band));
}

template <>
StereoProcessor<Scratcher>::StereoProcessor()
{
    for (int i = 0; i < 2; ++i)
        processors.add (new Scratcher())->setParameter (0, 1985.0f);
}

//==============================================================================
ScreamerDistortion::ScreamerDistortion()
{
    gridFilter.setParameter (2, 9.0f);
    gridFilter.setParameter (0, gridFrequency);
    gridFilter.setParameter (1, 0.7f);
    toneOnePole.setParameter (0, toneFrequency);
    ScreamerDistortion::prepare (44100.0f);
}

void ScreamerDistortion::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    gridFilter.prepare (sampleRate);
    kneeShaper.dcBlocker.prepare (sampleRate);
    outputDcBlocker.prepare (sampleRate);
    toneOnePole.prepare (sampleRate); // cutoff min(tone, 20000)
}

void ScreamerDistortion::setParameter (int index, float value)
{
    switch (index)
    {
        case 0: driveA = value; break;
        case 1: driveB = value; break;
        case 2: offset = value; break;
        case 3: positiveFactor = value; break;
        case 4: cleanMix = value; break;
        case 5: level = value; break;
        case 6: gridFrequency = value; gridFilter.setParameter (0, value); break;
        case 7: shiftDepth = value; break;
        case 8: compressionKnee = value; break;
        case 9: mode = std::isfinite (value) ? (int) std::clamp (value, -1000.0f, 1000.0f) : -1; break;
        case 10: toneFrequency = value; toneOnePole.setParameter (0, value); break;
        default: break;
    }
}

float ScreamerDistortion::getParameter (int index) const
{
    switch (index)
    {
        case 0: return driveA;
        case 1: return driveB;
        case 2: return offset;
        case 3: return positiveFactor;
        case 4: return cleanMix;
        case 5: return level;
        case 6: return gridFrequency;
        case 7: return shiftDepth;
        case 8: return compressionKnee;
        case 9: return (float) mode;
        case 10: return toneFrequency;
        default: return 0.0f;
    }
}

float ScreamerDistortion::shape (float w) noexcept
{
    switch (mode)
    {
        case 0:
        {
            const float c = std::clamp (w, -1.0f, 1.0f);
            return c - 0.3333333f * c * c * c; // saturates at +-2/3
        }
        case 1: return std::atan (w);
        case 2: return kneeShaper.process (w, 1.0f);
        default: return w;
    }
}

float ScreamerDistortion::processSample (float x)
{
    float u = x;
    if (x > 0.0f && compressionKnee > 0.0f)
        u = (float) ((double) x * gridCompressionFactor ((double) x - compressionKnee));

    const float v = u + std::abs (std::min (gridFilter.processSample (u), 0.0f) * shiftDepth);

    const float d = 1.0f + driveA * driveB;
    const float o = 0.1f * offset;

    float e = shape (d * (o + v));
    e -= shape (d * o);
    if (e > 0.0f)
        e *= positiveFactor;

    float E = outputDcBlocker.processSample (e);
    if (toneFrequency < 22000.0f)
        E = toneOnePole.processSample (E);

    return (float) (10.0 * (double) v * (double) cleanMix + (double) E * (double) level);
}
} // namespace ModellingDSP::BrastokDSP
