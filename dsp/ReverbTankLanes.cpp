// The reverb tank's vector half: four tanks' mono networks side by side in four lanes (processMonoQuad), and
// a stereo pair's two tanks and two sides in one vector (processStereoPairInStep); each lane a tank's own
// arithmetic in its order, so the outputs are those of the sample steps to the bit. The lanes (below, for
// SSE2 through the vector layer's dsp/simd/ForEachSet.h) run where the path has SSE2.

#if ! defined(VANDREL_SIMD_SET)
#include "dsp/ReverbTank.h"
#include "dsp/ReverbTankLanes.h"

#include "dsp/LinearRampStep.h"
#include "dsp/SimpleBlockSteps.h"
#include "dsp/simd/FloatVectors.h"
#include "dsp/simd/SimdPath.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace ModellingDSP::BrastokDSP
{
namespace
{
#define VANDREL_SIMD_KERNELS "dsp/ReverbTankLanes.cpp"
#define VANDREL_SIMD_SETS VANDREL_SIMD_SSE2_SET
#include "dsp/simd/ForEachSet.h"
} // namespace

void ReverbTank::processMonoQuad (const std::array<ReverbTank*, 4>& tanks, const std::array<const float*, 4>& in,
                                  const std::array<float*, 4>& out, int n) noexcept
{
    bool inStep = true;
    for (auto* t : tanks)
        inStep = inStep && t->runsInStepWith (*tanks[0]) && t->earlyLevel == 0.0f && t->twinInputFilters()
              && ! (t->sizeRampEnabled && t->sizeRamp.isRamping());

#if defined(__x86_64__)
    if (inStep && vandrel::simd::onSse2OrAbove())
    {
        sse2::processMonoQuad<monoChunk> (tanks, in, out, n, [] (ReverbTank& t, const float* dry, float* left, float* right, float* y, int m)
                                          { t.finishMono (true, dry, left, right, y, m); });
        return;
    }
#endif

    processMonoPair (*tanks[0], in[0], out[0], *tanks[1], in[1], out[1], n);
    processMonoPair (*tanks[2], in[2], out[2], *tanks[3], in[3], out[3], n);
}

bool ReverbTank::processStereoPairInStep (ReverbTank& a, ReverbTank& b, int n, void* owner, PairInput input,
                                          PairOutput output) noexcept
{
#if defined(__x86_64__)
    if (! vandrel::simd::onSse2OrAbove())
        return false;
    for (auto* t : { &a, &b })
        if (! (t->runsInStepWith (a) && t->earlyLevel == 0.0f && ! (t->sizeRampEnabled && t->sizeRamp.isRamping())
               && ! t->tone[0].getToneRamp().isRamping() && ! t->tone[1].getToneRamp().isRamping()))
            return false;

    sse2::processStereoPairInStep (a, b, n, owner, input, output);
    return true;
#else
    juce::ignoreUnused (a, b, n, owner, input, output);
    return false;
#endif
}
} // namespace ModellingDSP::BrastokDSP

#else
// ---------------------------------------------------------------------------------------------------------
// The lanes, for SSE2: four lanes of floats.

// One line of N (4 or 2) tanks whose lines run in step: one index, a buffer per lane. With two tanks the
// upper lanes repeat the lower ones, so that every lane holds one of the tanks' values.
template <int N>
struct LaneLine
{
    std::array<float*, 4> buffer {};
    int length = 0, index = 0;
    std::array<int, 7> taps {};
    Vec gain {};

    Vec load (int i) const noexcept
    {
        if constexpr (N == 2)
            return lanes (buffer[0][i], buffer[1][i], buffer[0][i], buffer[1][i]);
        else
            return lanes (buffer[0][i], buffer[1][i], buffer[2][i], buffer[3][i]);
    }

    void store (int i, Vec v) const noexcept
    {
        alignas (16) float lanes[4];
        storeAligned (lanes, v);
        for (size_t k = 0; k < (size_t) N; ++k)
            buffer[k][i] = lanes[k];
    }

    void advance() noexcept
    {
        if (++index >= length)
            index = 0;
    }

    Vec delay (Vec u) noexcept
    {
        const Vec out = load (index);
        store (index, u);
        advance();
        return out;
    }

