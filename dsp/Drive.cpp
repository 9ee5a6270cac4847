/*
 * Three audio blocks: one weighs the parts of a signal below and above a crossover, one adds a
 * rectified filtered band to its input, and one drives a biased waveshaper behind a compressing,
 * level-shifting input stage. The constructors prepare them for 44100 Hz; an owner calls prepare
 * again for another rate. The shaper exists twice, as processSample and as the chunked runChunks
 * that the stereo and oversampled wrappers reach through processStereo. Both keep their memory in
 * the same filters and DC blockers, so a change to the steps of one must be made in the other.
 */
#include "dsp/Drive.h"
#include "dsp/DriveLanes.h"

#include "dsp/OnePoleSectionStep.h"
#include "dsp/PairRuns.h"
#include "dsp/SimpleBlockSteps.h"
#include "dsp/FilterLoop.h"
#include "dsp/FilterStep.h"
#include "dsp/Saturation.h"
#include "dsp/simd/SimdPath.h"
#include "dsp/simd/VectorAtan.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
//==============================================================================
LowHigh::LowHigh()
{
    LowHigh::prepare (44100.0f);
}

// The rate is stored because a change of either split frequency calls this again to set up both
// one-poles. The splits are capped at 20000 Hz, while the getter still returns the uncapped value.
void LowHigh::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    lowSplit.setup (std::min (lowSplitFrequency, 20000.0f), sampleRate);
    highSplit.setup (std::min (highSplitFrequency, 20000.0f), sampleRate);
}

void LowHigh::setNumberedParameter (int index, float value)
{
    switch (static_cast<LowHighParam> (index))
    {
        // Amounts are stored after mapAmount, so the getter returns the mapped number.
        case LowHighParam::lowAmount: lowAmount = mapAmount (value); break;
        case LowHighParam::highAmount: highAmount = mapAmount (value); break;
        case LowHighParam::lowSplitFrequency: lowSplitFrequency = value; prepare (sampleRate); break;
        case LowHighParam::highSplitFrequency: highSplitFrequency = value; prepare (sampleRate); break;
        default: break;
    }
}

float LowHigh::getNumberedParameter (int index) const
{
    switch (static_cast<LowHighParam> (index))
    {
        case LowHighParam::lowAmount: return lowAmount;
        case LowHighParam::highAmount: return highAmount;
        case LowHighParam::lowSplitFrequency: return lowSplitFrequency;
        case LowHighParam::highSplitFrequency: return highSplitFrequency;
        default: return 0.0f;
    }
}

float LowHigh::processSample (float x)
{
    // Both one-poles run every sample so a switch of crossover finds a settled state.
    const float A = lowSplit.process (x);
    const float B = highSplit.process (x);
    // One split serves both bands, so amounts of 1 and 1 give x back apart from rounding. Amounts
    // of 0.05 and 1 take L from B, since one is under 0.1; 0.5 and 1 take it from A.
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
    // Scales the added band by the rate: 1 at 44100 Hz, 0.5 at 176400 Hz.
    rateFactor = std::sqrt (44100.0 / (double) sampleRate);
    highPass.prepare (sampleRate);
    lowPass.prepare (sampleRate);
}

void Scratcher::setNumberedParameter (int index, float value)
{
    switch (static_cast<ScratcherParam> (index))
    {
        case ScratcherParam::frequency:
            highPass.setParameter (OnePoleParam::cutoff, value);
            lowPass.setParameter (OnePoleParam::cutoff, value);
            break;
        case ScratcherParam::amount: amount = value; break;
        // Exactly 1 selects the high-pass; 0.99 or 2 selects the low-pass.
        case ScratcherParam::highPassMode: highPassMode = value == 1.0f; break;
        default: break;
    }

    // Reached for every index, so a change of amount or an unknown index prepares both sections
    // again too.
    prepare (sampleRate);
}

