/*
 * Scales each sample by a periodic gain. prepare stores the sample rate, sets the 20 ms glides and
 * tunes the smoothing filter; setNumberedParameter then moves only the glide targets.
 * processSample advances the three glides, steps two phases by the same increment, forms a
 * triangle and a smoothed square from them, and blends both into one dip that lowers the gain.
 */
#include "dsp/Tremolo.h"

#include "dsp/LinearRampStep.h"
#include "dsp/FilterStep.h"
#include "dsp/AmpFilterSetup.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
Tremolo::Tremolo()
{
    rate.setCurrentAndTarget (0.01f);
    depth.setCurrentAndTarget (0.5f);
    wave.setCurrentAndTarget (0.5f);
    prepare (44100.0f);
}

float Tremolo::rateFor (float control) noexcept
{
    // The skew spends more of the control's travel on slow rates: 0.5 gives 2.62 + 10.36 x 0.5^(1
    // / 0.3798), about 4.29 Hz, not the midpoint 7.8.
    static const juce::NormalisableRange<float> range (2.62f, 12.98f, 0.0f, 0.37977993f);
    return range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, control));
}

void Tremolo::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    for (auto* ramp : { &rate, &depth, &wave })
        ramp->reset ((double) newSampleRate, 0.02);
    setUpFilter (squareSmoother, 0, 11.3f, 0.5f, 0.0f, newSampleRate);
}

void Tremolo::setNumberedParameter (int index, float value)
{
    switch (static_cast<TremoloParam> (index))
    {
        case TremoloParam::wave: wave.setTarget (value); break;
        case TremoloParam::rate: rate.setTarget (rateFor (value)); break;
        case TremoloParam::depth: depth.setTarget (value); break;
        default: break;
    }
}

float Tremolo::getNumberedParameter (int index) const
{
    return index >= 0 && index <= 2 ? getRamp (index).getTarget() : 0.0f;
}

float Tremolo::processSample (float x)
{
    const float r = rate.next(), d = depth.next(), m = wave.next();

    const float increment = r / sampleRate;
    for (auto* phase : { &squarePhase, &trianglePhase })
    {
        *phase += increment;
        while (*phase >= 1.0f)
            *phase -= 1.0f;
    }

    const float triangle = 2.0f * std::abs (2.0f * trianglePhase - 1.0f) - 1.0f; // 1 at the start, -1 mid-cycle
    const float square = squareSmoother.step (squarePhase < 0.5f ? 0.0f : 1.0f);

    // (1 - m) (1 - d (1 - tri) / 2) + m (1 - d + d sf), written so that depth 0 is exactly unity gain.
    const float dip = (1.0f - m) * 0.5f * (1.0f - triangle) + m * (1.0f - square);
    // With wave 0 and depth 0.5, mid-cycle has triangle -1, dip 1 and gain 0.5.
    return x * (1.0f - d * dip);
}
} // namespace ModellingDSP::BrastokDSP
