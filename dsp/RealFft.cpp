/*
 * Turns real blocks into packed spectra and back, and multiplies and adds such spectra. The
 * kernels are written once, in an include read into the namespaces plain, sse2 and avx2, each of
 * which first defines the same small set of vector helpers at its own width. Building a RealFft
 * works out the passes and tables for its size and fixes its path; forward and inverse then only
 * choose the namespace and hand it the plan. The multiply-adds hold no state and take their path
 * per call.
 */
#include "dsp/RealFft.h"

#include "dsp/FirKernel.h"

#include <algorithm>
#include <cmath>
#include <new>

#if defined(__x86_64__)
    #include <immintrin.h>
#endif

namespace vandrel::fft
{
namespace
{
// Radix-4 passes of the half-size transform, and one radix-2 pass for an odd power of two.
constexpr int maxPasses = (RealFft::maxOrder - 1) / 2 + 1;

// One pass of the complex transform: n points at stride `stride` (n * stride = the transform's size).
struct Pass
{
    int n = 0;
    int stride = 0;
    const float* twiddles = nullptr; // radix-4 passes: w^p, w^2p, w^3p (re, im), n/4 each, w = e^(-2 pi i / n)
};

// What the kernels read: the passes of a complex transform of `half` points and the split pass's twiddles.
struct Plan
{
    int half = 0;
    int numPasses = 0;
    Pass passes[maxPasses];
    const float* splitRe = nullptr; // e^(-2 pi i k / size), k = 0 .. half/2
    const float* splitIm = nullptr;
    float* workRe = nullptr; // half floats each
    float* workIm = nullptr;
};

// Floats on 64-byte boundaries (a cache line; whole AVX loads).
struct AlignedFloats
{
    static constexpr std::align_val_t alignment { 64 };

    // A count of 0 still allocates one float, and the buffer starts out zeroed. Copying is deleted
    // because two owners would free the same memory.
    explicit AlignedFloats (size_t count)
        : data (static_cast<float*> (::operator new[] (std::max<size_t> (count, 1) * sizeof (float), alignment)))
    {
        std::fill (data, data + count, 0.0f);
    }
    ~AlignedFloats() { ::operator delete[] (data, alignment); }
    AlignedFloats (const AlignedFloats&) = delete;
    AlignedFloats& operator= (const AlignedFloats&) = delete;

    float* data;
};

// ---------------------------------------------------------------------------------------------------------
namespace plain
{
    namespace narrower = plain;
    using Vec = float;
    constexpr int width = 1;
    constexpr bool splitInVectors = true;
    inline Vec load (const float* p) noexcept { return *p; }
    inline void store (float* p, Vec v) noexcept { *p = v; }
    inline Vec splat (float x) noexcept { return x; }
    inline Vec splatPair (const float* t) noexcept { return t[0]; }
    inline Vec add (Vec a, Vec b) noexcept { return a + b; }
    inline Vec sub (Vec a, Vec b) noexcept { return a - b; }
    inline Vec mul (Vec a, Vec b) noexcept { return a * b; }
    inline Vec mulAdd (Vec a, Vec b, Vec c) noexcept { return a * b + c; }
    inline Vec mulSub (Vec a, Vec b, Vec c) noexcept { return a * b - c; }
    inline Vec reverse (Vec v) noexcept { return v; }
    // Writes 4 * width floats in the order a0 b0 c0 d0 a1 b1 and so on, in each set.
    inline void storeInterleaved4 (float* y, Vec a, Vec b, Vec c, Vec d) noexcept
    {
        y[0] = a;
        y[1] = b;
        y[2] = c;
        y[3] = d;
    }
    // One lane has no upper half, so the second pointer is left unnamed and nothing is written
    // through it.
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

#define VANDREL_FFT_TARGET
#include "dsp/RealFftKernels.inc"
#undef VANDREL_FFT_TARGET
} // namespace plain

#if defined(__x86_64__)
// ---------------------------------------------------------------------------------------------------------
namespace sse2
{
    namespace narrower = plain;
    using Vec = __m128;
    constexpr int width = 4;
    constexpr bool splitInVectors = true;
    inline Vec load (const float* p) noexcept { return _mm_loadu_ps (p); }
    inline void store (float* p, Vec v) noexcept { _mm_storeu_ps (p, v); }
    inline Vec splat (float x) noexcept { return _mm_set1_ps (x); }
    inline Vec splatPair (const float* t) noexcept { return _mm_setr_ps (t[0], t[0], t[1], t[1]); }
    inline Vec add (Vec a, Vec b) noexcept { return _mm_add_ps (a, b); }
    inline Vec sub (Vec a, Vec b) noexcept { return _mm_sub_ps (a, b); }
    inline Vec mul (Vec a, Vec b) noexcept { return _mm_mul_ps (a, b); }
    inline Vec mulAdd (Vec a, Vec b, Vec c) noexcept { return _mm_add_ps (_mm_mul_ps (a, b), c); }
    inline Vec mulSub (Vec a, Vec b, Vec c) noexcept { return _mm_sub_ps (_mm_mul_ps (a, b), c); }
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
        // With x = 0 .. 7, a receives 0 2 4 6 and b receives 1 3 5 7.
        const __m128 lo = _mm_loadu_ps (x), hi = _mm_loadu_ps (x + 4);
        _mm_storeu_ps (a, _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (b, _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1)));
    }

