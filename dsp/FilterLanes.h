#pragma once

// The filter's sections in pairs, one section in each lane of SSE2 vectors of doubles (the filters' block loop
// in Filter.cpp): each lane runs its section's arithmetic in the same order, so the outputs are those of
// processSample to the bit, with half the instructions. Every loop rounds to float where the sample step does.

#include "dsp/BiquadSections.h"
#include "dsp/simd/FloatVectors.h"

#include <array>
#include <utility>

#if defined(__x86_64__)
namespace ModellingDSP::BrastokDSP::lanes
{
using namespace vandrel::simd::sse2Double;
namespace doubles = vandrel::simd::sse2Double;
namespace floats = vandrel::simd::sse2;

inline Vec pack (double a, double b) noexcept { return doubles::lanes (a, b); }
inline double lane0 (Vec v) noexcept { return firstLane (v); }
inline double lane1 (Vec v) noexcept { return firstLane (interleaveHigh (v, v)); }

// *a and *b in lanes 0 and 1 of a float vector.
inline floats::Vec loadFloats (const float* a, const float* b) noexcept
{
    return floats::interleaveLow (floats::loadScalar (a), floats::loadScalar (b));
}

// Lanes 0 and 1 of y to *a and *b.
inline void storeFloats (floats::Vec y, float* a, float* b) noexcept
{
    floats::storeScalar (a, y);
    floats::storeScalar (b, floats::broadcastLane<1> (y));
}

template <typename Step>
void runLanes (const float* inA, float* outA, const float* inB, float* outB, int n, Step&& step) noexcept
{
    for (int i = 0; i < n; ++i)
        storeFloats (toFloat (step (floats::toDoubleLow (loadFloats (inA + i, inB + i)))), outA + i, outB + i);
}

// A pair of sections held in the two lanes: step runs each lane's own arithmetic in its order, store
// writes the state back.
struct IirLanes
{
    IirLanes (const TransposedBiquad& a, const TransposedBiquad& b) noexcept
        : b0 (pack (a.b0, b.b0)), b1 (pack (a.b1, b.b1)), b2 (pack (a.b2, b.b2)), a1 (pack (a.a1, b.a1)),
          a2 (pack (a.a2, b.a2)), s1 (pack (a.s1, b.s1)), s2 (pack (a.s2, b.s2)) {}

    Vec step (Vec x) noexcept
    {
        const Vec y = add (mul (b0, x), s1);
        s1 = add (sub (mul (b1, x), mul (a1, y)), s2);
        s2 = sub (mul (b2, x), mul (a2, y));
        return y;
    }

    void store (TransposedBiquad& a, TransposedBiquad& b) const noexcept
    {
        a.s1 = lane0 (s1), b.s1 = lane1 (s1);
        a.s2 = lane0 (s2), b.s2 = lane1 (s2);
    }

    Vec b0, b1, b2, a1, a2, s1, s2;
};

struct SvfLanes
{
    SvfLanes (const StateVariableSection& a, const StateVariableSection& b) noexcept
        : a1 (pack (a.a1, b.a1)), a2 (pack (a.a2, b.a2)), a3 (pack (a.a3, b.a3)), m0 (pack (a.m0, b.m0)),
          m1 (pack (a.m1, b.m1)), m2 (pack (a.m2, b.m2)), ic1 (pack (a.ic1eq, b.ic1eq)), ic2 (pack (a.ic2eq, b.ic2eq)) {}

    Vec step (Vec x) noexcept
    {
        const Vec two = splat (2.0);
        const Vec h = sub (x, ic2);
        const Vec band = add (mul (a1, ic1), mul (a2, h));
        const Vec low = add (add (ic2, mul (a2, ic1)), mul (a3, h));
        ic1 = sub (mul (two, band), ic1);
        ic2 = sub (mul (two, low), ic2);
        return add (add (mul (m0, x), mul (m1, band)), mul (m2, low));
    }

    void store (StateVariableSection& a, StateVariableSection& b) const noexcept
    {
        a.ic1eq = lane0 (ic1), b.ic1eq = lane1 (ic1);
        a.ic2eq = lane0 (ic2), b.ic2eq = lane1 (ic2);
    }

    Vec a1, a2, a3, m0, m1, m2, ic1, ic2;
};

struct DirectLanes
{
    DirectLanes (const BiquadSection& a, const BiquadSection& b) noexcept
        : b0 (pack (a.b0, b.b0)), b1 (pack (a.b1, b.b1)), b2 (pack (a.b2, b.b2)), a1 (pack (a.a1, b.a1)),
          a2 (pack (a.a2, b.a2)), x1 (pack (a.x1, b.x1)), x2 (pack (a.x2, b.x2)), y1 (pack (a.y1, b.y1)), y2 (pack (a.y2, b.y2)) {}

    Vec step (Vec x) noexcept
    {
        const Vec y = sub (sub (add (add (mul (b0, x), mul (b1, x1)), mul (b2, x2)), mul (a1, y1)), mul (a2, y2));
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }

