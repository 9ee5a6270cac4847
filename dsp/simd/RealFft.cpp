#include "dsp/simd/RealFft.h"

#include "dsp/simd/FloatVectors.h"
#include "dsp/simd/LineAlignedFloats.h"
#include "dsp/simd/SimdPath.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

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

// ---------------------------------------------------------------------------------------------------------
// The kernels once per instruction set, over that set's primitives (FloatVectors.h, ForEachSet.h). Each set
// names first the next narrower set's namespace (`narrower`) and whether the split pass runs at its width
// (splitInVectors).
namespace plain
{
    namespace narrower = plain;
    constexpr bool splitInVectors = true;
} // namespace plain

#if defined(__x86_64__)
namespace sse2
{
    namespace narrower = plain;
    constexpr bool splitInVectors = true;
} // namespace sse2

namespace avx2
{
    namespace narrower = sse2;
    // The split pass's loads start one bin past the passes' stores: at 256 bits every one straddles two
    // of them and waits for both to retire (measured: the split runs faster on SSE2).
    constexpr bool splitInVectors = false;
} // namespace avx2
#endif

#define VANDREL_SIMD_KERNELS "dsp/simd/RealFftKernels.inc"
#define VANDREL_SIMD_SETS (VANDREL_SIMD_PLAIN_SET | VANDREL_SIMD_SSE2_SET | VANDREL_SIMD_AVX2_SET)
#include "dsp/simd/ForEachSet.h"

void appendTwiddles (std::vector<float>& table, int n)
{
    const int m = n / 4;
    const size_t start = table.size();
    table.resize (start + 6 * (size_t) m);
    float* t = table.data() + start;
    for (int j = 1; j <= 3; ++j)
        for (int p = 0; p < m; ++p)
        {
            const double angle = -2.0 * M_PI * (double) (j * p) / (double) n;
            t[(2 * j - 2) * m + p] = (float) std::cos (angle);
            t[(2 * j - 1) * m + p] = (float) std::sin (angle);
        }
}
} // namespace

namespace
{
// The tables of one transform size (the passes' twiddles and the split pass's), read only once built. Every
// transform of that size in the process reads one copy: the engines of a rig touch one set of lines and
// pages per block instead of one each.
struct Tables
{
    explicit Tables (int order) : split ((size_t) (1 << (order - 2)) * 2 + 2, 0.0f)
    {
        const int half = 1 << (order - 1);
        plan.half = half;

        std::vector<float> table;
        int offsets[maxPasses] = {};
        int n = half, stride = 1;
        for (; n >= 4; n /= 4, stride *= 4)
        {
            offsets[plan.numPasses] = (int) table.size();
            plan.passes[plan.numPasses++] = { n, stride, nullptr };
            appendTwiddles (table, n);
        }
        if (n == 2)
            plan.passes[plan.numPasses++] = { 2, stride, nullptr };

        twiddles.assign (table.begin(), table.end());
        for (int k = 0; k < plan.numPasses; ++k)
            if (plan.passes[k].n >= 4)
                plan.passes[k].twiddles = twiddles.data() + offsets[k];

        const int mid = half / 2;
        for (int k = 0; k <= mid; ++k)
        {
            const double angle = -M_PI * (double) k / (double) half;
            split[(size_t) k] = (float) std::cos (angle);
            split[(size_t) (mid + 1 + k)] = (float) std::sin (angle);
        }
        plan.splitRe = split.data();
        plan.splitIm = split.data() + mid + 1;
    }

    LineAlignedFloats twiddles, split; // on cache lines: whole vector loads
    Plan plan; // without work buffers
};

// [loading thread] The tables of `order`, built by the first transform of that size that is alive; they go
// with the last one. Never on the audio thread (it takes a lock).
std::shared_ptr<const Tables> tablesFor (int order)
{
    static std::mutex lock;
    static std::weak_ptr<const Tables> built[RealFft::maxOrder + 1];
    const std::lock_guard<std::mutex> held (lock);
    auto& slot = built[order];
    auto tables = slot.lock();
    if (tables == nullptr)
    {
        tables = std::make_shared<const Tables> (order);
        slot = tables;
    }
    return tables;
}
} // namespace

struct RealFft::Impl
{
    Impl (int order, SimdPath p)
        : path (simd::supportedPath (p)), tables (tablesFor (order)), work ((size_t) 1 << order, 0.0f), plan (tables->plan)
    {
        plan.workRe = work.data();
        plan.workIm = work.data() + plan.half;
    }

    SimdPath path;
    std::shared_ptr<const Tables> tables;
    LineAlignedFloats work; // this transform's own: transforms of one size may run on different threads
    Plan plan;
};

RealFft::RealFft (int order) : RealFft (order, simd::activePath()) {}

RealFft::RealFft (int order, SimdPath path)
{
    order = std::clamp (order, minOrder, maxOrder);
    n = 1 << order;
    impl = std::make_unique<Impl> (order, path);
}

RealFft::~RealFft() = default;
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
void multiplyAccumulateOn (SimdPath path, const float* xRe, const float* xIm, const float* hRe, const float* hIm,
                           float* accRe, float* accIm, int bins, int partitions) noexcept
{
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
    multiplyAccumulateOn (simd::supportedPath (path), xRe, xIm, hRe, hIm, accRe, accIm, bins, partitions);
}

void multiplyAccumulate (const float* xRe, const float* xIm, const float* hRe, const float* hIm,
                         float* accRe, float* accIm, int bins, int partitions) noexcept
{
    multiplyAccumulateOn (simd::activePath(), xRe, xIm, hRe, hIm, accRe, accIm, bins, partitions);
}

void multiplyAccumulatePair (const float* xRe, const float* xIm, const float* yRe, const float* yIm, const float* hRe,
                             const float* hIm, float* accRe, float* accIm, float* accYRe, float* accYIm, int bins,
                             int partitions) noexcept
{
    multiplyAccumulatePair (xRe, xIm, yRe, yIm, hRe, hIm, accRe, accIm, accYRe, accYIm, bins, partitions, simd::activePath());
}

void multiplyAccumulatePair (const float* xRe, const float* xIm, const float* yRe, const float* yIm, const float* hRe,
                             const float* hIm, float* accRe, float* accIm, float* accYRe, float* accYIm, int bins,
                             int partitions, SimdPath path) noexcept
{
    if (bins < 1 || partitions < 1)
        return;
    switch (simd::supportedPath (path))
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
    multiplyAccumulateOn (simd::activePath(), xRe, xIm, hRe, hIm, accRe, accIm, bins, 1);
}
} // namespace vandrel::fft