    #define VANDREL_FFT_TARGET
    #include "dsp/RealFftKernels.inc"
    #undef VANDREL_FFT_TARGET
} // namespace sse2

// ---------------------------------------------------------------------------------------------------------
namespace avx2
{
    // The attribute compiles just the functions that carry it for AVX2 and FMA, so the others here
    // do not need such a CPU. Every function that uses these intrinsics has to carry it, and none
    // of them may be called before the CPU check has allowed the avx2 path.
    #define VANDREL_FFT_TARGET [[gnu::target ("avx2,fma")]]
    namespace narrower = sse2;
    using Vec = __m256;
    constexpr int width = 8;
    // The split pass's loads start one bin past the passes' stores: at 256 bits every one straddles two
    // of them and waits for both to retire (measured: the split runs faster on SSE2).
    constexpr bool splitInVectors = false;
    VANDREL_FFT_TARGET inline Vec load (const float* p) noexcept { return _mm256_loadu_ps (p); }
    VANDREL_FFT_TARGET inline void store (float* p, Vec v) noexcept { _mm256_storeu_ps (p, v); }
    VANDREL_FFT_TARGET inline Vec splat (float x) noexcept { return _mm256_set1_ps (x); }
    VANDREL_FFT_TARGET inline Vec splatPair (const float* t) noexcept
    {
        return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_set1_ps (t[0])), _mm_set1_ps (t[1]), 1);
    }
    VANDREL_FFT_TARGET inline Vec add (Vec a, Vec b) noexcept { return _mm256_add_ps (a, b); }
    VANDREL_FFT_TARGET inline Vec sub (Vec a, Vec b) noexcept { return _mm256_sub_ps (a, b); }
    VANDREL_FFT_TARGET inline Vec mul (Vec a, Vec b) noexcept { return _mm256_mul_ps (a, b); }
    // Fused, so a * b + c is rounded once, not twice as with a separate multiply and add: this
    // path can differ from the others in the last bits.
    VANDREL_FFT_TARGET inline Vec mulAdd (Vec a, Vec b, Vec c) noexcept { return _mm256_fmadd_ps (a, b, c); }
    VANDREL_FFT_TARGET inline Vec mulSub (Vec a, Vec b, Vec c) noexcept { return _mm256_fmsub_ps (a, b, c); }
    VANDREL_FFT_TARGET inline Vec reverse (Vec v) noexcept
    {
        // A shuffle_ps stays within each 128-bit half; reversing all eight lanes needs a permute
        // that crosses them.
        return _mm256_permutevar8x32_ps (v, _mm256_setr_epi32 (7, 6, 5, 4, 3, 2, 1, 0));
    }
    VANDREL_FFT_TARGET inline void storeInterleaved4 (float* y, Vec a, Vec b, Vec c, Vec d) noexcept
    {
        // 4 x 8 to 8 x 4: lanes 0..3 of each, then lanes 4..7.
        const __m256 ab0 = _mm256_unpacklo_ps (a, b), ab1 = _mm256_unpackhi_ps (a, b);
        // The unpacks work within each half: ab0 is a0 b0 a1 b1 | a4 b4 a5 b5, and ab1 holds lanes
        // 2 3 | 6 7. The shuffles then make l0 = a0 b0 c0 d0 | a4 b4 c4 d4, with lanes 1 | 5, 2 |
        // 6 and 3 | 7 in l1, l2 and l3.
        const __m256 cd0 = _mm256_unpacklo_ps (c, d), cd1 = _mm256_unpackhi_ps (c, d);
        const __m256 l0 = _mm256_shuffle_ps (ab0, cd0, _MM_SHUFFLE (1, 0, 1, 0));
        const __m256 l1 = _mm256_shuffle_ps (ab0, cd0, _MM_SHUFFLE (3, 2, 3, 2));
        const __m256 l2 = _mm256_shuffle_ps (ab1, cd1, _MM_SHUFFLE (1, 0, 1, 0));
        const __m256 l3 = _mm256_shuffle_ps (ab1, cd1, _MM_SHUFFLE (3, 2, 3, 2));
        // 0x20 joins the two low halves and 0x31 the two high ones, so the stores run through
        // lanes 0 1, 2 3, 4 5 and 6 7.
        _mm256_storeu_ps (y, _mm256_permute2f128_ps (l0, l1, 0x20));
        _mm256_storeu_ps (y + 8, _mm256_permute2f128_ps (l2, l3, 0x20));
        _mm256_storeu_ps (y + 16, _mm256_permute2f128_ps (l0, l1, 0x31));
        _mm256_storeu_ps (y + 24, _mm256_permute2f128_ps (l2, l3, 0x31));
    }
    VANDREL_FFT_TARGET inline void storeHalves (float* lo, float* hi, Vec v) noexcept
    {
        _mm_storeu_ps (lo, _mm256_castps256_ps128 (v));
        _mm_storeu_ps (hi, _mm256_extractf128_ps (v, 1));
    }
    VANDREL_FFT_TARGET inline void storeInterleaved2 (float* y, Vec a, Vec b) noexcept
    {
        const __m256 lo = _mm256_unpacklo_ps (a, b), hi = _mm256_unpackhi_ps (a, b);
        _mm256_storeu_ps (y, _mm256_permute2f128_ps (lo, hi, 0x20));
        _mm256_storeu_ps (y + 8, _mm256_permute2f128_ps (lo, hi, 0x31));
    }
    VANDREL_FFT_TARGET inline void loadDeinterleaved2 (const float* x, float* a, float* b) noexcept
    {
        const __m256 lo = _mm256_loadu_ps (x), hi = _mm256_loadu_ps (x + 8);
        // With x = 0 .. 15 this gives 0 2 8 10 | 4 6 12 14, since the shuffle works on each half
        // alone.
        const __m256 even = _mm256_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0));
        const __m256 odd = _mm256_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1));
        // Lanes 0 1 4 5 | 2 3 6 7 of each row to 0 .. 7.
        _mm256_storeu_ps (a, _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (even), _MM_SHUFFLE (3, 1, 2, 0))));
        _mm256_storeu_ps (b, _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (odd), _MM_SHUFFLE (3, 1, 2, 0))));
    }

    #include "dsp/RealFftKernels.inc"
    #undef VANDREL_FFT_TARGET
} // namespace avx2
#endif

