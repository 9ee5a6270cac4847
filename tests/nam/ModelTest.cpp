// Inference: the reference renders, hand-made models, block splitting and allocation.

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>

#include <unistd.h>

#include <gtest/gtest.h>

#include "dsp/simd/SimdPath.h"
#include "nam/activations.h"
#include "nam/architectures.h"
#include "nam/dsp.h"
#include "nam/render.h"
#include "nam/wav.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/ReferenceRenders.h"

namespace
{
const std::filesystem::path kData = VANDREL_SHARED_DATA_DIR "/nam";

std::vector<double> run_blocks (nam::DSP& model, const std::vector<double>& in, const std::vector<int>& blockPattern)
{
    std::vector<double> out (in.size());
    std::size_t pos = 0;
    for (std::size_t b = 0; pos < in.size(); ++b)
    {
        const int n = static_cast<int> (std::min<std::size_t> (static_cast<std::size_t> (blockPattern[b % blockPattern.size()]), in.size() - pos));
        model.process (in.data() + pos, out.data() + pos, n);
        model.finalize_ (n);
        pos += static_cast<std::size_t> (n);
    }
    return out;
}

std::vector<double> noise (std::size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> dist (-0.5, 0.5);
    std::vector<double> x (n);
    for (auto& v : x)
        v = dist (rng);
    return x;
}

nam::dspData hand_made (const char* architecture, nlohmann::json config, std::vector<float> weights)
{
    nam::dspData d;
    d.version = "0.5.4";
    d.architecture = architecture;
    d.config = std::move (config);
    d.weights = std::move (weights);
    return d;
}

// Every model with a reference render reproduces it through the render path the tool uses
// (blocks of 64 after the pre-warm).
TEST (NamModel, ReproducesReferenceRenders)
{
    const auto input = nam::read_wav (kData / "input_pluck_48k.wav");
    for (const char* name : { "wavenet", "lstm", "wavenet_a1_standard" })
    {
        SCOPED_TRACE (name);
        const auto expected = nam::read_wav (kData / (std::string (name) + "_output_pluck_48k.wav"));
        // Named by process: the forced-path runs of this test play at the same time.
        const auto out = std::filesystem::temp_directory_path() / (std::string ("nam_render_") + name + "_" + std::to_string (::getpid()) + ".wav");
        nam::render_file (kData / (std::string (name) + ".nam"), kData / "input_pluck_48k.wav", out);
        const auto got = nam::read_wav (out);
        std::filesystem::remove (out);
        ASSERT_EQ (got.samples.size(), input.samples.size());
        ASSERT_EQ (expected.samples.size(), input.samples.size());
        double worst = 0.0;
        std::size_t where = 0;
        for (std::size_t i = 0; i < got.samples.size(); ++i)
            if (const double e = std::abs (double (got.samples[i]) - expected.samples[i]); e > worst)
            {
                worst = e;
                where = i;
            }
        EXPECT_LT (worst, 1e-4) << "worst error at sample " << where;
    }
}

// The same output whatever the block sizes, including blocks above the prepared maximum.
TEST (NamModel, OutputDoesNotDependOnBlockSizes)
{
    const auto in = noise (3000, 7);
    for (const char* name : { "wavenet", "wavenet_a1_standard", "lstm" })
    {
        SCOPED_TRACE (name);
        nam::dspData data;
        auto a = nam::get_dsp (kData / (std::string (name) + ".nam"), data);
        auto b = nam::get_dsp (data);
        auto c = nam::get_dsp (data);
        b->prepare (100);
        c->prepare (100);
        const auto ref = run_blocks (*a, in, { 64 });
        const auto big = run_blocks (*b, in, { 3000 }); // 30 pieces of 100
        const auto uneven = run_blocks (*c, in, { 1, 17, 100, 3, 64 });
        for (std::size_t i = 0; i < in.size(); ++i)
        {
            ASSERT_NEAR (big[i], ref[i], 1e-6) << "sample " << i;
            ASSERT_NEAR (uneven[i], ref[i], 1e-6) << "sample " << i;
        }
    }
}

TEST (NamModel, ProcessRunsInPlace)
{
    nam::dspData data;
    auto a = nam::get_dsp (kData / "wavenet.nam", data);
    auto b = nam::get_dsp (data);
    const auto in = noise (500, 3);
    const auto ref = run_blocks (*a, in, { 64 });
    auto buf = in;
    for (std::size_t pos = 0; pos < buf.size(); pos += 64)
        b->process (buf.data() + pos, buf.data() + pos, static_cast<int> (std::min<std::size_t> (64, buf.size() - pos)));
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_DOUBLE_EQ (buf[i], ref[i]);
}

// A sample that is no finite float reaches the model as 0: the recurrent state of an LSTM would
// otherwise carry a NaN for good.
TEST (NamModel, NonFiniteInputReachesTheModelAsZero)
{
    for (const char* file : { "lstm.nam", "wavenet.nam" })
    {
        nam::dspData data;
        auto hostile = nam::get_dsp (kData / file, data);
        auto clean = nam::get_dsp (data);
        auto in = noise (2000, 7), zeroed = in;
        for (const auto& [at, value] : { std::pair { 10, std::nan ("") }, { 11, INFINITY }, { 12, -INFINITY }, { 13, 1.0e300 } })
        {
            in[(std::size_t) at] = value;
            zeroed[(std::size_t) at] = 0.0;
        }
        const auto out = run_blocks (*hostile, in, { 64 });
        const auto ref = run_blocks (*clean, zeroed, { 64 });
        for (std::size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ (out[i], ref[i]) << file << " sample " << i;
    }
}

TEST (NamModel, ReportsLoudnessAndRate)
{
    nam::dspData data;
    auto model = nam::get_dsp (kData / "wavenet.nam", data);
    EXPECT_TRUE (model->HasLoudness());
    EXPECT_NEAR (model->GetLoudness(), -20.0207, 1e-4);
    EXPECT_EQ (model->GetExpectedSampleRate(), 48000.0);

    auto standard = nam::get_dsp (kData / "wavenet_a1_standard.nam", data);
    EXPECT_FALSE (standard->HasLoudness());
    EXPECT_EQ (data.expected_sample_rate, -1.0); // no "sample_rate" in the file
    EXPECT_EQ (nam::model_sample_rate (data), 48000.0);
}

// y[n] = b + sum_j w[j] x[n - j]
TEST (NamModel, HandMadeLinear)
{
    const std::vector<float> w { 0.5f, -0.25f, 0.125f, 2.0f };
    auto model = nam::get_dsp (hand_made ("Linear", { { "receptive_field", 3 }, { "bias", true } }, { w[0], w[1], w[2], 0.1f }));
    const auto x = noise (200, 11);
    const auto y = run_blocks (*model, x, { 7, 64 });
    for (std::size_t n = 0; n < x.size(); ++n)
    {
        double e = 0.1;
        for (std::size_t j = 0; j < 3 && j <= n; ++j)
            e += w[j] * x[n - j];
        ASSERT_NEAR (y[n], e, 1e-6) << "sample " << n;
    }
}

// Every instruction set this processor has, plain first, whatever path VANDREL_SIMD asks for.
std::vector<vandrel::simd::SimdPath> supported_isas()
{
    using vandrel::simd::SimdPath;
    std::vector<SimdPath> isas;
    for (const auto isa : { SimdPath::plain, SimdPath::sse2, SimdPath::avx2, SimdPath::avx512 })
        if (vandrel::simd::machineRuns (isa))
            isas.push_back (isa);
    return isas;
}

// A model plays on the vector layer's path: under VANDREL_SIMD=plain or sse2 the rounded products of those
// kernels, on the machine's own path the fused ones where it has them (AVX-512 where it has that, as AVX2
// gives the same floats), never the other kind.
TEST (NamModel, PlaysOnTheVectorLayersPath)
{
    using vandrel::simd::SimdPath;
    const SimdPath path = vandrel::simd::activePath();
    const SimdPath expected = vandrel::simd::onAvx512() ? SimdPath::avx512 : path;
    const SimdPath otherKind = nam::kernels::fused (expected) ? SimdPath::plain : SimdPath::avx2;
    const auto in = noise (1000, 19);
    for (const char* name : { "wavenet_a1_standard", "lstm" })
    {
        SCOPED_TRACE (name);
        nam::dspData data;
        auto model = nam::get_dsp (kData / (std::string (name) + ".nam"), data, 64);
        auto make = [&] (SimdPath isa) { return std::string (name) == "lstm" ? nam::make_lstm_with (data, isa, 64) : nam::make_wavenet_with (data, isa, 64); };
        const auto got = run_blocks (*model, in, { 64 });
        EXPECT_EQ (got, run_blocks (*make (expected), in, { 64 }));
        if (vandrel::simd::machineRuns (otherKind))
        {
            EXPECT_NE (got, run_blocks (*make (otherKind), in, { 64 }));
        }
    }
}

// A receptive field of 2,048 taps on every instruction set against the serial float sum (bias, then the
// taps oldest first) that the runtime used before its kernels: the plain and SSE2 kernels add in the same
// order and match it bit for bit; the fused ones match the same sum in fused multiply-adds bit for bit.
TEST (NamModel, LongLinearMatchesTheSerialSum)
{
    constexpr int taps = 2048;
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> w (taps + 1);
    for (std::size_t j = 0; j < w.size(); ++j)
        w[j] = dist (rng) * std::exp (-4.0f * float (j) / taps);
    const auto data = hand_made ("Linear", { { "receptive_field", taps }, { "bias", true } }, w);

    const auto x = noise (5000, 12);
    std::vector<float> xf (x.begin(), x.end());
    std::vector<float> serial (x.size()), fused (x.size());
    for (std::size_t n = 0; n < x.size(); ++n)
    {
        float acc = w[taps], accFused = w[taps];
        for (int j = taps - 1; j >= 0; --j)
        {
            const float xj = n >= std::size_t (j) ? xf[n - std::size_t (j)] : 0.0f;
            const float product = w[std::size_t (j)] * xj;
            acc += product;
            accFused = std::fma (w[std::size_t (j)], xj, accFused);
        }
        serial[n] = acc;
        fused[n] = accFused;
    }

    for (const auto isa : supported_isas())
    {
        SCOPED_TRACE ("isa " + std::to_string (static_cast<int> (isa)));
        const auto& expected = nam::kernels::fused (isa) ? fused : serial;
        auto model = nam::make_linear_with (data, isa, 300);
        const auto y = run_blocks (*model, x, { 1, 64, 7, 300, 16 });
        for (std::size_t n = 0; n < x.size(); ++n)
            ASSERT_EQ (float (y[n]), expected[n]) << "sample " << n;
        if (vandrel::test::AllocGuard::available())
        {
            std::vector<double> out (64);
            EXPECT_NO_ALLOCATION (model->process (x.data(), out.data(), 64));
        }
    }
}

// Two blocks of two channels (dilations 1 and 2), batch norm and ReLU, computed here directly.
TEST (NamModel, HandMadeConvNet)
{
    // Block 0 (1 -> 2 channels), weights per output channel: [tap x(t-1), tap x(t)].
    const float a0[2][2] = { { 0.3f, 0.7f }, { -0.6f, 0.2f } };
    // Block 1 (2 -> 2 channels, dilation 2), per (out, in): [tap x(t-2), tap x(t)].
    const float a1[2][2][2] = { { { 0.5f, -0.4f }, { 0.1f, 0.9f } }, { { -0.2f, 0.3f }, { 0.8f, -0.5f } } };
    // Batch norm per block: mean, var, weight, bias (per channel), then eps.
    const float bn[2][4][2] = { { { 0.1f, -0.1f }, { 1.5f, 0.5f }, { 1.2f, 0.8f }, { 0.05f, -0.02f } },
                                { { 0.0f, 0.2f }, { 0.9f, 2.0f }, { 0.7f, 1.1f }, { 0.1f, 0.0f } } };
    const float eps = 1e-3f;
    const float head[2] = { 0.6f, -0.9f }, headBias = 0.05f;

    std::vector<float> w;
    for (auto& o : a0)
        w.insert (w.end(), { o[0], o[1] });
    for (auto& b : bn[0])
        w.insert (w.end(), { b[0], b[1] });
    w.push_back (eps);
    for (auto& o : a1)
        for (auto& i : o)
            w.insert (w.end(), { i[0], i[1] });
    for (auto& b : bn[1])
        w.insert (w.end(), { b[0], b[1] });
    w.push_back (eps);
    w.insert (w.end(), { head[0], head[1], headBias });

    auto model = nam::get_dsp (hand_made ("ConvNet",
                                          { { "channels", 2 }, { "dilations", { 1, 2 } }, { "batchnorm", true }, { "activation", "ReLU" } },
                                          w));
    const auto x = noise (300, 5);
    const auto y = run_blocks (*model, x, { 64, 5 });

    auto norm = [&] (int block, int c, double v) {
        const auto& b = bn[block];
        const double s = b[2][c] / std::sqrt (double (b[1][c]) + eps);
        return std::max (0.0, s * (v - b[0][c]) + b[3][c]);
    };
    // The model is settled on zeros before the first sample: x < 0 is 0, and so the block outputs
    // there are the blocks' response to zeros.
    auto xin = [&] (long t) { return t < 0 ? 0.0 : x[static_cast<std::size_t> (t)]; };
    auto h0 = [&] (long t, int c) { return norm (0, c, a0[c][0] * xin (t - 1) + a0[c][1] * xin (t)); };
    for (long t = 0; t < static_cast<long> (x.size()); ++t)
    {
        double out = headBias;
        for (int c = 0; c < 2; ++c)
        {
            double v = 0.0;
            for (int i = 0; i < 2; ++i)
                v += a1[c][i][0] * h0 (t - 2, i) + a1[c][i][1] * h0 (t, i);
            out += head[c] * norm (1, c, v);
        }
        ASSERT_NEAR (y[static_cast<std::size_t> (t)], out, 1e-5) << "sample " << t;
    }
}

// Random weights for a config, small enough to keep a deep model's signal in range.
nam::dspData random_model (const char* architecture, const nlohmann::json& config, float scale, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-scale, scale);
    std::vector<float> w (nam::expected_weight_count (architecture, config));
    for (auto& v : w)
        v = dist (rng);
    return hand_made (architecture, config, std::move (w));
}


// ConvNets against renders recorded from the block-by-block build (one product per tap, batch norm applied
// after it), on every instruction set this processor has: with batch norm and Tanh on 16 channels, with
// conv biases and ReLU on 5 (a row remainder), in host blocks of 16, 64 and 4096 (above the prepared maximum).
TEST (NamModel, ConvNetKeepsItsReferenceRender)
{
    const std::filesystem::path file = VANDREL_SOURCE_DIR "/tests/nam/reference/ConvNet.txt";
    struct Case
    {
        const char* name;
        int channels;
        std::vector<int> dilations;
        bool batchnorm;
        const char* activation;
        float gain; // of the taps, enough to keep the signal's level through the blocks
    };
    const Case cases[] = { { "bn_tanh16", 16, { 1, 2, 4, 8, 16, 32, 64, 128 }, true, "Tanh", 3.0f },
                           { "bias_relu5", 5, { 1, 3, 9, 27 }, false, "ReLU", 3.0f } };
    const auto x = noise (6000, 23);
    for (const auto& c : cases)
    {
        // Random taps and biases; batch norm with variances in [0.5, 1.5] and eps 1e-5.
        std::mt19937 rng (41);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        const float tapScale = c.gain / std::sqrt (2.0f * float (c.channels));
        std::vector<float> w;
        for (std::size_t b = 0; b < c.dilations.size(); ++b)
        {
            const int in = b == 0 ? 1 : c.channels;
            for (int i = 0; i < 2 * in * c.channels; ++i)
                w.push_back (dist (rng) * (b == 0 ? 1.0f : tapScale));
            if (c.batchnorm)
            {
                for (int part = 0; part < 4; ++part) // mean, var, weight, bias
                    for (int i = 0; i < c.channels; ++i)
                        w.push_back (part == 1 ? 1.0f + 0.5f * dist (rng) : 0.3f * dist (rng) + (part == 2 ? 1.0f : 0.0f));
                w.push_back (1e-5f);
            }
            else
                for (int i = 0; i < c.channels; ++i)
                    w.push_back (0.1f * dist (rng));
        }
        for (int i = 0; i <= c.channels; ++i)
            w.push_back (dist (rng) / std::sqrt (float (c.channels)));
        const auto data = hand_made ("ConvNet",
                                     { { "channels", c.channels }, { "dilations", c.dilations }, { "batchnorm", c.batchnorm }, { "activation", c.activation } },
                                     w);
        for (const auto isa : supported_isas())
            for (const int block : { 16, 64, 4096 })
            {
                const auto name = std::string (c.name) + "_" + std::to_string (block);
                SCOPED_TRACE (name + ", isa " + std::to_string (int (isa)));
                auto model = nam::make_convnet_with (data, isa);
                const auto y = run_blocks (*model, x, { block });
                juce::AudioBuffer<float> render (1, static_cast<int> (y.size()));
                for (std::size_t i = 0; i < y.size(); ++i)
                    render.setSample (0, static_cast<int> (i), static_cast<float> (y[i]));
                EXPECT_TRUE (vandrel::test::matchesReference (file, name, render));
            }
    }
}

// The fast build, on every instruction set this processor has, against the plain build (which also
// settles by running zeros where the fast one writes the settled state), on the standard model.
TEST (NamModel, FastBuildMatchesPlainOne)
{
    nam::dspData data;
    nam::read_dsp_data (kData / "wavenet_a1_standard.nam", data);
    auto plain = nam::make_wavenet_plain (data, 64);
    const auto in = noise (2000, 9);
    const auto b = run_blocks (*plain, in, { 64 });
    for (const auto isa : supported_isas())
    {
        SCOPED_TRACE (static_cast<int> (isa));
        auto fast = nam::make_wavenet_with (data, isa, 64);
        const auto a = run_blocks (*fast, in, { 64 });
        for (std::size_t i = 0; i < in.size(); ++i)
            ASSERT_NEAR (a[i], b[i], 1e-6) << "sample " << i;
    }
}

// Channel counts that fill row tiles and leave each remainder, gated or not, every activation, on
// every instruction set: a two-array WaveNet against the plain build, in blocks that leave partial
// frame tiles.
TEST (NamModel, EveryWaveNetKernelMatchesThePlainBuild)
{
    struct Case
    {
        int channels, kernel;
        bool gated;
        const char* activation;
    };
    const Case cases[] = {
        { 1, 3, false, "Tanh" }, { 2, 2, false, "Hardtanh" }, { 3, 3, true, "Tanh" }, { 4, 3, false, "ReLU" },
        { 5, 1, false, "LeakyReLU" }, { 7, 4, false, "SiLU" }, { 8, 3, true, "Sigmoid" }, { 16, 3, false, "Tanh" },
        { 17, 2, false, "Tanh" }, { 32, 3, false, "Tanh" },
    };
    const auto in = noise (700, 21);
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("channels " + std::to_string (c.channels) + (c.gated ? " gated" : ""));
        const nlohmann::json first { { "input_size", 1 }, { "condition_size", 1 }, { "head_size", 3 }, { "channels", c.channels },
                                     { "kernel_size", c.kernel }, { "dilations", { 1, 4, 2 } }, { "activation", c.activation },
                                     { "gated", c.gated }, { "head_bias", false } };
        const nlohmann::json second { { "input_size", c.channels }, { "condition_size", 1 }, { "head_size", 1 }, { "channels", 3 },
                                      { "kernel_size", 3 }, { "dilations", { 8, 1 } }, { "activation", "Tanh" },
                                      { "gated", false }, { "head_bias", true } };
        const auto data = random_model ("WaveNet", { { "layers", { first, second } }, { "head", nullptr }, { "head_scale", 0.5 } },
                                        1.0f / std::sqrt (float (c.channels * c.kernel)), static_cast<unsigned> (c.channels));
        auto plain = nam::make_wavenet_plain (data, 40);
        const auto expected = run_blocks (*plain, in, { 40 });
        std::vector<double> fused; // the first fused build's output, which every other one matches to the bit
        for (const auto isa : supported_isas())
        {
            SCOPED_TRACE ("isa " + std::to_string (static_cast<int> (isa)));
            auto fast = nam::make_wavenet_with (data, isa, 40);
            const auto got = run_blocks (*fast, in, { 40, 1, 17, 33 });
            for (std::size_t i = 0; i < in.size(); ++i)
                ASSERT_NEAR (got[i], expected[i], 1e-5) << "sample " << i;
            if (nam::kernels::fused (isa) && fused.empty())
                fused = got;
            else if (nam::kernels::fused (isa))
                ASSERT_EQ (got, fused);
        }
    }
}

