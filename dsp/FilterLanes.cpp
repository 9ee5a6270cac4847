// The filters' vector half: pairs of sections, one section in each lane of SSE2 vectors of doubles, each lane
// running its section's own step (dsp/BiquadStep.h) in its order, so the outputs are those of processSample to
// the bit with half the instructions; every loop rounds to float where the sample step does. Here is the part
// of the filters' block loop (FilterLoop, dsp/FilterLoop.h) that packs pairs: a pair stage, and the shapes of
// several pair stages that run in one pass. The lanes (below, for SSE2 through the vector layer's
// dsp/simd/ForEachSet.h) run where the path has SSE2.

#if ! defined(VANDREL_SIMD_SET)
#include "dsp/Filter.h"
#include "dsp/FilterLoop.h"

#include "dsp/BiquadStep.h"
#include "dsp/simd/FloatVectors.h"
#include "dsp/simd/SimdPath.h"

#include <array>
#include <type_traits>
#include <utility>

namespace ModellingDSP::BrastokDSP
{
namespace
{
#define VANDREL_SIMD_KERNELS "dsp/FilterLanes.cpp"
#define VANDREL_SIMD_SETS VANDREL_SIMD_SSE2_SET
#include "dsp/simd/ForEachSet.h"
} // namespace

template <typename F>
void FilterLoop::withSections (Filter& a, Filter& b, int realisation, F&& f) noexcept
{
    switch (realisation)
    {
        case 0: f (a.directForm, b.directForm); break;
        case 1: f (a.svf, b.svf); break;
        default: f (a.iir, b.iir); break;
    }
}

template <typename Section>
Section& FilterLoop::sectionOf (Filter& f) noexcept
{
    if constexpr (std::is_same_v<Section, BiquadSection>)
        return f.directForm;
    else if constexpr (std::is_same_v<Section, StateVariableSection>)
        return f.svf;
    else
        return f.iir;
}

template <typename Section>
void FilterLoop::runSections (Section& a, Section& b, const float* inA, float* outA, const float* inB, float* outB, int n) noexcept
{
#if defined(__x86_64__)
    if (vandrel::simd::onSse2OrAbove())
        return sse2::runPacked (a, b, inA, outA, inB, outB, n);
#endif
    auto s = a, t = b;
    for (int i = 0; i < n; ++i)
    {
        outA[i] = (float) s.processSample (inA[i]);
        outB[i] = (float) t.processSample (inB[i]);
    }
    a = s;
    b = t;
}

void FilterLoop::runPair (Filter& a, Filter& b, const float* inA, float* outA, const float* inB, float* outB, int n) noexcept
{
    const int realisation = a.getRealisation();
    if (a.gainRamp.isRamping() || b.gainRamp.isRamping() || realisation != b.getRealisation())
    {
        runOne (a, inA, outA, n);
        runOne (b, inB, outB, n);
        return;
    }

    withSections (a, b, realisation, [&] (auto& first, auto& second) { runSections (first, second, inA, outA, inB, outB, n); });
}

// Several pair stages in one pass where their shape has a packed loop: a series (up to maxSeries of the
// framework's form, or two of any realisation), two pairs on the inputs, or three pairs on the inputs then
// two on the third's outputs (all of one realisation). Each gives what the stages give one after the other,
// to the bit; false when the stages have none of these shapes, or one ramps or a pair mixes realisations.
bool FilterLoop::runPacked (const float* inLeft, const float* inRight, std::span<const FilterStage> stages, int n) noexcept
{
#if defined(__x86_64__)
    const int count = (int) stages.size();
    // Up to maxSeries stages in series, or three pairs then two.
    if (count < 2 || count > std::max (maxSeries, 5) || inRight == nullptr || ! vandrel::simd::onSse2OrAbove())
        return false;

    const int realisation = stages[0].left->getRealisation();
    bool oneRealisation = true;
    bool series = true;
    for (int k = 0; k < count; ++k)
    {
        const FilterStage& s = stages[(size_t) k];
        if (s.right == nullptr || s.outRight == nullptr || s.left->gainRamp.isRamping() || s.right->gainRamp.isRamping())
            return false;
        const int own = s.left->getRealisation();
        if (own != s.right->getRealisation())
            return false;
        // Three or more stages in series have a packed loop only in the framework's form: the first stage that
        // is not one ends the search (a filter bank's mixed series, every block).
        if (count > 2 && count <= maxSeries && (own != 2 || s.from != k - 1))
            return false;
        oneRealisation = oneRealisation && own == realisation;
        series = series && s.from == k - 1 && s.outLeft == stages[0].outLeft && s.outRight == stages[0].outRight;
    }
    const auto at = [&] (int k) -> const FilterStage& { return stages[(size_t) k]; };
    // A pass reads every input before it writes: no stage may overwrite what another stage of it reads.
    const auto keeps = [] (const FilterStage& s, const float* l, const float* r)
    {
        return s.outLeft != l && s.outLeft != r && s.outRight != l && s.outRight != r;
    };

    if (series && (count == 2 || (oneRealisation && realisation == 2 && count <= maxSeries)))
    {
        if (count == 2 && ! (oneRealisation && realisation == 2))
        {
            withSections (*at (0).left, *at (0).right, at (0).left->getRealisation(), [&] (auto& a, auto& b) {
                withSections (*at (1).left, *at (1).right, at (1).left->getRealisation(), [&] (auto& c, auto& d) {
                    sse2::runSeriesPacked (a, b, c, d, inLeft, inRight, at (0).outLeft, at (0).outRight, n);
                });
            });
            return true;
        }
        TransposedBiquad* sectionsA[maxSeries];
        TransposedBiquad* sectionsB[maxSeries];
        for (int k = 0; k < count; ++k)
        {
            sectionsA[k] = &at (k).left->iir;
            sectionsB[k] = &at (k).right->iir;
        }
        if (count == 2)
            sse2::runSeries<2> (sectionsA, sectionsB, inLeft, inRight, at (0).outLeft, at (0).outRight, n);
        else if (count == 3)
            sse2::runSeries<3> (sectionsA, sectionsB, inLeft, inRight, at (0).outLeft, at (0).outRight, n);
        else
            sse2::runSeries<4> (sectionsA, sectionsB, inLeft, inRight, at (0).outLeft, at (0).outRight, n);
        return true;
    }

    if (count == 2 && at (0).from == FilterStage::inputs && at (1).from == FilterStage::inputs && keeps (at (0), inLeft, inRight))
    {
        withSections (*at (0).left, *at (0).right, at (0).left->getRealisation(), [&] (auto& a, auto& b) {
            withSections (*at (1).left, *at (1).right, at (1).left->getRealisation(), [&] (auto& c, auto& d) {
                sse2::runTwoPacked (a, b, c, d, inLeft, inRight, at (0).outLeft, at (0).outRight, at (1).outLeft,
                                     at (1).outRight, n);
            });
        });
        return true;
    }

    constexpr int threeThenTwoFrom[] = { FilterStage::inputs, FilterStage::inputs, FilterStage::inputs, 2, 2 };
    bool threeThenTwo = count == 5 && oneRealisation && keeps (at (0), inLeft, inRight) && keeps (at (1), inLeft, inRight)
                     && keeps (at (3), at (2).outLeft, at (2).outRight);
    for (int k = 0; k < 5 && threeThenTwo; ++k)
        threeThenTwo = at (k).from == threeThenTwoFrom[k];
    if (threeThenTwo)
    {
        const auto runFive = [&] (auto* realisationTag)
        {
            using Section = std::remove_pointer_t<decltype (realisationTag)>;
            Section* sectionsA[5];
            Section* sectionsB[5];
            float* outLeft[5];
            float* outRight[5];
            for (int k = 0; k < 5; ++k)
            {
                sectionsA[k] = &sectionOf<Section> (*at (k).left);
                sectionsB[k] = &sectionOf<Section> (*at (k).right);
                outLeft[k] = at (k).outLeft;
                outRight[k] = at (k).outRight;
            }
            sse2::runThreeThenTwo<Section> (sectionsA, sectionsB, inLeft, inRight, outLeft, outRight, n);
        };
        switch (realisation)
        {
            case 0: runFive (static_cast<BiquadSection*> (nullptr)); break;
            case 1: runFive (static_cast<StateVariableSection*> (nullptr)); break;
            default: runFive (static_cast<TransposedBiquad*> (nullptr)); break;
        }
        return true;
    }
#else
    juce::ignoreUnused (inLeft, inRight, stages, n);
#endif
    return false;
}
} // namespace ModellingDSP::BrastokDSP

