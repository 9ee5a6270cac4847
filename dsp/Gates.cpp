/*
 * Turns signal levels into smoothed gate gains and converts user settings into the values the
 * per-sample code needs. SimpleGate and SampleGate hand their times to an EnvelopeFollower, while
 * OneKnobGate smooths an open or closed decision with a low-pass filter. Times are kept in ms
 * beside the coefficients made from them, so prepare can rebuild everything for a new sample rate
 * without the setters being called again.
 */
#include "dsp/Gates.h"

#include "dsp/EnvelopeFollowerStep.h"
#include "dsp/FilterStep.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
//==============================================================================
float EnvelopeFollower::timeToCoefficient (float ms) const noexcept
{
    // The divisor is the time in samples: 3 ms at 44100 Hz is 132.3, and with K = -2 the result is
    // exp (-2 / 132.3), about 0.985. A time of 0 gives exp of minus infinity, a coefficient of 0.
    return std::exp (K / (ms * sampleRate / 1000.0f));
}

void EnvelopeFollower::prepare (float newSampleRate) noexcept
{
    // Stored first because timeToCoefficient reads the member, not the argument.
    sampleRate = newSampleRate;
    rmsCoefficient = 1.0f - std::exp (-628.31854f / newSampleRate);
    meanSquare = 0.0f;
    attackCoefficient = timeToCoefficient (attackMs);
    releaseCoefficient = timeToCoefficient (releaseMs);
    holdSamples = (int) (holdMs * 0.001f * newSampleRate);
    envelope = 0.0f;
}

void EnvelopeFollower::setAttackMs (float ms) noexcept
{
    attackMs = ms;
    attackCoefficient = timeToCoefficient (ms);
}

void EnvelopeFollower::setReleaseMs (float ms) noexcept
{
    releaseMs = ms;
    releaseCoefficient = timeToCoefficient (ms);
}

void EnvelopeFollower::setHoldMs (float ms) noexcept
{
    holdMs = ms;
    holdSamples = (int) (ms * sampleRate / 1000.0f);
}

//==============================================================================
namespace
{
// Fills in the design settings only; the coefficients come from designSideChain, which reads these
// fields back, so this has to run first.
void initialiseSideChain (MatchedBiquad& record, int type, double frequency)
{
    record.type = type;
    record.frequency = frequency;
    record.q = 0.7;
    record.gain = 0.0;
    record.qScale = 1.0;
    record.gainForFullQ = 12.0;
    record.qMaximum = 0.7;
    record.qCentre = 0.6;
    record.qMinimum = 0.5;
    record.proportional = false;
}

void designSideChain (MatchedBiquad& record, float sampleRate) noexcept
{
    designMatchedBiquad (record, record.type, record.frequency, sampleRate, record.q, record.gain);
    record.sampleRate = sampleRate;
}
} // namespace

SimpleGate::SimpleGate()
{
    initialiseSideChain (highPass, 1, 22.0);
    initialiseSideChain (lowPass, 0, 22000.0);
    initialiseSideChain (spareHighPass, 1, 22.0);
    initialiseSideChain (spareLowPass, 0, 22000.0);

    // Usable before the first prepare: the side chain carries its 44100 Hz design.
    for (auto* r : { &highPass, &lowPass, &spareHighPass, &spareLowPass })
        designSideChain (*r, 44100.0f);
}

void SimpleGate::prepare (float sampleRate)
{
    follower.prepare (sampleRate);
    spareFollower.prepare (sampleRate);

    for (auto* r : { &highPass, &lowPass, &spareHighPass, &spareLowPass })
        designSideChain (*r, sampleRate);
}

void SimpleGate::setNumberedParameter (int index, float value)
{
    switch (static_cast<SimpleGateParam> (index))
    {
        case SimpleGateParam::attack: follower.setAttackMs (value); break;
        case SimpleGateParam::release: follower.setReleaseMs (value); break;
        case SimpleGateParam::threshold:
            thresholdDb = value;
            // -40 dB gives 0.01. At -100 dB or below the threshold is exactly 0, so without a
            // window any non-zero level opens the gate.
            threshold = value > -100.0f ? std::pow (10.0f, value * 0.05f) : 0.0f;
            break;
        case SimpleGateParam::hold: follower.setHoldMs (value); break;
        default: break;
    }
}

