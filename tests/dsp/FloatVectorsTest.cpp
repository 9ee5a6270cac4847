#include "dsp/simd/FloatVectors.h"
#include "dsp/simd/SimdPath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// The arithmetic primitives of every instruction set this machine runs, lane by lane against the scalar
// definitions: the same bits (NaN as NaN), fused where the set says so, the reciprocal within its 12 bits.
namespace
{
constexpr int count = 64;  // a whole number of vectors of every set

struct Outputs
{
    std::vector<float> div, mulAdd, negMulAdd, min, abs, withSignOf, reciprocal;
};

// The arithmetic every set has (a template cannot name a namespace, hence the macros).
#define VANDREL_RUN_SET(set, attribute)                                                                 \
    attribute void run_##set (const float* a, const float* b, const float* c, Outputs& out)                 \
    {                                                                                                         \
        namespace v = vandrel::simd::set;                                                                     \
        for (auto* o : { &out.div, &out.mulAdd, &out.negMulAdd, &out.min, &out.abs, &out.withSignOf, &out.reciprocal }) \
            o->assign (count, 0.0f);                                                                          \
        for (int i = 0; i < count; i += v::width)                                                             \
        {                                                                                                     \
            const auto x = v::load (a + i), y = v::load (b + i), z = v::load (c + i);                         \
            v::store (out.div.data() + i, v::div (x, y));                                                     \
            v::store (out.mulAdd.data() + i, v::mulAdd (x, y, z));                                            \
            v::store (out.negMulAdd.data() + i, v::negMulAdd (x, y, z));                                      \
        }                                                                                                     \
    }

// The rest of a full set (the AVX-512 set has only the products' arithmetic).
#define VANDREL_RUN_FULL(set, attribute)                                                                      \
    attribute void full_##set (const float* a, const float* b, Outputs& out)                                  \
    {                                                                                                         \
        namespace v = vandrel::simd::set;                                                                     \
        for (int i = 0; i < count; i += v::width)                                                             \
        {                                                                                                     \
            const auto x = v::load (a + i), y = v::load (b + i);                                              \
            v::store (out.min.data() + i, v::min (x, y));                                                     \
            v::store (out.abs.data() + i, v::abs (x));                                                        \
            v::store (out.withSignOf.data() + i, v::withSignOf (v::abs (x), y));                              \
            v::store (out.reciprocal.data() + i, v::approxReciprocal (x));                                    \
        }                                                                                                     \
    }

VANDREL_RUN_SET (plain, )
VANDREL_RUN_FULL (plain, )
#if defined(__x86_64__)
VANDREL_RUN_SET (sse2, )
VANDREL_RUN_FULL (sse2, )
VANDREL_RUN_SET (avx2, VANDREL_SIMD_AVX2)
VANDREL_RUN_FULL (avx2, VANDREL_SIMD_AVX2)
VANDREL_RUN_SET (avx512, VANDREL_SIMD_AVX512)
#endif

bool sameFloat (float x, float y)
{
    return (std::isnan (x) && std::isnan (y)) || std::bit_cast<std::uint32_t> (x) == std::bit_cast<std::uint32_t> (y);
}
} // namespace

TEST (FloatVectors, EverySetsArithmeticMatchesTheScalarDefinitions)
{
    constexpr float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> specials { 0.0f, -0.0f, inf, -inf, nan, 1e-40f, -1e-40f, 1e30f, -3.5f, 0.1f };
    std::vector<float> a (count), b (count), c (count);
    for (int i = 0; i < count; ++i)
    {
        a[(size_t) i] = i < (int) specials.size() ? specials[(size_t) i] : std::sin (0.7f * (float) i) * 3.0f;
        b[(size_t) i] = specials[(size_t) (i * 7 + 3) % specials.size()] + (i >= 20 ? std::cos (1.3f * (float) i) : 0.0f);
        c[(size_t) i] = std::sin (2.1f * (float) i + 0.3f) * 1e-3f;
    }

    struct Set
    {
        std::string name;
        bool fused, runs;
        void (*arithmetic) (const float*, const float*, const float*, Outputs&);
        void (*rest) (const float*, const float*, Outputs&);
    };
    using vandrel::simd::SimdPath;
    std::vector<Set> sets { { "plain", false, true, run_plain, full_plain } };
#if defined(__x86_64__)
    sets.push_back ({ "sse2", false, true, run_sse2, full_sse2 });
    sets.push_back ({ "avx2", true, vandrel::simd::supportedPath (SimdPath::avx2) == SimdPath::avx2, run_avx2, full_avx2 });
    sets.push_back ({ "avx512", true, vandrel::simd::machineHasAvx512(), run_avx512, nullptr });
#endif

    for (const auto& set : sets)
    {
        SCOPED_TRACE (set.name);
        if (! set.runs)
        {
            std::printf ("FloatVectors: this machine lacks %s; its set is not run here\n", set.name.c_str());
            continue;
        }
        Outputs out;
        set.arithmetic (a.data(), b.data(), c.data(), out);
        if (set.rest != nullptr)
            set.rest (a.data(), b.data(), out);
        for (size_t i = 0; i < (size_t) count; ++i)
        {
            const float x = a[i], y = b[i], z = c[i];
            SCOPED_TRACE (::testing::Message() << "lane " << i << ": " << x << ", " << y << ", " << z);
            EXPECT_TRUE (sameFloat (out.div[i], x / y));
            const float product = x * y, negated = -x;
            EXPECT_TRUE (sameFloat (out.mulAdd[i], set.fused ? std::fma (x, y, z) : product + z));
            EXPECT_TRUE (sameFloat (out.negMulAdd[i], set.fused ? std::fma (negated, y, z) : z - product));
            if (set.rest == nullptr)
                continue;
            EXPECT_TRUE (sameFloat (out.min[i], x < y ? x : y));
            EXPECT_TRUE (sameFloat (out.abs[i], std::fabs (x)));
            EXPECT_TRUE (sameFloat (out.withSignOf[i], std::copysign (std::fabs (x), y)));
            if (std::isnormal (x) && std::fabs (x) < 1e30f)
                EXPECT_NEAR (out.reciprocal[i] * x, 1.0f, 1.5f / 4096.0f);
        }
    }
}
