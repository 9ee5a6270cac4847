/*
 * Models a tube stage twice: processSample takes one sample through every step, and runChunks
 * takes up to 64 samples through one step at a time for one or two tubes. In both, the input is
 * scaled and compressed, a grid filter turns it into a moving offset, and the shaped offset is
 * subtracted from the shaped signal. A DC blocker, asymmetric gain and an inverted mix with the
 * dry path follow. Filter and blocker states carry over between calls, so samples must arrive in
 * order and a change to one path needs the same change in the other. The cascades at the end own
 * and run several such stages.
 */
#include "dsp/Tube.h"
#include "dsp/TubeLanes.h"
#include "dsp/OnePoleSectionStep.h"
#include "dsp/PairRuns.h"
#include "dsp/SimpleBlockSteps.h"
#include "dsp/FilterLoop.h"
#include "dsp/FilterStep.h"
#include "dsp/Saturation.h"
#include "dsp/simd/RecursionsAhead.h"
#include "dsp/simd/SimdPath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ModellingDSP::BrastokDSP
{
namespace
{
// atan (k x) / atan (k) with the denominator computed when the drive is set; at k = 0 (0 / 0) the plain
// signal, its limit.
float normalisedAtan (float x, float k, float atanK) noexcept { return k == 0.0f ? x : std::atan (k * x) / atanK; }

// The knee shaper's arctangent (dsp/TubeLanes.h).
inline float atanKnee (float x) noexcept
{
    using namespace tubeLanes;
    // The argument is reduced before the polynomial: a large a uses pi/2 + atan (-1 / a), a middle
    // one pi/4 + atan ((a - 1) / (a + 1)), a small one a itself. All three choices are made by
    // selection rather than by early return, the form that maps onto lanes.
    const float a = std::abs (x);
    const bool big = a > atanBig, mid = ! big && a > atanMid;
    const float numerator = big ? -1.0f : (mid ? a - 1.0f : a);
    const float denominator = big ? a : (mid ? a + 1.0f : 1.0f);
    const float r = numerator / denominator;
    const float base = big ? atanPiBy2 : (mid ? atanPiBy4 : 0.0f);
    const float z = r * r;
    const float y = base + (((((atanC0 * z + atanC1) * z + atanC2) * z + atanC3) * z) * r + r);
    // The work above is on the magnitude; arctangent is odd, so the sign of x is put back here.
    return std::copysign (y, x);
}
} // namespace

float KneeShaper::curve (float z) const noexcept
{
    // Each side restarts the arctangent at its knee, offset so that the curve has no jump: at z =
    // 0.5 both forms give 0.4636. Past the knee it climbs higher than a plain arctangent: z = 1.5
    // gives 0.4636 + 0.785 x 0.7854 = 1.080, where atan (1.5) is 0.983.
    if (z >= kneeAbove)
        return atanAbove + (1.0f - atanAbove * atanAbove) * atanKnee (z - kneeAbove);
    if (z <= -kneeBelow)
        return (1.0f - atanBelow * atanBelow) * atanKnee (z + kneeBelow) - atanBelow;
    return atanKnee (z);
}

float KneeShaper::process (float u, float k) noexcept
{
    // This return avoids the division by k below, and it also leaves the DC blocker's state
    // untouched. The block versions must keep both effects.
    if (k == 0.0f)
        return u;

    const float z = k * u;
    const float r = dcBlocker.processSample (curve (z));
    // Dividing by k takes the drive's gain back out, so a small signal keeps roughly its level
    // whatever the drive. The mix weighs the undistorted z against the blocked curve.
    return (r * (1.0f - mix) + mix * z) / k;
}

namespace
{
// s.curve (k u[i]) into c[i], in lanes where the path has them.
void kneeCurves (const KneeShaper& s, const float* u, float* c, int m, float k) noexcept
{
    // The lane pass returns how many samples it has done, and the scalar loop carries on from
    // there, so a count that is no multiple of the lane width is still completed.
    int i = tubeLanes::kneeCurves (s, u, c, m, k, vandrel::simd::activePath());
    for (; i < m; ++i)
        c[i] = s.curve (k * u[i]);
}
} // namespace

void KneeShaper::curves (const float* u, const float* o, float* pairs, int m, float k) const noexcept
{
    // The stack arrays hold chunk values, so m must not exceed chunk. The results are interleaved
    // as u0, o0, u1, o1 and so on, the order in which repeated calls of process would feed the DC
    // blocker.
    float cu[chunk], co[chunk];
    kneeCurves (*this, u, cu, m, k);
    kneeCurves (*this, o, co, m, k);
    for (int i = 0; i < m; ++i)
    {
        pairs[2 * i] = cu[i];
        pairs[2 * i + 1] = co[i];
    }
}

void KneeShaper::differences (const float* pairs, const float* u, const float* o, float* out, int m, float k) const noexcept
{
    // Each half is divided by k before the subtraction, as two calls of process would do;
    // subtracting first and dividing once could round differently. out may be the same array as o
    // because o[i] is read before out[i] is written.
    const float dry = 1.0f - mix;
    int i = tubeLanes::kneeDifferences (pairs, u, o, out, m, k, dry, mix, vandrel::simd::activePath());
    for (; i < m; ++i)
        out[i] = (pairs[2 * i] * dry + mix * (k * u[i])) / k - (pairs[2 * i + 1] * dry + mix * (k * o[i])) / k;
}

void KneeShaper::processDifferences (const float* u, const float* o, float* out, int n, float k) noexcept
{
    // With zero drive process returns its input, so the difference is plain u - o and the DC
    // blocker does not advance.
    if (k == 0.0f)
    {
        for (int i = 0; i < n; ++i)
            out[i] = u[i] - o[i];
        return;
    }

    // One run of the DC blocker over the pairs advances it in call order.
    float pairs[2 * chunk];
    for (int start = 0; start < n; start += chunk)
    {
        // The last chunk takes what is left. The blocker's state lives in the shaper, so it runs
        // on across the chunk borders.
        const int m = std::min (chunk, n - start);
        curves (u + start, o + start, pairs, m, k);
        dcBlocker.process (pairs, 2 * m);
        differences (pairs, u + start, o + start, out + start, m, k);
    }
}

void KneeShaper::processDifferencesPair (KneeShaper& first, const float* u1, const float* o1, float* out1, float k1,
                                         KneeShaper& second, const float* u2, const float* o2, float* out2, float k2,
                                         int n) noexcept
{
    // The joint pass below divides by both drives and advances both blockers. If either drive is
    // zero, each shaper therefore goes alone, and the one with zero drive takes its own early way
    // out.
    if (k1 == 0.0f || k2 == 0.0f)
    {
        first.processDifferences (u1, o1, out1, n, k1);
        second.processDifferences (u2, o2, out2, n, k2);
        return;
    }

    float pairs1[2 * chunk], pairs2[2 * chunk];
    for (int start = 0; start < n; start += chunk)
    {
        const int m = std::min (chunk, n - start);
        first.curves (u1 + start, o1 + start, pairs1, m, k1);
        second.curves (u2 + start, o2 + start, pairs2, m, k2);
        // Twice m, because each sample contributes two values, its shifted signal and its offset.
        DCBlocker::processPair (first.dcBlocker, pairs1, second.dcBlocker, pairs2, 2 * m);
        first.differences (pairs1, u1 + start, o1 + start, out1 + start, m, k1);
        second.differences (pairs2, u2 + start, o2 + start, out2 + start, m, k2);
    }
}

//==============================================================================
void Tube::updateDriveNormalisation() noexcept
{
    // The shapers divide by these stored values, so they must be renewed whenever drive changes; a
    // stale one would leave the curve with the wrong scale.
    tanhOfDrive = std::tanh (drive);
    atanOfDrive = std::atan (drive);
}

Tube::Tube()
{
    // Both normalisers start at 0 in the class, so they have to be computed for the default drive
    // before a shaper can divide by them.
    updateDriveNormalisation();

    gridFilter.setParameter (FilterParam::type, 9.0f);
    gridFilter.setParameter (FilterParam::frequency, gridFrequency);
    gridFilter.setParameter (FilterParam::q, gridQ);
    gridFilter.setParameter (FilterParam::gain, 0.0f);

    lowPassFilter.setParameter (FilterParam::type, 0.0f);
    lowPassFilter.setParameter (FilterParam::frequency, lowPassFrequency);
    lowPassFilter.setParameter (FilterParam::q, 0.707f);
    lowPassFilter.setParameter (FilterParam::gain, 0.0f);

    shelfFilter.setParameter (FilterParam::type, 12.0f);
    shelfFilter.setParameter (FilterParam::frequency, shelfFrequency);
    shelfFilter.setParameter (FilterParam::q, 0.7f);
    shelfFilter.setParameter (FilterParam::gain, -1.0f);

    Tube::prepare (44100.0f);
}

void Tube::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    kneeShaper.dcBlocker.prepare (sampleRate);
    outputDcBlocker.prepare (sampleRate);
    gridFilter.prepare (sampleRate);
    lowPassFilter.prepare (sampleRate);
    shelfFilter.prepare (sampleRate);
    // The limit applies to the filter alone, while the member keeps the requested value: the
    // default 22000 is reported as 22000 but set up as 20000. Clearing makes the dry low-pass
    // start from rest after a change of rate.
    dryOnePole.setup (std::min (dryHighPassCutoff, 20000.0f), sampleRate);
    dryOnePole.clear();
}