// Appends one radix-4 pass's factors as six runs of n / 4 floats: cosines, then sines, of w^p,
// then the same for w^2p and w^3p. For n = 16 that is 24 floats, with the cosines of w^2p at 8 ..
// 11 and its sines at 12 .. 15.
void appendTwiddles (std::vector<float>& table, int n)
{
    const int m = n / 4;
    const size_t start = table.size();
    table.resize (start + 6 * (size_t) m);
    float* t = table.data() + start;
    for (int j = 1; j <= 3; ++j)
        for (int p = 0; p < m; ++p)
        {
            // Each angle is computed directly in double and its sine and cosine rounded once, so
            // no error builds up from entry to entry.
            const double angle = -2.0 * M_PI * (double) (j * p) / (double) n;
            t[(2 * j - 2) * m + p] = (float) std::cos (angle);
            t[(2 * j - 1) * m + p] = (float) std::sin (angle);
        }
}
} // namespace

SimdPath fastestSimdPath() noexcept
{
#if defined(__x86_64__)
    return fir::avx2Supported() ? SimdPath::avx2 : SimdPath::sse2;
#else
    return SimdPath::plain;
#endif
}

SimdPath supportedSimdPath (SimdPath wanted) noexcept
{
    // The smaller of the two works as a limit only while SimdPath lists its values from plain to
    // sse2 to avx2. Asking for avx2 on an SSE2 machine gives sse2; asking for plain gives plain
    // everywhere.
    return std::min (wanted, fastestSimdPath());
}

