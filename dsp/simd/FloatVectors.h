#pragma once

// One set of float vector primitives per instruction set, the same names in each, so that a kernel is written
// once and included into one namespace per set (see RealFftKernels.inc, TanhLanes.inc):
//   Vec, width (floats per Vec), load, store (unaligned), splat, splatPair (lanes t[0] then t[1], half each),
//   add, sub, mul, div, mulAdd (a b + c), mulSub (a b - c), negMulAdd (c - a b), min (b where either is NaN),
//   abs, withSignOf (a, not negative, with b's sign bit), approxReciprocal (about 12 bits; plain: exact),
//   reverse (the lanes in reverse order), storeInterleaved4 (y[4 l + j] = lane l of the j-th vector),
//   storeHalves (the low half to lo, the high to hi), storeInterleaved2 (y[2 l + j] = lane l of the j-th
//   vector), loadDeinterleaved2 (its inverse).
// Lane access (plain, sse2): loadHalves (the low half from lo, the high from hi), loadAligned and storeAligned
//   (the address a multiple of the vector's size), loadScalar (lane 0 from p, the others 0), storeScalar (lane 0
//   to p), firstLane (lane 0 as a float).
// Compare and select (Mask: plain bool, else a vector of all-ones or zero lanes): zero, max (b where either is
//   NaN, as maxps), greater, less, lessOrEqual, greaterOrEqual, equal (false where either is NaN), select (mask,
//   ifTrue, ifFalse), bitAnd, bitOr, andNot (~a & b), laneBits (lane l's mask in bit l), anyLane, allLanes.
// Bits: powerOfTwoFromBits (v, offset): the float whose bits are (bits (v) - offset) << 23, lane by lane (2^n
//   from an integer n held in v's low bits; in the double sets << 52); rounded (v): v as computed, so that no
//   multiply-add across it is fused (an empty asm the compiler cannot see through); sameBits (a, b): the lanes
//   whose bits are equal.
// sse2's four-lane moves: lanes (a, b, c, d) (in that lane order), interleaveLow (a0 b0 a1 b1), interleaveHigh
//   (a2 b2 a3 b3), lowHalves (a0 a1 b0 b1), highHalves (a2 a3 b2 b3), swapHalves (v2 v3 v0 v1), swapNeighbours
//   (v1 v0 v3 v2), evenLanes (a0 a2 b0 b2), oddLanes (a1 a3 b1 b3), broadcastLane<k> (lane k in every lane),
//   transpose4 (four rows in place), loadTwo and storeTwo (lanes 0 and 1, the rest 0 on loading); and its
//   conversions toDoubleLow / toDoubleHigh (lanes 0, 1 / 2, 3 as a sse2Double::Vec).
// avx2's: lowFour / highFour (a half as a __m128), joinFours (two halves), maskOfHalves (a mask whose low half
//   is all set where low, the high half where high). avx2Quad: four floats of the AVX2 path, toDouble (all
//   four lanes in an avx2Double).
// Doubles: plainDouble, sse2Double (two lanes) and avx2Double (four) with Vec, width, load, store, splat, zero,
//   add, sub, mul, div, mulAdd, mulSub, negMulAdd, abs, the compare and select group and toFloat (the lanes in
//   float, in the low lanes of a 128-bit vector, the rest 0). plainDouble and sse2Double round every product and
//   sum and have truncated ((double) (int) v, |v| below 2^31) and powerOfTwo (2^n of integral n, -1022 to
//   1023); sse2Double also lanes (a, b), firstLane, storeAligned and interleaveHigh (a1 b1). avx2Double fuses
//   like avx2, selects by blend, and has powerOfTwoFromBits, storeAligned, lanes (a, b, c, d), firstLane,
//   loadFloats (four floats widened), storeFloats (four lanes rounded to float and stored) and broadcastLane<k>.
// avx2 alone has the half and lane moves its neural-model cell needs (below); avx512 has the arithmetic of
// the products that run along frames, no more.
// plain and sse2 round every product and sum; avx2's and avx512's mulAdd, mulSub and negMulAdd are fused (one
// rounding). The avx2 functions carry VANDREL_SIMD_AVX2 and the avx512 ones VANDREL_SIMD_AVX512, and so must
// the kernels that call them; the path is chosen at run time (SimdPath.h; AVX-512: onAvx512()).

#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__)
    #include <immintrin.h>
#endif

#define VANDREL_SIMD_AVX2 [[gnu::target ("avx2,fma")]]
#define VANDREL_SIMD_AVX512 [[gnu::target ("avx512f,avx512vl,avx2,fma")]]