// Values take effect at once, without a glide. Those with a filter or normaliser behind them are
// stored and passed on in the same case, so that the getter and the sound agree; an unknown index
// changes nothing.
void Tube::setNumberedParameter (int index, float value)
{
    switch (static_cast<TubeParam> (index))
    {
        case TubeParam::shiftDepth: shiftDepth = value; break;
        case TubeParam::bias: bias = value; break;
        case TubeParam::ceiling: ceiling = value; break;
        case TubeParam::floor: floor = value; break;
        case TubeParam::drive: drive = value; updateDriveNormalisation(); break;
        case TubeParam::gridFrequency: gridFrequency = value; gridFilter.setParameter (FilterParam::frequency, value); break;
        case TubeParam::gridQ: gridQ = value; gridFilter.setParameter (FilterParam::q, value); break;
        case TubeParam::dryGain: dryGain = value; break;
        case TubeParam::dryHighPassCutoff:
            dryHighPassCutoff = value;
            dryOnePole.setup (std::min (value, 20000.0f), sampleRate);
            break;
        case TubeParam::outputDcTimeFactor: outputDcTimeFactor = value; outputDcBlocker.setParameter (DCBlockerParam::timeFactor, value); break; // clears its state
        case TubeParam::inputGainA: inputGainA = value; break;
        case TubeParam::inputGainB: inputGainB = value; break;
        // Converting a float that does not fit an int is undefined, so non-finite values become 0
        // and the rest are clamped first. The cast drops the fraction: 1.9 selects placement 1.
        // Values other than 1 and 2 run no placement filter.
        case TubeParam::filterPlacement: filterPlacement = std::isfinite (value) ? (int) std::clamp (value, -1000.0f, 1000.0f) : 0; break;
        case TubeParam::shelfFrequency: shelfFrequency = value; shelfFilter.setParameter (FilterParam::frequency, value); break;
        case TubeParam::lowPassFrequency: lowPassFrequency = value; lowPassFilter.setParameter (FilterParam::frequency, value); break;
        case TubeParam::biasOffset: biasOffset = value; break;
        case TubeParam::positiveGain: positiveGain = value; break;
        // Guarded in the same way. A mode outside 1..3, such as 7, ends in the piecewise shaper
        // through shapeCurve's default.
        case TubeParam::shaperMode: shaperMode = std::isfinite (value) ? (int) std::clamp (value, -1000.0f, 1000.0f) : 0; break;
        default: break;
    }
}

