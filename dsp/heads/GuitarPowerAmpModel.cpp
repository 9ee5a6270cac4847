/*
 * Shapes a preamp signal the way a guitar power amp would: master gain, presence and depth bands,
 * a push-pull stage and a level correction. The stage is one of nine arrangements, picked by mode,
 * of three building blocks: the classic pair, the rational pair and the tanh pair. Knob positions
 * become gains in applyMaster and knobGain, and the audio path only reads the results.
 * processSample and processBlock hold the same mode table twice and share the filter states, so
 * the two tables have to change together.
 */
#include "dsp/heads/GuitarPowerAmpModel.h"

#include "dsp/BiquadStep.h"
#include "dsp/OnePoleSectionStep.h"
#include "dsp/Saturation.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
namespace
{
// The double nearest to the float 0.7f, not 0.7 itself; writing 0.7 would alter the filter designs
// in their last digits.
constexpr double svfQ = (double) 0.7f;

float decibelsToGain (float db) noexcept
{
    return juce::Decibels::decibelsToGain (db); // 0 at or below -100 dB
}

// u / (1 + u / limit) for a positive input, u / (1 - u / limit) otherwise; u / limit in float.
float rational (float u, bool positive, float positiveLimit, float negativeLimit) noexcept
{
    // A soft clip that approaches the limit without reaching it: u = 1 with a limit of 1 gives
    // 0.5, and u = -1 gives -0.5. The limits have to be positive and the flag has to agree with
    // the sign of u, which keeps the denominator at 1 or more.
    return positive ? (float) ((double) u / (1.0 + (double) (u / positiveLimit)))
                    : (float) ((double) u / (1.0 - (double) (u / negativeLimit)));
}

// The output scaling of the arrangements, in double.
float scaled (float s, bool withRational) noexcept
{
    // An input of 0.11 comes out as 1, or as 0.885 with the rational factor.
    return withRational ? (float) ((double) s / 0.11 * 0.5 * 1.77) : (float) ((double) s / 0.11);
}

// Compression of a positive half above 1.5 (the grid-current knee of the tanh pair).
float gridCompress (float s, float excess) noexcept
{
    // The excess may be negative: callers pass s - 1.5, so s = 1 hands over -0.5 and s = 2 hands
    // over 0.5.
    return (float) ((double) s * gridCompressionFactor ((double) excess));
}

// 1.5 tanh (k z) / tanh (k); z x 1.5 in the limit k -> 0. Not the triode's normalisedTanh (dsp/TriodeShaper.h):
// the modelled heads keep the library's tanh, its quotient is taken in double with tanh (k) worked out on each
// call, and its scale is 1.5, so the two differ in the last bits and a head's render would move.
float headNormalisedTanh (float z, float k) noexcept
{
    // The quotient below would be 0 / 0 here. For other drives z = 1 gives 1.5, whatever k is.
    if (k == 0.0f)
        return (float) (1.5 * (double) z);

    return (float) (1.5 * (double) std::tanh (k * z) / (double) std::tanh (k));
}
} // namespace

//==============================================================================
void RationalPushPull::prepare (float fs) noexcept
{
    sampleRate = fs;
    blockerA.setup (fs);
    blockerB.setup (fs);
}

// Two soft clippers get the same driven sample with their limits swapped, then pass a DC blocker
// and a second clipper each before they are summed with a dry share. leak and asymmetry act on
// side A only, which keeps the two sides from being mirror images.
float RationalPushPull::process (float s) noexcept
{
    const bool positive = s > 0.0f;
    // The branch goes by the sign of s, which is the sign of u while drive is positive.
    const float u = drive * s;
    float sideA = rational (u, positive, positiveLimit, negativeLimit);
    const float sideB = rational (u, positive, negativeLimit, positiveLimit); // mirrored limits

    sideA += leak * s;
    if (positive)
        sideA += std::abs (asymmetry * s);

    const float a = blockerA.process (sideA);
    const float b = blockerB.process (sideB);
    // The sign is read again from a and b, because a DC blocker can carry a sample across zero.
    const float outA = rational (outputDrive * a, a > 0.0f, outputPositiveLimit, outputNegativeLimit);
    const float outB = rational (outputDrive * b, b > 0.0f, outputPositiveLimit, outputNegativeLimit);
    return outA + outB + dry * s;
}

//==============================================================================
TanhPushPull::TanhPushPull()
{
    // The envelopes are designed here for the default rate; the output blocker is set up in
    // prepare, which GuitarPowerAmpModel's constructor calls.
    envelopeA.design (StateVariableSection::lowPass, 5.0, svfQ, sampleRate);
    envelopeB.design (StateVariableSection::lowPass, 5.0, svfQ, sampleRate);
}