namespace vandrel::simd
{
namespace plain
{
    using Vec = float;
    constexpr int width = 1;
    inline Vec load (const float* p) noexcept { return *p; }
    inline void store (float* p, Vec v) noexcept { *p = v; }
    inline Vec splat (float x) noexcept { return x; }
    inline Vec splatPair (const float* t) noexcept { return t[0]; }
    inline Vec add (Vec a, Vec b) noexcept { return a + b; }
    inline Vec sub (Vec a, Vec b) noexcept { return a - b; }
    inline Vec mul (Vec a, Vec b) noexcept { return a * b; }
    inline Vec div (Vec a, Vec b) noexcept { return a / b; }
    inline Vec mulAdd (Vec a, Vec b, Vec c) noexcept { return a * b + c; }
    inline Vec mulSub (Vec a, Vec b, Vec c) noexcept { return a * b - c; }
    inline Vec negMulAdd (Vec a, Vec b, Vec c) noexcept { return c - a * b; }
    inline Vec min (Vec a, Vec b) noexcept { return a < b ? a : b; }
    inline Vec abs (Vec v) noexcept { return std::fabs (v); }
    inline Vec withSignOf (Vec a, Vec b) noexcept { return std::copysign (a, b); }
    inline Vec approxReciprocal (Vec v) noexcept { return 1.0f / v; }
    inline Vec reverse (Vec v) noexcept { return v; }
    inline void storeInterleaved4 (float* y, Vec a, Vec b, Vec c, Vec d) noexcept
    {
        y[0] = a;
        y[1] = b;
        y[2] = c;
        y[3] = d;
    }
    inline void storeHalves (float* lo, float*, Vec v) noexcept { *lo = v; }
    inline void storeInterleaved2 (float* y, Vec a, Vec b) noexcept
    {
        y[0] = a;
        y[1] = b;
    }
    inline void loadDeinterleaved2 (const float* x, float* a, float* b) noexcept
    {
        *a = x[0];
        *b = x[1];
    }

    // loads and stores
    inline Vec loadHalves (const float* lo, const float*) noexcept { return *lo; }
    inline Vec loadAligned (const float* p) noexcept { return *p; }
    inline void storeAligned (float* p, Vec v) noexcept { *p = v; }
    inline Vec loadScalar (const float* p) noexcept { return *p; }
    inline void storeScalar (float* p, Vec v) noexcept { *p = v; }
    inline float firstLane (Vec v) noexcept { return v; }

    // compare and select
    using Mask = bool;
    inline Vec zero() noexcept { return 0.0f; }
    inline Vec max (Vec a, Vec b) noexcept { return a > b ? a : b; }
    inline Mask greater (Vec a, Vec b) noexcept { return a > b; }
    inline Mask less (Vec a, Vec b) noexcept { return a < b; }
    inline Mask lessOrEqual (Vec a, Vec b) noexcept { return a <= b; }
    inline Mask equal (Vec a, Vec b) noexcept { return a == b; }
    inline Vec select (Mask m, Vec ifTrue, Vec ifFalse) noexcept { return m ? ifTrue : ifFalse; }
    inline Mask bitAnd (Mask a, Mask b) noexcept { return a && b; }
    inline Mask bitOr (Mask a, Mask b) noexcept { return a || b; }
    inline Mask andNot (Mask a, Mask b) noexcept { return ! a && b; }
    inline int laneBits (Mask m) noexcept { return m ? 1 : 0; }
    inline bool anyLane (Mask m) noexcept { return m; }
    inline bool allLanes (Mask m) noexcept { return m; }

    // bits
    inline Vec powerOfTwoFromBits (Vec v, int offset) noexcept
    {
        return std::bit_cast<float> ((std::bit_cast<std::uint32_t> (v) - (std::uint32_t) offset) << 23);
    }
    inline Vec rounded (Vec computed) noexcept
    {
        Vec v = computed;
#if defined(__x86_64__) && ! defined(__clang__)
        asm ("" : "+x"(v));
#endif
        return v;
    }
    inline Mask sameBits (Vec a, Vec b) noexcept { return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b); }
    inline Mask greaterOrEqual (Vec a, Vec b) noexcept { return a >= b; }
} // namespace plain

namespace plainDouble
{
    using Vec = double;
    using Mask = bool;
    constexpr int width = 1;
    inline Vec load (const double* p) noexcept { return *p; }
    inline void store (double* p, Vec v) noexcept { *p = v; }
    inline Vec splat (double x) noexcept { return x; }
    inline Vec zero() noexcept { return 0.0; }
    inline Vec add (Vec a, Vec b) noexcept { return a + b; }
    inline Vec sub (Vec a, Vec b) noexcept { return a - b; }
    inline Vec mul (Vec a, Vec b) noexcept { return a * b; }
    inline Vec div (Vec a, Vec b) noexcept { return a / b; }
    inline Vec mulAdd (Vec a, Vec b, Vec c) noexcept { return a * b + c; }
    inline Vec mulSub (Vec a, Vec b, Vec c) noexcept { return a * b - c; }
    inline Vec negMulAdd (Vec a, Vec b, Vec c) noexcept { return c - a * b; }
    inline Vec abs (Vec v) noexcept { return std::fabs (v); }
    inline Mask greater (Vec a, Vec b) noexcept { return a > b; }
    inline Mask less (Vec a, Vec b) noexcept { return a < b; }
    inline Mask lessOrEqual (Vec a, Vec b) noexcept { return a <= b; }
    inline Mask equal (Vec a, Vec b) noexcept { return a == b; }
    inline Vec select (Mask m, Vec ifTrue, Vec ifFalse) noexcept { return m ? ifTrue : ifFalse; }
    inline Mask bitAnd (Mask a, Mask b) noexcept { return a && b; }
    inline Mask bitOr (Mask a, Mask b) noexcept { return a || b; }
    inline Mask andNot (Mask a, Mask b) noexcept { return ! a && b; }
    inline int laneBits (Mask m) noexcept { return m ? 1 : 0; }
    inline bool anyLane (Mask m) noexcept { return m; }
    inline bool allLanes (Mask m) noexcept { return m; }
    inline Vec truncated (Vec v) noexcept { return (double) (int) v; }
    inline Vec powerOfTwo (Vec n) noexcept { return std::bit_cast<double> ((std::uint64_t) ((int) n + 1023) << 52); }
    inline float toFloat (Vec v) noexcept { return (float) v; }
} // namespace plainDouble

