/*
 * Models a guitar power amplifier in two forms, each with a sample-wise method and a faster block
 * method that repeats the same formulas. PowerAmp takes presence and depth signals from the input,
 * shapes the main path with a shelf and a one-pole, mixes them and drives one of two pairs of
 * nonlinear halves, followed by DC blocking, optional filters and output gain. PowerAmpSingle
 * splits off a high and a low part, applies its master and runs two tanh stages around a DC
 * blocker. Numbered parameters set both up, and several are turned into gains at the moment they
 * are set, so the order of setting matters. The StereoProcessor specialisations at the end run two
 * instances side by side, since filter state belongs to one channel.
 */
#include "dsp/PowerAmp.h"
#include "dsp/PowerAmpLanes.h"

#include "dsp/OnePoleSectionStep.h"
#include "dsp/PairRuns.h"
#include "dsp/SimpleBlockSteps.h"

#include "dsp/AmpFilterSetup.h"
#include "dsp/FilterLoop.h"
#include "dsp/FilterStep.h"
#include "dsp/Saturation.h"
#include "dsp/simd/SimdPath.h"
#include "dsp/simd/VectorTanh.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
namespace
{
    // Levels of -100 dB and below become exactly 0, so a control at its floor mutes fully; 6 dB
    // gives about 1.995.
    float toGain (float dB) noexcept { return dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f; }

    // atan (g u) / atan (g), which tends to u as the drive g falls to 0.
    double normalisedAtan (double g, double u) noexcept
    {
        // The test avoids 0 / 0 at zero drive. Whatever the drive, u = 1 gives 1 and u = -1 gives
        // -1, so the drive changes the bend between those points and the level beyond them: g = 4
        // with u = 2 gives about 1.09.
        return g == 0.0 ? u : std::atan (g * u) / std::atan (g);
    }
} // namespace

//==============================================================================
PowerAmp::PowerAmp()
{
    // The 44100 Hz here is a starting rate. prepare passes the real one to the same seven filters,
    // both DC blockers and the one-pole, so a new filter member needs a line in both places.
    setUpFilter (gridA, 9, 60.0f, 0.7f, 0.0f, 44100.0f);
    setUpFilter (gridB, 9, 60.0f, 0.7f, 0.0f, 44100.0f);
    setUpFilter (presenceFilter, 3, 1000.0f, 0.55f, 0.0f, 44100.0f);
    setUpFilter (depthFilter, 3, 1000.0f, 0.55f, 0.0f, 44100.0f);
    setUpFilter (shelfA, 7, 100.0f, 0.3826f, 0.0f, 44100.0f);
    setUpFilter (shelfB, 7, 100.0f, 0.3826f, 0.0f, 44100.0f);
    setUpFilter (extraFilter, 9, 100.0f, 0.5f, 0.0f, 44100.0f);
    dcA.prepare (44100.0f);
    dcB.prepare (44100.0f);
    inputOnePole.setParameter (OnePoleParam::cutoff, 81.0f);
    inputOnePole.prepare (44100.0f);
}

void PowerAmp::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    for (auto* f : { &gridA, &gridB, &presenceFilter, &depthFilter, &shelfA, &shelfB, &extraFilter })
        f->prepare (newSampleRate);
    dcA.prepare (newSampleRate);
    dcB.prepare (newSampleRate);
    inputOnePole.prepare (newSampleRate); // cutoff used up to 20000 Hz
}

// Scales the presence and depth signals down as the master rises: 1 up to a master of 0.5, 0.55 at
// 0.75 and 0.1 at 1. Larger values count as 1, which keeps the factor positive.
float PowerAmp::getMasterFactor() const noexcept
{
    return master >= 0.5f ? 1.0f - 1.8f * (std::min (master, 1.0f) - 0.5f) : 1.0f;
}

// Weight with which presence and depth join the driven signal. Below an input gain of 1 it is that
// gain itself; an input gain of 2 gives 1 + 0.3 x 2 = 1.6, or 1.24 in mode 2, where the gain's
// share is cut to 0.4.
float PowerAmp::getPresenceDepthWeight() const noexcept
{
    return inputGain < 1.0f ? inputGain : 1.0f + 0.3f * inputGain * (presenceDepthMode == 2 ? 0.4f : 1.0f);
}

