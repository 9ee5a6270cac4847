#pragma once

// One set of float vector primitives per instruction set, the same names in each, so that a kernel is written
// once and included into one namespace per set (see RealFftKernels.inc):
//   Vec, width (floats per Vec), load, store (unaligned), splat, splatPair (lanes t[0] then t[1], half each),
//   add, sub, mul, div, mulAdd (a b + c), mulSub (a b - c), negMulAdd (c - a b), min (b where either is NaN),
//   abs, withSignOf (a, not negative, with b's sign bit), approxReciprocal (about 12 bits; plain: exact),
//   reverse (the lanes in reverse order), storeInterleaved4 (y[4 l + j] = lane l of the j-th vector),
//   storeHalves (the low half to lo, the high to hi), storeInterleaved2 (y[2 l + j] = lane l of the j-th
//   vector), loadDeinterleaved2 (its inverse), loadHalves (the low half from lo, the high from hi),
//   loadAligned and storeAligned (the address a multiple of the vector's size), loadScalar (lane 0 from p, the
//   others 0), storeScalar (lane 0 to p), firstLane (lane 0 as a float);
//   Mask (sse2: lanes of all ones or zeros; plain: bool), greater (a > b, false where either is NaN),
//   select (mask, ifTrue, ifFalse: bitwise, lane by lane).
// sse2 alone has these four-lane moves and conversions: lanes (a, b, c, d) (in that lane order),
//   interleaveLow (a0 b0 a1 b1), lowHalves (a0 a1 b0 b1), highHalves (a2 a3 b2 b3), swapHalves (v2 v3 v0 v1),
//   swapNeighbours (v1 v0 v3 v2), broadcastLane<k> (lane k in every lane), toDoubleLow (lanes 0 and 1 as
//   doubles, a sse2Double::Vec).
// sse2Double: two doubles per Vec (Vec, width, load, store, splat, lanes (a, b), add, sub, mul, firstLane,
//   each product and sum rounded), interleaveHigh (a1 b1) and toFloat (both lanes to float in lanes 0 and 1
//   of a sse2::Vec, the others 0).
// sse2 also has max (b where either is NaN, as maxps), less, bitAnd, bitOr, andNot (~a & b), anyLane (a mask
//   with any lane set), interleaveHigh (a2 b2 a3 b3), evenLanes (a0 a2 b0 b2), oddLanes (a1 a3 b1 b3),
//   transpose4 (four rows in place) and toDoubleHigh (lanes 2 and 3 as doubles); sse2Double also storeAligned,
//   zero, div, mulAdd, mulSub, negMulAdd (rounded apart), Mask, greater and select.
// avx2Double: four doubles per Vec (Vec, width, load, store, storeAligned, splat, lanes (a, b, c, d), add, sub,
//   mul, div, mulAdd, mulSub, negMulAdd (fused, as avx2), firstLane, toFloat (the four lanes as a sse2::Vec),
//   loadFloats (four floats widened), storeFloats (four lanes rounded to float and stored), broadcastLane<k>).
// avx2 alone has the half and lane moves its neural-model cell needs (below); avx512 has the arithmetic of
// the products that run along frames, no more.
// plain and sse2 round every product and sum; avx2's and avx512's mulAdd, mulSub and negMulAdd are fused (one
// rounding). The avx2 functions carry VANDREL_SIMD_AVX2 and the avx512 ones VANDREL_SIMD_AVX512, and so must
// the kernels that call them; the path is chosen at run time (SimdPath.h; AVX-512: onAvx512()).

#include <cmath>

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
    inline Mask greater (Vec a, Vec b) noexcept { return a > b; }
    inline Vec select (Mask mask, Vec ifTrue, Vec ifFalse) noexcept { return mask ? ifTrue : ifFalse; }
} // namespace plain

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

    // compare and select
    using Mask = __m128;
    inline Mask greater (Vec a, Vec b) noexcept { return _mm_cmpgt_ps (a, b); }
    inline Vec select (Mask mask, Vec ifTrue, Vec ifFalse) noexcept
    {
        return _mm_or_ps (_mm_and_ps (mask, ifTrue), _mm_andnot_ps (mask, ifFalse));
    }
    inline Vec max (Vec a, Vec b) noexcept { return _mm_max_ps (a, b); }
    inline Mask less (Vec a, Vec b) noexcept { return _mm_cmplt_ps (a, b); }
    inline Vec bitAnd (Vec a, Vec b) noexcept { return _mm_and_ps (a, b); }
    inline Vec bitOr (Vec a, Vec b) noexcept { return _mm_or_ps (a, b); }
    inline Vec andNot (Vec a, Vec b) noexcept { return _mm_andnot_ps (a, b); }
    inline bool anyLane (Mask m) noexcept { return _mm_movemask_ps (m) != 0; }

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
    inline __m128d toDoubleHigh (Vec v) noexcept { return _mm_cvtps_pd (_mm_movehl_ps (v, v)); }
} // namespace sse2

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
} // namespace avx2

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