#if defined(__x86_64__)
namespace sse2
{
    using Vec = __m128;
    constexpr int width = 4;
    inline Vec load (const float* p) noexcept { return _mm_loadu_ps (p); }
    inline void store (float* p, Vec v) noexcept { _mm_storeu_ps (p, v); }
    inline Vec splat (float x) noexcept { return _mm_set1_ps (x); }
    inline Vec splatPair (const float* t) noexcept { return _mm_setr_ps (t[0], t[0], t[1], t[1]); }
    inline Vec add (Vec a, Vec b) noexcept { return _mm_add_ps (a, b); }
    inline Vec sub (Vec a, Vec b) noexcept { return _mm_sub_ps (a, b); }
    inline Vec mul (Vec a, Vec b) noexcept { return _mm_mul_ps (a, b); }
    inline Vec div (Vec a, Vec b) noexcept { return _mm_div_ps (a, b); }
    inline Vec mulAdd (Vec a, Vec b, Vec c) noexcept { return _mm_add_ps (_mm_mul_ps (a, b), c); }
    inline Vec mulSub (Vec a, Vec b, Vec c) noexcept { return _mm_sub_ps (_mm_mul_ps (a, b), c); }
    inline Vec negMulAdd (Vec a, Vec b, Vec c) noexcept { return _mm_sub_ps (c, _mm_mul_ps (a, b)); }
    inline Vec min (Vec a, Vec b) noexcept { return _mm_min_ps (a, b); }
    inline Vec abs (Vec v) noexcept { return _mm_andnot_ps (_mm_set1_ps (-0.0f), v); }
    inline Vec withSignOf (Vec a, Vec b) noexcept { return _mm_or_ps (a, _mm_and_ps (_mm_set1_ps (-0.0f), b)); }
    inline Vec approxReciprocal (Vec v) noexcept { return _mm_rcp_ps (v); }
    inline Vec reverse (Vec v) noexcept { return _mm_shuffle_ps (v, v, _MM_SHUFFLE (0, 1, 2, 3)); }
    inline void storeInterleaved4 (float* y, Vec a, Vec b, Vec c, Vec d) noexcept
    {
        _MM_TRANSPOSE4_PS (a, b, c, d);
        _mm_storeu_ps (y, a);
        _mm_storeu_ps (y + 4, b);
        _mm_storeu_ps (y + 8, c);
        _mm_storeu_ps (y + 12, d);
    }
    inline void storeHalves (float* lo, float* hi, Vec v) noexcept
    {
        _mm_storel_pi (reinterpret_cast<__m64*> (lo), v);
        _mm_storeh_pi (reinterpret_cast<__m64*> (hi), v);
    }
    inline void storeInterleaved2 (float* y, Vec a, Vec b) noexcept
    {
        _mm_storeu_ps (y, _mm_unpacklo_ps (a, b));
        _mm_storeu_ps (y + 4, _mm_unpackhi_ps (a, b));
    }
    inline void loadDeinterleaved2 (const float* x, float* a, float* b) noexcept
    {
        const __m128 lo = _mm_loadu_ps (x), hi = _mm_loadu_ps (x + 4);
        _mm_storeu_ps (a, _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (b, _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1)));
    }

    // loads and stores
    inline Vec loadHalves (const float* lo, const float* hi) noexcept
    {
        return _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (lo)), reinterpret_cast<const __m64*> (hi));
    }
    inline Vec loadAligned (const float* p) noexcept { return _mm_load_ps (p); }
    inline void storeAligned (float* p, Vec v) noexcept { _mm_store_ps (p, v); }
    inline Vec loadScalar (const float* p) noexcept { return _mm_load_ss (p); }
    inline void storeScalar (float* p, Vec v) noexcept { _mm_store_ss (p, v); }
    inline float firstLane (Vec v) noexcept { return _mm_cvtss_f32 (v); }

    // four-lane moves
    inline Vec lanes (float a, float b, float c, float d) noexcept { return _mm_setr_ps (a, b, c, d); }
    inline Vec interleaveLow (Vec a, Vec b) noexcept { return _mm_unpacklo_ps (a, b); }
    inline Vec lowHalves (Vec a, Vec b) noexcept { return _mm_movelh_ps (a, b); }
    inline Vec highHalves (Vec a, Vec b) noexcept { return _mm_movehl_ps (b, a); }
    inline Vec swapHalves (Vec v) noexcept { return _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 0, 3, 2)); }
    inline Vec swapNeighbours (Vec v) noexcept { return _mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 3, 0, 1)); }
    template <int k>
    inline Vec broadcastLane (Vec v) noexcept
    {
        return _mm_shuffle_ps (v, v, k * 0x55);
    }
    inline Vec interleaveHigh (Vec a, Vec b) noexcept { return _mm_unpackhi_ps (a, b); }
    inline Vec evenLanes (Vec a, Vec b) noexcept { return _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)); }
    inline Vec oddLanes (Vec a, Vec b) noexcept { return _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1)); }
    inline void transpose4 (Vec& a, Vec& b, Vec& c, Vec& d) noexcept { _MM_TRANSPOSE4_PS (a, b, c, d); }

    // conversions
    inline __m128d toDoubleLow (Vec v) noexcept { return _mm_cvtps_pd (v); }

    // compare and select
    using Mask = __m128;
    inline Vec zero() noexcept { return _mm_setzero_ps(); }
    inline Vec max (Vec a, Vec b) noexcept { return _mm_max_ps (a, b); }
    inline Mask greater (Vec a, Vec b) noexcept { return _mm_cmpgt_ps (a, b); }
    inline Mask less (Vec a, Vec b) noexcept { return _mm_cmplt_ps (a, b); }
    inline Mask lessOrEqual (Vec a, Vec b) noexcept { return _mm_cmple_ps (a, b); }
    inline Mask equal (Vec a, Vec b) noexcept { return _mm_cmpeq_ps (a, b); }
    inline Vec select (Mask m, Vec ifTrue, Vec ifFalse) noexcept { return _mm_or_ps (_mm_and_ps (m, ifTrue), _mm_andnot_ps (m, ifFalse)); }
    inline Mask bitAnd (Mask a, Mask b) noexcept { return _mm_and_ps (a, b); }
    inline Mask bitOr (Mask a, Mask b) noexcept { return _mm_or_ps (a, b); }
    inline Mask andNot (Mask a, Mask b) noexcept { return _mm_andnot_ps (a, b); }
    inline int laneBits (Mask m) noexcept { return _mm_movemask_ps (m); }
    inline bool anyLane (Mask m) noexcept { return _mm_movemask_ps (m) != 0; }
    inline bool allLanes (Mask m) noexcept { return _mm_movemask_ps (m) == 0xf; }

    // doubles
    inline __m128d toDoubleHigh (Vec v) noexcept { return _mm_cvtps_pd (_mm_movehl_ps (v, v)); }
    inline Vec loadTwo (const float* p) noexcept { return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (p))); }
    inline void storeTwo (float* p, Vec v) noexcept { _mm_store_sd (reinterpret_cast<double*> (p), _mm_castps_pd (v)); }

    // bits
    inline Vec powerOfTwoFromBits (Vec v, int offset) noexcept
    {
        return _mm_castsi128_ps (_mm_slli_epi32 (_mm_sub_epi32 (_mm_castps_si128 (v), _mm_set1_epi32 (offset)), 23));
    }
    inline Vec rounded (Vec computed) noexcept
    {
        Vec v = computed;
    #if ! defined(__clang__)
        asm ("" : "+x"(v));
    #endif
        return v;
    }
    inline Mask sameBits (Vec a, Vec b) noexcept { return _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_castps_si128 (a), _mm_castps_si128 (b))); }

    inline Mask greaterOrEqual (Vec a, Vec b) noexcept { return _mm_cmpge_ps (a, b); }
} // namespace sse2