// Stores one parameter and passes it on to the filters it belongs to. Integer settings are
// truncated, so 1.9 counts as 1. An unknown index is ignored.
void PowerAmp::setNumberedParameter (int index, float value)
{
    switch (static_cast<PowerAmpParam> (index))
    {
        case PowerAmpParam::model: model = (int) value; break;
        case PowerAmpParam::inputGain: inputGain = value; break;
        case PowerAmpParam::outputGain: outputGain = value; break;
        case PowerAmpParam::positiveExtra: positiveExtra = value; break;
        case PowerAmpParam::linearExtra: linearExtra = value; break;
        case PowerAmpParam::linearOutput: linearOutput = value; break;
        case PowerAmpParam::presenceDepthMode:
            presenceDepthMode = (int) value;
            // The mode also decides what kind of filter presence and depth use. Values other than
            // 1 and 2 leave the filter types as they were; with mode 0 the two signals are still
            // computed but not mixed in.
            if (value == 1.0f)
            {
                presenceFilter.setParameter (FilterParam::type, 3.0f);
                depthFilter.setParameter (FilterParam::type, 3.0f);
            }
            else if (value == 2.0f)
            {
                presenceFilter.setParameter (FilterParam::type, 8.0f); // high shelf
                depthFilter.setParameter (FilterParam::type, 7.0f);    // low shelf
            }
            break;
        case PowerAmpParam::presenceQ: presenceFilter.setParameter (FilterParam::q, value); break;
        case PowerAmpParam::presenceFrequency: presenceFilter.setParameter (FilterParam::frequency, value); break;
        case PowerAmpParam::presence:
            // Kept twice: the member is the plain multiplier of mode 1, and the filter's gain is
            // what sets the shelf of mode 2.
            presence = value;
            presenceFilter.setParameter (FilterParam::gain, value);
            break;
        case PowerAmpParam::depthQ: depthFilter.setParameter (FilterParam::q, value); break;
        case PowerAmpParam::depthFrequency: depthFilter.setParameter (FilterParam::frequency, value); break;
        case PowerAmpParam::depth:
            depth = value;
            depthFilter.setParameter (FilterParam::gain, value);
            break;
        case PowerAmpParam::master:
        {
            master = value;
            // Share of the shelf cut: 0 below the threshold, then rising linearly up to a master
            // of 1. With a threshold of 0.5 and a maximum cut of 6, a master of 0.75 gives r =
            // 0.5, so shelfA gets -3 and shelfB that times shelfBRatio. Both factors are read
            // here, so a new maximumCut or shelfBRatio reaches the filters at the next master
            // setting.
            const float r = value < shelfThreshold ? 0.0f : (std::min (value, 1.0f) - shelfThreshold) / shelfThreshold;
            shelfA.setParameter (FilterParam::gain, -maximumCut * r);
            shelfB.setParameter (FilterParam::gain, -maximumCut * shelfBRatio * r);
            break;
        }
        case PowerAmpParam::shelfUse: shelfUse = (int) value; break;
        case PowerAmpParam::unused15: break;
        case PowerAmpParam::maximumCut: maximumCut = value; break;
        case PowerAmpParam::shelfFrequency:
            shelfA.setParameter (FilterParam::frequency, value);
            shelfB.setParameter (FilterParam::frequency, value);
            break;
        case PowerAmpParam::shelfBRatio: shelfBRatio = value; break;
        case PowerAmpParam::shelfQ:
            shelfA.setParameter (FilterParam::q, value);
            shelfB.setParameter (FilterParam::q, value);
            break;
        case PowerAmpParam::k1: k1 = value; break;
        case PowerAmpParam::k2: k2 = value; break;
        case PowerAmpParam::k3: k3 = value; break;
        case PowerAmpParam::k4: k4 = value; break;
        case PowerAmpParam::k5: k5 = value; break;
        case PowerAmpParam::k6: k6 = value; break;
        case PowerAmpParam::inputOnePoleOn: inputOnePoleOn = value != 0.0f; break;
        case PowerAmpParam::inputOnePoleMix: inputOnePoleMix = value; break;
        case PowerAmpParam::inputOnePoleFrequency:
            inputOnePole.setParameter (OnePoleParam::cutoff, value); // used up to 20000 Hz, at the stored rate
            break;
        case PowerAmpParam::inputOnePoleOutput: inputOnePoleOutput = (int) value; break;
        case PowerAmpParam::extraFilterFrequency: extraFilter.setParameter (FilterParam::frequency, value); break;
        case PowerAmpParam::extraFilterMix: extraFilterMix = value; break;
        case PowerAmpParam::extraFilterQ: extraFilter.setParameter (FilterParam::q, value); break;
        case PowerAmpParam::extraFilterUse:
        {
            // Values 1 to 3 select a filter type. Another positive number leaves the type alone
            // but still switches the stage on, since the processing tests only for a value above
            // 0.
            const int n = (int) value;
            if (n == 1)
                extraFilter.setParameter (FilterParam::type, 10.0f);
            else if (n == 2)
                extraFilter.setParameter (FilterParam::type, 9.0f);
            else if (n == 3)
                extraFilter.setParameter (FilterParam::type, 2.0f);
            extraFilterUse = n;
            break;
        }
        case PowerAmpParam::dryAtanWeight: dryAtanWeight = value; break;
        case PowerAmpParam::dcTimeFactor:
            dcA.setParameter (DCBlockerParam::timeFactor, value); // clears the blockers' state
            dcB.setParameter (DCBlockerParam::timeFactor, value);
            break;
        // Exactly 1 switches the bypass on; any other value, 0.5 or 2 included, switches it off.
        case PowerAmpParam::bypass: bypass = value == 1.0f; break;
        default: break;
    }
}

