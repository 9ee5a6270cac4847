// Real-time factor (seconds of audio per second of CPU, one thread) of the standard WaveNet at
// 48 kHz in blocks of 64, and its speed against the dynamic-size kernels in the same run.

#include <ctime>
#include <random>

#include <benchmark/benchmark.h>

#include "nam/architectures.h"
#include "nam/dsp.h"

namespace
{
constexpr int kBlock = 64;
constexpr double kRate = 48000.0;

const nam::dspData& standard_model()
{
    static const nam::dspData data = [] {
        nam::dspData d;
        nam::read_dsp_data (VANDREL_SHARED_DATA_DIR "/nam/wavenet_a1_standard.nam", d);
        return d;
    }();
    return data;
}

std::vector<double> guitar_like_input()
{
    std::mt19937 rng (1);
    std::normal_distribution<double> dist (0.0, 0.2);
    std::vector<double> x (48000);
    for (auto& v : x)
        v = dist (rng);
    return x;
}

double thread_cpu_seconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return double (t.tv_sec) + 1e-9 * double (t.tv_nsec);
}

// Runs one second of audio in blocks of 64.
void run_second (nam::DSP& model, const std::vector<double>& in, std::vector<double>& out)
{
    for (std::size_t p = 0; p + kBlock <= in.size(); p += kBlock)
    {
        model.process (in.data() + p, out.data() + p, kBlock);
        model.finalize_ (kBlock);
    }
}

void run (benchmark::State& state, std::unique_ptr<nam::DSP> model)
{
    const auto in = guitar_like_input();
    std::vector<double> out (in.size());
    for (auto _ : state)
    {
        run_second (*model, in, out);
        benchmark::DoNotOptimize (out.data());
    }
    state.counters["rtf"] = benchmark::Counter (double (state.iterations()) * double (in.size()) / kRate, benchmark::Counter::kIsRate);
}

void BM_WaveNetStandard (benchmark::State& state) { run (state, nam::get_dsp (standard_model())); }
void BM_WaveNetStandardDynamicKernels (benchmark::State& state) { run (state, nam::make_wavenet_generic (standard_model())); }

// Both builds, one second each in turn, timed on this thread's CPU clock.
void BM_WaveNetStandardSpeedupOverDynamic (benchmark::State& state)
{
    auto fixed = nam::get_dsp (standard_model());
    auto dynamic = nam::make_wavenet_generic (standard_model());
    const auto in = guitar_like_input();
    std::vector<double> out (in.size());
    double fixedCpu = 0.0, dynamicCpu = 0.0;
    for (auto _ : state)
    {
        double t0 = thread_cpu_seconds();
        run_second (*fixed, in, out);
        double t1 = thread_cpu_seconds();
        run_second (*dynamic, in, out);
        double t2 = thread_cpu_seconds();
        fixedCpu += t1 - t0;
        dynamicCpu += t2 - t1;
        benchmark::DoNotOptimize (out.data());
    }
    const double seconds = double (state.iterations());
    state.counters["rtf_fixed"] = seconds / fixedCpu;
    state.counters["rtf_dynamic"] = seconds / dynamicCpu;
    state.counters["speedup"] = dynamicCpu / fixedCpu;
}
} // namespace

BENCHMARK (BM_WaveNetStandard)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WaveNetStandardDynamicKernels)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WaveNetStandardSpeedupOverDynamic)->Unit (benchmark::kMillisecond)->MinTime (3.0);
