// Linear: an FIR filter, y[n] = bias + sum_j w[j] x[n - j].

#include <algorithm>

#include "nam/architectures.h"

namespace nam
{
namespace
{
    struct LinearConfig
    {
        int receptive_field;
        bool bias;
    };

    LinearConfig read_config (const nlohmann::json& c)
    {
        return { config::integer (c, "receptive_field", 1, config::kMaxReceptiveField, "Linear config"),
                 config::boolean (c, "bias", "Linear config") };
    }

    // Frames per tile: eight accumulators in registers on either instruction set, so that the taps of a
    // tile run at load throughput instead of waiting on one accumulator's additions.
    constexpr int kPortableTile = 8 * kernels::kLanes;
    constexpr int kAvx2Tile = 64;
    constexpr int kMaxTile = std::max (kPortableTile, kAvx2Tile);

    // out[t] = bias + sum_k taps[k] x[t + k] for t in [0, frames), frames a multiple of kPortableTile; the
    // products are added in tap order, as a serial sum adds them.
    void fir_portable (const float* taps, int numTaps, float bias, const float* x, float* out, int frames) noexcept
    {
        using namespace Eigen::internal;
        using kernels::Packet;
        constexpr int L = kernels::kLanes, A = kPortableTile / L;
        for (int t = 0; t < frames; t += kPortableTile)
        {
            Packet acc[A];
            for (auto& a : acc)
                a = pset1<Packet> (bias);
            const float* xt = x + t;
            for (int k = 0; k < numTaps; ++k)
            {
                const Packet w = pset1<Packet> (taps[k]);
                for (int a = 0; a < A; ++a)
                    acc[a] = padd (acc[a], pmul (w, ploadu<Packet> (xt + k + a * L)));
            }
            for (int a = 0; a < A; ++a)
                pstoreu (out + t + a * L, acc[a]);
        }
    }

#if defined(__x86_64__)
    // As fir_portable, 8 lanes wide with fused multiply-add; frames a multiple of kAvx2Tile.
    [[gnu::target ("avx2,fma")]] void fir_avx2 (const float* taps, int numTaps, float bias, const float* x, float* out, int frames) noexcept
    {
        constexpr int A = kAvx2Tile / 8;
        for (int t = 0; t < frames; t += kAvx2Tile)
        {
            __m256 acc[A];
            for (auto& a : acc)
                a = _mm256_set1_ps (bias);
            const float* xt = x + t;
            for (int k = 0; k < numTaps; ++k)
            {
                const __m256 w = _mm256_broadcast_ss (taps + k);
                for (int a = 0; a < A; ++a)
                    acc[a] = _mm256_fmadd_ps (w, _mm256_loadu_ps (xt + k + a * 8), acc[a]);
            }
            for (int a = 0; a < A; ++a)
                _mm256_storeu_ps (out + t + a * 8, acc[a]);
        }
    }
#endif

    constexpr int whole_tiles (int frames) noexcept { return (frames + kMaxTile - 1) / kMaxTile * kMaxTile; }

    class Linear final : public DSP
    {
    public:
        Linear (const LinearConfig& cfg, const dspData& data, kernels::Isa kernelIsa) : DSP (data.expected_sample_rate), isa (kernelIsa)
        {
            WeightReader w (data.weights);
            taps.resize (static_cast<std::size_t> (cfg.receptive_field));
            // Stored oldest first, so that tap k reads the history from frame k.
            for (int j = 0; j < cfg.receptive_field; ++j)
                taps[static_cast<std::size_t> (cfg.receptive_field - 1 - j)] = w.next();
            bias = cfg.bias ? w.next() : 0.0f;
            w.expect_end();
        }

        long prewarm_samples() const noexcept override { return static_cast<long> (taps.size()); }

    private:
        void resize_ (int maxBlock) override
        {
            // Whole tiles past the block: the last tile reads and computes frames that are not played.
            history.assign (taps.size() - 1 + static_cast<std::size_t> (whole_tiles (maxBlock)), 0.0f);
            tiled.assign (static_cast<std::size_t> (whole_tiles (maxBlock)), 0.0f);
        }

        void clear_state_() noexcept override { std::fill (history.begin(), history.end(), 0.0f); }

        void process_ (const float* input, float* output, int n) noexcept override
        {
            const auto past = static_cast<long> (taps.size() - 1);
            std::copy (input, input + n, history.begin() + past);
            const int numTaps = static_cast<int> (taps.size());
#if defined(__x86_64__)
            if (isa == kernels::Isa::Avx2Fma)
                fir_avx2 (taps.data(), numTaps, bias, history.data(), tiled.data(), whole_tiles (n));
            else
#endif
                fir_portable (taps.data(), numTaps, bias, history.data(), tiled.data(), whole_tiles (n));
            std::copy (tiled.begin(), tiled.begin() + n, output);
            std::copy (history.begin() + n, history.begin() + n + past, history.begin());
        }

        const kernels::Isa isa;
        std::vector<float> taps;    // oldest first
        std::vector<float> history; // taps - 1 past samples, then the block (padded to whole tiles)
        std::vector<float> tiled;   // the outputs of whole tiles
        float bias = 0.0f;
    };
} // namespace

std::size_t linear_weight_count (const nlohmann::json& c)
{
    const auto cfg = read_config (c);
    return static_cast<std::size_t> (cfg.receptive_field) + (cfg.bias ? 1u : 0u);
}

std::unique_ptr<DSP> make_linear (const dspData& data)
{
    return std::make_unique<Linear> (read_config (data.config), data, kernels::best_isa());
}

std::unique_ptr<DSP> make_linear_with (const dspData& data, kernels::Isa isa, int max_block_size)
{
    auto model = std::make_unique<Linear> (read_config (data.config), data, isa);
    model->prepare (max_block_size);
    return model;
}

} // namespace nam