// Values handed to filters are read back from them. shelfA answers for both shelves and dcA for
// both blockers, because the setter gives each pair the same value. Unknown indices and the unused
// one return 0.
float PowerAmp::getNumberedParameter (int index) const
{
    switch (static_cast<PowerAmpParam> (index))
    {
        case PowerAmpParam::model: return (float) model;
        case PowerAmpParam::inputGain: return inputGain;
        case PowerAmpParam::outputGain: return outputGain;
        case PowerAmpParam::positiveExtra: return positiveExtra;
        case PowerAmpParam::linearExtra: return linearExtra;
        case PowerAmpParam::linearOutput: return linearOutput;
        case PowerAmpParam::presenceDepthMode: return (float) presenceDepthMode;
        case PowerAmpParam::presenceQ: return presenceFilter.getParameter (FilterParam::q);
        case PowerAmpParam::presenceFrequency: return presenceFilter.getParameter (FilterParam::frequency);
        case PowerAmpParam::presence: return presence;
        case PowerAmpParam::depthQ: return depthFilter.getParameter (FilterParam::q);
        case PowerAmpParam::depthFrequency: return depthFilter.getParameter (FilterParam::frequency);
        case PowerAmpParam::depth: return depth;
        case PowerAmpParam::master: return master;
        case PowerAmpParam::shelfUse: return (float) shelfUse;
        case PowerAmpParam::maximumCut: return maximumCut;
        case PowerAmpParam::shelfFrequency: return shelfA.getParameter (FilterParam::frequency);
        case PowerAmpParam::shelfBRatio: return shelfBRatio;
        case PowerAmpParam::shelfQ: return shelfA.getParameter (FilterParam::q);
        case PowerAmpParam::k1: return k1;
        case PowerAmpParam::k2: return k2;
        case PowerAmpParam::k3: return k3;
        case PowerAmpParam::k4: return k4;
        case PowerAmpParam::k5: return k5;
        case PowerAmpParam::k6: return k6;
        case PowerAmpParam::inputOnePoleOn: return inputOnePoleOn ? 1.0f : 0.0f;
        case PowerAmpParam::inputOnePoleMix: return inputOnePoleMix;
        case PowerAmpParam::inputOnePoleFrequency: return inputOnePole.getParameter (OnePoleParam::cutoff);
        case PowerAmpParam::inputOnePoleOutput: return (float) inputOnePoleOutput;
        case PowerAmpParam::extraFilterFrequency: return extraFilter.getParameter (FilterParam::frequency);
        case PowerAmpParam::extraFilterMix: return extraFilterMix;
        case PowerAmpParam::extraFilterQ: return extraFilter.getParameter (FilterParam::q);
        case PowerAmpParam::extraFilterUse: return (float) extraFilterUse;
        case PowerAmpParam::dryAtanWeight: return dryAtanWeight;
        case PowerAmpParam::dcTimeFactor: return dcA.getParameter (DCBlockerParam::timeFactor);
        case PowerAmpParam::bypass: return bypass ? 1.0f : 0.0f;
        default: return 0.0f;
    }
}

