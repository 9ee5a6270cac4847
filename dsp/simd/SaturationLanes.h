#pragma once

// Lane masks and selection on GCC vectors, for the tanh's and the tube's lane code.

#include "dsp/Saturation.h"

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

namespace ModellingDSP::BrastokDSP
{
#if defined(__SSE2__)
// The lane helpers' 32-byte vectors (and those of the lane code built on them) pass only between always-inlined
// functions (no call is left), so GCC's note on the AVX argument ABI does not apply; GCC gives it at the
// definition or at the end of the including file, so it stays off from here on.
#pragma GCC diagnostic ignored "-Wpsabi"

// Lane helpers on two doubles (__m128d) or, inlined into an AVX2 function, four (a GCC vector of 32 bytes):
// the scalar arithmetic in the same order, so each lane is the scalar result to the bit. Always inlined, so
// no vector crosses a call.
template <typename D>
using LaneMask = decltype (D {} < D {});

// a where the mask is set, else b.
template <typename D>
[[gnu::always_inline]] inline D selectLanes (const LaneMask<D>& mask, const D& a, const D& b) noexcept
{
    return (D) ((mask & (LaneMask<D>) a) | (~mask & (LaneMask<D>) b));
}

#endif
} // namespace ModellingDSP::BrastokDSP
