/*
 * Prepares and tunes a set of small sample blocks: a one-pole low-pass, a DC blocker, a tilt tone
 * control and a half-wave gain. Setting a parameter stores it and, where coefficients depend on
 * it, calls prepare again with the stored rate. The one-pole and the tone control keep their
 * filter memory across prepare, while the DC blocker clears it. The DC blocker's ahead versions
 * pick a vector routine at run time and otherwise fall back to the plain pair loop.
 */
#include "dsp/SingleSampleProcess.h"

#include "dsp/LinearRampStep.h"
#include "dsp/OnePoleSectionStep.h"
#include "dsp/PairRuns.h"
#include "dsp/SimpleBlockSteps.h"
#include "dsp/simd/RecursionsAhead.h"

#include <algorithm>

namespace ModellingDSP::BrastokDSP
{
//==============================================================================
void OnePoleLP::prepare (float newSampleRate)
{
    // The filter state is kept across prepare.
    section.setup (frequency, newSampleRate);
}

void OnePoleLP::setNumberedParameter (int index, float value)
{
    if (static_cast<OnePoleParam> (index) == OnePoleParam::cutoff)
        frequency = value;

    // Any index recomputes the coefficients from the stored frequency and rate.
    prepare (section.sampleRate);
}

float OnePoleLP::getNumberedParameter (int index) const
{
    return static_cast<OnePoleParam> (index) == OnePoleParam::cutoff ? frequency : 0.0f;
}

OnePoleHP::~OnePoleHP() = default;

//==============================================================================
void DCBlocker::prepare (float newSampleRate)
{
    x1 = y1 = 0.0;
    const double v = ((double) newSampleRate / 1000.0) * (timeFactor * 4.535147190093994);
    // At 44100 Hz with a time factor of 3, v = 44.1 x 3 x 4.535147 = 600 samples, so R = 599 / 600
    // = 0.99833.
    R = (v - 1.0) / v;
    sampleRate = newSampleRate;
}

void DCBlocker::setNumberedParameter (int index, float value)
{
    if (static_cast<DCBlockerParam> (index) == DCBlockerParam::timeFactor)
    {
        timeFactor = value;
        // prepare also clears x1 and y1, so each change of the time factor restarts the recurrence
        // from zero.
        prepare ((float) sampleRate);
    }
}

float DCBlocker::getNumberedParameter (int index) const
{
    return static_cast<DCBlockerParam> (index) == DCBlockerParam::timeFactor ? (float) timeFactor : 0.0f;
}

void DCBlocker::processPairAhead (DCBlocker& first, float* a, DCBlocker& second, float* b, int n) noexcept
{
#if defined(__SSE2__)
 #if defined(__x86_64__)
    if (vandrel::simd::onAvx2())
    {
        const double r[] = { first.R, second.R };
        double* x1[] = { &first.x1, &second.x1 };
        double* y1[] = { &first.y1, &second.y1 };
        float* data[] = { a, b };
        ahead::runDifferenceAvx2 (r, x1, y1, data, 2, n);
        return;
    }
 #endif
    if (vandrel::simd::onSse2OrAbove())
        return ahead::runDifferencePair (first.R, first.x1, first.y1, a, second.R, second.x1, second.y1, b, n);
#endif
    processPair (first, a, second, b, n);
}

namespace
{
// processAhead below AVX2: the blocker beside a copy of itself, whose outputs go to a spare buffer. Apart from
// processAhead so that the AVX2 path keeps a small frame.
[[gnu::noinline]] void runAheadBesideCopy (DCBlocker& blocker, float* data, int n) noexcept
{
    runBesideCopy (blocker, data, data, n, [] (DCBlocker& b, DCBlocker& copy, const float*, float* out, float* spare, int m)
    {
        // processPairAhead works in place, so the copy's input has to be taken from out before the
        // call overwrites it.
        std::copy_n (out, m, spare);
        DCBlocker::processPairAhead (b, out, copy, spare, m);
    });
}
} // namespace

void DCBlocker::processAhead (float* data, int n) noexcept
{
#if defined(__x86_64__)
    if (vandrel::simd::onAvx2())
    {
        // The AVX2 routine takes one pointer per blocker: state and state + 1 serve as one-entry
        // lists of x1 and y1.
        double* state[] = { &x1, &y1 };
        ahead::runDifferenceAvx2 (&R, state, state + 1, &data, 1, n);
        return;
    }
#endif
    runAheadBesideCopy (*this, data, n);
}

//==============================================================================
SimpleToneControl::SimpleToneControl()
{
    tone.setCurrentAndTarget (0.5f);
    tone.reset (881);
}

void SimpleToneControl::prepare (float newSampleRate)
{
    // 0.02f is stored slightly below 0.02, so 44100 x 0.02f is 881.99998 and gives 881, the count
    // the constructor sets, rather than 882.
    tone.reset ((double) newSampleRate, (double) 0.02f); // floor (fs x 0.02f): 881 at 44100 Hz
    sampleRate = newSampleRate;
    frequency = 600.0f;
    w = 3769.9114f;
    const auto k = onePoleCoefficients (w, sampleRate);
    inv = k.inv;
    a = k.a;
    b = k.b;
}

float SimpleToneControl::processSample (float x)
{
    const float v = tone.next();
    const float y = a * state + b * (2.0f * x);
    output = state = y;
    // With y the low band, x - 2y is the high band minus the low. Tone 0 gives t = -1 and the
    // result 2y, tone 0.5 gives t = 0 and x, tone 1 gives t = 1 and 2 (x - y).
    const float t = 2.0f * v - 1.0f;
    return x + t * (x - 2.0f * y);
}

void SimpleToneControl::process (float* data, int n) noexcept
{
    // The ramp advances once per sample, as in processSample, so the two can be mixed on one
    // stream as long as s goes back to state at the end.
    float s = state;
    for (int i = 0; i < n; ++i)
    {
        const float v = tone.next();
        const float x = data[i];
        s = a * s + b * (2.0f * x);
        const float t = 2.0f * v - 1.0f;
        data[i] = x + t * (x - 2.0f * s);
    }
    output = state = s;
}

void SimpleToneControl::setNumberedParameter (int index, float value)
{
    if (static_cast<ToneControlParam> (index) == ToneControlParam::tone)
        tone.setTarget (value);
}

float SimpleToneControl::getNumberedParameter (int index) const
{
    // Reads back the target, not the ramp's present value.
    return static_cast<ToneControlParam> (index) == ToneControlParam::tone ? tone.getTarget() : 0.0f;
}

//==============================================================================
void PostBias::prepare (float) {}

void PostBias::setNumberedParameter (int index, float value)
{
    if (static_cast<PostBiasParam> (index) == PostBiasParam::gain)
        gain = value;
}
} // namespace ModellingDSP::BrastokDSP