// Runs one sample through the whole chain. process repeats these stages in chunks, so a changed
// formula has to be changed there too, or the two will differ by more than rounding.
float PowerAmp::processSample (float x)
{
    const float f = getMasterFactor();

    float P = presenceFilter.step (x);
    // In mode 1 the filter's output is scaled by the presence value. Otherwise the input is
    // subtracted, which leaves just what the filter adds or takes away, so a shelf that changes
    // nothing contributes nothing. The depth line follows the same rule.
    P = presenceDepthMode == 1 ? P * presence : f * (P - x);
    float D = depthFilter.step (x);
    D = presenceDepthMode == 1 ? D * depth : f * (D - x);

    // The bypass comes after the presence and depth filters, so their states go on moving while it
    // is on; the later filters and blockers hold theirs until it is switched off. Input gain still
    // applies, output gain does not.
    if (bypass)
        return presenceDepthMode > 0 ? inputGain * (P + x + D) : inputGain * x;

    float u = x;
    if (shelfUse >= 1)
        u = shelfA.step (u);
    if (inputOnePoleOn)
    {
        const float L = inputOnePole.processSample (u);
        // Adds a share of either the one-pole's output or what it leaves out of u. A mix of 0
        // leaves u unchanged, but the one-pole's state still advances.
        u = u + inputOnePoleMix * (inputOnePoleOutput != 0 ? L : u - L);
    }

    float y = u * inputGain;
    if (presenceDepthMode >= 1)
    {
        // P and D were taken from the untouched input, ahead of the shelf and the one-pole, and
        // are scaled by this weight instead of the input gain.
        const float c = getPresenceDepthWeight();
        y = y + c * P + c * D;
    }

    float out;
    if (model != 0)
    {
        // Arctangent pair: each half is compressed by a level-dependent slope, biased by its grid filter
        // (which only ever pulls down) and bent by a normalised arctangent of drive g = input gain.
        const double yd = y;
        // Each half treats its own polarity: a compresses positive y and b the inverted negative
        // y, while the opposite side passes through unchanged. At y = 0 with both grid signals at
        // 0 the two arctangents get the same argument, -1.5, so their difference z is 0 and the
        // bias does not reach the output.
        const double a = y > 0.0f ? yd * gridCompressionFactorInline (yd - 1.5) : yd;
        const double b = y < 0.0f ? -yd * gridCompressionFactorInline (-yd - 1.5) : -yd;
        const double gA = std::min (gridA.step ((float) a), 0.0f);
        const double gB = std::min (gridB.step ((float) b), 0.0f);
        const double g = inputGain;
        const double z = 1.5 * normalisedAtan (g, a - 1.5 + 0.5 * gA) - 1.5 * normalisedAtan (g, b - 1.5 + 0.5 * gB);
        out = dcA.processSample ((float) z);
    }
    else
    {
        // Rational pair: two soft halves with separate DC blockers, then a second rational stage each.
        const double s = (double) k1 * y;
        // The sign of s keeps each denominator at 1 or above for positive constants, so nothing is
        // divided by 0. The first half levels off at k3 above and at -k2 below; b swaps the two
        // limits. With k1 = 1, k3 = 2 and y = 2 the result is 2 / (1 + 1) = 1.
        double a = y > 0.0f ? s / (1.0 + s / k3) : s / (1.0 - s / k2);
        a += (double) linearExtra * y;
        if (y > 0.0f)
            a += std::abs ((double) positiveExtra * y);
        const double b = y > 0.0f ? s / (1.0 + s / k2) : s / (1.0 - s / k3);

        // The halves bend unevenly and so carry an offset that follows the level. It is removed
        // before the second stage, whose branch depends on the sign of A and B.
        const float A = dcA.processSample ((float) a);
        const float B = dcB.processSample ((float) b);
        const float v = k4 * A;
        const float w = k4 * B;
        // Both halves have the same polarity and are therefore added, unlike the arctangent pair.
        // With positive constants each levels off at k6 above and at -k5 below.
        out = v / (A > 0.0f ? 1.0f + v / k6 : 1.0f - v / k5)
            + w / (B > 0.0f ? 1.0f + w / k6 : 1.0f - w / k5)
            + linearOutput * y;
    }

    // A shelfUse of 1 runs the shelf ahead of the nonlinearity alone; 2 or more adds this one
    // behind it.
    if (shelfUse >= 2)
        out = shelfB.step (out);
    // The absolute value folds the filtered signal upwards, so this stage adds a signal that is 0
    // or above, times its mix.
    if (extraFilterUse > 0)
        out = out + extraFilterMix * std::abs (extraFilter.step (out));

    // The dry arctangent takes u as it was before the input gain, and its weight is independent of
    // the output gain.
    return out * outputGain + dryAtanWeight * std::atan (u);
}