// A tanh layer run in one pass of tiles (product, tanh, head sum, residual product) against the same
// steps as separate passes, bit for bit, on every fused instruction set: row counts that fill a row
// tile and leave each remainder (five rows: the residual as its own pass), frames that end on a
// partial wide tile, the head sum added to and assigned.
TEST (NamModel, TanhInTilesMatchesSeparatePasses)
{
    constexpr int taps = 3, history = 8, frames = 80, length = history + frames;
    std::mt19937 rng (31);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    auto random = [&] (std::size_t n, float scale) {
        std::vector<float> v (n);
        for (auto& e : v)
            e = scale * dist (rng);
        return v;
    };
    for (const auto isa : supported_isas())
        for (const int rows : { 1, 2, 3, 4, 5 })
            for (const bool assign : { false, true })
            {
                if (! nam::kernels::fused (isa))
                    continue;
                SCOPED_TRACE ("isa " + std::to_string (int (isa)) + ", rows " + std::to_string (rows) + (assign ? ", assigned" : ""));
                auto matrix = [&] (float scale) {
                    const auto v = random (static_cast<std::size_t> (rows * rows), scale);
                    return Eigen::MatrixXf (Eigen::Map<const Eigen::MatrixXf> (v.data(), rows, rows));
                };
                const nam::kernels::PackedTaps conv (std::vector<Eigen::MatrixXf> { matrix (1.5f), matrix (1.5f), matrix (1.5f) }),
                    w1x1 (std::vector<Eigen::MatrixXf> { matrix (1.0f) });
                const auto input = random (static_cast<std::size_t> (rows * length), 1.0f), cond = random (frames, 1.0f);
                const auto bias = random (static_cast<std::size_t> (rows), 0.2f), mix = random (static_cast<std::size_t> (rows), 0.5f),
                           b1x1 = random (static_cast<std::size_t> (rows), 0.2f), headIn = random (static_cast<std::size_t> (rows * frames), 1.0f);
                std::array<const float*, taps> x {};
                for (int k = 0; k < taps; ++k)
                    x[std::size_t (k)] = input.data() + history - 3 * (taps - 1 - k);
                const nam::kernels::Start start { bias.data(), mix.data(), cond.data() };

                struct Out
                {
                    std::vector<float> z, sum, next;
                };
                Out fused { std::vector<float> (std::size_t (rows * frames)), headIn, std::vector<float> (std::size_t (rows * frames)) };
                Out separate = fused;
                auto residual = [&] (Out& o) {
                    return nam::kernels::Residual { &w1x1, { b1x1.data(), nullptr, nullptr, input.data() + history, length }, o.next.data(), frames };
                };
                const auto fusedResidual = residual (fused);
                nam::multiply_activate (isa, nam::Activation::Tanh, conv, x.data(), length, start, fused.z.data(), frames, frames,
                                        fused.sum.data(), assign, &fusedResidual);

                nam::kernels::multiply (isa, conv, x.data(), length, start, separate.z.data(), frames, frames);
                for (int r = 0; r < rows; ++r)
                    nam::activate_into (isa, nam::Activation::Tanh, separate.z.data() + r * frames, separate.sum.data() + r * frames, frames, assign);
                const auto separateResidual = residual (separate);
                const float* z = separate.z.data();
                nam::kernels::multiply (isa, w1x1, &z, frames, separateResidual.start, separate.next.data(), frames, frames);

                EXPECT_EQ (fused.z, separate.z);
                EXPECT_EQ (fused.sum, separate.sum);
                EXPECT_EQ (fused.next, separate.next);
            }
}

