// The neural-model runtime against the runtime as it was before its speed work (bench/nam/baseline),
// both in this process, timed in turn on this thread's CPU clock.
//
// Per model: 30 s of guitar (the plucked-string test input, repeated) at 48 kHz in blocks of 64.
// Counters: rtf_now and rtf_before (seconds of audio per second of CPU) and speedup (before / now).
// The WaveNets and the LSTM also run on the SSE2 kernels (the "portable" rows: processors without AVX2 and FMA), the
// standard WaveNet and the Linear model on AVX2 with FMA (processors without AVX-512).
// ConvNet: no file of one is at hand, so a 16-channel model (dilations 1 to 256, batch norm, Tanh)
// with random weights, built in memory for both runtimes.
// Linear: a 2,048-tap model against the serial sum it ran as before its kernels (written out here,
// since the frozen baseline has no Linear model).
// Against another build of this runtime (an earlier commit), in one run: bench/nam/against.sh.
// Load: reading the file, building the model and pre-warming it for blocks of 64; speedup is
// before / now of the time per load.

#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "baseline/dsp.h"
#include "dsp/simd/SimdPath.h"
#include "nam/architectures.h"
#include "nam/dsp.h"
#include "nam/wav.h"

namespace
{
constexpr int kBlock = 64;
constexpr double kRate = 48000.0;
constexpr double kSeconds = 30.0;

std::string model_path (const char* name) { return std::string (VANDREL_SHARED_DATA_DIR "/nam/") + name + ".nam"; }

const std::vector<double>& guitar()
{
    static const std::vector<double> x = [] {
        const auto pluck = nam::read_wav (VANDREL_SHARED_DATA_DIR "/nam/input_pluck_48k.wav").samples;
        std::vector<double> v (static_cast<std::size_t> (kSeconds * kRate));
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = pluck[i % pluck.size()];
        return v;
    }();
    return x;
}

double thread_cpu_seconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return double (t.tv_sec) + 1e-9 * double (t.tv_nsec);
}

template <typename Model>
double timed_run (Model& model, const std::vector<double>& in, std::vector<double>& out)
{
    const double t0 = thread_cpu_seconds();
    for (std::size_t p = 0; p + kBlock <= in.size(); p += kBlock)
    {
        model.process (in.data() + p, out.data() + p, kBlock);
        model.finalize_ (kBlock);
    }
    benchmark::DoNotOptimize (out.data());
    return thread_cpu_seconds() - t0;
}

template <typename Before, typename Now>
void run_pair (benchmark::State& state, Before& before, Now& now)
{
    const auto& in = guitar();
    std::vector<double> out (in.size());
    double nowCpu = 0.0, beforeCpu = 0.0;
    for (auto _ : state)
    {
        beforeCpu += timed_run (before, in, out);
        nowCpu += timed_run (now, in, out);
    }
    const double audio = double (state.iterations()) * kSeconds;
    state.counters["rtf_now"] = audio / nowCpu;
    state.counters["rtf_before"] = audio / beforeCpu;
    state.counters["speedup"] = beforeCpu / nowCpu;
}

void compare (benchmark::State& state, nam::DSP& now, const char* name)
{
    nam_baseline::dspData baseData;
    auto before = nam_baseline::get_dsp (model_path (name), baseData);
    run_pair (state, *before, now);
}

void model_speedup (benchmark::State& state, const char* name)
{
    nam::dspData data;
    auto now = nam::get_dsp (model_path (name), data, kBlock);
    compare (state, *now, name);
}

// A model built here rather than read from a file; its weights are the caller's to add.
nam::dspData in_memory (const char* architecture, nlohmann::json config)
{
    nam::dspData data;
    data.version = "0.5.4";
    data.architecture = architecture;
    data.config = std::move (config);
    return data;
}

// A model on the given kernels (which this processor must run).
void model_speedup_on (benchmark::State& state, const char* name, vandrel::simd::SimdPath isa)
{
    if (! vandrel::simd::machineRuns (isa))
    {
        state.SkipWithError ("this processor lacks the instruction set");
        return;
    }
    nam::dspData data;
    nam::read_dsp_data (model_path (name), data);
    auto now = data.architecture == "LSTM" ? nam::make_lstm_with (data, isa, kBlock) : nam::make_wavenet_with (data, isa, kBlock);
    compare (state, *now, name);
}

// On the SSE2 kernels, as on processors without AVX2 and FMA.
void model_speedup_portable (benchmark::State& state, const char* name) { model_speedup_on (state, name, vandrel::simd::SimdPath::sse2); }
// On AVX2 with FMA, as on processors without AVX-512.
void model_speedup_avx2 (benchmark::State& state, const char* name) { model_speedup_on (state, name, vandrel::simd::SimdPath::avx2); }

