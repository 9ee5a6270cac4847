// The vector layer's one expansion of a kernel text per instruction set (no include guard: it is included
// once for each kernel text). The includer defines
//     VANDREL_SIMD_KERNELS  the file that holds the text, as a string ("dsp/TubeLanes.cpp", ...), and
//     VANDREL_SIMD_SETS     the sets it runs on: an | of VANDREL_SIMD_PLAIN_SET, _SSE2_SET, _AVX2_SET, _AVX512_SET,
// then includes this file where the sets' namespaces belong. For each set asked for, the text is included
// once into a namespace of the set's name (plain, sse2, avx2, avx512), where that set's primitives
// (FloatVectors.h) are visible unqualified and `doubles` names the set's doubles (plainDouble, sse2Double,
// avx2Double; none beside avx512). Meanwhile VANDREL_SIMD_SET is that set's flag (for the few lines that only
// one set has: `#if VANDREL_SIMD_SET == VANDREL_SIMD_AVX2_SET`) and VANDREL_SIMD_TARGET the attribute that
// every function of the text carries (empty, empty, the AVX2 with FMA target, the AVX-512 target). Both
// macros end with the text; so do VANDREL_SIMD_KERNELS and VANDREL_SIMD_SETS.
//
// A compiled source that holds its own vector half includes itself here: its lines for every set stand
// under `#if defined(VANDREL_SIMD_SET)`, the rest (its includes, the choice of set at run time) under
// `#else`. The choice follows SimdPath.h (activePath(); the neural runtime's products: productPath()).
// FloatVectors.h comes first, at file scope.

#if ! defined(VANDREL_SIMD_AVX2)
    #error "include dsp/simd/FloatVectors.h (at file scope) before dsp/simd/ForEachSet.h"
#endif
#if ! defined(VANDREL_SIMD_KERNELS) || ! defined(VANDREL_SIMD_SETS)
    #error "define VANDREL_SIMD_KERNELS and VANDREL_SIMD_SETS before including dsp/simd/ForEachSet.h"
#endif

#define VANDREL_SIMD_PLAIN_SET 1
#define VANDREL_SIMD_SSE2_SET 2
#define VANDREL_SIMD_AVX2_SET 4
#define VANDREL_SIMD_AVX512_SET 8

// One pass per set asked for (ForEachSetPass.h names each set's namespace, doubles and target).
#if (VANDREL_SIMD_SETS) & VANDREL_SIMD_PLAIN_SET
    #define VANDREL_SIMD_SET VANDREL_SIMD_PLAIN_SET
    #include "dsp/simd/ForEachSetPass.h"
#endif
#if defined(__x86_64__) && ((VANDREL_SIMD_SETS) & VANDREL_SIMD_SSE2_SET)
    #define VANDREL_SIMD_SET VANDREL_SIMD_SSE2_SET
    #include "dsp/simd/ForEachSetPass.h"
#endif
#if defined(__x86_64__) && ((VANDREL_SIMD_SETS) & VANDREL_SIMD_AVX2_SET)
    #define VANDREL_SIMD_SET VANDREL_SIMD_AVX2_SET
    #include "dsp/simd/ForEachSetPass.h"
#endif
#if defined(__x86_64__) && ((VANDREL_SIMD_SETS) & VANDREL_SIMD_AVX512_SET)
    #define VANDREL_SIMD_SET VANDREL_SIMD_AVX512_SET
    #include "dsp/simd/ForEachSetPass.h"
#endif

#undef VANDREL_SIMD_KERNELS
#undef VANDREL_SIMD_SETS