    Vec allpass (Vec u) noexcept
    {
        const Vec v = sub (load (index), mul (gain, u));
        store (index, add (u, mul (gain, v)));
        advance();
        return v;
    }

    Vec tap (int k) const noexcept
    {
        const int t = index + taps[(size_t) k];
        return load (t >= length ? t - length : t);
    }
};

// A state-variable filter per lane (ReverbTank::StateVariable's steps).
struct LaneFilter
{
    Vec c, q, low, high, band, notch;

    Vec process (Vec u) noexcept
    {
        const Vec offset = splat (1e-25f);
        for (int i = 0; i < 4; ++i)
        {
            low = add (add (low, mul (c, band)), offset);
            high = sub (sub (u, low), mul (q, band));
            band = add (band, mul (c, high));
        }
        notch = add (high, low);
        return low;
    }
};

template <typename Get>
Vec perTank (const std::array<ReverbTank*, 4>& tanks, Get get) noexcept
{
    return lanes (get (*tanks[0]), get (*tanks[1]), get (*tanks[2]), get (*tanks[3]));
}

template <typename Set>
void scatter (const std::array<ReverbTank*, 4>& tanks, Vec v, Set set) noexcept
{
    alignas (16) float x[4];
    storeAligned (x, v);
    for (size_t k = 0; k < 4; ++k)
        set (*tanks[k], x[k]);
}

LaneFilter gatherFilter (const std::array<ReverbTank*, 4>& tanks, ReverbTank::StateVariable ReverbTank::* member) noexcept
{
    auto field = [&] (float ReverbTank::StateVariable::* f) { return perTank (tanks, [&] (ReverbTank& t) { return (t.*member).*f; }); };
    return { field (&ReverbTank::StateVariable::c), field (&ReverbTank::StateVariable::q), field (&ReverbTank::StateVariable::low),
             field (&ReverbTank::StateVariable::high), field (&ReverbTank::StateVariable::band), field (&ReverbTank::StateVariable::notch) };
}

// The output filters of one side of each lane's tank: low-pass, high-pass, tone control.
struct Chain
{
    Vec lowA, lowB, low, highA, highB, high, toneA, toneB, tone, toneTilt;
};

// Each lane's tank and side.
using LaneSides = std::array<std::pair<ReverbTank*, size_t>, 4>;

Chain gatherChain (const LaneSides& l) noexcept
{
    auto field = [&] (auto get) { return lanes (get (l[0]), get (l[1]), get (l[2]), get (l[3])); };
    using P = const std::pair<ReverbTank*, size_t>&;
    return Chain { field ([] (P p) { return p.first->lowPass[(int) p.second].getA(); }),
                   field ([] (P p) { return p.first->lowPass[(int) p.second].getB(); }),
                   field ([] (P p) { return p.first->lowPass[(int) p.second].getState(); }),
                   field ([] (P p) { return p.first->highPass[p.second].getA(); }),
                   field ([] (P p) { return p.first->highPass[p.second].getB(); }),
                   field ([] (P p) { return p.first->highPass[p.second].getState(); }),
                   field ([] (P p) { return p.first->tone[p.second].getA(); }),
                   field ([] (P p) { return p.first->tone[p.second].getB(); }),
                   field ([] (P p) { return p.first->tone[p.second].getState(); }),
                   field ([] (P p) { return 2.0f * p.first->tone[p.second].getToneRamp().getTarget() - 1.0f; }) };
}

LaneSides sideOf (const std::array<ReverbTank*, 4>& tanks, size_t side) noexcept
{
    return { { { tanks[0], side }, { tanks[1], side }, { tanks[2], side }, { tanks[3], side } } };
}

Chain gatherChain (const std::array<ReverbTank*, 4>& tanks, size_t side) noexcept { return gatherChain (sideOf (tanks, side)); }

// The chain's states (and lastWet of the lane's side from wet) back into each lane's tank.
void scatterChain (const LaneSides& l, const Chain& f, Vec wet) noexcept
{
    alignas (16) float low[4], high[4], tone[4], last[4];
    storeAligned (low, f.low);
    storeAligned (high, f.high);
    storeAligned (tone, f.tone);
    storeAligned (last, wet);
    for (size_t k = 0; k < 4; ++k)
    {
        auto& t = *l[k].first;
        const size_t side = l[k].second;
        t.lowPass[(int) side].setState (low[k]);
        t.highPass[side].setState (high[k]);
        t.tone[side].setState (tone[k]);
        (side == 0 ? t.lastWetLeft : t.lastWetRight) = last[k];
    }
}

