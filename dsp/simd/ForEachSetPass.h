// One pass of ForEachSet.h (no include guard: one inclusion a set): the kernel text VANDREL_SIMD_KERNELS in the
// namespace of set VANDREL_SIMD_SET. The one place that spells each set's namespace, its doubles and its target.

#if VANDREL_SIMD_SET == VANDREL_SIMD_PLAIN_SET
    #define VANDREL_SIMD_NAME plain
    #define VANDREL_SIMD_DOUBLES plainDouble
    #define VANDREL_SIMD_TARGET
#elif VANDREL_SIMD_SET == VANDREL_SIMD_SSE2_SET
    #define VANDREL_SIMD_NAME sse2
    #define VANDREL_SIMD_DOUBLES sse2Double
    #define VANDREL_SIMD_TARGET
#elif VANDREL_SIMD_SET == VANDREL_SIMD_AVX2_SET
    #define VANDREL_SIMD_NAME avx2
    #define VANDREL_SIMD_DOUBLES avx2Double
    #define VANDREL_SIMD_TARGET VANDREL_SIMD_AVX2
#elif VANDREL_SIMD_SET == VANDREL_SIMD_AVX512_SET
    #define VANDREL_SIMD_NAME avx512
    #define VANDREL_SIMD_TARGET VANDREL_SIMD_AVX512
#else
    #error "VANDREL_SIMD_SET names no set"
#endif

namespace VANDREL_SIMD_NAME
{
using namespace ::vandrel::simd::VANDREL_SIMD_NAME;
#if defined(VANDREL_SIMD_DOUBLES)
namespace doubles = ::vandrel::simd::VANDREL_SIMD_DOUBLES;
#endif
#include VANDREL_SIMD_KERNELS
} // namespace VANDREL_SIMD_NAME

#undef VANDREL_SIMD_NAME
#undef VANDREL_SIMD_DOUBLES
#undef VANDREL_SIMD_TARGET
#undef VANDREL_SIMD_SET