// The LSTM against its definition computed here in double precision, on every instruction set this
// processor has, for hidden sizes that fill one to four groups of four units, one past them (with a
// partly filled chunk of groups) and a large one, with one and two cells.
TEST (NamModel, LstmMatchesItsDefinition)
{
    const auto x = noise (400, 17);
    for (const auto isa : supported_isas())
        for (const int hidden : { 3, 5, 12, 16, 21, 40 })
            for (const int layers : { 1, 2 })
            {
                SCOPED_TRACE ("isa " + std::to_string (int (isa)) + ", hidden " + std::to_string (hidden) + ", layers " + std::to_string (layers));
                auto data = random_model ("LSTM", { { "num_layers", layers }, { "input_size", 1 }, { "hidden_size", hidden } },
                                          1.0f / std::sqrt (float (hidden)), static_cast<unsigned> (hidden * layers));
                data.expected_sample_rate = 2000.0; // a pre-warm of 1000 samples
                auto model = nam::make_lstm_with (data, isa, 64);
                const auto got = run_blocks (*model, x, { 64, 7 });

                // File order per cell: W (4h rows of [input, hidden] columns), b, h0, c0; then the head.
                struct Cell
                {
                    int in;
                    std::vector<double> w, b, h, c;
                };
                std::vector<Cell> cells;
                std::size_t pos = 0;
                auto take = [&] (std::size_t n) {
                    std::vector<double> v (data.weights.begin() + long (pos), data.weights.begin() + long (pos + n));
                    pos += n;
                    return v;
                };
                const std::size_t h = static_cast<std::size_t> (hidden);
                for (int l = 0; l < layers; ++l)
                {
                    Cell cell;
                    cell.in = l == 0 ? 1 : hidden;
                    cell.w = take (4 * h * (static_cast<std::size_t> (cell.in) + h));
                    cell.b = take (4 * h);
                    cell.h = take (h);
                    cell.c = take (h);
                    cells.push_back (std::move (cell));
                }
                const auto head = take (h);
                const double headBias = data.weights[pos];
                auto sigmoid = [] (double v) { return 1.0 / (1.0 + std::exp (-v)); };
                auto run = [&] (double sample) {
                    std::vector<double> input { sample };
                    for (auto& cell : cells)
                    {
                        std::vector<double> xh (input);
                        xh.insert (xh.end(), cell.h.begin(), cell.h.end());
                        std::vector<double> g (4 * h);
                        for (std::size_t i = 0; i < 4 * h; ++i)
                        {
                            g[i] = cell.b[i];
                            for (std::size_t j = 0; j < xh.size(); ++j)
                                g[i] += cell.w[i * xh.size() + j] * xh[j];
                        }
                        for (std::size_t i = 0; i < h; ++i)
                        {
                            cell.c[i] = sigmoid (g[h + i]) * cell.c[i] + sigmoid (g[i]) * std::tanh (g[2 * h + i]);
                            cell.h[i] = sigmoid (g[3 * h + i]) * std::tanh (cell.c[i]);
                        }
                        input = cell.h;
                    }
                    double y = headBias;
                    for (std::size_t i = 0; i < h; ++i)
                        y += head[i] * input[i];
                    return y;
                };
                for (int i = 0; i < 1024; ++i) // the pre-warm, rounded up to blocks of 64
                    run (0.0);
                for (std::size_t t = 0; t < x.size(); ++t)
                    ASSERT_NEAR (got[t], run (x[t]), 2e-5) << "sample " << t;
            }
}