namespace
{
// The recursions four samples ahead where the processor has AVX2 (within rounding of the sample step, not
// to the bit); elsewhere the plain loops, which run faster there than the SSE2 form of the look-ahead.
void runFilters (const FilterStage& stage, const float* inLeft, const float* inRight, int n) noexcept
{
#if defined(__x86_64__)
    const auto recursion = vandrel::simd::onAvx2() ? FilterRecursion::ahead : FilterRecursion::exact;
#else
    const auto recursion = FilterRecursion::exact;
#endif
    FilterLoop::run (inLeft, inRight, std::span (&stage, 1), n, recursion);
}

// Runs the DC blockers of the two rational halves together; each keeps its own state, as with the
// two separate calls in processSample.
void blockDcPair (DCBlocker& a, float* dataA, DCBlocker& b, float* dataB, int n) noexcept
{
#if defined(__x86_64__)
    if (vandrel::simd::onAvx2())
        return DCBlocker::processPairAhead (a, dataA, b, dataB, n);
#endif
    DCBlocker::processPair (a, dataA, b, dataB, n);
}

void blockDc (DCBlocker& blocker, float* data, int n) noexcept
{
#if defined(__x86_64__)
    if (vandrel::simd::onAvx2())
        return blocker.processAhead (data, n);
#endif
    blocker.process (data, n);
}
} // namespace

// Works in place on chunks of up to 64 samples, so its buffers fit on the stack and nothing is
// allocated. Filter states carry over from chunk to chunk. The master factor and the weight are
// computed once, so parameters must not change during a call.
void PowerAmp::process (float* data, int numSamples) noexcept
{
    constexpr int chunk = 64;
    float P[chunk], D[chunk], u[chunk], y[chunk], A[chunk], B[chunk];
    double a[chunk], b[chunk];
    const float f = getMasterFactor();
    const float c = getPresenceDepthWeight();

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        float* x = data + start;

        // Both filters read the same input and write to P and D. The input has to survive this
        // step, because it is subtracted below and feeds the main path.
        runFilters ({ &presenceFilter, &depthFilter, P, D }, x, x, n);
        for (int i = 0; i < n; ++i)
        {
            P[i] = presenceDepthMode == 1 ? P[i] * presence : f * (P[i] - x[i]);
            D[i] = presenceDepthMode == 1 ? D[i] * depth : f * (D[i] - x[i]);
        }

        if (bypass)
        {
            // Output overwrites input sample by sample; the right-hand side reads x[i] before it
            // is replaced.
            for (int i = 0; i < n; ++i)
                x[i] = presenceDepthMode > 0 ? inputGain * (P[i] + x[i] + D[i]) : inputGain * x[i];
            continue;
        }

        // The shelf writes to u and not back to x. Without the shelf a plain copy fills u, so the
        // code below can change it either way.
        if (shelfUse >= 1)
            runFilters ({ &shelfA, nullptr, u }, x, nullptr, n);
        else
            std::copy (x, x + n, u);

        for (int i = 0; i < n; ++i)
        {
            if (inputOnePoleOn)
            {
                const float L = inputOnePole.processSample (u[i]);
                u[i] = u[i] + inputOnePoleMix * (inputOnePoleOutput != 0 ? L : u[i] - L);
            }

            // u itself is kept, because the dry arctangent at the end needs it without the input
            // gain.
            y[i] = u[i] * inputGain;
            if (presenceDepthMode >= 1)
                y[i] = y[i] + c * P[i] + c * D[i];
        }

        float* out = x; // the input is no longer read
        if (model != 0)
        {
            for (int i = 0; i < n; ++i)
            {
                const double yd = y[i];
                a[i] = y[i] > 0.0f ? yd * gridCompressionFactorInline (yd - 1.5) : yd;
                b[i] = y[i] < 0.0f ? -yd * gridCompressionFactorInline (-yd - 1.5) : -yd;
                // The grid filters work in float and overwrite A and B with their output, while a
                // and b keep the unfiltered halves in double for the arctangents below.
                A[i] = (float) a[i];
                B[i] = (float) b[i];
            }
            runFilters ({ &gridA, &gridB, A, B }, A, B, n);
            const double g = inputGain;
            for (int i = 0; i < n; ++i)
            {
                // Only the negative part of the filtered grid signal counts, so it can lower the
                // bias but not raise it.
                const double gA = std::min (A[i], 0.0f);
                const double gB = std::min (B[i], 0.0f);
                out[i] = (float) (1.5 * normalisedAtan (g, a[i] - 1.5 + 0.5 * gA) - 1.5 * normalisedAtan (g, b[i] - 1.5 + 0.5 * gB));
            }
            blockDc (dcA, out, n);
        }
        else
        {
            const powerAmpLanes::RationalPair pair { k1, k2, k3, k4, k5, k6, linearExtra, positiveExtra };
            // Returns how many samples are finished; the loop completes the rest with the same
            // formulas. If 60 of 64 were done, it handles 60 to 63, and with 0 it handles the
            // whole chunk.
            int i = powerAmpLanes::firstStages (pair, y, A, B, n);
            for (; i < n; ++i)
            {
                const double s = (double) k1 * y[i];
                double p = y[i] > 0.0f ? s / (1.0 + s / k3) : s / (1.0 - s / k2);
                p += (double) linearExtra * y[i];
                if (y[i] > 0.0f)
                    p += std::abs ((double) positiveExtra * y[i]);
                A[i] = (float) p;
                B[i] = (float) (y[i] > 0.0f ? s / (1.0 + s / k2) : s / (1.0 - s / k3));
            }
            // The blockers are recursive and need the samples in order, so they run once over the
            // complete chunk, after the lanes and the loop have both filled A and B.
            blockDcPair (dcA, A, dcB, B, n);
            i = powerAmpLanes::outputs (pair, A, B, y, linearOutput, out, n);
            for (; i < n; ++i)
            {
                // Same second stage as in processSample, for the samples the lanes left over. The
                // sign tests use the blocked halves A and B, not y.
                const float v = k4 * A[i];
                const float w = k4 * B[i];
                out[i] = v / (A[i] > 0.0f ? 1.0f + v / k6 : 1.0f - v / k5)
                       + w / (B[i] > 0.0f ? 1.0f + w / k6 : 1.0f - w / k5)
                       + linearOutput * y[i];
            }
        }

        if (shelfUse >= 2)
            runFilters ({ &shelfB, nullptr, out }, out, nullptr, n);
        if (extraFilterUse > 0)
        {
            // A is free again by now and takes the filter's output, so out still holds the
            // unfiltered signal to which the rectified share is added.
            runFilters ({ &extraFilter, nullptr, A }, out, nullptr, n);
            for (int i = 0; i < n; ++i)
                out[i] = out[i] + extraFilterMix * std::abs (A[i]);
        }

        // Most voicings have no dry arctangent: its weight 0 adds nothing, so the call is skipped.
        if (dryAtanWeight != 0.0f)
            for (int i = 0; i < n; ++i)
                out[i] = out[i] * outputGain + dryAtanWeight * std::atan (u[i]);
        else
            for (int i = 0; i < n; ++i)
                out[i] = out[i] * outputGain;
    }
}