float Scratcher::getNumberedParameter (int index) const
{
    switch (static_cast<ScratcherParam> (index))
    {
        case ScratcherParam::frequency: return highPass.getParameter (OnePoleParam::cutoff);
        case ScratcherParam::amount: return amount;
        case ScratcherParam::highPassMode: return highPassMode ? 1.0f : 0.0f;
        default: return 0.0f;
    }
}

float Scratcher::processSample (float x)
{
    // Only the selected section advances.
    const float band = highPassMode ? highPass.processSample (x) : lowPass.processSample (x);
    // The band is added as a magnitude, so it can push x up but not down, and the sign of amount
    // has no effect: x = -0.5 with a product of -0.2 gives -0.3.
    return (float) ((double) x + std::abs (rateFactor * (double) amount * (double) band));
}

// Both sides start at 1985 Hz, at the 44100 Hz the constructor set, until prepare brings another
// rate.
template <>
StereoProcessor<Scratcher>::StereoProcessor()
{
    for (int i = 0; i < 2; ++i)
        processors.add (new Scratcher())->setParameter (ScratcherParam::frequency, 1985.0f);
}

// The pairs' loops here, where the step is visible and inlines.
template <>
void StereoProcessor<LowHigh>::processChannels (float* left, float* right, size_t numSamples) noexcept
{
    runPairInStep (*processors.getFirst(), *processors.getLast(), left, right, numSamples);
}

template <>
void StereoProcessor<Scratcher>::processChannels (float* left, float* right, size_t numSamples) noexcept
{
    runPairInStep (*processors.getFirst(), *processors.getLast(), left, right, numSamples);
}

//==============================================================================
ScreamerDistortion::ScreamerDistortion()
{
    gridFilter.setParameter (FilterParam::type, 9.0f);
    gridFilter.setParameter (FilterParam::frequency, gridFrequency);
    gridFilter.setParameter (FilterParam::q, 0.7f);
    toneOnePole.setParameter (OnePoleParam::cutoff, toneFrequency);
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

void ScreamerDistortion::setNumberedParameter (int index, float value)
{
    switch (static_cast<ScreamerParam> (index))
    {
        case ScreamerParam::driveA: driveA = value; break;
        case ScreamerParam::driveB: driveB = value; break;
        case ScreamerParam::offset: offset = value; break;
        case ScreamerParam::positiveFactor: positiveFactor = value; break;
        case ScreamerParam::cleanMix: cleanMix = value; break;
        case ScreamerParam::level: level = value; break;
        case ScreamerParam::gridFrequency: gridFrequency = value; gridFilter.setParameter (FilterParam::frequency, value); break;
        case ScreamerParam::shiftDepth: shiftDepth = value; break;
        case ScreamerParam::compressionKnee: compressionKnee = value; break;
        // Clamped before the cast, since converting a float that does not fit an int is undefined.
        // The cast drops the fraction, so 2.9 becomes 2; NaN or infinity becomes -1, which shape
        // passes through unshaped.
        case ScreamerParam::mode: mode = std::isfinite (value) ? (int) std::clamp (value, -1000.0f, 1000.0f) : -1; break;
        case ScreamerParam::toneFrequency: toneFrequency = value; toneOnePole.setParameter (OnePoleParam::cutoff, value); break;
        default: break;
    }
}

float ScreamerDistortion::getNumberedParameter (int index) const
{
    switch (static_cast<ScreamerParam> (index))
    {
        case ScreamerParam::driveA: return driveA;
        case ScreamerParam::driveB: return driveB;
        case ScreamerParam::offset: return offset;
        case ScreamerParam::positiveFactor: return positiveFactor;
        case ScreamerParam::cleanMix: return cleanMix;
        case ScreamerParam::level: return level;
        case ScreamerParam::gridFrequency: return gridFrequency;
        case ScreamerParam::shiftDepth: return shiftDepth;
        case ScreamerParam::compressionKnee: return compressionKnee;
        case ScreamerParam::mode: return (float) mode;
        case ScreamerParam::toneFrequency: return toneFrequency;
        default: return 0.0f;
    }
}

// Modes 0 and 1 depend on w alone, but mode 2 goes through kneeShaper and its DC blocker, which
// remembers earlier calls. The number and order of calls therefore matter there: one for the
// signal, then one for the offset, in each sample.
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
    // Just positive input is compressed, and a knee of 0 or less turns this off. A positive x
    // under the knee still goes through the factor, with a negative argument.
    if (x > 0.0f && compressionKnee > 0.0f)
        u = (float) ((double) x * gridCompressionFactor ((double) x - compressionKnee));

    // The negative half of the filtered signal lifts the level: u = 0.2 with a filter value of
    // -0.1 and a depth of 2 gives v = 0.4. The filter steps even when the depth is 0.
    const float v = u + std::abs (std::min (gridFilter.step (u), 0.0f) * shiftDepth);

    const float d = 1.0f + driveA * driveB;
    const float o = 0.1f * offset;

    // The shaped offset is subtracted so that the bias bends the curve without leaving its own
    // constant. In mode 0 with d = 2, o = 0.1 and v = 0.2 this is shape (0.6) - shape (0.2), about
    // 0.528 - 0.197 = 0.331.
    float e = shape (d * (o + v));
    e -= shape (d * o);
    if (e > 0.0f)
        e *= positiveFactor;

    // Scaling one polarity shifts the mean, so the DC blocker has to come after positiveFactor.
    float E = outputDcBlocker.processSample (e);
    if (toneFrequency < 22000.0f)
        E = toneOnePole.processSample (E);

    // The clean part is v, taken after compression and shift but before the drive: v = 0.1,
    // cleanMix = 0.5, E = 0.2 and level = 1 give 0.5 + 0.2 = 0.7.
    return (float) (10.0 * (double) v * (double) cleanMix + (double) E * (double) level);
}