float Tube::getNumberedParameter (int index) const
{
    switch (static_cast<TubeParam> (index))
    {
        case TubeParam::shiftDepth: return shiftDepth;
        case TubeParam::bias: return bias;
        case TubeParam::ceiling: return ceiling;
        case TubeParam::floor: return floor;
        case TubeParam::drive: return drive;
        case TubeParam::gridFrequency: return gridFrequency;
        case TubeParam::gridQ: return gridQ;
        case TubeParam::dryGain: return dryGain;
        case TubeParam::dryHighPassCutoff: return dryHighPassCutoff;
        case TubeParam::outputDcTimeFactor: return outputDcTimeFactor;
        case TubeParam::inputGainA: return inputGainA;
        case TubeParam::inputGainB: return inputGainB;
        case TubeParam::filterPlacement: return (float) filterPlacement;
        case TubeParam::shelfFrequency: return shelfFrequency;
        case TubeParam::lowPassFrequency: return lowPassFrequency;
        case TubeParam::biasOffset: return biasOffset;
        case TubeParam::positiveGain: return positiveGain;
        case TubeParam::shaperMode: return (float) shaperMode;
        default: return 0.0f;
    }
}

float Tube::shapeCurve (float u) noexcept
{
    switch (shaperMode)
    {
        case 1: return normalisedTanh (u, drive, tanhOfDrive);
        case 2: return normalisedAtan (u, drive, atanOfDrive);
        case 3: return kneeShaper.process (u, drive);
        default: break;
    }

    // With the class defaults (bias 1.5, ceiling 4, floor -1.5, drive 1), u = 1 passes as 1. For u
    // = 3, w is 0.6 and the cubic gives 1.5 + 2.5 x 1.5 x 0.6 x 0.88 = 3.48, and u = 5 stops at 4.
    // On the other side u = -1 gives about -1.15.
    return TriodeShaper { bias, ceiling, floor, drive, tanhOfDrive } (u);
}