// Owns the buffers that the plan points into. They live on the heap behind the RealFft's
// unique_ptr, so moving a RealFft leaves the plan's pointers valid.
struct RealFft::Impl
{
    Impl (int order, SimdPath p)
        : path (supportedSimdPath (p)), split ((size_t) (1 << (order - 2)) * 2 + 2), work ((size_t) 1 << order)
    {
        const int half = 1 << (order - 1);
        plan.half = half;

        std::vector<float> table;
        // Offsets, not pointers, since the table may move while it grows and is copied into
        // aligned memory at the end.
        int offsets[maxPasses] = {};
        int n = half, stride = 1;
        // Order 6 has half = 32: passes of n = 32 at stride 1 and n = 8 at stride 4, with offsets
        // 0 and 48, then n = 2 remains at stride 16. Order 5 has half = 16 and ends at n = 1, with
        // nothing left over.
        for (; n >= 4; n /= 4, stride *= 4)
        {
            offsets[plan.numPasses] = (int) table.size();
            plan.passes[plan.numPasses++] = { n, stride, nullptr };
            appendTwiddles (table, n);
        }
        // Left over when half is an odd power of two. This pass has no twiddles, so its pointer
        // stays null.
        if (n == 2)
            plan.passes[plan.numPasses++] = { 2, stride, nullptr };

        twiddles = std::make_unique<AlignedFloats> (table.size());
        std::copy (table.begin(), table.end(), twiddles->data);
        for (int k = 0; k < plan.numPasses; ++k)
            if (plan.passes[k].n >= 4)
                plan.passes[k].twiddles = twiddles->data + offsets[k];

        // Both runs include k = mid, so they take mid + 1 floats each, half + 2 in all, which is
        // what split was allocated with. Order 4: half 8, mid 4, cosines at 0 .. 4, sines at 5 ..
        // 9.
        const int mid = half / 2;
        for (int k = 0; k <= mid; ++k)
        {
            const double angle = -M_PI * (double) k / (double) half;
            split.data[k] = (float) std::cos (angle);
            split.data[mid + 1 + k] = (float) std::sin (angle);
        }
        plan.splitRe = split.data;
        plan.splitIm = split.data + mid + 1;
        plan.workRe = work.data;
        plan.workIm = work.data + half;
    }

    SimdPath path;
    std::unique_ptr<AlignedFloats> twiddles;
    AlignedFloats split, work;
    Plan plan;
};

RealFft::RealFft (int order, SimdPath path)
{
    // An order of 2 becomes 4, a transform of 16 points, so callers must size their arrays from
    // size(), not from the order they asked for.
    order = std::clamp (order, minOrder, maxOrder);
    n = 1 << order;
    impl = std::make_unique<Impl> (order, path);
}

// Defaulted here, where Impl is complete: the unique_ptr needs the full type to delete it.
RealFft::~RealFft() = default;
// The moved-from object keeps its n but has a null impl: it can be destroyed or assigned to, while
// simdPath, forward and inverse would dereference null.
RealFft::RealFft (RealFft&&) noexcept = default;
RealFft& RealFft::operator= (RealFft&&) noexcept = default;