void TanhPushPull::prepare (float fs) noexcept
{
    sampleRate = fs;
    outputBlocker.setup (fs);
    envelopeA.design (StateVariableSection::lowPass, 5.0, svfQ, fs);
    envelopeB.design (StateVariableSection::lowPass, 5.0, svfQ, fs);
}

// One side gets s, the other -s, and the difference of their outputs is taken, so the bias common
// to both cancels. At rest both tanh inputs are -1.5 and the output is 0.
float TanhPushPull::process (float s) noexcept
{
    const float a = s > 0.0f ? gridCompress (s, s - 1.5f) : s;
    // The mirror of the line above: s = -2 gives b a level of 2 and an excess of 0.5.
    const float b = s < 0.0f ? gridCompress (-s, -1.5f - s) : -s;
    const auto envA = (float) envelopeA.processSample (a);
    const auto envB = (float) envelopeB.processSample (b);
    // Only a negative envelope moves the bias, and it pushes the side further below -1.5; a
    // positive one is cut to 0.
    const float outA = headNormalisedTanh (a - 1.5f + 0.5f * std::min (envA, 0.0f), drive);
    const float outB = headNormalisedTanh (b - 1.5f + 0.5f * std::min (envB, 0.0f), drive);
    return outputBlocker.process (outA - outB);
}

//==============================================================================
GuitarPowerAmpModel::GuitarPowerAmpModel()
{
    designPresenceAndDepth();
    designBoostFilters();
    biasFilter.design (StateVariableSection::lowPass, 60.0, svfQ, sampleRate);
    dcBlocker.setup (sampleRate);
    rationalStage.prepare (sampleRate);
    tanhStage.prepare (sampleRate);
}

void GuitarPowerAmpModel::designBoostFilters() noexcept
{
    boostSplitFilter.setup (boostSplitFrequency, sampleRate);
    boostSmoothFilter.setup (boostSmoothFrequency, sampleRate);
}

void GuitarPowerAmpModel::designPresenceAndDepth() noexcept
{
    presenceFilter.setup (presenceFrequency, sampleRate);
    depthFilter.setup (depthFrequency, sampleRate);
}

void GuitarPowerAmpModel::prepare (float fs)
{
    // Comes first, since the two design helpers below take their rate from this member.
    sampleRate = fs;
    designPresenceAndDepth();
    dcBlocker.setup (fs);
    biasFilter.design (StateVariableSection::lowPass, 60.0, svfQ, fs);
    rationalStage.prepare (fs);
    tanhStage.prepare (fs);
    designBoostFilters();
}

// The lower half of the knob is linear from silence to unity, the upper half linear in dB up to
// rangeDb, and both give 1 at 0.5. Position 0.25 gives 0.5; 0.75 with a range of 6 dB gives 3 dB.
float GuitarPowerAmpModel::knobGain (float position, float rangeDb) noexcept
{
    return position < 0.5f ? 2.0f * position : decibelsToGain (2.0f * (position - 0.5f) * rangeDb);
}

void GuitarPowerAmpModel::applyMaster (float m) noexcept
{
    masterPosition = m;
    // The clamp keeps the divisions by t and 1 - t finite.
    const float t = juce::jlimit (0.1f, 0.9f, masterKnee);
    const float R = masterRangeDb;

    // The travel above the knee as 0 to 1: 0 for every m up to t, 1 at full master. presenceStage
    // uses it as damping, and the head's dry term uses it too.
    masterOverKnee = presenceDamping = (juce::jlimit (t, 1.0f, m) - t) / (1.0f - t);

    if (m >= t)
    {
        masterGain = decibelsToGain (R * (m - t) / (1.0f - t));
        // The compensation takes back half of the master's dB, up to position u. With a knee of
        // 0.5 and a range of 6 dB, m = 0.75 gives a gain of 3 dB and a compensation of -1.5 dB.
        // With a ceiling of 0.6 it would stop at -0.6 dB. A ceiling at or below the knee counts as
        // none.
        const float u = compensationCeiling > t ? compensationCeiling : 1.0f;
        masterCompensation = decibelsToGain (-0.5f * R * (std::min (m, u) - t) / (1.0f - t));
    }
    else
    {
        // From 0 dB at the knee down to -12 dB at zero. The dB line alone would never reach
        // silence, so below half the knee a linear factor fades it to 0: at t = 0.5, m = 0.125
        // gives -9 dB times 0.5.
        masterGain = decibelsToGain (12.0f * m / t - 12.0f);
        if (m < t / 2.0f)
            masterGain *= m / (t / 2.0f);
        masterCompensation = 1.0f;
    }
}

