// The real FFT and the spectral multiply-add against the framework's FFT they replace, and the partitioned
// convolution against juce::dsp::Convolution on a cabinet-length response. Every case alternates its
// contenders inside one run and reports ratios (their CPU time over ours: above 1, ours is faster) and
// real-time factors, so a loaded machine slows all alike.
#include "dsp/PartitionedConvolution.h"
#include "dsp/simd/RealFft.h"
#include "dsp/simd/SimdPath.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace
{
using vandrel::fft::SimdPath;

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

std::vector<float> noise (int n, unsigned seed, float decay = 0.0f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = dist (rng) * std::exp (-decay * (float) i / (float) n);
    return v;
}

// Each contender's CPU seconds over the benchmark's iterations, the contenders alternated within each.
std::vector<double> runAlternated (benchmark::State& state, const std::vector<std::function<void()>>& contenders)
{
    std::vector<double> cpu (contenders.size(), 0.0);
    for (auto _ : state)
        for (size_t k = 0; k < contenders.size(); ++k)
        {
            const double t0 = threadCpuSeconds();
            contenders[k]();
            cpu[k] += threadCpuSeconds() - t0;
        }
    return cpu;
}

// What RealFft cost before: the framework's real-only transform of an interleaved buffer of twice the size,
// and the copies into and out of the packed split format.
struct FrameworkRealFft
{
    explicit FrameworkRealFft (int order) : fft (order), n (1 << order), work ((size_t) (2 << order), 0.0f) {}

    void forward (const float* in, float* re, float* im)
    {
        float* w = work.data();
        std::copy (in, in + n, w);
        std::fill (w + n, w + 2 * n, 0.0f);
        fft.performRealOnlyForwardTransform (w, true);
        const int half = n / 2;
        re[0] = w[0];
        im[0] = w[2 * half];
        for (int k = 1; k < half; ++k)
        {
            re[k] = w[2 * k];
            im[k] = w[2 * k + 1];
        }
    }

    void inverse (const float* re, const float* im, float* out)
    {
        float* w = work.data();
        const int half = n / 2;
        w[0] = re[0];
        w[1] = 0.0f;
        w[2 * half] = im[0];
        w[2 * half + 1] = 0.0f;
        for (int k = 1; k < half; ++k)
        {
            w[2 * k] = re[k];
            w[2 * k + 1] = im[k];
            w[2 * (n - k)] = re[k];
            w[2 * (n - k) + 1] = -im[k];
        }
        fft.performRealOnlyInverseTransform (w);
        for (int i = 0; i < n; ++i)
            out[i] = w[i] * (float) n;
    }

    juce::dsp::FFT fft;
    int n;
    std::vector<float> work;
};

// Forward and inverse of one size. Counters: our ns per pair; the framework's bare transforms
// (juce_over_ours), the same with the packing copies the old RealFft made (old_over_ours), and our
// SSE2 and plain paths (sse2_over_ours, plain_over_ours) over ours on the fastest path.
void BM_RealFftForwardInverse (benchmark::State& state)
{
    const int order = (int) state.range (0);
    const int n = 1 << order;
    const int calls = std::max (1, (1 << 16) / n);
    const auto x = noise (n, 1);
    std::vector<float> re ((size_t) n / 2), im ((size_t) n / 2), out ((size_t) n), work ((size_t) (2 * n));

    vandrel::fft::RealFft ours (order), sse2 (order, SimdPath::sse2), plain (order, SimdPath::plain);
    juce::dsp::FFT framework (order);
    FrameworkRealFft old (order);

    const auto pairs = [&] (vandrel::fft::RealFft& fft) {
        return [&] {
            for (int c = 0; c < calls; ++c)
            {
                fft.forward (x.data(), re.data(), im.data());
                fft.inverse (re.data(), im.data(), out.data());
                benchmark::DoNotOptimize (out.data());
            }
        };
    };
    const std::vector<std::function<void()>> contenders {
        pairs (ours),
        [&] {
            for (int c = 0; c < calls; ++c)
            {
                std::copy (x.begin(), x.end(), work.begin());
                framework.performRealOnlyForwardTransform (work.data(), true);
                framework.performRealOnlyInverseTransform (work.data());
                benchmark::DoNotOptimize (work.data());
            }
        },
        [&] {
            for (int c = 0; c < calls; ++c)
            {
                old.forward (x.data(), re.data(), im.data());
                old.inverse (re.data(), im.data(), out.data());
                benchmark::DoNotOptimize (out.data());
            }
        },
        pairs (sse2),
        pairs (plain),
    };

    const auto cpu = runAlternated (state, contenders);
    state.counters["ours_ns"] = 1e9 * cpu[0] / ((double) state.iterations() * calls);
    state.counters["juce_over_ours"] = cpu[1] / cpu[0];
    state.counters["old_over_ours"] = cpu[2] / cpu[0];
    state.counters["sse2_over_ours"] = cpu[3] / cpu[0];
    state.counters["plain_over_ours"] = cpu[4] / cpu[0];
}

// The spectral multiply-add as the partitioned convolution runs it: the sum over `partitions` spectra of
// `bins` (args: bins, partitions; 9600 taps in partitions of 16, 64 and 512). Counters: our ns per sum, the
// loop the old RealFft ran once per partition (plain_loop_over_ours), and our SSE2 path over ours.
void BM_MultiplyAccumulate (benchmark::State& state)
{
    const int bins = (int) state.range (0);
    const int partitions = (int) state.range (1);
    const int total = bins * partitions;
    const int calls = std::max (1, (1 << 18) / total);
    const auto xRe = noise (total, 1), xIm = noise (total, 2), hRe = noise (total, 3), hIm = noise (total, 4);
    std::vector<float> accRe ((size_t) bins), accIm ((size_t) bins);

    const auto plainLoop = [&] (size_t offset) {
        float* ar = accRe.data();
        float* ai = accIm.data();
        const float* xr = xRe.data() + offset;
        const float* xi = xIm.data() + offset;
        const float* hr = hRe.data() + offset;
        const float* hi = hIm.data() + offset;
        const float dc = ar[0] + xr[0] * hr[0];
        const float nyquist = ai[0] + xi[0] * hi[0];
        for (int k = 0; k < bins; ++k)
        {
            const float r = xr[k] * hr[k] - xi[k] * hi[k];
            const float i = xr[k] * hi[k] + xi[k] * hr[k];
            ar[k] += r;
            ai[k] += i;
        }
        ar[0] = dc;
        ai[0] = nyquist;
    };
    const auto clear = [&] {
        std::fill (accRe.begin(), accRe.end(), 0.0f);
        std::fill (accIm.begin(), accIm.end(), 0.0f);
    };
    const auto path = [&] (SimdPath p) {
        return [&, p] {
            for (int c = 0; c < calls; ++c)
            {
                clear();
                vandrel::fft::multiplyAccumulate (xRe.data(), xIm.data(), hRe.data(), hIm.data(), accRe.data(), accIm.data(),
                                                  bins, partitions, p);
                benchmark::DoNotOptimize (accRe.data());
            }
        };
    };
    const std::vector<std::function<void()>> contenders {
        path (vandrel::simd::activePath()),
        [&] {
            for (int c = 0; c < calls; ++c)
            {
                clear();
                for (int p = 0; p < partitions; ++p)
                    plainLoop ((size_t) p * (size_t) bins);
                benchmark::DoNotOptimize (accRe.data());
            }
        },
        path (SimdPath::sse2),
    };

    const auto cpu = runAlternated (state, contenders);
    state.counters["ours_ns"] = 1e9 * cpu[0] / ((double) state.iterations() * calls);
    state.counters["plain_loop_over_ours"] = cpu[1] / cpu[0];
    state.counters["sse2_over_ours"] = cpu[2] / cpu[0];
}

// A 200 ms response at 48 kHz (9600 taps), stereo, 0.5 s of noise in calls of `block` samples: the
// partitioned convolution (uniform, or with a tail from `head`) against juce::dsp::Convolution
// (Latency {0}, or NonUniform {juceHead}). Args: block, head, juceHead.
void BM_PartitionedConvolution200ms (benchmark::State& state)
{
    const int block = (int) state.range (0);
    const int head = (int) state.range (1);
    const int juceHead = (int) state.range (2);
    const double rate = 48000.0;
    const int taps = 9600;
    const auto response = noise (taps, 5, 4.0f);

    vandrel::PartitionedConvolution ours;
    ours.prepare (response.data(), taps, block, head);

    auto framework = juceHead > 0 ? std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::NonUniform { juceHead })
                                  : std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::Latency { 0 });
    juce::AudioBuffer<float> ir (1, taps);
    ir.copyFrom (0, 0, response.data(), taps);
    framework->loadImpulseResponse (std::move (ir), rate, juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no,
                                    juce::dsp::Convolution::Normalise::no);
    framework->prepare ({ rate, (juce::uint32) block, 2 });

    const int length = (int) rate / 2 / block * block;
    juce::AudioBuffer<float> source (2, length), work (2, length);
    for (int c = 0; c < 2; ++c)
    {
        const auto x = noise (length, 7 + (unsigned) c);
        source.copyFrom (c, 0, x.data(), length);
    }

    const std::vector<std::function<void()>> contenders {
        [&] {
            work.makeCopyOf (source, true);
            for (int start = 0; start < length; start += block)
                for (int c = 0; c < 2; ++c)
                    ours.process (c, work.getReadPointer (c, start), work.getWritePointer (c, start), block);
            benchmark::DoNotOptimize (work.getReadPointer (0));
        },
        [&] {
            work.makeCopyOf (source, true);
            for (int start = 0; start < length; start += block)
            {
                juce::dsp::AudioBlock<float> all (work);
                auto part = all.getSubBlock ((size_t) start, (size_t) block);
                framework->process (juce::dsp::ProcessContextReplacing<float> (part));
            }
            benchmark::DoNotOptimize (work.getReadPointer (0));
        },
    };

    const auto cpu = runAlternated (state, contenders);
    const double audio = (double) state.iterations() * length / rate;
    state.counters["rtf_ours"] = audio / cpu[0];
    state.counters["rtf_juce"] = audio / cpu[1];
    state.counters["juce_over_ours"] = cpu[1] / cpu[0];
}
} // namespace

BENCHMARK (BM_RealFftForwardInverse)->DenseRange (5, 13)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_MultiplyAccumulate)->Args ({ 16, 600 })->Args ({ 64, 150 })->Args ({ 512, 19 })->Args ({ 1024, 1 })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PartitionedConvolution200ms)
    ->Args ({ 16, 0, 512 })->Args ({ 16, 512, 512 })->Args ({ 64, 0, 0 })->Args ({ 512, 0, 0 })
    ->Unit (benchmark::kMillisecond);