// ---------------------------------------------------------------------------------------------------------
namespace sse2Double
{
    using Vec = __m128d;
    constexpr int width = 2;
    inline Vec load (const double* p) noexcept { return _mm_loadu_pd (p); }
    inline void store (double* p, Vec v) noexcept { _mm_storeu_pd (p, v); }
    inline Vec splat (double x) noexcept { return _mm_set1_pd (x); }
    inline Vec lanes (double a, double b) noexcept { return _mm_setr_pd (a, b); }
    inline Vec add (Vec a, Vec b) noexcept { return _mm_add_pd (a, b); }
    inline Vec sub (Vec a, Vec b) noexcept { return _mm_sub_pd (a, b); }
    inline Vec mul (Vec a, Vec b) noexcept { return _mm_mul_pd (a, b); }
    inline double firstLane (Vec v) noexcept { return _mm_cvtsd_f64 (v); }
    inline Vec interleaveHigh (Vec a, Vec b) noexcept { return _mm_unpackhi_pd (a, b); }
    inline sse2::Vec toFloat (Vec v) noexcept { return _mm_cvtpd_ps (v); }

    // more arithmetic, compare and select
    inline void storeAligned (double* p, Vec v) noexcept { _mm_store_pd (p, v); }
    inline Vec zero() noexcept { return _mm_setzero_pd(); }
    inline Vec div (Vec a, Vec b) noexcept { return _mm_div_pd (a, b); }
    inline Vec mulAdd (Vec a, Vec b, Vec c) noexcept { return _mm_add_pd (_mm_mul_pd (a, b), c); }
    inline Vec mulSub (Vec a, Vec b, Vec c) noexcept { return _mm_sub_pd (_mm_mul_pd (a, b), c); }
    inline Vec negMulAdd (Vec a, Vec b, Vec c) noexcept { return _mm_sub_pd (c, _mm_mul_pd (a, b)); }
    using Mask = __m128d;
    inline Mask greater (Vec a, Vec b) noexcept { return _mm_cmpgt_pd (a, b); }
    inline Vec select (Mask m, Vec ifTrue, Vec ifFalse) noexcept { return _mm_or_pd (_mm_and_pd (m, ifTrue), _mm_andnot_pd (m, ifFalse)); }
} // namespace sse2Double

// ---------------------------------------------------------------------------------------------------------
namespace avx2Double
{
    using Vec = __m256d;
    constexpr int width = 4;
    VANDREL_SIMD_AVX2 inline Vec load (const double* p) noexcept { return _mm256_loadu_pd (p); }
    VANDREL_SIMD_AVX2 inline void store (double* p, Vec v) noexcept { _mm256_storeu_pd (p, v); }
    VANDREL_SIMD_AVX2 inline void storeAligned (double* p, Vec v) noexcept { _mm256_store_pd (p, v); }
    VANDREL_SIMD_AVX2 inline Vec splat (double x) noexcept { return _mm256_set1_pd (x); }
    VANDREL_SIMD_AVX2 inline Vec lanes (double a, double b, double c, double d) noexcept { return _mm256_setr_pd (a, b, c, d); }
    VANDREL_SIMD_AVX2 inline Vec add (Vec a, Vec b) noexcept { return _mm256_add_pd (a, b); }
    VANDREL_SIMD_AVX2 inline Vec sub (Vec a, Vec b) noexcept { return _mm256_sub_pd (a, b); }
    VANDREL_SIMD_AVX2 inline Vec mul (Vec a, Vec b) noexcept { return _mm256_mul_pd (a, b); }
    VANDREL_SIMD_AVX2 inline Vec div (Vec a, Vec b) noexcept { return _mm256_div_pd (a, b); }
    VANDREL_SIMD_AVX2 inline Vec mulAdd (Vec a, Vec b, Vec c) noexcept { return _mm256_fmadd_pd (a, b, c); }
    VANDREL_SIMD_AVX2 inline Vec mulSub (Vec a, Vec b, Vec c) noexcept { return _mm256_fmsub_pd (a, b, c); }
    VANDREL_SIMD_AVX2 inline Vec negMulAdd (Vec a, Vec b, Vec c) noexcept { return _mm256_fnmadd_pd (a, b, c); }
    VANDREL_SIMD_AVX2 inline double firstLane (Vec v) noexcept { return _mm256_cvtsd_f64 (v); }
    VANDREL_SIMD_AVX2 inline sse2::Vec toFloat (Vec v) noexcept { return _mm256_cvtpd_ps (v); }
    VANDREL_SIMD_AVX2 inline Vec loadFloats (const float* p) noexcept { return _mm256_cvtps_pd (_mm_loadu_ps (p)); }
    VANDREL_SIMD_AVX2 inline void storeFloats (float* p, Vec v) noexcept { _mm_storeu_ps (p, _mm256_cvtpd_ps (v)); }

    // lane moves
    template <int k>
    VANDREL_SIMD_AVX2 inline Vec broadcastLane (Vec v) noexcept
    {
        return _mm256_permute4x64_pd (v, k * 0x55);
    }
} // namespace avx2Double
#endif
} // namespace vandrel::simd
