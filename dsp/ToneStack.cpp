/*
 * Shapes audio with one of three tone networks: a three-band split when threeBand is set, else a
 * tilt when kind is 1, else the passive stack. Parameter writes store a value and then run
 * prepare, which retunes the sections and derives the tilt from mid, so the audio paths find their
 * coefficients ready. Single samples go through processSample; blocks of the split and the passive
 * stack go through runChunks, for one stack or a pair of the same network. The sections carry
 * state from sample to sample, so each path must step them in input order.
 */
#include "dsp/ToneStack.h"

#include "dsp/PairRuns.h"
#include "dsp/SimpleBlockSteps.h"
#include "dsp/FilterLoop.h"
#include "dsp/FilterStep.h"
#include "dsp/AmpFilterSetup.h"
#include "dsp/simd/SimdPath.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
namespace
{
    // Retunes a section only where its frequency or Q moved, then designs it at the rate.
    void retune (Filter& section, float frequency, float q, float sampleRate)
    {
        // Unchanged values skip setParameter, but the prepare below always runs, so a new rate
        // reaches the section even when its tuning stays the same.
        if (section.getParameter (FilterParam::frequency) != frequency)
            section.setParameter (FilterParam::frequency, frequency);
        if (section.getParameter (FilterParam::q) != q)
            section.setParameter (FilterParam::q, q);
        section.prepare (sampleRate);
    }
} // namespace

ToneStack::ToneStack()
{
    setUpFilter (trebleSection, 10, trebleFrequency, toneQ, 0.0f, 44100.0f);
    setUpFilter (bassSection, 10, bassFrequency, bassQ, 0.0f, 44100.0f);
    // The mid and low-mid sections are tuned alike but need separate states: one filters the
    // input, the other the low section's output.
    setUpFilter (midSection, 10, midFrequency, toneQ, 0.0f, 44100.0f);
    setUpFilter (lowMidSection, 10, midFrequency, toneQ, 0.0f, 44100.0f);
    setUpFilter (lowSection, 9, lowFrequency, toneQ, 0.0f, 44100.0f);
}

void ToneStack::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    retune (trebleSection, trebleFrequency, toneQ, newSampleRate);
    retune (bassSection, bassFrequency, bassQ, newSampleRate);
    retune (midSection, midFrequency, toneQ, newSampleRate);
    retune (lowMidSection, midFrequency, toneQ, newSampleRate);
    retune (lowSection, lowFrequency, toneQ, newSampleRate);

    tiltHigh.prepare (newSampleRate);
    tiltLow.prepare (newSampleRate);
    // Mid 0.5 is the neutral point: 0.25 gives -0.5 and 1 gives 1. The clamp matters because mid
    // can also be set unlimited through its plain index.
    tilt = juce::jlimit (-1.0f, 1.0f, 2.0f * mid - 1.0f);
    // Both corners first go to their far ends, so the side not chosen below never keeps a corner
    // from an earlier tilt.
    tiltHigh.setParameter (OnePoleParam::cutoff, 22.0f);
    tiltLow.setParameter (OnePoleParam::cutoff, 22000.0f); // the one-pole uses at most 20000 Hz

    // The tilt corners move on curved tapers: the low-pass from 22 kHz down to 234 Hz, the high band
    // from 22 Hz up to 1064 Hz.
    if (tilt < 0.0f)
    {
        // Full tilt gives u = 0 and the 234 Hz end. At tilt -0.5, u is 0.5 raised to about 5.89,
        // or 0.0168, which puts the corner near 600 Hz.
        float u = std::min (std::abs (1.0f - std::abs (tilt)), 1.0f);
        if (u > 0.0f)
            u = std::pow (u, 1.0f / 0.1696615f);
        tiltLow.setParameter (OnePoleParam::cutoff, 234.0f + 21766.0f * u);
    }
    else if (tilt > 0.0f)
    {
        // Here u grows with the tilt: 0.5 raised to about 2.55 is 0.171, a corner near 200 Hz.
        float u = std::min (std::abs (tilt), 1.0f);
        if (u > 0.0f)
            u = std::pow (u, 1.0f / 0.3922482f);
        tiltHigh.setParameter (OnePoleParam::cutoff, 22.0f + 1042.0f * u);
    }
}