// One sample of a side's chain while its tone control holds still (the one-pole steps of
// dsp/SimpleBlockSteps.h).
inline Vec chainStep (Chain& f, Vec x) noexcept
{
    const Vec two = splat (2.0f);
    f.low = add (mul (f.lowA, f.low), mul (f.lowB, mul (two, x)));
    x = f.low;
    f.high = add (mul (f.highA, f.high), mul (f.highB, mul (two, x)));
    x = sub (x, f.high);
    f.tone = add (mul (f.toneA, f.tone), mul (f.toneB, mul (two, x)));
    return add (x, mul (f.toneTilt, sub (x, mul (two, f.tone))));
}

void scatterChains (const std::array<ReverbTank*, 4>& tanks, const Chain& left, const Chain& right, Vec wetLeft,
                    Vec wetRight) noexcept
{
    scatterChain (sideOf (tanks, 0), left, wetLeft);
    scatterChain (sideOf (tanks, 1), right, wetRight);
}

// One line of both halves of two tanks in step: lanes a's and b's left line, then a's and b's right line,
// an index per side.
struct HalfLine
{
    std::array<float*, 4> buffer {};
    std::array<int, 2> length {}, index {};
    std::array<std::array<int, 7>, 2> taps {};
    Vec gain {};

    Vec load() const noexcept
    {
        return lanes (buffer[0][index[0]], buffer[1][index[0]], buffer[2][index[1]], buffer[3][index[1]]);
    }

    void storeAndAdvance (Vec v) noexcept
    {
        alignas (16) float x[4];
        storeAligned (x, v);
        buffer[0][index[0]] = x[0];
        buffer[1][index[0]] = x[1];
        buffer[2][index[1]] = x[2];
        buffer[3][index[1]] = x[3];
        for (size_t side = 0; side < 2; ++side)
            if (++index[side] >= length[side])
                index[side] = 0;
    }

    Vec delay (Vec u) noexcept
    {
        const Vec out = load();
        storeAndAdvance (u);
        return out;
    }

    Vec allpass (Vec u) noexcept
    {
        const Vec v = sub (load(), mul (gain, u));
        storeAndAdvance (add (u, mul (gain, v)));
        return v;
    }

    // Tap k of a side, in a's and b's buffers.
    std::pair<float, float> tap (size_t side, int k) const noexcept
    {
        int t = index[side] + taps[side][(size_t) k];
        t = t >= length[side] ? t - length[side] : t;
        return { buffer[2 * side][t], buffer[2 * side + 1][t] };
    }
};

// The left plate's term from one tap (lower lanes) beside the right plate's from another (upper lanes).
inline Vec tapPair (const HalfLine& forLeft, size_t leftSide, int leftTap, const HalfLine& forRight, size_t rightSide,
                       int rightTap) noexcept
{
    const auto [la, lb] = forLeft.tap (leftSide, leftTap);
    const auto [ra, rb] = forRight.tap (rightSide, rightTap);
    return lanes (la, lb, ra, rb);
}

// The lines of the tanks in `tanks` (every line in step) as lanes, in linesOf's order.
template <int N>
std::array<LaneLine<N>, 15> gatherLines (const std::array<ReverbTank*, 4>& tanks) noexcept
{
    std::array<std::array<ReverbTank::Line*, 15>, 4> own;
    for (size_t k = 0; k < 4; ++k)
        own[k] = linesOf (*tanks[k]);
    std::array<LaneLine<N>, 15> lines;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        auto& l = lines[i];
        for (size_t k = 0; k < 4; ++k)
            l.buffer[k] = own[k][i]->buffer;
        l.length = own[0][i]->length;
        l.index = own[0][i]->index;
        l.taps = own[0][i]->taps;
        l.gain = lanes (own[0][i]->gain, own[1][i]->gain, own[2][i]->gain, own[3][i]->gain);
    }
    return lines;
}