// masterRangeDb, masterKnee and compensationCeiling are only stored; the gains built from them
// change at the next applyMaster. redesignBoostFilters ignores its value, and an index without a
// case does nothing.
void GuitarPowerAmpModel::setNumberedParameter (int index, float value)
{
    switch (static_cast<GuitarPowerAmpParam> (index))
    {
        case GuitarPowerAmpParam::masterRangeDb: masterRangeDb = value; break;
        case GuitarPowerAmpParam::biasShift: biasShift = value; break;
        case GuitarPowerAmpParam::masterKnee: masterKnee = value; break;
        case GuitarPowerAmpParam::redesignBoostFilters: designBoostFilters(); break;
        case GuitarPowerAmpParam::presenceDepthOn: presenceDepth = value != 0.0f; break;
        case GuitarPowerAmpParam::presenceFrequency: presenceFrequency = value; designPresenceAndDepth(); break;
        case GuitarPowerAmpParam::depthFrequency: depthFrequency = value; designPresenceAndDepth(); break;
        case GuitarPowerAmpParam::presenceRangeDb: presenceRangeDb = value; designPresenceAndDepth(); break;
        case GuitarPowerAmpParam::depthRangeDb: depthRangeDb = value; designPresenceAndDepth(); break;
        case GuitarPowerAmpParam::master: applyMaster (value); break;
        case GuitarPowerAmpParam::positiveLevel: positiveLevel = value; break;
        case GuitarPowerAmpParam::depth: depthGain = knobGain (value, depthRangeDb); break;
        case GuitarPowerAmpParam::presence: presenceGain = knobGain (value, presenceRangeDb); break;
        case GuitarPowerAmpParam::compensationCeiling: compensationCeiling = value; break;
        default: break;
    }
}

// The halves have different slopes and so produce an offset, which the DC blocker in classicPair
// takes out. Both tend to 0 at v = 0, so there is no step between them.
float GuitarPowerAmpModel::classicShape (float v) const noexcept
{
    if (v > 0.0f)
        return std::tanh (20.0f * v * (pushPullDrive + 0.1f)) + positiveLinear * negativeSlope * v;
    if (v < 0.0f)
        return negativeSlope * v + std::tanh (2.0f * v);
    return 0.0f;
}

float GuitarPowerAmpModel::classicPair (float s) noexcept
{
    // A 60 Hz low-pass of the rectified signal: the louder the playing, the further biasShift
    // moves the operating point of the shaper.
    const auto envelope = (float) biasFilter.processSample (std::abs (s));
    const float y = dcBlocker.process (classicShape (s + biasShift * envelope));
    return std::tanh (1.1f * y);
}

// classicPair in two passes. The filters need the samples one after another; the closing tanh has
// no state, so in a loop of its own its calls need not wait for them.
void GuitarPowerAmpModel::classicPairBlock (float* x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float s = x[i];
        const auto envelope = (float) biasFilter.processSample (std::abs (s));
        x[i] = dcBlocker.process (classicShape (s + biasShift * envelope));
    }
    for (int i = 0; i < n; ++i)
        x[i] = std::tanh (1.1f * x[i]);
}

inline float GuitarPowerAmpModel::masterStage (float x, OnePole& split, OnePole& smooth) const noexcept
{
    x *= inputLevel;
    // Runs ahead of the early return, so the split's state follows the signal while the master is
    // below unity. The smoothing filter runs only in the boosted path.
    const float low = split.process (x);

    if (masterGain < 1.0f || ! boostSplit)
        return x * masterGain;

    // From unity on, the master lifts the high and low bands by their shares on top of the dry signal.
    const float g = masterGain;
    // The share of the high band; the low band gets the rest, 1 - w.
    const float w = boostHighMix;
    float high = x - low;
    if (boostSmooth)
        high = smooth.process (high);
    return x + g * w * high + g * (1.0f - w) * low;
}

inline float GuitarPowerAmpModel::presenceStage (float x, OnePole& depth, OnePole& presence) const noexcept
{
    const float p = depth.process (x);
    const float q = presence.process (x);
    // The signal is split at the two filters into low p, middle q - p and high x - q. With both
    // gains at 1 and no damping the sum is x again. Damping scales only the outer bands, down to a
    // tenth at full master.
    return (q - p) + (1.0f - 0.9f * presenceDamping) * (presenceGain * (x - q) + depthGain * p);
}

