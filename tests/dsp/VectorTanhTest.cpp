#include "dsp/simd/VectorTanh.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <vector>

using ModellingDSP::BrastokDSP::tanhBlock;

namespace
{
// Float patterns across the whole range of both signs (signalling and quiet NaN, denormals included), then a
// table that reaches every branch of both functions (tiny, the polynomial and its switch at 0.625, the
// exponential, the flat ends at 9.5 and 10, +-0, NaN, +-inf), each entry in every lane of a group of four and
// of eight (an odd count, laid down eight times), then a ragged tail.
std::vector<float> everyBranchInEveryLane()
{
    std::vector<float> x;
    for (std::uint32_t bits = 0; bits < 0x7fc00000u; bits += 4999u)
        for (const std::uint32_t sign : { 0u, 0x80000000u })
            x.push_back (std::bit_cast<float> (bits | sign));

    constexpr float inf = std::numeric_limits<float>::infinity();
    const float table[] = { 1.0e-40f, -1.0e-30f, 0x1.fffffep-14f, 0x1p-13f, -3.0e-4f, 0.3f, -0.6249999f, 0.625f,
                            -0.625f, 1.0f, -2.5f, 5.0f, 8.99f, 9.499999f, 9.5f, -9.5f, 9.9999f, 10.0f, -40.0f, 1.0e30f,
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

// The blocks' one fast tanh holds its stated accuracy on every path, one sample (tanhFloat) and each path of
// the block form: within 3e-8 of the true tanh and one float step over a dense sweep of [-20, 20] (both
// tails included), odd, exactly +-1 from 9.5 on and at +-infinity, -0 kept, NaN passed.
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
    const float edges[] = { 0.0f, -0.0f, 1.0e-40f, 0x1p-13f, 9.499999f, 9.5f, -9.5f, 1.0e30f, inf, -inf,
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
            const double error = std::abs ((double) y[i] - exact);
            worst = std::max (worst, error);
            const auto nearest = (float) exact;
            const double step = std::max ((double) std::nextafter (std::abs (nearest), 2.0f) - std::abs (nearest),
                                          (double) std::numeric_limits<float>::denorm_min());
            ASSERT_LE (error, 3.0e-8) << "tanh (" << x[i] << ") = " << y[i];
            ASSERT_LE (error, step) << "tanh (" << x[i] << ") = " << y[i];
            if (std::abs (x[i]) >= 9.5f)
                ASSERT_EQ (y[i], std::copysign (1.0f, x[i])) << x[i];
        }
        EXPECT_TRUE (std::signbit (y[x.size() - std::size (edges) + 1])); // tanh (-0) = -0
        std::printf ("%s: largest error %.3g\n", form.name, worst);
    }
}

// Against the double-precision tanh across both branches, the switch between them, tiny and huge
// arguments and a ragged tail: within three float steps everywhere; NaN passes and infinities give +-1.
TEST (VectorTanh, FollowsTanhWithinAFewFloatSteps)
{
    std::vector<float> x;
    for (double v = -12.0; v <= 12.0; v += 0.000731)
        x.push_back ((float) v);
    for (const float v : { 0.0f, -0.0f, 1.0e-30f, -3.0e-8f, 0.6249999f, 0.625f, -0.625f, 8.99f, 9.0f, 40.0f, -1.0e30f })
        x.push_back (v);
    x.push_back (0.3f); // 4k + 3 values: the tail runs too
    while (x.size() % 4 != 3)
        x.push_back (0.1f);

    std::vector<float> y (x.size());
    tanhBlock (x.data(), y.data(), (int) x.size());

    double worst = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double reference = std::tanh ((double) x[i]);
        const auto r = (float) reference;
        const double step = std::max ((double) std::nextafter (std::abs (r), 2.0f) - std::abs (r), (double) std::numeric_limits<float>::denorm_min());
        const double steps = std::abs ((double) y[i] - reference) / step;
        worst = std::max (worst, steps);
        ASSERT_LE (steps, 3.0) << "tanh (" << x[i] << ") = " << y[i] << ", not " << reference;
    }
    std::printf ("largest error %.2f float steps\n", worst);

    float special[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), 0.5f };
    tanhBlock (special, special, 4);
    EXPECT_TRUE (std::isnan (special[0]));
    EXPECT_EQ (special[1], 1.0f);
    EXPECT_EQ (special[2], -1.0f);
}

// The SSE2 path (four lanes) and the AVX2 one (eight, where the CPU has it) give the same floats in every lane.
TEST (VectorTanh, BothPathsAgreeToTheBit)
{
    const std::vector<float> x = everyBranchInEveryLane();
    std::vector<float> sse2 (x.size()), avx2 (x.size());
    tanhBlock (x.data(), sse2.data(), (int) x.size(), vandrel::simd::SimdPath::sse2);
    tanhBlock (x.data(), avx2.data(), (int) x.size(), vandrel::simd::SimdPath::avx2);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (std::bit_cast<std::uint32_t> (sse2[i]), std::bit_cast<std::uint32_t> (avx2[i])) << "tanh (" << x[i] << "), sample " << i;
}

// The block form of tanhFloat equals it to the bit on both paths (two or four lanes of doubles), every branch
// in every lane.
TEST (VectorTanh, FloatBlockIsTanhFloatToTheBit)
{
    const std::vector<float> x = everyBranchInEveryLane();

    // Every path (AVX2 where the CPU has it).
    using vandrel::simd::SimdPath;
    for (const SimdPath path : { SimdPath::avx2, SimdPath::sse2, SimdPath::plain })
    {
        std::vector<float> y (x.size());
        ModellingDSP::BrastokDSP::tanhFloatBlock (x.data(), y.data(), (int) x.size(), path);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ (std::bit_cast<std::uint32_t> (y[i]), std::bit_cast<std::uint32_t> (ModellingDSP::BrastokDSP::tanhFloat (x[i])))
                << "tanhFloat (" << x[i] << "), path " << (int) path;
    }
}