//==============================================================================
PowerAmpSingle::PowerAmpSingle()
{
    masterOnePole.setParameter (OnePoleParam::cutoff, masterSplitFrequency);
    presenceOnePole.setParameter (OnePoleParam::cutoff, presenceFrequency);
    depthOnePole.setParameter (OnePoleParam::cutoff, depthFrequency);
    prepare (44100.0f);
}

// Passes both stored frequencies to their one-poles. The gains for presence and depth are not
// recomputed here: a new maximum takes effect when presence or depth is set next.
void PowerAmpSingle::setUpSplitOnePoles()
{
    presenceOnePole.setParameter (OnePoleParam::cutoff, presenceFrequency);
    depthOnePole.setParameter (OnePoleParam::cutoff, depthFrequency);
}

void PowerAmpSingle::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    presenceOnePole.prepare (newSampleRate);
    depthOnePole.prepare (newSampleRate);
    masterOnePole.prepare (newSampleRate);
    dcBlocker.prepare (newSampleRate);
}

// master, depth and presence are turned into gains using the other settings of that moment. Set
// maximumMasterBoost, unityPosition, outputCompensation and the two maxima first.
void PowerAmpSingle::setNumberedParameter (int index, float value)
{
    switch (static_cast<PowerAmpSingleParam> (index))
    {
        case PowerAmpSingleParam::maximumMasterBoost: maximumMasterBoost = value; break;
        case PowerAmpSingleParam::drive: drive = value; break;
        case PowerAmpSingleParam::unityPosition: unityPosition = value; break;
        case PowerAmpSingleParam::masterSplitFrequency:
            masterSplitFrequency = value;
            masterOnePole.setParameter (OnePoleParam::cutoff, value);
            break;
        case PowerAmpSingleParam::presenceDepthOn: presenceDepthOn = value != 0.0f; break;
        case PowerAmpSingleParam::presenceFrequency: presenceFrequency = value; setUpSplitOnePoles(); break;
        case PowerAmpSingleParam::depthFrequency: depthFrequency = value; setUpSplitOnePoles(); break;
        case PowerAmpSingleParam::presenceMaximum: presenceMaximum = value; setUpSplitOnePoles(); break;
        case PowerAmpSingleParam::depthMaximum: depthMaximum = value; setUpSplitOnePoles(); break;
        case PowerAmpSingleParam::master:
        {
            // Below the unity position the master falls 12 dB towards 0 and then linearly to silence; above it
            // the master boosts up to the maximum while the output gives back half of that.
            const float p = value;
            // The limits keep both t and 1 - t away from 0, as the branches divide by them.
            const float t = juce::jlimit (0.1f, 0.9f, unityPosition);
            if (p >= t)
            {
                // With t = 0.5, a maximum boost of 12 dB and a compensation of 1, position 0.75
                // gives r = 0.5: the master is +6 dB, about 2, and the output gain -3 dB, about
                // 0.71. At p = t both are exactly 1, as in the other branch.
                const float r = (p - t) / (1.0f - t);
                master = toGain (maximumMasterBoost * r);
                outputGain = toGain (-0.5f * maximumMasterBoost * r * outputCompensation);
            }
            else
            {
                // With t = 0.5, position 0.25 gives -6 dB, about 0.5. Below t / 2 a linear factor
                // is added that starts at 1, so there is no jump: position 0.125 gives -9 dB times
                // 0.5, about 0.18, and position 0 gives 0.
                master = toGain (12.0f * p / t - 12.0f);
                if (p < t / 2.0f)
                    master *= p / (t / 2.0f);
                outputGain = 1.0f;
            }
            // Kept so that getNumberedParameter can return the position as it was set; the gain is
            // only derived from it.
            masterPosition = p;
            break;
        }
        case PowerAmpSingleParam::positiveGain: positiveGain = value; break;
        // Linear from 0 to 1 over the lower half, then in dB up to the maximum. Both pieces give 1
        // at 0.5, so the control has no step there; with a maximum of 6 dB, 0.75 gives 3 dB, about
        // 1.41. Presence follows the same curve.
        case PowerAmpSingleParam::depth: depthGain = value < 0.5f ? 2.0f * value : toGain (2.0f * (value - 0.5f) * depthMaximum); break;
        case PowerAmpSingleParam::presence: presenceGain = value < 0.5f ? 2.0f * value : toGain (2.0f * (value - 0.5f) * presenceMaximum); break;
        case PowerAmpSingleParam::outputCompensation: outputCompensation = value; break;
        default: break;
    }
}