template <int N>
void scatterLineIndices (const std::array<ReverbTank*, 4>& tanks, const std::array<LaneLine<N>, 15>& lines) noexcept
{
    for (auto* t : tanks)
    {
        const auto own = linesOf (*t);
        for (size_t i = 0; i < lines.size(); ++i)
            own[i]->index = lines[i].index;
    }
}

// ReverbTank::processSample's early lines, predelay and diffusers (ReverbTank::diffuse) on every lane,
// from the input filters' outputs o1 and o2.
template <int N>
inline Vec diffuseLanes (std::array<LaneLine<N>, 15>& lines, Vec o1, Vec o2, Vec crossTerm) noexcept
{
    auto& [early1, early2, predelayLine, diffuser1, diffuser2, diffuser3, diffuser4, la1, ld1, la2, ld2, ra1, rd1, ra2, rd2] = lines;
    early1.delay (add (mul (splat (0.3f), o2), mul (splat (0.5f), o1)));
    early2.delay (add (mul (splat (0.5f), o2), mul (splat (0.3f), o1)));

    const Vec p = predelayLine.delay (mul (splat (0.5f), add (o1, o2)));
    const Vec d1 = diffuser1.allpass (p);
    Vec d2 = diffuser2.allpass (d1);
    d2 = add (d2, mul (mul (crossTerm, d1), d2));
    return diffuser4.allpass (diffuser3.allpass (d2));
}

// The network of ReverbTank::processSample after its input filters (o1, o2), without early reflections,
// on every lane: the diffusers, both tank halves, then the plate sums into leftSum and rightSum.
template <int N>
inline void networkLanes (std::array<LaneLine<N>, 15>& lines, Vec o1, Vec o2, Vec crossTerm, Vec decay,
                          LaneFilter& leftDamping, LaneFilter& rightDamping, Vec& leftFeedback,
                          Vec& rightFeedback, Vec& leftSum, Vec& rightSum) noexcept
{
    auto& [early1, early2, predelayLine, diffuser1, diffuser2, diffuser3, diffuser4, leftAllpass1, leftDelay1,
           leftAllpass2, leftDelay2, rightAllpass1, rightDelay1, rightAllpass2, rightDelay2] = lines;

    const Vec d = diffuseLanes (lines, o1, o2, crossTerm);

    const Vec l = leftDelay2.delay (leftAllpass2.allpass (leftDamping.process (leftDelay1.delay (leftAllpass1.allpass (add (d, rightFeedback))))));
    const Vec r = rightDelay2.delay (rightAllpass2.allpass (rightDamping.process (rightDelay1.delay (rightAllpass1.allpass (add (d, leftFeedback))))));
    leftFeedback = mul (l, decay);
    rightFeedback = mul (r, decay);

    // ReverbTank::plateLeft and plateRight: three taps added and four taken, left to right.
    auto plate = [] (const std::array<std::pair<const LaneLine<N>*, int>, 7>& taps)
    {
        auto tap = [&] (size_t k) { return taps[k].first->tap (taps[k].second); };
        Vec sum = add (add (tap (0), tap (1)), tap (2));
        for (size_t k = 3; k < 7; ++k)
            sum = sub (sum, tap (k));
        return mul (splat (0.6f), sum);
    };
    leftSum = plate ({ { { &rightDelay1, 1 }, { &rightDelay1, 0 }, { &rightDelay2, 0 }, { &rightAllpass2, 0 },
                         { &leftDelay1, 0 }, { &leftAllpass2, 0 }, { &leftDelay2, 0 } } });
    rightSum = plate ({ { { &leftDelay1, 2 }, { &leftDelay1, 1 }, { &leftDelay2, 1 }, { &leftAllpass2, 1 },
                          { &rightDelay1, 2 }, { &rightAllpass2, 1 }, { &rightDelay2, 1 } } });
}

