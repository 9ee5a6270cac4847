/*
 * Applies the tanh over a block with the widest kernel the chosen path allows, leaving what that
 * kernel did not do to narrower ones.
 */
#include "dsp/simd/VectorTanh.h"

#include "dsp/simd/SimdPath.h"
#include "dsp/simd/VectorMap.h"

namespace ModellingDSP::BrastokDSP
{
void tanhFloatBlock (const float* in, float* out, int n) noexcept { tanhFloatBlock (in, out, n, vandrel::simd::activePath()); }

void tanhFloatBlock (const float* in, float* out, int n, vandrel::simd::SimdPath path) noexcept
{
    using vandrel::simd::SimdPath;
    namespace family = vandrel::simd::tanhFamily;
    path = vandrel::simd::supportedPath (path);
#if defined(__x86_64__)
    if (path != SimdPath::plain)
    {
        int i = 0;
        if (path == SimdPath::avx2)
            i = family::avx2::tanhEights (in, out, n);
        // Starts where the eights stopped: if they did 16 of 21 samples, five remain, one full
        // four and one padded group.
        detail::mapFours (in + i, out + i, n - i, [] (vandrel::simd::sse2::Vec x) { return family::sse2::tanhChoosingBranch (x); });
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
        out[i] = tanhFloat (in[i]);
}
} // namespace ModellingDSP::BrastokDSP