#else
// ---------------------------------------------------------------------------------------------------------
// The lanes, for SSE2: pairs of sections in vectors of two doubles.

inline doubles::Vec pack (double a, double b) noexcept { return doubles::lanes (a, b); }
inline double lane0 (doubles::Vec v) noexcept { return doubles::firstLane (v); }
inline double lane1 (doubles::Vec v) noexcept { return doubles::firstLane (doubles::interleaveHigh (v, v)); }

// *a and *b in lanes 0 and 1 of a float vector.
inline Vec loadFloats (const float* a, const float* b) noexcept
{
    return interleaveLow (loadScalar (a), loadScalar (b));
}

// Lanes 0 and 1 of y to *a and *b.
inline void storeFloats (Vec y, float* a, float* b) noexcept
{
    storeScalar (a, y);
    storeScalar (b, broadcastLane<1> (y));
}

template <typename Step>
void runLanes (const float* inA, float* outA, const float* inB, float* outB, int n, Step&& step) noexcept
{
    for (int i = 0; i < n; ++i)
        storeFloats (doubles::toFloat (step (toDoubleLow (loadFloats (inA + i, inB + i)))), outA + i, outB + i);
}

// A pair of sections held in the two lanes: step runs each lane's own arithmetic in its order, store
// writes the state back.
struct IirLanes
{
    IirLanes (const TransposedBiquad& a, const TransposedBiquad& b) noexcept
        : b0 (pack (a.b0, b.b0)), b1 (pack (a.b1, b.b1)), b2 (pack (a.b2, b.b2)), a1 (pack (a.a1, b.a1)),
          a2 (pack (a.a2, b.a2)), s1 (pack (a.s1, b.s1)), s2 (pack (a.s2, b.s2)) {}