namespace sse2Double
{
    using Vec = __m128d;
    using Mask = __m128d;
    constexpr int width = 2;
    inline Vec load (const double* p) noexcept { return _mm_loadu_pd (p); }
    inline void store (double* p, Vec v) noexcept { _mm_storeu_pd (p, v); }
    inline Vec splat (double x) noexcept { return _mm_set1_pd (x); }
    inline Vec zero() noexcept { return _mm_setzero_pd(); }
    inline Vec add (Vec a, Vec b) noexcept { return _mm_add_pd (a, b); }
    inline Vec sub (Vec a, Vec b) noexcept { return _mm_sub_pd (a, b); }
    inline Vec mul (Vec a, Vec b) noexcept { return _mm_mul_pd (a, b); }
    inline Vec div (Vec a, Vec b) noexcept { return _mm_div_pd (a, b); }
    inline Vec mulAdd (Vec a, Vec b, Vec c) noexcept { return _mm_add_pd (_mm_mul_pd (a, b), c); }
    inline Vec mulSub (Vec a, Vec b, Vec c) noexcept { return _mm_sub_pd (_mm_mul_pd (a, b), c); }
    inline Vec negMulAdd (Vec a, Vec b, Vec c) noexcept { return _mm_sub_pd (c, _mm_mul_pd (a, b)); }
    inline Vec abs (Vec v) noexcept { return _mm_andnot_pd (_mm_set1_pd (-0.0), v); }
    inline Mask greater (Vec a, Vec b) noexcept { return _mm_cmpgt_pd (a, b); }
    inline Mask less (Vec a, Vec b) noexcept { return _mm_cmplt_pd (a, b); }
    inline Mask lessOrEqual (Vec a, Vec b) noexcept { return _mm_cmple_pd (a, b); }
    inline Mask equal (Vec a, Vec b) noexcept { return _mm_cmpeq_pd (a, b); }
    inline Vec select (Mask m, Vec ifTrue, Vec ifFalse) noexcept { return _mm_or_pd (_mm_and_pd (m, ifTrue), _mm_andnot_pd (m, ifFalse)); }
    inline Mask bitAnd (Mask a, Mask b) noexcept { return _mm_and_pd (a, b); }
    inline Mask bitOr (Mask a, Mask b) noexcept { return _mm_or_pd (a, b); }
    inline Mask andNot (Mask a, Mask b) noexcept { return _mm_andnot_pd (a, b); }
    inline int laneBits (Mask m) noexcept { return _mm_movemask_pd (m); }
    inline bool anyLane (Mask m) noexcept { return _mm_movemask_pd (m) != 0; }
    inline bool allLanes (Mask m) noexcept { return _mm_movemask_pd (m) == 0x3; }
    inline Vec truncated (Vec v) noexcept { return _mm_cvtepi32_pd (_mm_cvttpd_epi32 (v)); }
    // n + 1023 into the low bits of 2^52 + n + 1023 (exact), moved up into the exponent field.
    inline Vec powerOfTwo (Vec n) noexcept
    {
        return _mm_castsi128_pd (_mm_slli_epi64 (_mm_castpd_si128 (_mm_add_pd (n, _mm_set1_pd (0x1p52 + 1023.0))), 52));
    }
    inline __m128 toFloat (Vec v) noexcept { return _mm_cvtpd_ps (v); }
    inline Vec lanes (double a, double b) noexcept { return _mm_setr_pd (a, b); }
    inline double firstLane (Vec v) noexcept { return _mm_cvtsd_f64 (v); }
    inline Vec interleaveHigh (Vec a, Vec b) noexcept { return _mm_unpackhi_pd (a, b); }
    inline void storeAligned (double* p, Vec v) noexcept { _mm_store_pd (p, v); }
} // namespace sse2Double

