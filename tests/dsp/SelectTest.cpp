/*
 * Runs selectAbove on hand-picked pairs over the three SimdPath values, each passed through
 * supportedPath first, and compares the result with the plain conditional.
 */
#include "dsp/simd/Select.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

// The compare mask and the plain conditional choose alike, NaN, signed zeros and infinities included.
TEST (SelectAbove, EveryPathChoosesAsTheConditional)
{
    using vandrel::simd::SimdPath;
    constexpr float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { float a, b; };
    // 1e-45f rounds to the smallest subnormal float, so the last pair is above zero only while
    // subnormals are not flushed.
    for (const auto& c : { Case { 1.0f, 0.5f }, Case { 0.5f, 1.0f }, Case { 0.25f, 0.25f }, Case { 0.0f, -0.0f },
                           Case { -0.0f, 0.0f }, Case { inf, 1e30f }, Case { -inf, -1e30f }, Case { nan, 0.0f },
                           Case { 0.0f, nan }, Case { 1e-45f, 0.0f } })
        for (const auto path : { SimdPath::plain, SimdPath::sse2, SimdPath::avx2 })
        {
            const float chosen = vandrel::simd::selectAbove (c.a, c.b, -0.0f, 3.0f, vandrel::simd::supportedPath (path));
            // Compared as bits because -0.0f == 0.0f holds for floats, which would hide a lost
            // sign.
            EXPECT_EQ (std::bit_cast<std::uint32_t> (chosen), std::bit_cast<std::uint32_t> (c.a > c.b ? -0.0f : 3.0f))
                << c.a << " > " << c.b << " on path " << (int) path;
        }
}
