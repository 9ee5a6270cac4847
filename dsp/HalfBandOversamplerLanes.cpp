// The half-band oversampler's pair chains (HalfBandOversampler::PairChain up and down): the four lanes L, L',
// R, R' of one SSE2 vector through every all-pass section where the path has SSE2 (the lanes below, through the
// vector layer's dsp/simd/ForEachSet.h), the same arithmetic lane by lane on the plain path (the same bits).

#if ! defined(VANDREL_SIMD_SET)
#include "dsp/HalfBandOversampler.h"

#include "dsp/simd/FloatVectors.h"
#include "dsp/simd/SimdPath.h"

namespace ModellingDSP::BrastokDSP
{
namespace
{
template <int N>
inline void runSections (const float (*a)[4], float (*x1)[4], float (*y1)[4], float* v) noexcept
{
    constexpr int numPairs = (N + 1) / 2;
    for (int k = 0; k < numPairs; ++k)
        for (int l = 0; l < 4; ++l)
        {
            const float y = a[k][l] * (v[l] - y1[k][l]) + x1[k][l];
            x1[k][l] = v[l];
            y1[k][l] = y;
            if ((N & 1) == 0 || k < numPairs - 1 || (l & 1) == 0)
                v[l] = y;
        }
}

#define VANDREL_SIMD_KERNELS "dsp/HalfBandOversamplerLanes.cpp"
#define VANDREL_SIMD_SETS VANDREL_SIMD_SSE2_SET
#include "dsp/simd/ForEachSet.h"
} // namespace

template <int N>
void HalfBandOversampler::PairChain<N>::up (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
#if defined(__x86_64__)
    if (vandrel::simd::onSse2OrAbove())
        return sse2::up<N> (a, x1, y1, inL, inR, outL, outR, n);
#endif
    for (int i = 0; i < n; ++i)
    {
        float v[4] = { inL[i], inL[i], inR[i], inR[i] };
        runSections<N> (a, x1, y1, v);
        outL[2 * i] = v[0];
        outL[2 * i + 1] = v[1];
        outR[2 * i] = v[2];
        outR[2 * i + 1] = v[3];
    }
}

template <int N>
void HalfBandOversampler::PairChain<N>::down (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
#if defined(__x86_64__)
    if (vandrel::simd::onSse2OrAbove())
        return sse2::down<N> (a, x1, y1, inL, inR, outL, outR, n);
#endif
    for (int i = 0; i < n; ++i)
    {
        float v[4] = { inL[2 * i + 1], inL[2 * i], inR[2 * i + 1], inR[2 * i] };
        runSections<N> (a, x1, y1, v);
        outL[i] = 0.5f * (v[0] + v[1]);
        outR[i] = 0.5f * (v[2] + v[3]);
    }
}

template struct HalfBandOversampler::PairChain<HalfBandOversampler::numFirstStageCoefficients>;
template struct HalfBandOversampler::PairChain<HalfBandOversampler::numLaterStageCoefficients>;
} // namespace ModellingDSP::BrastokDSP

#else
// ---------------------------------------------------------------------------------------------------------
// The lanes, for SSE2.

// A PairChain's sections for one run. A short chain (the later stages) holds its coefficients and states in
// registers through the run: the samples may alias the chain's floats, which would otherwise put a store and
// a load on each section's recursion. The first stage's seven pairs would not fit: they stay in the chain.
template <int N>
struct Lanes
{
    static constexpr int numPairs = (N + 1) / 2;
    static constexpr bool held = numPairs <= 4;

    const float (*ca)[4];
    float (*cx1)[4];
    float (*cy1)[4];
    Vec a[numPairs], x1[numPairs], y1[numPairs];
    // Path A lanes (0 and 2) take an odd chain's last section, path B lanes pass.
    const Mask pathA = greater (lanes (1.0f, 0.0f, 1.0f, 0.0f), splat (0.0f));

    Lanes (const float (*chainA)[4], float (*chainX1)[4], float (*chainY1)[4]) noexcept
        : ca (chainA), cx1 (chainX1), cy1 (chainY1)
    {
        if constexpr (held)
            for (int k = 0; k < numPairs; ++k)
            {
                a[k] = loadAligned (ca[k]);
                x1[k] = loadAligned (cx1[k]);
                y1[k] = loadAligned (cy1[k]);
            }
    }

    ~Lanes()
    {
        if constexpr (held)
            for (int k = 0; k < numPairs; ++k)
            {
                storeAligned (cx1[k], x1[k]);
                storeAligned (cy1[k], y1[k]);
            }
    }

    Lanes (const Lanes&) = delete;
    Lanes& operator= (const Lanes&) = delete;

    // Every section on one four-lane sample.
    Vec run (Vec v) noexcept
    {
        for (int k = 0; k < numPairs; ++k)
        {
            Vec y;
            if constexpr (held)
            {
                y = add (mul (a[k], sub (v, y1[k])), x1[k]);
                x1[k] = v;
                y1[k] = y;
            }
            else
            {
                y = add (mul (loadAligned (ca[k]), sub (v, loadAligned (cy1[k]))), loadAligned (cx1[k]));
                storeAligned (cx1[k], v);
                storeAligned (cy1[k], y);
            }
            v = (N & 1) != 0 && k == numPairs - 1 ? select (pathA, y, v) : y;
        }
        return v;
    }
};

// PairChain::up: L L R R through the sections, path A's output first.
template <int N>
void up (const float (*a)[4], float (*x1)[4], float (*y1)[4], const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    Lanes<N> lanes (a, x1, y1);
    for (int i = 0; i < n; ++i)
    {
        const Vec t = interleaveLow (loadScalar (inL + i), loadScalar (inR + i));
        const Vec v = lanes.run (interleaveLow (t, t)); // L L R R
        storeHalves (outL + 2 * i, outR + 2 * i, v);
    }
}

// PairChain::down: L0 L1 R0 R1 to L1 L0 R1 R0 (path A takes the later sample), then each side's mean.
template <int N>
void down (const float (*a)[4], float (*x1)[4], float (*y1)[4], const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    const Vec half = splat (0.5f);
    Lanes<N> lanes (a, x1, y1);
    for (int i = 0; i < n; ++i)
    {
        // L0 L1 R0 R1 to L1 L0 R1 R0: path A takes the later sample.
        const Vec v = lanes.run (swapNeighbours (loadHalves (inL + 2 * i, inR + 2 * i)));
        const Vec r = mul (half, add (v, swapNeighbours (v)));
        outL[i] = firstLane (r);
        outR[i] = firstLane (highHalves (r, r));
    }
}
#endif