float Tube::processSample (float x)
{
    float v = inputGainA * inputGainB * x;

    // Only positive samples are compressed, by a factor that depends on their distance from the
    // bias; negative ones go on unchanged.
    if (v > 0.0f)
        v = (float) ((double) v * gridCompressionFactorInline ((double) v - (double) bias));

    // The grid filter sees the signal before the placement filters, so these do not affect the
    // offset. Only its negative output counts, and its size is added: with depth 1 and no bias
    // offset, g = -0.2 gives 0.2 and g = 0.3 gives 0.
    const float g = gridFilter.step (v);
    const float offset = biasOffset + std::abs (std::min (g, 0.0f) * shiftDepth);

    if (filterPlacement == 1)
        v = lowPassFilter.step (shelfFilter.step (v));

    // The two calls stay separate statements because mode 3 advances a DC blocker on each, the
    // signal first. Subtracting the shaped offset removes the level it adds: with the defaults, v
    // = 3 and offset 0.5 give 3.86 - 0.5 = 3.36.
    float y = shape (v + offset);
    y -= shape (offset);

    y = outputDcBlocker.processSample (y);

    if (filterPlacement == 2)
        y = lowPassFilter.step (shelfFilter.step (y));

    if (y > 0.0f)
        y *= positiveGain;

    // Taking the low-passed part away leaves the high-passed dry signal. At a cutoff of 22 or
    // below the filter is neither used nor advanced, and the dry signal passes whole.
    float d = dryGain * x;
    if (dryHighPassCutoff > 22.0f)
        d -= dryOnePole.process (d);

    return d - y;
}

void Tube::process (float* data, int numSamples) noexcept
{
    Tube* tube = this;
    runChunks<1> (&tube, &data, numSamples);
}

void Tube::processPair (Tube& first, float* a, Tube& second, float* b, int numSamples) noexcept
{
    Tube* tubes[] = { &first, &second };
    float* data[] = { a, b };
    runChunks<2> (tubes, data, numSamples);
}

void Tube::compressInputs (const float* x, float* v, int n, vandrel::simd::SimdPath path) const noexcept
{
    // The two gains are multiplied first, the same grouping as in processSample, so the scalar
    // results round alike.
    const float inputGain = inputGainA * inputGainB;
    int i = tubeLanes::compressedInputs (x, v, n, inputGain, bias, path);
    for (; i < n; ++i)
    {
        float s = inputGain * x[i];
        if (s > 0.0f)
            s = (float) ((double) s * gridCompressionFactorInline ((double) s - (double) bias));
        v[i] = s;
    }
}

void Tube::piecewiseDifferences (const float* v, float* g, int n, vandrel::simd::SimdPath path) const noexcept
{
    // The straight part (0 < u <= bias) passes inline.
    const TriodeShaper curve { bias, ceiling, floor, drive, tanhOfDrive };
    // Repeats the shortcut of Tube::shape around a local copy of the settings. Mode 0 keeps no
    // state, so here the order of the two shape calls does not matter.
    const auto shape = [&curve] (float u) { return u > 0.0f && u <= curve.bias ? u : curve (u); };
    int i = tubeLanes::piecewiseDifferences (curve, v, g, n, biasOffset, shiftDepth, path);
    for (; i < n; ++i)
    {
        // g[i] arrives as the grid filter's output and is replaced by the shaped difference, so
        // the offset has to be taken first.
        const float offset = biasOffset + std::abs (std::min (g[i], 0.0f) * shiftDepth);
        g[i] = shape (v[i] + offset) - shape (offset);
    }
}