// A gated WaveNet of one channel and two layers (dilations 1, 2), computed here directly:
// z = W x, a = tanh(z_top) * sigmoid(z_bottom), residual x' = x + w1 a + b1, head = sum of a.
TEST (NamModel, HandMadeGatedWaveNet)
{
    const float r = 0.8f;
    struct Layer
    {
        float w[2][2], b[2], m[2], w1, b1; // w[row][tap], taps oldest first
    };
    const Layer L[2] = { { { { 0.4f, 0.9f }, { -0.3f, 0.5f } }, { 0.1f, -0.2f }, { 0.6f, 0.3f }, 0.7f, 0.05f },
                         { { { -0.5f, 1.1f }, { 0.2f, 0.4f } }, { 0.0f, 0.15f }, { -0.4f, 0.25f }, 0.0f, 0.0f } };
    const float hw = 1.3f, hb = -0.1f, scale = 0.5f;
    std::vector<float> w { r };
    for (const auto& l : L)
        w.insert (w.end(), { l.w[0][0], l.w[0][1], l.w[1][0], l.w[1][1], l.b[0], l.b[1], l.m[0], l.m[1], l.w1, l.b1 });
    w.insert (w.end(), { hw, hb, scale });
    const nlohmann::json array { { "input_size", 1 }, { "condition_size", 1 }, { "head_size", 1 }, { "channels", 1 },
                                 { "kernel_size", 2 }, { "dilations", { 1, 2 } }, { "activation", "Tanh" },
                                 { "gated", true }, { "head_bias", true } };
    auto model = nam::get_dsp (hand_made ("WaveNet", { { "layers", { array } }, { "head", nullptr }, { "head_scale", scale } }, w));

    const auto x = noise (200, 13);
    const auto y = run_blocks (*model, x, { 64, 9 });
    auto xin = [&] (long t) { return t < 0 ? 0.0 : x[static_cast<std::size_t> (t)]; };
    auto act = [&] (int l, double prev, double now, double cond) {
        const double zt = L[l].w[0][0] * prev + L[l].w[0][1] * now + L[l].b[0] + L[l].m[0] * cond;
        const double zb = L[l].w[1][0] * prev + L[l].w[1][1] * now + L[l].b[1] + L[l].m[1] * cond;
        return double (nam::tanh_rational (float (zt))) / (1.0 + std::exp (-zb));
    };
    // Layer 0 input is r x; layer 1 input is r x + w1 a0 + b1 (settled on zeros before t = 0).
    auto in1 = [&] (long t) { return r * xin (t) + L[0].w1 * act (0, r * xin (t - 1), r * xin (t), xin (t)) + L[0].b1; };
    for (long t = 0; t < static_cast<long> (x.size()); ++t)
    {
        const double head = act (0, r * xin (t - 1), r * xin (t), xin (t)) + act (1, in1 (t - 2), in1 (t), xin (t));
        ASSERT_NEAR (y[static_cast<std::size_t> (t)], scale * (hw * head + hb), 1e-5) << "sample " << t;
    }
}