// ReverbTank::finishMono (twin input filters) of four tanks whose tone controls hold still, each output
// filter's step run on the four lanes at once.
void finishLanes (const std::array<ReverbTank*, 4>& tanks, const std::array<const float*, 4>& dry, const Vec* leftSums,
                  const Vec* rightSums, const std::array<float*, 4>& out, int start, int m) noexcept
{
    for (auto* t : tanks)
    {
        t->inputFilter2.low = t->inputFilter1.low;
        t->inputFilter2.high = t->inputFilter1.high;
        t->inputFilter2.band = t->inputFilter1.band;
        t->inputFilter2.notch = t->inputFilter1.notch;
    }

    Chain left = gatherChain (tanks, 0), right = gatherChain (tanks, 1);
    const Vec gain = perTank (tanks, [] (ReverbTank& t) { return t.outputGain; });
    const Vec wet = perTank (tanks, [] (ReverbTank& t) { return t.mix; });
    const Vec dryShare = perTank (tanks, [] (ReverbTank& t) { return 1.0f - t.mix; });
    const Vec cross = perTank (tanks, [] (ReverbTank& t) { return 1.0f - t.separation; });
    Vec wetLeft {}, wetRight {};
    for (int i = 0; i < m; ++i)
    {
        wetLeft = chainStep (left, leftSums[i]);
        wetRight = chainStep (right, rightSums[i]);
        const Vec x = lanes (dry[0][i], dry[1][i], dry[2][i], dry[3][i]);
        const Vec yl = mul (gain, add (mul (wet, wetLeft), mul (dryShare, x)));
        const Vec yr = mul (gain, add (mul (wet, wetRight), mul (dryShare, x)));
        alignas (16) float y[4];
        storeAligned (y, add (yl, mul (cross, yr)));
        for (size_t k = 0; k < 4; ++k)
            out[k][start + i] = y[k];
    }

    scatterChains (tanks, left, right, wetLeft, wetRight);
}

void scatterFilter (const std::array<ReverbTank*, 4>& tanks, ReverbTank::StateVariable ReverbTank::* member, const LaneFilter& f) noexcept
{
    scatter (tanks, f.low, [&] (ReverbTank& t, float x) { (t.*member).low = x; });
    scatter (tanks, f.high, [&] (ReverbTank& t, float x) { (t.*member).high = x; });
    scatter (tanks, f.band, [&] (ReverbTank& t, float x) { (t.*member).band = x; });
    scatter (tanks, f.notch, [&] (ReverbTank& t, float x) { (t.*member).notch = x; });
}

// ReverbTank::processMonoQuad while the four tanks run in step, in chunks of `chunk` samples: each chunk's
// networks in the lanes, then the output filters in the lanes while the tone controls hold still, else
// finishMono (tank, dry, left sums, right sums, out, m) of each tank.
template <int chunk, typename FinishMono>
void processMonoQuad (const std::array<ReverbTank*, 4>& tanks, const std::array<const float*, 4>& in, const std::array<float*, 4>& out,
                      int n, FinishMono&& finishMono) noexcept
{
    for (auto* t : tanks)
        t->applyDiffusionGains();

    auto lines = gatherLines<4> (tanks);
    auto input = gatherFilter (tanks, &ReverbTank::inputFilter1);
    auto leftDamping = gatherFilter (tanks, &ReverbTank::leftDamping);
    auto rightDamping = gatherFilter (tanks, &ReverbTank::rightDamping);
    Vec leftFeedback = perTank (tanks, [] (ReverbTank& t) { return t.leftFeedback; });
    Vec rightFeedback = perTank (tanks, [] (ReverbTank& t) { return t.rightFeedback; });
    const Vec decay = perTank (tanks, [] (ReverbTank& t) { return t.decay; });
    const Vec crossTerm = perTank (tanks, [] (ReverbTank& t) { return t.crossTerm; });

    float dry[4][chunk], left[4][chunk], right[4][chunk];
    Vec leftLanes[chunk], rightLanes[chunk];
    for (int start = 0; start < n; start += chunk)
    {
        const int m = std::min (chunk, n - start);
        for (size_t k = 0; k < 4; ++k)
        {
            std::copy (in[k] + start, in[k] + start + m, dry[k]);
            tanks[k]->prefetchMono (m);
        }

        for (int i = 0; i < m; ++i)
        {
            const Vec o = input.process (lanes (dry[0][i], dry[1][i], dry[2][i], dry[3][i]));
            networkLanes (lines, o, o, crossTerm, decay, leftDamping, rightDamping, leftFeedback, rightFeedback,
                          leftLanes[i], rightLanes[i]);
        }

        // The lanes' states back into their tanks before each finishes its chunk.
        scatterFilter (tanks, &ReverbTank::inputFilter1, input);
        scatterFilter (tanks, &ReverbTank::leftDamping, leftDamping);
        scatterFilter (tanks, &ReverbTank::rightDamping, rightDamping);
        scatter (tanks, leftFeedback, [] (ReverbTank& t, float x) { t.leftFeedback = x; });
        scatter (tanks, rightFeedback, [] (ReverbTank& t, float x) { t.rightFeedback = x; });
        scatterLineIndices (tanks, lines);

        bool toneSteady = true;
        for (auto* t : tanks)
            toneSteady = toneSteady && ! t->tone[0].getToneRamp().isRamping() && ! t->tone[1].getToneRamp().isRamping();
        if (toneSteady)
        {
            finishLanes (tanks, { dry[0], dry[1], dry[2], dry[3] }, leftLanes, rightLanes, out, start, m);
            continue;
        }

        for (int i = 0; i < m; ++i)
        {
            alignas (16) float tl[4], tr[4];
            storeAligned (tl, leftLanes[i]);
            storeAligned (tr, rightLanes[i]);
            for (size_t k = 0; k < 4; ++k)
            {
                left[k][i] = tl[k];
                right[k][i] = tr[k];
            }
        }
        for (size_t k = 0; k < 4; ++k)
            finishMono (*tanks[k], dry[k], left[k], right[k], out[k] + start, m);
    }
}

