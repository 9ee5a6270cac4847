#include "dsp/simd/VectorTanh.h"
#include "dsp/simd/SimdPath.h"
#include "dsp/simd/VectorMap.h"
#include "dsp/OnePoleSectionStep.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <vector>

namespace
{
// Float patterns across the whole range of both signs (signalling and quiet NaN, denormals included), then a
// table that reaches every branch (tiny, the polynomial and its switch at 0.625, the exponential, the flat end
// from 9.1, the clamp at 10, +-0, NaN, +-inf), each entry in every lane of a group of four and
// of eight (an odd count, laid down eight times), then a ragged tail.
std::vector<float> everyBranchInEveryLane()
{
    std::vector<float> x;
    for (std::uint32_t bits = 0; bits < 0x7fc00000u; bits += 4999u)
        for (const std::uint32_t sign : { 0u, 0x80000000u })
            x.push_back (std::bit_cast<float> (bits | sign));

    constexpr float inf = std::numeric_limits<float>::infinity();
    const float table[] = { 1.0e-40f, -1.0e-30f, 0x1.fffffep-14f, 0x1p-13f, -3.0e-4f, 0.3f, -0.6249999f, 0.625f,
                            -0.625f, 1.0f, -2.5f, 5.0f, 8.99f, 9.0999994f, 9.1f, 9.499999f, 9.5f, -9.5f, 9.9999f, 10.0f, -40.0f, 1.0e30f,
                            0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                            inf, -inf, 0.3467f };
    static_assert (std::size (table) % 2 == 1);
    while (x.size() % 8 != 0)
        x.push_back (0.1f);
    for (int round = 0; round < 8; ++round)
        x.insert (x.end(), std::begin (table), std::end (table));
    while (x.size() % 8 != 7)
        x.push_back (-0.2f);
    return x;
}
} // namespace

// Within 1.5 float steps of the true tanh over a dense sweep of [-20, 20] (both tails included), odd,
// exactly +-1 from 9.1 on and at +-infinity, -0 kept, NaN passed: one sample and each path of the block form.
TEST (FastTanh, StatedAccuracyOnEveryPath)
{
    using ModellingDSP::BrastokDSP::tanhFloat;
    using ModellingDSP::BrastokDSP::tanhFloatBlock;
    using vandrel::simd::SimdPath;
    constexpr float inf = std::numeric_limits<float>::infinity();

    // The sweep, then the edges: an odd count, so the block forms' tails run too.
    std::vector<float> x;
    for (int i = -200000; i <= 200000; ++i)
        x.push_back ((float) i * 1.0e-4f);
    const float edges[] = { 0.0f, -0.0f, 1.0e-40f, 0x1p-13f, 0.6249999f, 0.625f, 9.0999994f, 9.1f, -9.1f, 1.0e30f, inf, -inf,
                            std::numeric_limits<float>::quiet_NaN() };
    x.insert (x.end(), std::begin (edges), std::end (edges));
    std::vector<float> negated (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        negated[i] = -x[i];

    struct Form
    {
        const char* name;
        std::function<void (const std::vector<float>&, std::vector<float>&)> run;
    };
    const auto block = [] (SimdPath path) {
        return [path] (const std::vector<float>& in, std::vector<float>& out) { tanhFloatBlock (in.data(), out.data(), (int) in.size(), path); };
    };
    const Form forms[] = { { "tanhFloat", [] (const std::vector<float>& in, std::vector<float>& out) {
                               for (size_t i = 0; i < in.size(); ++i)
                                   out[i] = tanhFloat (in[i]);
                           } },
                           { "block, plain", block (SimdPath::plain) },
                           { "block, SSE2", block (SimdPath::sse2) },
                           { "block, AVX2", block (SimdPath::avx2) } };

    for (const auto& form : forms)
    {
        SCOPED_TRACE (form.name);
        std::vector<float> y (x.size()), yNegated (x.size());
        form.run (x, y);
        form.run (negated, yNegated);

        double worst = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            if (std::isnan (x[i]))
            {
                EXPECT_TRUE (std::isnan (y[i]));
                continue;
            }
            ASSERT_EQ (std::bit_cast<std::uint32_t> (yNegated[i]), std::bit_cast<std::uint32_t> (-y[i])) << "odd at " << x[i];
            const double exact = std::tanh ((double) x[i]);
            const auto nearest = (float) exact;
            const double step = std::max ((double) std::nextafter (std::abs (nearest), 2.0f) - std::abs (nearest),
                                          (double) std::numeric_limits<float>::denorm_min());
            const double steps = std::abs ((double) y[i] - exact) / step;
            worst = std::max (worst, steps);
            ASSERT_LE (steps, 1.5) << "tanh (" << x[i] << ") = " << y[i];
            if (std::abs (x[i]) >= 9.1f)
                ASSERT_EQ (y[i], std::copysign (1.0f, x[i])) << x[i];
        }
        EXPECT_TRUE (std::signbit (y[x.size() - std::size (edges) + 1])); // tanh (-0) = -0
        std::printf ("%s: largest error %.3g float steps\n", form.name, worst);
    }
}

namespace
{
#if defined(__x86_64__)
// The eight-lane form inlined where the compiler may fuse a multiply and an add (AVX2 with FMA), as in the tube's
// AVX2 passes; returns how many samples it did.
VANDREL_SIMD_AVX2 int tanhEightsWithFma (const float* in, float* out, int n)
{
    return vandrel::simd::tanhFamily::avx2::tanhVectors (in, out, n);
}

// The four-lane form there too (the tube's AVX2 pass below its floor): it leaves out a branch that none of the
// four lanes takes.
VANDREL_SIMD_AVX2 void tanhFoursWithFma (const float* in, float* out, int n)
{
    ModellingDSP::BrastokDSP::detail::mapFours (in, out, n, [] (vandrel::simd::sse2::Vec x) { return vandrel::simd::tanhFamily::sse2::tanhChoosingBranch (x); });
}
#endif
} // namespace

// Every path of the block form, and its lanes where multiply-adds could be fused, give tanhFloat to the bit,
// every branch in every lane.
TEST (FastTanh, EveryPathIsTanhFloatToTheBit)
{
    using ModellingDSP::BrastokDSP::tanhFloat;
    using vandrel::simd::SimdPath;
    const std::vector<float> x = everyBranchInEveryLane();
    const auto expectTanhFloat = [&x] (const std::vector<float>& y, int count, const char* form) {
        for (int i = 0; i < count; ++i)
            ASSERT_EQ (std::bit_cast<std::uint32_t> (y[(size_t) i]), std::bit_cast<std::uint32_t> (tanhFloat (x[(size_t) i])))
                << "tanhFloat (" << x[(size_t) i] << "), " << form;
    };

    for (const SimdPath path : { SimdPath::avx2, SimdPath::sse2, SimdPath::plain })
    {
        std::vector<float> y (x.size());
        ModellingDSP::BrastokDSP::tanhFloatBlock (x.data(), y.data(), (int) x.size(), path);
        expectTanhFloat (y, (int) x.size(), path == SimdPath::plain ? "plain" : path == SimdPath::sse2 ? "SSE2" : "AVX2");
    }
#if defined(__x86_64__)
    if (vandrel::simd::machinePath() == SimdPath::avx2)
    {
        std::vector<float> y (x.size());
        expectTanhFloat (y, tanhEightsWithFma (x.data(), y.data(), (int) x.size()), "AVX2 with FMA");
        tanhFoursWithFma (x.data(), y.data(), (int) x.size());
        expectTanhFloat (y, (int) x.size(), "four lanes, AVX2 with FMA");
    }
#endif
}