// A 44.1 kHz signal through a 48 kHz identity model comes back aligned (latency removed).
TEST (NamModel, RenderResamplesOtherRatesAndRemovesTheLatency)
{
    auto identity = nam::get_dsp (hand_made ("Linear", { { "receptive_field", 1 }, { "bias", false } }, { 1.0f }));
    std::vector<float> in (4410);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float> (0.5 * std::sin (2.0 * M_PI * 500.0 * double (i) / 44100.0));
    const auto out = nam::render (*identity, 48000.0, in, 44100.0, 64);
    ASSERT_EQ (out.size(), in.size());
    // The latency is rounded to whole samples: at most half a sample of 500 Hz is left (0.018).
    for (std::size_t i = 100; i < in.size() - 100; ++i)
        ASSERT_NEAR (out[i], in[i], 0.02) << "sample " << i;
}

// A model that takes another instance's state plays what that one plays from then on, bit for bit, for every
// architecture and both WaveNet builds, after rewinds of their buffers; a model of another architecture or
// block size is refused and the state stays. No allocation.
TEST (NamModel, CopiedStatePlaysOnAlike)
{
    const auto convnet = random_model ("ConvNet", { { "channels", 6 }, { "dilations", { 1, 2, 4 } }, { "batchnorm", false }, { "activation", "Tanh" } }, 0.3f, 9);
    const auto linear = random_model ("Linear", { { "receptive_field", 300 }, { "bias", true } }, 0.05f, 4);
    using Make = std::function<std::unique_ptr<nam::DSP> (int block)>;
    auto fromFile = [] (const char* name, bool plain) {
        return Make ([name, plain] (int block) {
            nam::dspData data;
            nam::read_dsp_data (kData / (std::string (name) + ".nam"), data);
            return plain ? nam::make_wavenet_plain (data, block) : nam::get_dsp (data, block);
        });
    };
    const std::vector<std::pair<const char*, Make>> models {
        { "lstm", fromFile ("lstm", false) },
        { "wavenet", fromFile ("wavenet", false) },
        { "wavenet_a1_standard", fromFile ("wavenet_a1_standard", false) },
        { "wavenet plain", fromFile ("wavenet", true) },
        { "convnet", [&] (int block) { return nam::get_dsp (convnet, block); } },
        { "linear", [&] (int block) { return nam::get_dsp (linear, block); } },
    };
    const auto a = noise (2000, 21), b = noise (1300, 22), c = noise (3000, 23);
    for (const auto& [name, make] : models)
    {
        SCOPED_TRACE (name);
        auto leader = make (64), follower = make (64);
        run_blocks (*leader, a, { 64, 17 });
        run_blocks (*follower, b, { 64 });
        bool copied = false;
        EXPECT_NO_ALLOCATION (copied = follower->copy_state_from (*leader));
        ASSERT_TRUE (copied);
        const auto led = run_blocks (*leader, c, { 64, 5, 33 });
        const auto followed = run_blocks (*follower, c, { 64, 5, 33 });
        for (std::size_t i = 0; i < c.size(); ++i)
            ASSERT_EQ (followed[i], led[i]) << "sample " << i;

        // Refused: another block size, another architecture. The refused one plays on as it was.
        auto other = make (128), twin = make (128);
        run_blocks (*other, a, { 100 });
        run_blocks (*twin, a, { 100 });
        EXPECT_FALSE (other->copy_state_from (*leader));
        EXPECT_FALSE (other->copy_state_from (*nam::get_dsp (std::string (name) == "linear" ? convnet : linear, 128)));
        EXPECT_EQ (run_blocks (*other, b, { 100 }), run_blocks (*twin, b, { 100 }));
    }
}

TEST (NamModel, ProcessDoesNotAllocate)
{
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";
    const auto in = noise (5000, 2);
    std::vector<double> out (in.size());
    for (const char* name : { "wavenet", "wavenet_a1_standard", "lstm", "convnet" })
    {
        SCOPED_TRACE (name);
        nam::dspData data;
        auto model = std::string (name) == "convnet"
                         ? nam::get_dsp (random_model ("ConvNet", { { "channels", 6 }, { "dilations", { 1, 2, 4 } }, { "batchnorm", false }, { "activation", "Tanh" } }, 0.3f, 9))
                         : nam::get_dsp (kData / (std::string (name) + ".nam"), data);
        // Covers buffer rewinds and a block above the prepared maximum.
        EXPECT_NO_ALLOCATION (for (std::size_t p = 0; p + 64 <= in.size(); p += 64) {
            model->process (in.data() + p, out.data() + p, 64);
            model->finalize_ (64);
        });
        EXPECT_NO_ALLOCATION (model->process (in.data(), out.data(), static_cast<int> (in.size())));
        EXPECT_NO_ALLOCATION (model->reset());
    }
}

} // namespace