// ---------------------------------------------------------------------------------------------------------
namespace avx2
{
    using Vec = __m256;
    constexpr int width = 8;
    VANDREL_SIMD_AVX2 inline Vec load (const float* p) noexcept { return _mm256_loadu_ps (p); }
    VANDREL_SIMD_AVX2 inline void store (float* p, Vec v) noexcept { _mm256_storeu_ps (p, v); }
    VANDREL_SIMD_AVX2 inline Vec splat (float x) noexcept { return _mm256_set1_ps (x); }
    VANDREL_SIMD_AVX2 inline Vec splatPair (const float* t) noexcept
    {
        return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_set1_ps (t[0])), _mm_set1_ps (t[1]), 1);
    }
    VANDREL_SIMD_AVX2 inline Vec add (Vec a, Vec b) noexcept { return _mm256_add_ps (a, b); }
    VANDREL_SIMD_AVX2 inline Vec sub (Vec a, Vec b) noexcept { return _mm256_sub_ps (a, b); }
    VANDREL_SIMD_AVX2 inline Vec mul (Vec a, Vec b) noexcept { return _mm256_mul_ps (a, b); }
    VANDREL_SIMD_AVX2 inline Vec div (Vec a, Vec b) noexcept { return _mm256_div_ps (a, b); }
    VANDREL_SIMD_AVX2 inline Vec mulAdd (Vec a, Vec b, Vec c) noexcept { return _mm256_fmadd_ps (a, b, c); }
    VANDREL_SIMD_AVX2 inline Vec mulSub (Vec a, Vec b, Vec c) noexcept { return _mm256_fmsub_ps (a, b, c); }
    VANDREL_SIMD_AVX2 inline Vec negMulAdd (Vec a, Vec b, Vec c) noexcept { return _mm256_fnmadd_ps (a, b, c); }
    VANDREL_SIMD_AVX2 inline Vec min (Vec a, Vec b) noexcept { return _mm256_min_ps (a, b); }
    VANDREL_SIMD_AVX2 inline Vec abs (Vec v) noexcept { return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), v); }
    VANDREL_SIMD_AVX2 inline Vec withSignOf (Vec a, Vec b) noexcept { return _mm256_or_ps (a, _mm256_and_ps (_mm256_set1_ps (-0.0f), b)); }
    VANDREL_SIMD_AVX2 inline Vec approxReciprocal (Vec v) noexcept { return _mm256_rcp_ps (v); }
    VANDREL_SIMD_AVX2 inline Vec reverse (Vec v) noexcept
    {
        return _mm256_permutevar8x32_ps (v, _mm256_setr_epi32 (7, 6, 5, 4, 3, 2, 1, 0));
    }
    VANDREL_SIMD_AVX2 inline void storeInterleaved4 (float* y, Vec a, Vec b, Vec c, Vec d) noexcept
    {
        // 4 x 8 to 8 x 4: lanes 0..3 of each, then lanes 4..7.
        const __m256 ab0 = _mm256_unpacklo_ps (a, b), ab1 = _mm256_unpackhi_ps (a, b);
        const __m256 cd0 = _mm256_unpacklo_ps (c, d), cd1 = _mm256_unpackhi_ps (c, d);
        const __m256 l0 = _mm256_shuffle_ps (ab0, cd0, _MM_SHUFFLE (1, 0, 1, 0));
        const __m256 l1 = _mm256_shuffle_ps (ab0, cd0, _MM_SHUFFLE (3, 2, 3, 2));
        const __m256 l2 = _mm256_shuffle_ps (ab1, cd1, _MM_SHUFFLE (1, 0, 1, 0));
        const __m256 l3 = _mm256_shuffle_ps (ab1, cd1, _MM_SHUFFLE (3, 2, 3, 2));
        _mm256_storeu_ps (y, _mm256_permute2f128_ps (l0, l1, 0x20));
        _mm256_storeu_ps (y + 8, _mm256_permute2f128_ps (l2, l3, 0x20));
        _mm256_storeu_ps (y + 16, _mm256_permute2f128_ps (l0, l1, 0x31));
        _mm256_storeu_ps (y + 24, _mm256_permute2f128_ps (l2, l3, 0x31));
    }
    VANDREL_SIMD_AVX2 inline void storeHalves (float* lo, float* hi, Vec v) noexcept
    {
        _mm_storeu_ps (lo, _mm256_castps256_ps128 (v));
        _mm_storeu_ps (hi, _mm256_extractf128_ps (v, 1));
    }
    VANDREL_SIMD_AVX2 inline void storeInterleaved2 (float* y, Vec a, Vec b) noexcept
    {
        const __m256 lo = _mm256_unpacklo_ps (a, b), hi = _mm256_unpackhi_ps (a, b);
        _mm256_storeu_ps (y, _mm256_permute2f128_ps (lo, hi, 0x20));
        _mm256_storeu_ps (y + 8, _mm256_permute2f128_ps (lo, hi, 0x31));
    }
    VANDREL_SIMD_AVX2 inline void loadDeinterleaved2 (const float* x, float* a, float* b) noexcept
    {
        const __m256 lo = _mm256_loadu_ps (x), hi = _mm256_loadu_ps (x + 8);
        const __m256 even = _mm256_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0));
        const __m256 odd = _mm256_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1));
        // Lanes 0 1 4 5 | 2 3 6 7 of each row to 0 .. 7.
        _mm256_storeu_ps (a, _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (even), _MM_SHUFFLE (3, 1, 2, 0))));
        _mm256_storeu_ps (b, _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (odd), _MM_SHUFFLE (3, 1, 2, 0))));
    }

    // The moves between the two halves of four lanes and across lanes.
    // Four floats in both halves.
    VANDREL_SIMD_AVX2 inline Vec loadFourTwice (const float* p) noexcept { return _mm256_broadcast_ps (reinterpret_cast<const __m128*> (p)); }
    // The low half's four floats.
    VANDREL_SIMD_AVX2 inline void storeLowFour (float* p, Vec v) noexcept { _mm_storeu_ps (p, _mm256_castps256_ps128 (v)); }
    VANDREL_SIMD_AVX2 inline Vec swapHalves (Vec v) noexcept { return _mm256_permute2f128_ps (v, v, 0x01); }
    // The low half of a, then the low half of b; the high halves likewise.
    VANDREL_SIMD_AVX2 inline Vec lowHalves (Vec a, Vec b) noexcept { return _mm256_permute2f128_ps (a, b, 0x20); }
    VANDREL_SIMD_AVX2 inline Vec highHalves (Vec a, Vec b) noexcept { return _mm256_permute2f128_ps (a, b, 0x31); }
    // Lane k (0 to 3) of each half in every lane of that half.
    template <int k>
    VANDREL_SIMD_AVX2 inline Vec splatLaneInHalves (Vec v) noexcept
    {
        return _mm256_permute_ps (v, k * 0x55);
    }
    // (v4 + v5) + (v6 + v7): the high half's sum in the order a dot-product instruction adds.
    VANDREL_SIMD_AVX2 inline float sumHighFour (Vec v) noexcept
    {
        const __m128 h = _mm256_extractf128_ps (v, 1), pairs = _mm_add_ps (h, _mm_movehdup_ps (h));
        return _mm_cvtss_f32 (_mm_add_ss (pairs, _mm_movehl_ps (pairs, pairs)));
    }

    // compare and select (select: ifTrue where a lane of the mask is set; masks from the compares)
    using Mask = __m256;
    VANDREL_SIMD_AVX2 inline Vec zero() noexcept { return _mm256_setzero_ps(); }
    VANDREL_SIMD_AVX2 inline Vec max (Vec a, Vec b) noexcept { return _mm256_max_ps (a, b); }
    VANDREL_SIMD_AVX2 inline Mask greater (Vec a, Vec b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GT_OQ); }
    VANDREL_SIMD_AVX2 inline Mask less (Vec a, Vec b) noexcept { return _mm256_cmp_ps (a, b, _CMP_LT_OQ); }
    VANDREL_SIMD_AVX2 inline Mask lessOrEqual (Vec a, Vec b) noexcept { return _mm256_cmp_ps (a, b, _CMP_LE_OQ); }
    VANDREL_SIMD_AVX2 inline Mask equal (Vec a, Vec b) noexcept { return _mm256_cmp_ps (a, b, _CMP_EQ_OQ); }
    VANDREL_SIMD_AVX2 inline Vec select (Mask m, Vec ifTrue, Vec ifFalse) noexcept { return _mm256_blendv_ps (ifFalse, ifTrue, m); }
    VANDREL_SIMD_AVX2 inline Mask bitAnd (Mask a, Mask b) noexcept { return _mm256_and_ps (a, b); }
    VANDREL_SIMD_AVX2 inline Mask bitOr (Mask a, Mask b) noexcept { return _mm256_or_ps (a, b); }
    VANDREL_SIMD_AVX2 inline Mask andNot (Mask a, Mask b) noexcept { return _mm256_andnot_ps (a, b); }
    VANDREL_SIMD_AVX2 inline int laneBits (Mask m) noexcept { return _mm256_movemask_ps (m); }
    VANDREL_SIMD_AVX2 inline bool anyLane (Mask m) noexcept { return _mm256_movemask_ps (m) != 0; }
    VANDREL_SIMD_AVX2 inline bool allLanes (Mask m) noexcept { return _mm256_movemask_ps (m) == 0xff; }

    // bits
    VANDREL_SIMD_AVX2 inline Vec powerOfTwoFromBits (Vec v, int offset) noexcept
    {
        return _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_sub_epi32 (_mm256_castps_si256 (v), _mm256_set1_epi32 (offset)), 23));
    }
    VANDREL_SIMD_AVX2 inline Vec rounded (Vec computed) noexcept
    {
        Vec v = computed;
    #if ! defined(__clang__)
        asm ("" : "+x"(v));
    #endif
        return v;
    }
    VANDREL_SIMD_AVX2 inline Mask sameBits (Vec a, Vec b) noexcept
    {
        return _mm256_castsi256_ps (_mm256_cmpeq_epi32 (_mm256_castps_si256 (a), _mm256_castps_si256 (b)));
    }

    // lane moves
    VANDREL_SIMD_AVX2 inline Mask greaterOrEqual (Vec a, Vec b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GE_OQ); }
    VANDREL_SIMD_AVX2 inline __m128 lowFour (Vec v) noexcept { return _mm256_castps256_ps128 (v); }
    VANDREL_SIMD_AVX2 inline __m128 highFour (Vec v) noexcept { return _mm256_extractf128_ps (v, 1); }
    VANDREL_SIMD_AVX2 inline Vec joinFours (__m128 low, __m128 high) noexcept { return _mm256_set_m128 (high, low); }
    VANDREL_SIMD_AVX2 inline Mask maskOfHalves (bool low, bool high) noexcept
    {
        return _mm256_castsi256_ps (_mm256_set_m128i (_mm_set1_epi32 (-(int) high), _mm_set1_epi32 (-(int) low)));
    }
} // namespace avx2