inline float GuitarPowerAmpModel::outputStage (float x) const noexcept
{
    float y = x * 0.5f;
    if (! noCompensation)
        y *= masterCompensation;
    if (y > 0.0f)
        y *= positiveLevel;
    return y * outputLevel;
}

void GuitarPowerAmpModel::processBlock (float* x, int n) noexcept
{
    const auto eachSample = [x, n] (auto&& step)
    {
        for (int i = 0; i < n; ++i)
            x[i] = step (x[i]);
    };

    // The one-poles run as locals: the samples may alias their floats, which would keep the states in memory.
    auto split = boostSplitFilter, smooth = boostSmoothFilter;
    eachSample ([&] (float v) { return masterStage (v, split, smooth); });
    boostSplitFilter = split;
    boostSmoothFilter = smooth;

    if (presenceDepth)
    {
        auto depth = depthFilter, presence = presenceFilter;
        eachSample ([&] (float v) { return presenceStage (v, depth, presence); });
        depthFilter = depth;
        presenceFilter = presence;
    }

    const auto rational = [this] (float v) { return rationalStage.process (v); };
    const auto tanhPair = [this] (float v) { return tanhStage.process (v); };
    // The classic pair works as a pass over the block, so the modes that use it have to split
    // their chain into separate loops around it; the other two stages can be nested in one.
    const auto classic = [this, x, n] { classicPairBlock (x, n); };
    const auto scale = [&eachSample] (float factor) { eachSample ([factor] (float v) { return v * factor; }); };
    const auto scaleOutput = [&eachSample] (bool withRational)
    {
        eachSample ([withRational] (float v) { return scaled (v, withRational); });
    };

    // Modes 2 and 3 use the same two stages in opposite order, as do 5 and 6, and 7 and 8. The
    // input factors stay written out as in processSample, because float products multiplied in
    // another order may round differently.
    switch (mode)
    {
        case 0: scale (0.1f); classic(); scaleOutput (false); break;
        case 1: eachSample ([&] (float v) { return rational (v * 0.1f * 0.2f); }); scaleOutput (true); break;
        case 2: eachSample ([] (float v) { return v * 0.1f * 0.5f * 0.18f; }); classic(); eachSample (rational); scaleOutput (true); break;
        case 3: eachSample ([&] (float v) { return rational (v * 0.1f * 0.5f * 0.18f); }); classic(); scaleOutput (true); break;
        case 4: eachSample ([&] (float v) { return tanhPair (v * 0.1f); }); scaleOutput (false); break;
        case 5: scale (0.1f); classic(); eachSample (tanhPair); scaleOutput (false); break;
        case 6: eachSample ([&] (float v) { return tanhPair (v * 0.1f); }); classic(); scaleOutput (false); break;
        case 7: eachSample ([&] (float v) { return tanhPair (rational (v * 0.1f)); }); scaleOutput (false); break;
        case 8: eachSample ([&] (float v) { return rational (tanhPair (v * 0.1f)); }); scaleOutput (false); break;
        // Any other mode leaves out the push-pull stage and its scaling; the samples go straight
        // on to outputStage.
        default: break;
    }

    eachSample ([this] (float v) { return outputStage (v); });
}

float GuitarPowerAmpModel::processSample (float x)
{
    x = masterStage (x, boostSplitFilter, boostSmoothFilter);
    if (presenceDepth)
        x = presenceStage (x, depthFilter, presenceFilter);

    // Only the stages named by the mode advance their states, so after a change of mode a stage
    // resumes from where it last stopped.
    switch (mode)
    {
        case 0: x = scaled (classicPair (x * 0.1f), false); break;
        case 1: x = scaled (rationalStage.process (x * 0.1f * 0.2f), true); break;
        case 2: x = scaled (rationalStage.process (classicPair (x * 0.1f * 0.5f * 0.18f)), true); break;
        case 3: x = scaled (classicPair (rationalStage.process (x * 0.1f * 0.5f * 0.18f)), true); break;
        case 4: x = scaled (tanhStage.process (x * 0.1f), false); break;
        case 5: x = scaled (tanhStage.process (classicPair (x * 0.1f)), false); break;
        case 6: x = scaled (classicPair (tanhStage.process (x * 0.1f)), false); break;
        case 7: x = scaled (tanhStage.process (rationalStage.process (x * 0.1f)), false); break;
        case 8: x = scaled (rationalStage.process (tanhStage.process (x * 0.1f)), false); break;
        default: break;
    }

    return outputStage (x);
}
} // namespace ModellingDSP::BrastokDSP