void ToneStack::setNumberedParameter (int index, float value)
{
    // The knob indices write the same fields as the plain bass and mid indices, but with a lower
    // limit: 0 stores 0.06 through bassKnob and 0 through bass. The last write wins. Kind drops
    // its fraction, while the two switches turn on only at exactly 1.
    switch (static_cast<ToneStackParam> (index))
    {
        case ToneStackParam::lowPathWeight: lowPathWeight = value; break;
        case ToneStackParam::trebleWeight: trebleWeight = value; break;
        case ToneStackParam::midWeight: midWeight = value; break;
        case ToneStackParam::trebleFrequency: trebleFrequency = value; break;
        case ToneStackParam::bassFrequency: bassFrequency = value; break;
        case ToneStackParam::midFrequency: midFrequency = value; break;
        case ToneStackParam::lowFrequency: lowFrequency = value; break;
        case ToneStackParam::toneQ: toneQ = value; break;
        case ToneStackParam::bassQ: bassQ = value; break;
        case ToneStackParam::bassKnob: bass = juce::jlimit (0.06f, 1.0f, value); break;
        case ToneStackParam::midKnob: mid = juce::jlimit (0.14f, 1.0f, value); break;
        case ToneStackParam::treble: treble = value; break;
        case ToneStackParam::bass: bass = value; break;
        case ToneStackParam::mid: mid = value; break;
        case ToneStackParam::directWeight: directWeight = value; break;
        case ToneStackParam::trebleSkewCentre: trebleSkewCentre = value; break;
        case ToneStackParam::kind: kind = (int) value; break;
        case ToneStackParam::threeBand: threeBand = value == 1.0f; break;
        case ToneStackParam::noSkew: noSkew = value == 1.0f; break;
        default: break;
    }

    // Runs for every index, unknown ones included, because frequencies, Qs and the tilt take
    // effect only here.
    prepare (sampleRate);
}

float ToneStack::getNumberedParameter (int index) const
{
    switch (static_cast<ToneStackParam> (index))
    {
        case ToneStackParam::lowPathWeight: return lowPathWeight;
        case ToneStackParam::trebleWeight: return trebleWeight;
        case ToneStackParam::midWeight: return midWeight;
        case ToneStackParam::trebleFrequency: return trebleFrequency;
        case ToneStackParam::bassFrequency: return bassFrequency;
        case ToneStackParam::midFrequency: return midFrequency;
        case ToneStackParam::lowFrequency: return lowFrequency;
        case ToneStackParam::toneQ: return toneQ;
        case ToneStackParam::bassQ: return bassQ;
        // Either index reads the one stored value, so a bassKnob write of 0 reads back as 0.06.
        case ToneStackParam::bassKnob: case ToneStackParam::bass: return bass;
        case ToneStackParam::midKnob: case ToneStackParam::mid: return mid;
        case ToneStackParam::treble: return treble;
        case ToneStackParam::directWeight: return directWeight;
        case ToneStackParam::trebleSkewCentre: return trebleSkewCentre;
        case ToneStackParam::kind: return (float) kind;
        case ToneStackParam::threeBand: return threeBand ? 1.0f : 0.0f;
        case ToneStackParam::noSkew: return noSkew ? 1.0f : 0.0f;
        default: return 0.0f;
    }
}

float ToneStack::processSample (float x)
{
    if (threeBand)
    {
        const float lo = lowSection.step (x);
        const float hi = trebleSection.step (x);
        // The middle band is what the other two leave over, so with all three gains equal to g the
        // sum is g times x, apart from rounding.
        return treble * hi + bass * lo + mid * (x - lo - hi);
    }

    if (kind == 1)
    {
        // Both one-poles step on every sample although at most one output is used; their states
        // thus stay current when the tilt changes sign.
        const float highBand = tiltHigh.processSample (x); // x minus the tilt-high low-pass
        const float LB = tiltLow.processSample (x);
        if (tilt > 0.0f)
            return tilt * highBand + (1.0f - tilt) * x;
        if (tilt < 0.0f)
            return std::abs (tilt) * LB + (1.0f - std::abs (tilt)) * x;
        return x;
    }

    const float s0 = trebleSection.step (x);
    const float s2 = midSection.step (x);
    // Must step before the low-mid and bass sections, which both filter this output rather than x.
    const float l = lowSection.step (x);
    const float s3 = lowMidSection.step (l);
    const float s1 = bassSection.step (l);
    return mixPassive (x, s0, s1, s2, s3);
}