namespace avx2Quad
{
    using Vec = __m128;
    constexpr int width = 4;
    VANDREL_SIMD_AVX2 inline __m256d toDouble (Vec v) noexcept { return _mm256_cvtps_pd (v); }
} // namespace avx2Quad

namespace avx2Double
{
    using Vec = __m256d;
    using Mask = __m256d;
    constexpr int width = 4;
    VANDREL_SIMD_AVX2 inline Vec load (const double* p) noexcept { return _mm256_loadu_pd (p); }
    VANDREL_SIMD_AVX2 inline void store (double* p, Vec v) noexcept { _mm256_storeu_pd (p, v); }
    VANDREL_SIMD_AVX2 inline Vec splat (double x) noexcept { return _mm256_set1_pd (x); }
    VANDREL_SIMD_AVX2 inline Vec zero() noexcept { return _mm256_setzero_pd(); }
    VANDREL_SIMD_AVX2 inline Vec add (Vec a, Vec b) noexcept { return _mm256_add_pd (a, b); }
    VANDREL_SIMD_AVX2 inline Vec sub (Vec a, Vec b) noexcept { return _mm256_sub_pd (a, b); }
    VANDREL_SIMD_AVX2 inline Vec mul (Vec a, Vec b) noexcept { return _mm256_mul_pd (a, b); }
    VANDREL_SIMD_AVX2 inline Vec div (Vec a, Vec b) noexcept { return _mm256_div_pd (a, b); }
    VANDREL_SIMD_AVX2 inline Vec mulAdd (Vec a, Vec b, Vec c) noexcept { return _mm256_fmadd_pd (a, b, c); }
    VANDREL_SIMD_AVX2 inline Vec mulSub (Vec a, Vec b, Vec c) noexcept { return _mm256_fmsub_pd (a, b, c); }
    VANDREL_SIMD_AVX2 inline Vec negMulAdd (Vec a, Vec b, Vec c) noexcept { return _mm256_fnmadd_pd (a, b, c); }
    VANDREL_SIMD_AVX2 inline Mask greater (Vec a, Vec b) noexcept { return _mm256_cmp_pd (a, b, _CMP_GT_OQ); }
    VANDREL_SIMD_AVX2 inline Mask less (Vec a, Vec b) noexcept { return _mm256_cmp_pd (a, b, _CMP_LT_OQ); }
    VANDREL_SIMD_AVX2 inline Mask lessOrEqual (Vec a, Vec b) noexcept { return _mm256_cmp_pd (a, b, _CMP_LE_OQ); }
    VANDREL_SIMD_AVX2 inline Mask equal (Vec a, Vec b) noexcept { return _mm256_cmp_pd (a, b, _CMP_EQ_OQ); }
    VANDREL_SIMD_AVX2 inline Vec select (Mask m, Vec ifTrue, Vec ifFalse) noexcept { return _mm256_blendv_pd (ifFalse, ifTrue, m); }
    VANDREL_SIMD_AVX2 inline Vec abs (Vec v) noexcept { return _mm256_andnot_pd (_mm256_set1_pd (-0.0), v); }
    VANDREL_SIMD_AVX2 inline Mask bitAnd (Mask a, Mask b) noexcept { return _mm256_and_pd (a, b); }
    VANDREL_SIMD_AVX2 inline Mask bitOr (Mask a, Mask b) noexcept { return _mm256_or_pd (a, b); }
    VANDREL_SIMD_AVX2 inline Mask andNot (Mask a, Mask b) noexcept { return _mm256_andnot_pd (a, b); }
    VANDREL_SIMD_AVX2 inline int laneBits (Mask m) noexcept { return _mm256_movemask_pd (m); }
    VANDREL_SIMD_AVX2 inline bool anyLane (Mask m) noexcept { return _mm256_movemask_pd (m) != 0; }
    VANDREL_SIMD_AVX2 inline bool allLanes (Mask m) noexcept { return _mm256_movemask_pd (m) == 0xf; }
    VANDREL_SIMD_AVX2 inline __m128 toFloat (Vec v) noexcept { return _mm256_cvtpd_ps (v); }
    VANDREL_SIMD_AVX2 inline Vec powerOfTwoFromBits (Vec v, long long offset) noexcept
    {
        return _mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_sub_epi64 (_mm256_castpd_si256 (v), _mm256_set1_epi64x (offset)), 52));
    }
    VANDREL_SIMD_AVX2 inline void storeAligned (double* p, Vec v) noexcept { _mm256_store_pd (p, v); }
    VANDREL_SIMD_AVX2 inline Vec lanes (double a, double b, double c, double d) noexcept { return _mm256_setr_pd (a, b, c, d); }
    VANDREL_SIMD_AVX2 inline double firstLane (Vec v) noexcept { return _mm256_cvtsd_f64 (v); }
    VANDREL_SIMD_AVX2 inline Vec loadFloats (const float* p) noexcept { return _mm256_cvtps_pd (_mm_loadu_ps (p)); }
    VANDREL_SIMD_AVX2 inline void storeFloats (float* p, Vec v) noexcept { _mm_storeu_ps (p, _mm256_cvtpd_ps (v)); }

    // lane moves
    template <int k>
    VANDREL_SIMD_AVX2 inline Vec broadcastLane (Vec v) noexcept
    {
        return _mm256_permute4x64_pd (v, k * 0x55);
    }
} // namespace avx2Double