// Running a whole chunk through one step before the next is possible because each step needs just
// the earlier steps' output in sample order and its own state. N is fixed at compile time, so the
// one-tube version carries no code for a second tube.
template <int N>
void Tube::runChunks (Tube* const* tubes, float* const* data, int numSamples) noexcept
{
    static_assert (N == 1 || N == 2);
    constexpr int chunk = 64;
    // v carries the compressed input. g changes meaning on the way: first the grid filter's
    // output, then in the knee passes the offset, and finally the shaped signal up to the output.
    float v[N][chunk], g[N][chunk];

    // The filters', the DC blocker's and the dry low-pass's recursions run four samples ahead, both tubes in
    // one loop.
    float spare[chunk];

    for (int start = 0; start < numSamples; start += chunk)
    {
        // A call with 150 samples runs as 64, 64 and 22.
        const int n = std::min (chunk, numSamples - start);

        for (int c = 0; c < N; ++c)
            tubes[c]->compressInputs (data[c] + start, v[c], n, vandrel::simd::activePath());

        // The filter reads v and writes g, because the shaper still needs v itself. With one tube
        // v[N - 1] is v[0] again.
        const FilterStage grid[] = { FilterStage::of<N> (tubes, &Tube::gridFilter, g) };
        FilterLoop::run (v[0], v[N - 1], grid, n, FilterRecursion::ahead);

        // Both tubes share the owner's settings in practice; each still follows its own placement.
        const bool samePlacement = N == 1 || tubes[0]->filterPlacement == tubes[N - 1]->filterPlacement;
        // Runs shelf then low-pass on the tubes whose placement matches. With the first tube at 1
        // and the second at 2, the call on v filters v[0] alone and the later call on g filters
        // g[1] alone.
        const auto placeFilters = [&] (int placement, float (*buffer)[chunk])
        {
            if (samePlacement)
            {
                if (tubes[0]->filterPlacement == placement)
                {
                    const FilterStage shelfThenLowPass[] = { FilterStage::of<N> (tubes, &Tube::shelfFilter, buffer),
                                                             FilterStage::of<N> (tubes, &Tube::lowPassFilter, buffer, 0) };
                    FilterLoop::run (buffer[0], buffer[N - 1], shelfThenLowPass, n, FilterRecursion::ahead);
                }
                return;
            }
            for (int c = 0; c < N; ++c)
                if (tubes[c]->filterPlacement == placement)
                {
                    const FilterStage shelfThenLowPass[] = { { &tubes[c]->shelfFilter, nullptr, buffer[c] },
                                                             { &tubes[c]->lowPassFilter, nullptr, buffer[c], nullptr, 0 } };
                    FilterLoop::run (buffer[c], nullptr, shelfThenLowPass, n);
                }
        };

        // This must follow the grid filter, which in processSample also works on the signal before
        // shelf and low-pass.
        placeFilters (1, v);

        // The knees as passes over the chunk, the offsets in g (their DC blocker still advances in call order).
        float shifted[N][chunk];
        // Overwrites g with the offsets, so it may run once per tube and chunk; a second run would
        // take offsets for filter output.
        const auto kneeInputs = [&] (int c)
        {
            const float biasOffset = tubes[c]->biasOffset, shiftDepth = tubes[c]->shiftDepth;
            for (int i = 0; i < n; ++i)
            {
                const float offset = biasOffset + std::abs (std::min (g[c][i], 0.0f) * shiftDepth);
                shifted[c][i] = v[c][i] + offset;
                g[c][i] = offset;
            }
        };
        // Set when the joint knee pass has handled both tubes, so that the loop below does not
        // shape them again. If just one tube is in mode 3, the loop handles each by its own mode.
        bool kneesDone = false;
        if constexpr (N == 2)
            if (tubes[0]->shaperMode == 3 && tubes[1]->shaperMode == 3)
            {
                kneeInputs (0);
                kneeInputs (1);
                // g serves as both offsets and output, which works because the curves are computed
                // from it before the results are written.
                KneeShaper::processDifferencesPair (tubes[0]->kneeShaper, shifted[0], g[0], g[0], tubes[0]->drive,
                                                    tubes[1]->kneeShaper, shifted[1], g[1], g[1], tubes[1]->drive, n);
                kneesDone = true;
            }

        // The offset shape second: mode 3 advances its DC blocker on each call.
        for (int c = 0; c < N && ! kneesDone; ++c)
        {
            Tube& t = *tubes[c];
            const float biasOffset = t.biasOffset, shiftDepth = t.shiftDepth;
            if (t.shaperMode == 0)
            {
                t.piecewiseDifferences (v[c], g[c], n, vandrel::simd::activePath());
                continue;
            }
            if (t.shaperMode == 3)
            {
                kneeInputs (c);
                t.kneeShaper.processDifferences (shifted[c], g[c], g[c], n, t.drive);
                continue;
            }
            // Modes 1 and 2 come here, as do out-of-range modes, for which shape falls back to the
            // piecewise curve.
            for (int i = 0; i < n; ++i)
            {
                const float offset = biasOffset + std::abs (std::min (g[c][i], 0.0f) * shiftDepth);
                const float y = t.shape (v[c][i] + offset);
                g[c][i] = y - t.shape (offset);
            }
        }

#if defined(__SSE2__)
        if constexpr (N == 2)
        {
            DCBlocker::processPairAhead (tubes[0]->outputDcBlocker, g[0], tubes[1]->outputDcBlocker, g[1], n);
        }
        else
        {
            tubes[0]->outputDcBlocker.processAhead (g[0], n);
        }
#else
        if constexpr (N == 2)
            DCBlocker::processPair (tubes[0]->outputDcBlocker, g[0], tubes[1]->outputDcBlocker, g[1], n);
        else
            tubes[0]->outputDcBlocker.process (g[0], n);
#endif

        placeFilters (2, g);

        // Positive gain, the dry path and the inverting output: x = (dry - its low-pass) - y, or dry - y where the
        // dry high-pass is off (the dry gain then applied in the output loop). Where both sides high-pass, their
        // low-passes run four samples ahead in one loop.
        float dry[N][chunk], low[N][chunk];
        bool dryHighPass[N], bothHighPass = true;
        for (int c = 0; c < N; ++c)
        {
            const float gain = tubes[c]->dryGain;
            // A silent dry path at rest stays at rest: its low-pass of zeros is zero, so it is not run.
            const OnePoleSection& section = tubes[c]->dryOnePole;
            // The skip needs an exactly zero state. If the dry gain drops to 0 while the low-pass
            // still holds a value, it keeps running and its tail fades out through dry - low.
            dryHighPass[c] = tubes[c]->dryHighPassCutoff > 22.0f && ! (gain == 0.0f && section.state == 0.0f);
            bothHighPass = bothHighPass && dryHighPass[c];
            const float* x = data[c] + start;
            if (dryHighPass[c])
                for (int i = 0; i < n; ++i)
                    dry[c][i] = gain * x[i];
        }
#if defined(__x86_64__)
        if (bothHighPass && vandrel::simd::onAvx2())
        {
            // Gathers coefficients, state pointers and buffers per tube, so that one call advances
            // the one or two low-passes together.
            float a[N], b[N], *state[N], *lows[N];
            const float* drys[N];
            for (int c = 0; c < N; ++c)
            {
                OnePoleSection& section = tubes[c]->dryOnePole;
                a[c] = section.a;
                b[c] = section.b;
                state[c] = &section.state;
                drys[c] = dry[c];
                lows[c] = low[c];
            }
            ahead::runOnePoleAvx2 (a, b, state, drys, lows, N, n);
            // The routine is handed the state but not the section's output member, so that is
            // brought into line afterwards.
            for (int c = 0; c < N; ++c)
                tubes[c]->dryOnePole.output = tubes[c]->dryOnePole.state;
        }
        else
#endif
#if defined(__SSE2__)
        if (bothHighPass && vandrel::simd::onSse2OrAbove())
        {
            OnePoleSection& first = tubes[0]->dryOnePole;
            // The pair routine needs two sections. With one tube the second is a copy whose
            // results go into spare; passing the real section twice would advance its state twice.
            OnePoleSection spareSection = first;
            OnePoleSection& second = N == 2 ? tubes[N - 1]->dryOnePole : spareSection;
            ahead::runOnePolePair (first.a, first.b, first.state, dry[0], low[0],
                                   second.a, second.b, second.state, dry[N - 1], N == 2 ? low[N - 1] : spare, n);
            for (int c = 0; c < N; ++c)
                tubes[c]->dryOnePole.output = tubes[c]->dryOnePole.state;
        }
        else
#endif
        {
            // Reached when no lane path applies or when just one of two tubes high-passes; the
            // other tube's low-pass is left as it is.
            for (int c = 0; c < N; ++c)
                if (dryHighPass[c])
                {
                    OnePoleSection section = tubes[c]->dryOnePole; // kept local over the loop
                    for (int i = 0; i < n; ++i)
                        low[c][i] = section.process (dry[c][i]);
                    tubes[c]->dryOnePole = section;
                }
        }
        for (int c = 0; c < N; ++c)
        {
            // dry and low are filled only for tubes that high-pass, so they must not be read
            // otherwise. A skipped silent path gets gain x input with gain 0, which is silence as
            // well.
            const bool highPass = dryHighPass[c];
            const float positiveGain = tubes[c]->positiveGain, gain = tubes[c]->dryGain;
            float* x = data[c] + start;
            int i = tubeLanes::outputs (g[c], dry[c], low[c], x, n, highPass, positiveGain, gain, vandrel::simd::activePath());
            for (; i < n; ++i)
            {
                const float y = g[c][i] > 0.0f ? g[c][i] * positiveGain : g[c][i];
                // x is input and output at once: the dry part has to be read before x[i] is
                // overwritten.
                const float d = highPass ? dry[c][i] - low[c][i] : gain * x[i];
                x[i] = d - y;
            }
        }
    }
}