// ReverbTank::processStereoPairInStep while the two tanks run in step.
void processStereoPairInStep (ReverbTank& a, ReverbTank& b, int n, void* owner, ReverbTank::PairInput input,
                              ReverbTank::PairOutput output) noexcept
{
    a.applyDiffusionGains();
    b.applyDiffusionGains();

    // Up to the diffusers the upper lanes repeat the lower ones (a, b, a, b); the tank halves and the output
    // chains run a's and b's left side in the lower lanes and their right side in the upper ones.
    const std::array<ReverbTank*, 4> tanks { &a, &b, &a, &b };
    auto lines = gatherLines<2> (tanks);
    auto& [early1, early2, predelayLine, diffuser1, diffuser2, diffuser3, diffuser4, la1, ld1, la2, ld2, ra1, rd1, ra2, rd2] = lines;
    auto half = [&] (const LaneLine<2>& left, const LaneLine<2>& right, ReverbTank::Line ReverbTank::* leftLine, ReverbTank::Line ReverbTank::* rightLine)
    {
        HalfLine h;
        h.buffer = { (a.*leftLine).buffer, (b.*leftLine).buffer, (a.*rightLine).buffer, (b.*rightLine).buffer };
        h.length = { left.length, right.length };
        h.index = { left.index, right.index };
        h.taps = { left.taps, right.taps };
        h.gain = lanes ((a.*leftLine).gain, (b.*leftLine).gain, (a.*rightLine).gain, (b.*rightLine).gain);
        return h;
    };
    HalfLine allpass1 = half (la1, ra1, &ReverbTank::leftAllpass1, &ReverbTank::rightAllpass1);
    HalfLine delay1 = half (ld1, rd1, &ReverbTank::leftDelay1, &ReverbTank::rightDelay1);
    HalfLine allpass2 = half (la2, ra2, &ReverbTank::leftAllpass2, &ReverbTank::rightAllpass2);
    HalfLine delay2 = half (ld2, rd2, &ReverbTank::leftDelay2, &ReverbTank::rightDelay2);

    using SV = ReverbTank::StateVariable;
    auto filterOf = [] (SV& f0, SV& f1, SV& f2, SV& f3)
    {
        auto field = [&] (float SV::* f) { return lanes (f0.*f, f1.*f, f2.*f, f3.*f); };
        return LaneFilter { field (&SV::c), field (&SV::q), field (&SV::low), field (&SV::high), field (&SV::band), field (&SV::notch) };
    };
    auto scatterFilterTo = [] (const LaneFilter& lf, SV& f0, SV& f1, SV& f2, SV& f3)
    {
        for (auto [v, f] : { std::pair { lf.low, &SV::low }, { lf.high, &SV::high }, { lf.band, &SV::band }, { lf.notch, &SV::notch } })
        {
            alignas (16) float x[4];
            storeAligned (x, v);
            f0.*f = x[0];
            f1.*f = x[1];
            f2.*f = x[2];
            f3.*f = x[3];
        }
    };
    // Both input filters in one vector: the left inputs' in the lower lanes, the right (silent) inputs' above.
    LaneFilter inputs = filterOf (a.inputFilter1, b.inputFilter1, a.inputFilter2, b.inputFilter2);
    LaneFilter damping = filterOf (a.leftDamping, b.leftDamping, a.rightDamping, b.rightDamping);

    auto sides = [&] (auto get) { return lanes (get (a, 0), get (b, 0), get (a, 1), get (b, 1)); };
    Vec feedback = sides ([] (ReverbTank& t, int side) { return side == 0 ? t.leftFeedback : t.rightFeedback; });
    const Vec decay = perTank (tanks, [] (ReverbTank& t) { return t.decay; });
    const Vec crossTerm = perTank (tanks, [] (ReverbTank& t) { return t.crossTerm; });
    const LaneSides chainSides { { { &a, 0 }, { &b, 0 }, { &a, 1 }, { &b, 1 } } };
    Chain chain = gatherChain (chainSides);
    const Vec gain = perTank (tanks, [] (ReverbTank& t) { return t.outputGain; });
    const Vec wet = perTank (tanks, [] (ReverbTank& t) { return t.mix; });
    const Vec dryShare = perTank (tanks, [] (ReverbTank& t) { return 1.0f - t.mix; });
    const Vec cross = perTank (tanks, [] (ReverbTank& t) { return 1.0f - t.separation; });

    Vec wetSides {};
    for (int i = 0; i < n; ++i)
    {
        float inA = 0.0f, inB = 0.0f;
        input (owner, i, inA, inB);
        const Vec dry = lanes (inA, inB, 0.0f, 0.0f); // the right inputs are silent
        const Vec o = inputs.process (dry);
        const Vec o1 = lowHalves (o, o);
        const Vec o2 = highHalves (o, o);

        const Vec d = diffuseLanes (lines, o1, o2, crossTerm);

        // Each half takes the other's feedback (ReverbTank::runHalves).
        const Vec h = delay2.delay (allpass2.allpass (damping.process (delay1.delay (allpass1.allpass (add (d, swapHalves (feedback)))))));
        feedback = mul (h, decay);

        // ReverbTank::plateLeft beside plateRight: three taps added and four taken, left to right.
        Vec sum = add (add (tapPair (delay1, 1, 1, delay1, 0, 2), tapPair (delay1, 1, 0, delay1, 0, 1)),
                                 tapPair (delay2, 1, 0, delay2, 0, 1));
        sum = sub (sum, tapPair (allpass2, 1, 0, allpass2, 0, 1));
        sum = sub (sum, tapPair (delay1, 0, 0, delay1, 1, 2));
        sum = sub (sum, tapPair (allpass2, 0, 0, allpass2, 1, 1));
        sum = sub (sum, tapPair (delay2, 0, 0, delay2, 1, 1));
        sum = mul (splat (0.6f), sum);

        wetSides = chainStep (chain, sum);
        const Vec y = mul (gain, add (mul (wet, wetSides), mul (dryShare, dry)));
        alignas (16) float out[4];
        storeAligned (out, add (y, mul (cross, swapHalves (y))));
        output (owner, i, out[0], out[2], out[1], out[3]);
    }

    scatterFilterTo (inputs, a.inputFilter1, b.inputFilter1, a.inputFilter2, b.inputFilter2);
    scatterFilterTo (damping, a.leftDamping, b.leftDamping, a.rightDamping, b.rightDamping);
    alignas (16) float f[4];
    storeAligned (f, feedback);
    a.leftFeedback = f[0];
    b.leftFeedback = f[1];
    a.rightFeedback = f[2];
    b.rightFeedback = f[3];
    for (auto [h, left, right] : { std::tuple { &allpass1, &la1, &ra1 }, { &delay1, &ld1, &rd1 }, { &allpass2, &la2, &ra2 }, { &delay2, &ld2, &rd2 } })
    {
        left->index = h->index[0];
        right->index = h->index[1];
    }
    scatterLineIndices (tanks, lines);
    if (n > 0)
        scatterChain (chainSides, chain, wetSides);
}
#endif