void ScreamerDistortion::process (float* data, int n) noexcept
{
    ScreamerDistortion* block = this;
    runChunks<1> (&block, &data, n);
}

void ScreamerDistortion::processPair (ScreamerDistortion& first, float* a, ScreamerDistortion& second, float* b, int n) noexcept
{
    ScreamerDistortion* blocks[] = { &first, &second };
    float* data[] = { a, b };
    runChunks<2> (blocks, data, n);
}

// Takes a null b for mono. When runInStep returns false, processPair runs both blocks together.
void ScreamerDistortion::processStereo (ScreamerDistortion& first, float* a, ScreamerDistortion& second, float* b, int n) noexcept
{
    // One block alone plays what it plays in a pair, to the bit: a pair in step can run one.
    if (b == nullptr)
        first.process (a, n);
    else if (! runInStep (first, second, a, b, (size_t) n, [n] (ScreamerDistortion& s, float* data) { s.process (data, n); }))
        processPair (first, a, second, b, n);
}

// Does the steps of processSample one stage at a time over up to 64 samples, so a stage can be a
// tight loop or a vector call. Memory between chunks sits in the blocks' filters and DC blockers;
// the buffers are filled afresh. With N = 1 the index N - 1 is 0, so both names mean the one
// block.
template <int N>
void ScreamerDistortion::runChunks (ScreamerDistortion* const* blocks, float* const* data, int numSamples) noexcept
{
    static_assert (N == 1 || N == 2);
    constexpr int chunk = 64;
    // u: the compressed input, then v; g: the grid filter, then the shaped signal; k: the knee shaper's
    // values in the order it is called (the signal's, then the offset's, per sample).
    float u[N][chunk], g[N][chunk], k[N][2 * chunk];

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);

        for (int c = 0; c < N; ++c)
        {
            const ScreamerDistortion& s = *blocks[c];
            const float* x = data[c] + start;
            const float knee = s.compressionKnee;
            // Written as a negation so that a NaN knee also skips the compression, as the test in
            // processSample does.
            if (! (knee > 0.0f))
            {
                std::copy (x, x + n, u[c]);
                continue;
            }

            // Four samples at a time in lanes, then one by one.
            int i = driveLanes::compressedGroups (x, u[c], n, knee);
            for (; i < n; ++i)
                u[c][i] = x[i] > 0.0f ? (float) ((double) x[i] * gridCompressionFactorInline ((double) x[i] - knee)) : x[i];
        }

        // Reads u and writes g, because the compressed input in u is still needed to form v. The
        // second filter is null for mono.
        const FilterStage grid[] = { { &blocks[0]->gridFilter, N == 2 ? &blocks[N - 1]->gridFilter : nullptr, g[0], g[N - 1] } };
        FilterLoop::run (u[0], u[N - 1], grid, n);

        bool kneeMode = false;
        for (int c = 0; c < N; ++c)
        {
            ScreamerDistortion& s = *blocks[c];
            const float shiftDepth = s.shiftDepth;
            const float d = 1.0f + s.driveA * s.driveB;
            const float o = 0.1f * s.offset;
            float* v = u[c];
            float* w = g[c];
            for (int i = 0; i < n; ++i)
            {
                // u now holds v and keeps it for the final mix. g turns from the filter's output
                // into the shaper's input, so v has to be formed before g is overwritten.
                v[i] = v[i] + std::abs (std::min (w[i], 0.0f) * shiftDepth);
                w[i] = d * (o + v[i]);
            }

            const float w0 = d * o;
            switch (s.mode)
            {
                case 0:
                {
                    const auto cubic = [] (float x)
                    {
                        const float c = std::clamp (x, -1.0f, 1.0f);
                        return c - 0.3333333f * c * c * c;
                    };
                    const float offsetShape = cubic (w0);
                    // The returned count is where the scalar loop takes over, with the same cubic
                    // as shape.
                    int i = driveLanes::cubicGroups (w, n, offsetShape);
                    for (; i < n; ++i)
                        w[i] = cubic (w[i]) - offsetShape;
                    break;
                }
                case 1:
                {
                    const float offsetShape = std::atan (w0);
                    atanBlock (w, w, n);
                    for (int i = 0; i < n; ++i)
                        w[i] -= offsetShape;
                    break;
                }
                case 2:
                {
                    // The knees' curve here, the DC blocker below over the values in call order.
                    const KneeShaper& shaper = s.kneeShaper;
                    const float ta = shaper.atanAbove, tb = shaper.atanBelow;
                    const float above = KneeShaper::kneeAbove, below = KneeShaper::kneeBelow;
                    float* values = k[c];
                    for (int i = 0; i < n; ++i)
                    {
                        // Shifts z by the knee it lies beyond, so that one atan call over the
                        // chunk serves all three pieces of the curve. g keeps z, which the next
                        // loop needs to choose the piece and the mix needs later.
                        const float z = w[i];
                        values[i] = z >= above ? z - above : (z <= -below ? z + below : z);
                    }
                    atanBlock (values, values, n);
                    // Spread to the even places, from the end so nothing is overwritten before it is read.
                    for (int i = n; --i >= 0;)
                    {
                        const float z = w[i], a = values[i];
                        values[2 * i] = z >= above ? ta + (1.0f - ta * ta) * a : (z <= -below ? (1.0f - tb * tb) * a - tb : a);
                    }
                    const float z0 = w0;
                    const float offsetValue = z0 >= above ? ta + (1.0f - ta * ta) * std::atan (z0 - above)
                                            : z0 <= -below ? (1.0f - tb * tb) * std::atan (z0 + below) - tb
                                                           : std::atan (z0);
                    // processSample calls the shaper for the signal and then for the offset, so
                    // the DC blocker must see them alternate: sample 3 has its signal at place 6
                    // and its offset at place 7.
                    for (int i = 0; i < n; ++i)
                        values[2 * i + 1] = offsetValue;
                    kneeMode = true;
                    break;
                }
                default:
                {
                    for (int i = 0; i < n; ++i)
                        w[i] -= w0;
                    break;
                }
            }
        }

        if (kneeMode)
        {
            // k is filled only for blocks in mode 2, so the paired run needs both of them there;
            // otherwise such a block runs alone. The length is 2 * n since each sample brought two
            // values.
            if (N == 2 && blocks[0]->mode == 2 && blocks[N - 1]->mode == 2)
                DCBlocker::processPair (blocks[0]->kneeShaper.dcBlocker, k[0], blocks[N - 1]->kneeShaper.dcBlocker, k[N - 1], 2 * n);
            else
                for (int c = 0; c < N; ++c)
                    if (blocks[c]->mode == 2)
                        blocks[c]->kneeShaper.dcBlocker.process (k[c], 2 * n);

            for (int c = 0; c < N; ++c)
            {
                const ScreamerDistortion& s = *blocks[c];
                if (s.mode != 2)
                    continue;
                // (r (1 - mix) + mix z) / k with k = 1, for the signal (z in g) and for the offset.
                const float mix = s.kneeShaper.mix;
                const float z0 = (1.0f + s.driveA * s.driveB) * (0.1f * s.offset);
                for (int i = 0; i < n; ++i)
                {
                    const float y = (k[c][2 * i] * (1.0f - mix) + mix * g[c][i]) / 1.0f;
                    g[c][i] = y - (k[c][2 * i + 1] * (1.0f - mix) + mix * z0) / 1.0f;
                }
            }
        }

        for (int c = 0; c < N; ++c)
        {
            // x 1 leaves the other samples as they are; the select of a factor lets the loop vectorise.
            const float positiveFactor = blocks[c]->positiveFactor;
            for (int i = 0; i < n; ++i)
                g[c][i] *= g[c][i] > 0.0f ? positiveFactor : 1.0f;
        }

        if constexpr (N == 2)
            DCBlocker::processPair (blocks[0]->outputDcBlocker, g[0], blocks[1]->outputDcBlocker, g[1], n);
        else
            blocks[0]->outputDcBlocker.process (g[0], n);

        for (int c = 0; c < N; ++c)
        {
            ScreamerDistortion& s = *blocks[c];
            if (s.toneFrequency < 22000.0f)
                for (int i = 0; i < n; ++i)
                    g[c][i] = s.toneOnePole.processSample (g[c][i]);

            const double cleanMix = s.cleanMix, level = s.level;
            float* out = data[c] + start;
            // The chunk's input is overwritten only here, after the stages that read it.
            for (int i = 0; i < n; ++i)
                out[i] = (float) (10.0 * (double) u[c][i] * cleanMix + (double) g[c][i] * level);
        }
    }
}

template <>
void StereoProcessorOversampled<ScreamerDistortion>::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    processWith (context.getOutputBlock(), [this] (const juce::dsp::AudioBlock<float>& inner)
    {
        const auto n = (int) inner.getNumSamples();
        const size_t numChannels = inner.getNumChannels();
        // Without this, the channel 0 pointer below would be asked of an empty block.
        if (numChannels == 0)
            return;
        ScreamerDistortion::processStereo (*processors.getFirst(), inner.getChannelPointer (0), *processors.getLast(),
                                           numChannels >= 2 ? inner.getChannelPointer (1) : nullptr, n);
    });
}

template <>
void StereoProcessor<ScreamerDistortion>::processChannels (float* left, float* right, size_t numSamples) noexcept
{
    ScreamerDistortion::processStereo (*processors.getFirst(), left, *processors.getLast(), right, (int) numSamples);
}
} // namespace ModellingDSP::BrastokDSP