float PowerAmpSingle::getNumberedParameter (int index) const
{
    switch (static_cast<PowerAmpSingleParam> (index))
    {
        case PowerAmpSingleParam::maximumMasterBoost: return maximumMasterBoost;
        case PowerAmpSingleParam::drive: return drive;
        case PowerAmpSingleParam::unityPosition: return unityPosition;
        case PowerAmpSingleParam::masterSplitFrequency: return masterSplitFrequency;
        case PowerAmpSingleParam::presenceDepthOn: return presenceDepthOn ? 1.0f : 0.0f;
        case PowerAmpSingleParam::presenceFrequency: return presenceFrequency;
        case PowerAmpSingleParam::depthFrequency: return depthFrequency;
        case PowerAmpSingleParam::presenceMaximum: return presenceMaximum;
        case PowerAmpSingleParam::depthMaximum: return depthMaximum;
        case PowerAmpSingleParam::master: return masterPosition;
        case PowerAmpSingleParam::positiveGain: return positiveGain;
        case PowerAmpSingleParam::depth: return depthGain;
        case PowerAmpSingleParam::presence: return presenceGain;
        case PowerAmpSingleParam::outputCompensation: return outputCompensation;
        default: return 0.0f;
    }
}

// Runs one sample through the chain. processPair holds the same formulas in block form, so changes
// belong in both.
float PowerAmpSingle::processSample (float x)
{
    float H = 0.0f, L = 0.0f, m = x;
    if (presenceDepthOn)
    {
        H = x - presenceOnePole.processSample (x);
        L = depthOnePole.processSample (x);
        // The middle is whatever H and L leave over, so the three parts sum to the input again
        // when their gains are equal. With the split off, the middle is the whole input.
        m = x - (L + H);
    }

    // The one-pole runs at every master setting, so its state is current when the master crosses
    // 1. From 1 upwards only the part outside M is boosted; below 1 the whole middle is scaled. At
    // exactly 1 both forms give m.
    const float M = masterOnePole.processSample (m);
    const float mm = master >= 1.0f ? M + master * (m - M) : master * m;

    // A master of 1 or more acts on the middle alone, through mm, while below 1 with the split on
    // it also turns down H and L. At a master of 1 the two expressions agree, so turning the
    // control through that point makes no jump.
    const float v = (master >= 1.0f || ! presenceDepthOn)
                        ? 0.1f * (presenceGain * H + depthGain * L + mm)
                        : 0.1f * master * (presenceGain * H + m + depthGain * L);

    // Positive values are driven much harder than negative ones: with drive 1, v = 0.1 gives about
    // 0.99 and v = -0.1 about -0.23. The DC blocker on the next line removes the offset this
    // unevenness creates. The 0.3 v term keeps some slope once the tanh has flattened.
    float s = v > 0.0f ? tanhFloat (20.0f * drive * v) + 0.3f * v : 0.3f * v + tanhFloat (2.0f * v);
    s = dcBlocker.processSample (s);

    // The tanh limits the result to about 4.55 times the output gain, since 0.5 / 0.11 = 4.545;
    // positiveGain then scales just the upper half.
    float out = (float) ((double) (outputGain * 0.5f * tanhFloat (1.1f * s)) / (double) 0.11f);
    if (out > 0.0f)
        out *= positiveGain;
    return out;
}