// The return type is deduced, so this definition has to stand above the functions that call it.
// The bass path is subtracted, not added.
inline auto ToneStack::PassiveMix::operator() (float x, float s0, float s1, float s2, float s3) const noexcept
{
    // A loss of exactly 1 rounds nothing: (float) (sum * 1.0) is sum.
    float sum = s0 * treble * trebleWeight + s2 * mid * midWeight + s3 * low - s1 * bass;
    sum = (float) (sum * midLoss);
    sum = (float) (sum * trebleLoss);
    // The direct signal joins after the losses and escapes them. With a sum of 0.4, a mid loss of
    // 0.79, direct 0.1 and x 0.5, the output is 2 * (0.316 + 0.05) = 0.732.
    return 2.0f * (sum + direct * x);
}

ToneStack::PassiveMix ToneStack::passiveMix() const noexcept
{
    // Above mid 0.5 the treble control skews around its centre and the whole stack loses a little level as
    // mid or treble rise.
    PassiveMix m;
    float tr = treble;
    // The distance from the centre is scaled by 2 * (1 - 0.7 * mid): nearly 1.3 just above mid
    // 0.5, and 0.6 at mid 1, where treble 1 around a centre of 0.5 becomes 0.8.
    if (mid > 0.5f && ! noSkew)
        tr = (float) (trebleSkewCentre + 2.0 * (treble - trebleSkewCentre) * (1.0 - 0.7 * mid));
    m.treble = tr;
    m.trebleWeight = trebleWeight;
    m.mid = mid;
    m.midWeight = midWeight;
    m.low = lowPathWeight;
    m.bass = bass;
    m.direct = directWeight;
    if (! noSkew && mid > 0.5f)
        m.midLoss = 1.0 - 0.21 * (2.0 * mid - 1.0);
    // Tests the treble setting itself, not the skewed value. Each loss falls from 1 to 0.79, so
    // mid and treble both at 1 leave about 0.624 of the sum.
    if (! noSkew && treble > 0.5f)
        m.trebleLoss = 1.0 - 0.21 * (2.0 * treble - 1.0);
    return m;
}

float ToneStack::mixPassive (float x, float s0, float s1, float s2, float s3) const noexcept
{
    // Rebuilds the weights for each sample; runChunks builds them once per call with the same
    // arithmetic.
    return passiveMix() (x, s0, s1, s2, s3);
}

//==============================================================================
void ToneStack::processPair (ToneStack& a, float* left, ToneStack& b, float* right, int numSamples) noexcept
{
    // runChunks picks the network from the first stack alone, so both must use the same one. Tilts
    // and mixed pairs go through runPair.
    if ((a.threeBand && b.threeBand) || (! a.threeBand && a.kind != 1 && ! b.threeBand && b.kind != 1))
    {
        ToneStack* stacks[] = { &a, &b };
        float* data[] = { left, right };
        runChunks<2> (stacks, data, numSamples);
        return;
    }
    runPair (a, b, left, right, (size_t) numSamples);
}

void ToneStack::process (float* data, int numSamples) noexcept
{
    // The tilt has no chunked form and runs sample by sample.
    if (! threeBand && kind == 1)
    {
        for (int i = 0; i < numSamples; ++i)
            data[i] = processSample (data[i]);
        return;
    }
    ToneStack* stack = this;
    runChunks<1> (&stack, &data, numSamples);
}

