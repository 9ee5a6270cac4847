// The dynamics shaper's vector half: its outputs four samples at a time in SSE2 lanes (below, through the
// vector layer's dsp/simd/ForEachSet.h), the same floats as the sample step.

#if ! defined(VANDREL_SIMD_SET)
#include "dsp/CompressorsLanes.h"

#include "dsp/simd/FloatVectors.h"
#include "dsp/simd/SimdPath.h"

namespace ModellingDSP::BrastokDSP::compressorLanes
{
namespace
{
// ForEachSet.h reads this same file again with VANDREL_SIMD_SET defined, so the second pass takes
// only the #else half, and its outputGroups lands in this unnamed namespace.
#define VANDREL_SIMD_KERNELS "dsp/CompressorsLanes.cpp"
#define VANDREL_SIMD_SETS VANDREL_SIMD_SSE2_SET
#include "dsp/simd/ForEachSet.h"
} // namespace

int outputGroups (const float* steps, const float* curves, int stride, float gainTanh, float* samples, int length,
                  std::uint32_t& skipped) noexcept
{
    // Cleared before the path is chosen, so the caller's mask is valid even when no group is
    // covered.
    skipped = 0;
#if defined(__x86_64__)
    if (vandrel::simd::onSse2OrAbove())
        return sse2::outputGroups (steps, curves, stride, gainTanh, samples, length, skipped);
#endif
    (void) steps, (void) curves, (void) stride, (void) gainTanh, (void) samples, (void) length;
    return 0;
}
} // namespace ModellingDSP::BrastokDSP::compressorLanes

#else
// ---------------------------------------------------------------------------------------------------------
// The lanes, for SSE2.

int outputGroups (const float* steps, const float* curves, int stride, float gainTanh, float* samples, int length,
                  std::uint32_t& skipped) noexcept
{
    const Vec n = splat (gainTanh);
    int i = 0;
    // Whole groups only: a length of 10 covers samples 0 to 7 and returns 8, leaving the last two
    // to the caller.
    for (; i + 4 <= length; i += 4)
    {
        const float* stepFloats = steps + 4 * i;
        Vec g = load (stepFloats), y = load (stepFloats + 4), beta = load (stepFloats + 8), blend = load (stepFloats + 12);
        // Each load held one sample's g, y, beta and blend; after the transpose each register
        // holds one field of four samples.
        transpose4 (g, y, beta, blend);
        if (anyLane (less (abs (g), splat (1.0e-6f))))
        {
            // The group's samples stay unwritten but still count in the return value. With 64
            // samples the highest bit is 15.
            skipped |= 1u << (i / 4);
            continue;
        }

        const Vec biased = div (sub (load (curves + i), load (curves + stride + i)), n);
        const Vec plain = div (load (curves + 2 * stride + i), n);
        const auto half = [] (doubles::Vec b, doubles::Vec bi, doubles::Vec p, doubles::Vec gain)
        {
            // A blend of 0.25 between biased 0.8 and plain 0.4 gives 0.5, and a gain of 2 makes
            // that 0.25.
            const doubles::Vec sum = doubles::add (doubles::mul (b, bi), doubles::mul (doubles::sub (doubles::splat (1.0), b), p));
            return doubles::toFloat (doubles::div (sum, gain));
        };
        store (samples + i, lowHalves (half (toDoubleLow (blend), toDoubleLow (biased), toDoubleLow (plain), toDoubleLow (g)),
                                       half (toDoubleHigh (blend), toDoubleHigh (biased), toDoubleHigh (plain), toDoubleHigh (g))));
    }
    return i;
}
#endif