    void store (BiquadSection& a, BiquadSection& b) const noexcept
    {
        a.x1 = lane0 (x1), b.x1 = lane1 (x1), a.x2 = lane0 (x2), b.x2 = lane1 (x2);
        a.y1 = lane0 (y1), b.y1 = lane1 (y1), a.y2 = lane0 (y2), b.y2 = lane1 (y2);
    }

    Vec b0, b1, b2, a1, a2, x1, x2, y1, y2;
};

IirLanes lanesOf (TransposedBiquad*);
SvfLanes lanesOf (StateVariableSection*);
DirectLanes lanesOf (BiquadSection*);
template <typename Section>
using Lanes = decltype (lanesOf (static_cast<Section*> (nullptr)));

template <typename Section>
void runPacked (Section& a, Section& b, const float* inA, float* outA, const float* inB, float* outB, int n) noexcept
{
    Lanes<Section> lanes (a, b);
    runLanes (inA, outA, inB, outB, n, [&] (Vec x) { return lanes.step (x); });
    lanes.store (a, b);
}

// Two pairs on the same two inputs in one loop: their recursions are independent, so they overlap.
template <typename First, typename Second>
void runTwoPacked (First& a, First& b, Second& c, Second& d, const float* inA, const float* inB, float* outA,
                   float* outB, float* outC, float* outD, int n) noexcept
{
    Lanes<First> first (a, b);
    Lanes<Second> second (c, d);
    for (int i = 0; i < n; ++i)
    {
        const Vec x = floats::toDoubleLow (loadFloats (inA + i, inB + i));
        const floats::Vec y = toFloat (first.step (x));
        const floats::Vec z = toFloat (second.step (x));
        storeFloats (y, outA + i, outB + i);
        storeFloats (z, outC + i, outD + i);
    }
    first.store (a, b);
    second.store (c, d);
}

// N pairs in series, each output rounded to float on its way into the next pair.
template <int N>
void runSeries (TransposedBiquad* const* a, TransposedBiquad* const* b, const float* inLeft, const float* inRight,
                float* outLeft, float* outRight, int n) noexcept
{
    auto lanes = [&]<size_t... K> (std::index_sequence<K...>) {
        return std::array<IirLanes, N> { IirLanes (*a[K], *b[K])... };
    }(std::make_index_sequence<N> {});
    for (int i = 0; i < n; ++i)
    {
        floats::Vec x = loadFloats (inLeft + i, inRight + i);
        for (int k = 0; k < N; ++k)
            x = toFloat (lanes[k].step (floats::toDoubleLow (x)));
        storeFloats (x, outLeft + i, outRight + i);
    }
    for (int k = 0; k < N; ++k)
        lanes[k].store (*a[k], *b[k]);
}

template <typename Section>
void runThreeThenTwo (Section* const* a, Section* const* b, const float* inLeft, const float* inRight,
                      float* const* outLeft, float* const* outRight, int n) noexcept
{
    const auto lanesAt = [&] (int k) { return Lanes<Section> (*a[k], *b[k]); };
    Lanes<Section> l0 = lanesAt (0), l1 = lanesAt (1), l2 = lanesAt (2), l3 = lanesAt (3), l4 = lanesAt (4);
    float *out0 = outLeft[0], *out1 = outLeft[1], *out2 = outLeft[2], *out3 = outLeft[3], *out4 = outLeft[4];
    float *right0 = outRight[0], *right1 = outRight[1], *right2 = outRight[2], *right3 = outRight[3], *right4 = outRight[4];
    const auto store = [] (floats::Vec y, float* left, float* right) noexcept
    {
        floats::storeScalar (left, y);
        floats::storeScalar (right, floats::broadcastLane<1> (y));
    };
    for (int i = 0; i < n; ++i)
    {
        const Vec x = floats::toDoubleLow (floats::interleaveLow (floats::loadScalar (inLeft + i), floats::loadScalar (inRight + i)));
        const floats::Vec y2 = toFloat (l2.step (x));
        const Vec z = floats::toDoubleLow (y2);
        store (toFloat (l0.step (x)), out0 + i, right0 + i);
        store (toFloat (l1.step (x)), out1 + i, right1 + i);
        store (y2, out2 + i, right2 + i);
        store (toFloat (l3.step (z)), out3 + i, right3 + i);
        store (toFloat (l4.step (z)), out4 + i, right4 + i);
    }
    for (int k = 0; k < 5; ++k)
    {
        const Lanes<Section>* lanes[] = { &l0, &l1, &l2, &l3, &l4 };
        lanes[k]->store (*a[k], *b[k]);
    }
}

// Two pairs in series in one loop, the first pair's output rounded to float on its way into the second.
template <typename First, typename Second>
void runSeriesPacked (First& a, First& b, Second& c, Second& d, const float* inA, const float* inB, float* outA,
                      float* outB, int n) noexcept
{
    Lanes<First> first (a, b);
    Lanes<Second> second (c, d);
    runLanes (inA, outA, inB, outB, n, [&] (Vec x) { return second.step (floats::toDoubleLow (toFloat (first.step (x)))); });
    first.store (a, b);
    second.store (c, d);
}
} // namespace ModellingDSP::BrastokDSP::lanes
#endif