//==============================================================================
template <>
void StereoProcessor<Tube>::processChannels (float* left, float* right, size_t numSamples) noexcept
{
    Tube& first = *processors.getFirst();
    Tube& second = *processors.getLast();
    const int n = (int) numSamples;
    // For a mono block the second tube does not run, and its state stays where it was.
    if (right == nullptr)
    {
        first.process (left, n);
        return;
    }

    // The joint pass runs only if runInStep returns false; otherwise the block counts as done, and
    // running it again would process it twice.
    if (! runInStep (first, second, left, right, numSamples, [n] (Tube& t, float* data) { t.process (data, n); }))
        Tube::processPair (first, left, second, right, n);
}

//==============================================================================
template <typename StageType>
StereoProcessorCascadeOversampled<StageType>::StereoProcessorCascadeOversampled (int numStages)
    : stageCount (std::max (0, numStages)),
      stagesInUse (stageCount)
{
    // A negative count has been clamped to 0, so no stage is built. The array owns the stages and
    // deletes them.
    for (int i = 0; i < stageCount; ++i)
        stages.add (new StageType());

    // The rate is read when the function is called, not when it is stored. Every stage is
    // prepared, in use or not, so raising stagesInUse later does not bring in one set for another
    // rate.
    innerPrepare = [this]
    {
        const auto rate = (float) getOversampledSpec().sampleRate;
        for (auto* stage : stages)
            for (auto* block : stage->processors)
                block->prepare (rate);
    };
}

template <typename StageType>
void StereoProcessorCascadeOversampled<StageType>::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    processWith (context.getOutputBlock(), [this] (const juce::dsp::AudioBlock<float>& inner)
    {
        // stagesInUse is read on each call, and with a count out of range the block comes back
        // from the stages unchanged.
        runStages (stages, stagesInUse, inner);
    });
}

template <typename StageType>
StereoProcessorCascade<StageType>::StereoProcessorCascade (int numStages)
    : stagesInUse (std::max (0, numStages))
{
    // A negative numStages makes no pass here, which agrees with the clamped stagesInUse of 0.
    for (int i = 0; i < numStages; ++i)
        stages.add (new StageType());
}

template <typename StageType>
void StereoProcessorCascade<StageType>::prepare (float sampleRate)
{
    for (auto* stage : stages)
        stage->prepare (sampleRate);
}

// The templates' larger members are defined in this source, so other sources can link only to the
// types instantiated here. Another stage type needs its own line here and a matching extern
// declaration in the header.
template class StereoProcessorCascadeOversampled<StereoProcessor<Tube>>;
template class StereoProcessorCascade<StereoProcessor<Tube>>;
} // namespace ModellingDSP::BrastokDSP