// ---------------------------------------------------------------------------------------------------------
namespace avx512
{
    using Vec = __m512;
    constexpr int width = 16;
    VANDREL_SIMD_AVX512 inline Vec load (const float* p) noexcept { return _mm512_loadu_ps (p); }
    VANDREL_SIMD_AVX512 inline void store (float* p, Vec v) noexcept { _mm512_storeu_ps (p, v); }
    VANDREL_SIMD_AVX512 inline Vec splat (float x) noexcept { return _mm512_set1_ps (x); }
    VANDREL_SIMD_AVX512 inline Vec add (Vec a, Vec b) noexcept { return _mm512_add_ps (a, b); }
    VANDREL_SIMD_AVX512 inline Vec sub (Vec a, Vec b) noexcept { return _mm512_sub_ps (a, b); }
    VANDREL_SIMD_AVX512 inline Vec mul (Vec a, Vec b) noexcept { return _mm512_mul_ps (a, b); }
    VANDREL_SIMD_AVX512 inline Vec div (Vec a, Vec b) noexcept { return _mm512_div_ps (a, b); }
    VANDREL_SIMD_AVX512 inline Vec mulAdd (Vec a, Vec b, Vec c) noexcept { return _mm512_fmadd_ps (a, b, c); }
    VANDREL_SIMD_AVX512 inline Vec mulSub (Vec a, Vec b, Vec c) noexcept { return _mm512_fmsub_ps (a, b, c); }
    VANDREL_SIMD_AVX512 inline Vec negMulAdd (Vec a, Vec b, Vec c) noexcept { return _mm512_fnmadd_ps (a, b, c); }
} // namespace avx512

#endif
} // namespace vandrel::simd