float SimpleGate::getNumberedParameter (int index) const
{
    switch (static_cast<SimpleGateParam> (index))
    {
        case SimpleGateParam::attack: return follower.attackMs;
        case SimpleGateParam::release: return follower.releaseMs;
        // Returned in dB as set: the linear value is 0 for every setting at or below -100 dB and
        // could not be converted back.
        case SimpleGateParam::threshold: return thresholdDb;
        case SimpleGateParam::hold: return follower.holdMs;
        default: return 0.0f;
    }
}

float SimpleGate::detect (float sideChain) noexcept
{
    const float band = lowPass.processSample (highPass.processSample (sideChain));
    const float level = std::abs (band);

    gain = 0.0f;
    const float lo = threshold - window / 2.0f;
    const float hi = threshold + window / 2.0f;

    float target;
    if (level < lo)
        target = floor;
    else if (level > hi)
        target = 1.0f;
    else if (window > 0.0f)
        target = floor + (1.0f - floor) * (level - lo) / (hi - lo);
    else
        target = 0.0f; // a zero window with the level exactly at the threshold

    gain = follower.process (target, 1.0f, 0.0f, 1.0f);
    return gain;
}

//==============================================================================
OneKnobGate::OneKnobGate()
{
    setParameter (OneKnobGateParam::threshold, -150.0f);
    prepare (44100.0f); // usable before the first prepare
}

void OneKnobGate::prepare (float sampleRate)
{
    // The smoother's own stored frequency, q and rate stay; its state survives.
    smoother.updateCoefficients (0, speed * 10.0f, sampleRate, 0.5, 1.0);
}

// Each sample is judged alone, and only a magnitude strictly above the threshold opens. The
// low-pass turns the 0 or 1 into a gradual gain change.
float OneKnobGate::processSample (float x)
{
    if (thresholdDb <= -149.0f)
        return x; // off: the smoothing state is frozen

    gateGain = std::abs (x) > threshold ? 1.0f : 0.0f;
    gateGain = smoother.step (gateGain);
    return gateGain * x;
}

void OneKnobGate::setNumberedParameter (int index, float value)
{
    if (static_cast<OneKnobGateParam> (index) == OneKnobGateParam::threshold)
    {
        thresholdDb = value;
        // -20 dB gives 0.1. Low settings are not forced to 0 here because processSample checks
        // thresholdDb and bypasses the gate.
        threshold = std::pow (10.0f, value / 20.0f);
    }
}

template <>
StereoProcessor<OneKnobGate>::StereoProcessor()
{
    for (int i = 0; i < 2; ++i)
    {
        auto* gate = processors.add (new OneKnobGate());
        gate->smoother.setParameter (FilterParam::frequency, 20000.0f);
        gate->smoother.setParameter (FilterParam::q, 0.7f);
        gate->smoother.prepare (44100.0f);
        // Runs after the smoother's own prepare so that the cutoff of speed x 10 Hz is the one
        // written last.
        gate->prepare (44100.0f);
        gate->setParameter (OneKnobGateParam::threshold, -150.0f);
    }
}
//==============================================================================
void SampleGate::setNumberedParameter (int index, float value)
{
    switch (static_cast<SampleGateParam> (index))
    {
        case SampleGateParam::attack: follower.setAttackMs (value); break;
        case SampleGateParam::release: follower.setReleaseMs (value); break;
        case SampleGateParam::threshold: threshold = value > -100.0f ? std::pow (10.0f, value / 20.0f) : 0.0f; break;
        case SampleGateParam::hold: follower.setHoldMs (value); break;
        default: break;
    }
}

float SampleGate::getNumberedParameter (int index) const
{
    switch (static_cast<SampleGateParam> (index))
    {
        case SampleGateParam::attack: return follower.attackMs;
        case SampleGateParam::release: return follower.releaseMs;
        // Linear, unlike the dB the setter takes: after setting -20 this returns 0.1, so the
        // result cannot be passed back in.
        case SampleGateParam::threshold: return threshold;
        case SampleGateParam::hold: return follower.holdMs;
        default: return 0.0f;
    }
}
} // namespace ModellingDSP::BrastokDSP