    doubles::Vec step (doubles::Vec x) noexcept { return transposedStep (*this, x); }

    void store (TransposedBiquad& a, TransposedBiquad& b) const noexcept
    {
        a.s1 = lane0 (s1), b.s1 = lane1 (s1);
        a.s2 = lane0 (s2), b.s2 = lane1 (s2);
    }

    doubles::Vec b0, b1, b2, a1, a2, s1, s2;
};

struct SvfLanes
{
    SvfLanes (const StateVariableSection& a, const StateVariableSection& b) noexcept
        : a1 (pack (a.a1, b.a1)), a2 (pack (a.a2, b.a2)), a3 (pack (a.a3, b.a3)), m0 (pack (a.m0, b.m0)),
          m1 (pack (a.m1, b.m1)), m2 (pack (a.m2, b.m2)), ic1eq (pack (a.ic1eq, b.ic1eq)), ic2eq (pack (a.ic2eq, b.ic2eq)) {}

    doubles::Vec step (doubles::Vec x) noexcept { return stateVariableStep (*this, x); }

    void store (StateVariableSection& a, StateVariableSection& b) const noexcept
    {
        a.ic1eq = lane0 (ic1eq), b.ic1eq = lane1 (ic1eq);
        a.ic2eq = lane0 (ic2eq), b.ic2eq = lane1 (ic2eq);
    }

    doubles::Vec a1, a2, a3, m0, m1, m2, ic1eq, ic2eq;
};

struct DirectLanes
{
    DirectLanes (const BiquadSection& a, const BiquadSection& b) noexcept
        : b0 (pack (a.b0, b.b0)), b1 (pack (a.b1, b.b1)), b2 (pack (a.b2, b.b2)), a1 (pack (a.a1, b.a1)),
          a2 (pack (a.a2, b.a2)), x1 (pack (a.x1, b.x1)), x2 (pack (a.x2, b.x2)), y1 (pack (a.y1, b.y1)), y2 (pack (a.y2, b.y2)) {}

    doubles::Vec step (doubles::Vec x) noexcept { return directFormStep (*this, x); }

    void store (BiquadSection& a, BiquadSection& b) const noexcept
    {
        a.x1 = lane0 (x1), b.x1 = lane1 (x1), a.x2 = lane0 (x2), b.x2 = lane1 (x2);
        a.y1 = lane0 (y1), b.y1 = lane1 (y1), a.y2 = lane0 (y2), b.y2 = lane1 (y2);
    }

    doubles::Vec b0, b1, b2, a1, a2, x1, x2, y1, y2;
};

// The lanes of each kind of section.
template <typename Section>
struct LanesOf;
template <>
struct LanesOf<TransposedBiquad>
{
    using Type = IirLanes;
};
template <>
struct LanesOf<StateVariableSection>
{
    using Type = SvfLanes;
};
template <>
struct LanesOf<BiquadSection>
{
    using Type = DirectLanes;
};
template <typename Section>
using Lanes = typename LanesOf<Section>::Type;

template <typename Section>
void runPacked (Section& a, Section& b, const float* inA, float* outA, const float* inB, float* outB, int n) noexcept
{
    Lanes<Section> lanes (a, b);
    runLanes (inA, outA, inB, outB, n, [&] (doubles::Vec x) { return lanes.step (x); });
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
        const doubles::Vec x = toDoubleLow (loadFloats (inA + i, inB + i));
        const Vec y = doubles::toFloat (first.step (x));
        const Vec z = doubles::toFloat (second.step (x));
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
        Vec x = loadFloats (inLeft + i, inRight + i);
        for (int k = 0; k < N; ++k)
            x = doubles::toFloat (lanes[k].step (toDoubleLow (x)));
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
    const auto store = [] (Vec y, float* left, float* right) noexcept
    {
        storeScalar (left, y);
        storeScalar (right, broadcastLane<1> (y));
    };
    for (int i = 0; i < n; ++i)
    {
        const doubles::Vec x = toDoubleLow (interleaveLow (loadScalar (inLeft + i), loadScalar (inRight + i)));
        const Vec y2 = doubles::toFloat (l2.step (x));
        const doubles::Vec z = toDoubleLow (y2);
        store (doubles::toFloat (l0.step (x)), out0 + i, right0 + i);
        store (doubles::toFloat (l1.step (x)), out1 + i, right1 + i);
        store (y2, out2 + i, right2 + i);
        store (doubles::toFloat (l3.step (z)), out3 + i, right3 + i);
        store (doubles::toFloat (l4.step (z)), out4 + i, right4 + i);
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
    runLanes (inA, outA, inB, outB, n, [&] (doubles::Vec x) { return second.step (toDoubleLow (doubles::toFloat (first.step (x)))); });
    first.store (a, b);
    second.store (c, d);
}
#endif