// Needs all N stacks on one network. The section outputs sit in fixed stack buffers, so nothing is
// allocated; 150 samples run as chunks of 64, 64 and 22.
template <int N>
void ToneStack::runChunks (ToneStack* const* t, float* const* data, int numSamples) noexcept
{
    constexpr int chunk = 64;

    // The sections four samples ahead where the processor has AVX2 (within rounding of the sample step, not
    // to the bit), a single stack's sections alone; elsewhere a pair's sections packed in one loop.
#if defined(__x86_64__)
    const bool runAhead = N == 1 || vandrel::simd::onAvx2();
#else
    const bool runAhead = N == 1;
#endif
    // A lone stack runs ahead on every processor, a pair only with AVX2. StereoProcessor's
    // shortcut depends on this choice, so change the two together.
    const auto recursion = runAhead ? FilterRecursion::ahead : FilterRecursion::exact;

    // Three bands: the low and treble sections, then the mix.
    if (t[0]->threeBand)
    {
        float lo[N][chunk], hi[N][chunk];
        for (int start = 0; start < numSamples; start += chunk)
        {
            const int n = std::min (chunk, numSamples - start);
            float* x[N];
            for (int c = 0; c < N; ++c)
                x[c] = data[c] + start;
            const FilterStage sections[] = { FilterStage::of<N> (t, &ToneStack::lowSection, lo),
                                             FilterStage::of<N> (t, &ToneStack::trebleSection, hi) };
            // With N = 1 both channel arguments are the same pointer. The section outputs land in
            // lo and hi, leaving x as the dry input for the mix.
            FilterLoop::run (x[0], x[N - 1], sections, n, recursion);
            for (int c = 0; c < N; ++c)
            {
                const ToneStack& s = *t[c];
                for (int i = 0; i < n; ++i)
                    x[c][i] = s.treble * hi[c][i] + s.bass * lo[c][i] + s.mid * (x[c][i] - lo[c][i] - hi[c][i]);
            }
        }
        return;
    }

    // The passive stacks over chunks: the sections, then the mix.
    float s0[N][chunk], s1[N][chunk], s2[N][chunk], s3[N][chunk], l[N][chunk];
    // Taken once for the whole call, so parameters must not change while it runs.
    PassiveMix mixes[N];
    for (int c = 0; c < N; ++c)
        mixes[c] = t[c]->passiveMix();

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        float* x[N];
        for (int c = 0; c < N; ++c)
            x[c] = data[c] + start;

        // Treble, mid and low sections on the input, low-mid and bass on the low section's output.
        const FilterStage sections[] = { FilterStage::of<N> (t, &ToneStack::trebleSection, s0),
                                         FilterStage::of<N> (t, &ToneStack::midSection, s2),
                                         FilterStage::of<N> (t, &ToneStack::lowSection, l),
                                         FilterStage::of<N> (t, &ToneStack::lowMidSection, s3, 2),
                                         FilterStage::of<N> (t, &ToneStack::bassSection, s1, 2) };
        // The 2 in the last two stages is the low section's place in the list, counted from 0;
        // moving that stage means changing it.
        FilterLoop::run (x[0], x[N - 1], sections, n, recursion);

        for (int c = 0; c < N; ++c)
        {
            const PassiveMix& mix = mixes[c];
            float* y = x[c];
            const float *t0 = s0[c], *t1 = s1[c], *t2 = s2[c], *t3 = s3[c];
            // Reads y[i] as the dry input just before overwriting it, so the sections must have
            // finished the chunk.
            for (int i = 0; i < n; ++i)
                y[i] = mix (y[i], t0[i], t1[i], t2[i], t3[i]);
        }
    }
}

template <>
void StereoProcessor<ToneStack>::processChannels (float* left, float* right, size_t numSamples) noexcept
{
    ToneStack& first = *processors.getFirst();
    ToneStack& second = *processors.getLast();
    if (right == nullptr)
    {
        // Mono leaves here because the pair's chunks would write through right.
        runPair (first, second, left, right, numSamples);
        return;
    }

    // A stack in step with its twin runs alone where its sections run four samples ahead on AVX2, as they
    // do in a pair there; elsewhere the pair's packed loops would play other roundings than one stack's.
#if defined(__x86_64__)
    const int n = (int) numSamples;
    // When the pair is not in step, runInStep returns false and both stacks are processed below.
    // The AVX2 test comes first, so without it the shortcut is not even tried.
    if (vandrel::simd::onAvx2() && runInStep (first, second, left, right, numSamples, [n] (ToneStack& t, float* data) { t.process (data, n); }))
        return;
#endif
    ToneStack::processPair (first, left, second, right, (int) numSamples);
}
} // namespace ModellingDSP::BrastokDSP