// Does the work of processSample for one or two channels, split into passes so that both tanh
// stages can run over whole blocks. The recursive filters stay in sample-by-sample loops between
// those passes.
void PowerAmpSingle::processPair (PowerAmpSingle& a, PowerAmpSingle& b, float* left, float* right, int n) noexcept
{
    constexpr int chunk = 64;
    PowerAmpSingle* const amps[] = { &a, &b };
    float* const data[] = { left, right };
    // A null right channel means mono: the loops then stop after the first side, and b is neither
    // read nor changed.
    const int sides = right != nullptr ? 2 : 1;
    float v[2][chunk], t[2][chunk];
    for (int start = 0; start < n; start += chunk)
    {
        const int m = std::min (chunk, n - start);
        for (int i = 0; i < m; ++i)
            for (int c = 0; c < sides; ++c)
            {
                auto& p = *amps[c];
                const float x = data[c][start + i];
                float H = 0.0f, L = 0.0f, mid = x;
                if (p.presenceDepthOn)
                {
                    H = x - p.presenceOnePole.processSample (x);
                    L = p.depthOnePole.processSample (x);
                    mid = x - (L + H);
                }
                const float M = p.masterOnePole.processSample (mid);
                const float mm = p.master >= 1.0f ? M + p.master * (mid - M) : p.master * mid;
                v[c][i] = (p.master >= 1.0f || ! p.presenceDepthOn) ? 0.1f * (p.presenceGain * H + p.depthGain * L + mm)
                                                                     : 0.1f * p.master * (p.presenceGain * H + mid + p.depthGain * L);
                // t gets the argument of the first tanh, while v is kept because its sign and the
                // 0.3 v term are needed afterwards.
                t[c][i] = v[c][i] > 0.0f ? 20.0f * p.drive * v[c][i] : 2.0f * v[c][i];
            }
        for (int c = 0; c < sides; ++c)
            tanhFloatBlock (t[c], t[c], m);
        for (int i = 0; i < m; ++i)
            for (int c = 0; c < sides; ++c)
            {
                const float s = v[c][i] > 0.0f ? t[c][i] + 0.3f * v[c][i] : 0.3f * v[c][i] + t[c][i];
                // t now takes the argument of the second tanh. The blocker has to see the samples
                // in order, and its state belongs to the amp of that side.
                t[c][i] = 1.1f * amps[c]->dcBlocker.processSample (s);
            }
        for (int c = 0; c < sides; ++c)
        {
            const auto& p = *amps[c];
            tanhFloatBlock (t[c], t[c], m);
            for (int i = 0; i < m; ++i)
            {
                float out = (float) ((double) (p.outputGain * 0.5f * t[c][i]) / (double) 0.11f);
                if (out > 0.0f)
                    out *= p.positiveGain;
                // Written back only here, in the last pass, so the input of this chunk stays
                // intact while the first pass reads it.
                data[c][start + i] = out;
            }
        }
    }
}

//==============================================================================
template <>
void StereoProcessor<PowerAmp>::processChannels (float* left, float* right, size_t numSamples) noexcept
{
    const int n = (int) numSamples;
    const auto process = [n] (PowerAmp& p, float* data) { p.process (data, n); };
    PowerAmp& first = *processors.getFirst();
    PowerAmp& second = *processors.getLast();
    // A true result means runInStep has already handled both channels. Otherwise they run one
    // after the other, or just the first when right is null.
    if (right != nullptr && runInStep (first, second, left, right, numSamples, process))
        return;
    process (first, left);
    if (right != nullptr)
        process (second, right);
}

template <>
void StereoProcessor<PowerAmpSingle>::processChannels (float* left, float* right, size_t numSamples) noexcept
{
    // right may be null here, as processPair then runs the first amp alone.
    PowerAmpSingle::processPair (*processors.getFirst(), *processors.getLast(), left, right, (int) numSamples);
}
} // namespace ModellingDSP::BrastokDSP