void convnet_speedup (benchmark::State& state, bool portable)
{
    const nlohmann::json config = { { "channels", 16 },
                                    { "dilations", { 1, 2, 4, 8, 16, 32, 64, 128, 256 } },
                                    { "batchnorm", true },
                                    { "activation", "Tanh" } };
    constexpr int channels = 16;
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    auto data = in_memory ("ConvNet", config);
    for (std::size_t b = 0; b < config["dilations"].size(); ++b) // taps, then batch norm: mean, var, weight, bias, eps
    {
        const int taps = 2 * channels * (b == 0 ? 1 : channels);
        for (int i = 0; i < taps; ++i)
            data.weights.push_back (dist (rng) * (b == 0 ? 1.0f : 0.25f));
        for (int part = 0; part < 4; ++part)
            for (int i = 0; i < channels; ++i)
                data.weights.push_back (part == 1 || part == 2 ? 1.0f + 0.3f * dist (rng) : 0.1f * dist (rng));
        data.weights.push_back (1e-5f);
    }
    for (int i = 0; i <= channels; ++i)
        data.weights.push_back (0.25f * dist (rng));
    nam_baseline::dspData baseData;
    baseData.version = data.version;
    baseData.architecture = data.architecture;
    baseData.config = data.config;
    baseData.weights = data.weights;
    auto now = portable ? nam::make_convnet_with (data, vandrel::simd::SimdPath::sse2, kBlock) : nam::get_dsp (data, kBlock);
    auto before = nam_baseline::get_dsp (baseData);
    before->prepare (kBlock);
    run_pair (state, *before, *now);
}

// The Linear model as it ran before: one serial float sum per output over a history buffer.
struct SerialLinear
{
    std::vector<float> taps, history; // taps oldest first
    float bias = 0.0f;

    void process (const double* in, double* out, int n)
    {
        const std::size_t past = taps.size() - 1;
        for (int i = 0; i < n; ++i)
            history[past + std::size_t (i)] = float (in[i]);
        for (int i = 0; i < n; ++i)
        {
            float acc = bias;
            const float* x = history.data() + i;
            for (std::size_t j = 0; j < taps.size(); ++j)
                acc += taps[j] * x[j];
            out[i] = acc;
        }
        std::copy (history.begin() + n, history.begin() + n + long (past), history.begin());
    }
    void finalize_ (int) {}
};

void linear_speedup_on (benchmark::State& state, vandrel::simd::SimdPath isa)
{
    if (! vandrel::simd::machineRuns (isa))
    {
        state.SkipWithError ("this processor lacks the instruction set");
        return;
    }
    constexpr int taps = 2048;
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    auto data = in_memory ("Linear", { { "receptive_field", taps }, { "bias", true } });
    for (int j = 0; j <= taps; ++j)
        data.weights.push_back (dist (rng) * std::exp (-4.0f * float (j) / taps));
    auto now = nam::make_linear_with (data, isa, kBlock);

    SerialLinear before;
    for (int j = taps - 1; j >= 0; --j)
        before.taps.push_back (data.weights[std::size_t (j)]);
    before.bias = data.weights.back();
    before.history.assign (taps - 1 + kBlock, 0.0f);

    run_pair (state, before, *now);
}

void linear_speedup (benchmark::State& state) { linear_speedup_on (state, vandrel::simd::productPath()); }
void linear_speedup_avx2 (benchmark::State& state) { linear_speedup_on (state, vandrel::simd::SimdPath::avx2); }

void load_speedup (benchmark::State& state, const char* name)
{
    const auto path = model_path (name);
    double nowCpu = 0.0, beforeCpu = 0.0;
    for (auto _ : state)
    {
        double t0 = thread_cpu_seconds();
        {
            nam_baseline::dspData d;
            auto m = nam_baseline::get_dsp (path, d);
            benchmark::DoNotOptimize (m.get());
        }
        double t1 = thread_cpu_seconds();
        {
            nam::dspData d;
            auto m = nam::get_dsp (path, d, kBlock);
            benchmark::DoNotOptimize (m.get());
        }
        double t2 = thread_cpu_seconds();
        beforeCpu += t1 - t0;
        nowCpu += t2 - t1;
    }
    const double n = double (state.iterations());
    state.counters["ms_now"] = 1e3 * nowCpu / n;
    state.counters["ms_before"] = 1e3 * beforeCpu / n;
    state.counters["speedup"] = beforeCpu / nowCpu;
}
} // namespace

BENCHMARK_CAPTURE (model_speedup, wavenet_a1_standard, "wavenet_a1_standard")->Unit (benchmark::kSecond)->Iterations (3);
BENCHMARK_CAPTURE (model_speedup, wavenet, "wavenet")->Unit (benchmark::kSecond)->Iterations (5);
BENCHMARK_CAPTURE (model_speedup, lstm, "lstm")->Unit (benchmark::kSecond)->Iterations (5);
BENCHMARK_CAPTURE (model_speedup_portable, wavenet_a1_standard, "wavenet_a1_standard")->Unit (benchmark::kSecond)->Iterations (3);
BENCHMARK_CAPTURE (model_speedup_portable, wavenet, "wavenet")->Unit (benchmark::kSecond)->Iterations (5);
BENCHMARK_CAPTURE (model_speedup_portable, lstm, "lstm")->Unit (benchmark::kSecond)->Iterations (5);
BENCHMARK_CAPTURE (convnet_speedup, convnet16, false)->Unit (benchmark::kSecond)->Iterations (2);
BENCHMARK_CAPTURE (convnet_speedup, convnet16_portable, true)->Unit (benchmark::kSecond)->Iterations (2);
BENCHMARK_CAPTURE (model_speedup_avx2, wavenet_a1_standard, "wavenet_a1_standard")->Unit (benchmark::kSecond)->Iterations (3);
BENCHMARK (linear_speedup)->Unit (benchmark::kSecond)->Iterations (2);
BENCHMARK (linear_speedup_avx2)->Unit (benchmark::kSecond)->Iterations (2);
BENCHMARK_CAPTURE (load_speedup, wavenet_a1_standard, "wavenet_a1_standard")->Unit (benchmark::kMillisecond)->Iterations (40);