SimdPath RealFft::simdPath() const noexcept { return impl->path; }

void RealFft::forward (const float* in, float* re, float* im) noexcept
{
    switch (impl->path)
    {
#if defined(__x86_64__)
        case SimdPath::avx2: avx2::forward (impl->plan, in, re, im); return;
        case SimdPath::sse2: sse2::forward (impl->plan, in, re, im); return;
#endif
        default: plain::forward (impl->plan, in, re, im); return;
    }
}

void RealFft::inverse (const float* re, const float* im, float* out) noexcept
{
    switch (impl->path)
    {
#if defined(__x86_64__)
        case SimdPath::avx2: avx2::inverse (impl->plan, re, im, out); return;
        case SimdPath::sse2: sse2::inverse (impl->plan, re, im, out); return;
#endif
        default: plain::inverse (impl->plan, re, im, out); return;
    }
}

namespace
{
// Common end of the multiplyAccumulate overloads. It uses path as given, so callers must pass one
// this CPU supports.
void multiplyAccumulateOn (SimdPath path, const float* xRe, const float* xIm, const float* hRe, const float* hIm,
                           float* accRe, float* accIm, int bins, int partitions) noexcept
{
    // Empty or negative counts leave the accumulators as they are.
    if (bins < 1 || partitions < 1)
        return;
    switch (path)
    {
#if defined(__x86_64__)
        case SimdPath::avx2: avx2::multiplyAccumulate (xRe, xIm, hRe, hIm, accRe, accIm, bins, partitions); return;
        case SimdPath::sse2: sse2::multiplyAccumulate (xRe, xIm, hRe, hIm, accRe, accIm, bins, partitions); return;
#endif
        default: plain::multiplyAccumulate (xRe, xIm, hRe, hIm, accRe, accIm, bins, partitions); return;
    }
}
} // namespace

void multiplyAccumulate (const float* xRe, const float* xIm, const float* hRe, const float* hIm,
                         float* accRe, float* accIm, int bins, int partitions, SimdPath path) noexcept
{
    multiplyAccumulateOn (supportedSimdPath (path), xRe, xIm, hRe, hIm, accRe, accIm, bins, partitions);
}

void multiplyAccumulate (const float* xRe, const float* xIm, const float* hRe, const float* hIm,
                         float* accRe, float* accIm, int bins, int partitions) noexcept
{
    multiplyAccumulateOn (fastestSimdPath(), xRe, xIm, hRe, hIm, accRe, accIm, bins, partitions);
}

// Does not go through multiplyAccumulateOn, so it limits the path and checks the counts itself. x
// and y share the one h and have an accumulator each.
void multiplyAccumulatePair (const float* xRe, const float* xIm, const float* yRe, const float* yIm, const float* hRe,
                             const float* hIm, float* accRe, float* accIm, float* accYRe, float* accYIm, int bins,
                             int partitions, SimdPath path) noexcept
{
    if (bins < 1 || partitions < 1)
        return;
    switch (supportedSimdPath (path))
    {
#if defined(__x86_64__)
        case SimdPath::avx2: avx2::multiplyAccumulatePair (xRe, xIm, yRe, yIm, hRe, hIm, accRe, accIm, accYRe, accYIm, bins, partitions); return;
        case SimdPath::sse2: sse2::multiplyAccumulatePair (xRe, xIm, yRe, yIm, hRe, hIm, accRe, accIm, accYRe, accYIm, bins, partitions); return;
#endif
        default: plain::multiplyAccumulatePair (xRe, xIm, yRe, yIm, hRe, hIm, accRe, accIm, accYRe, accYIm, bins, partitions); return;
    }
}

void multiplyAccumulate (const float* xRe, const float* xIm, const float* hRe, const float* hIm,
                         float* accRe, float* accIm, int bins) noexcept
{
    multiplyAccumulateOn (fastestSimdPath(), xRe, xIm, hRe, hIm, accRe, accIm, bins, 1);
}
} // namespace vandrel::fft
