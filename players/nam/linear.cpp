// Linear: an FIR filter, y[n] = bias + sum_j w[j] x[n - j].

#include <algorithm>

#include "dsp/FirKernel.h"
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

    // The taps run through the shared direct-form kernel, in tap order after the bias.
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
            history.assign (taps.size() - 1 + static_cast<std::size_t> (vandrel::fir::paddedFrames (maxBlock)), 0.0f);
            tiled.assign (static_cast<std::size_t> (vandrel::fir::paddedFrames (maxBlock)), 0.0f);
        }

        void clear_state_() noexcept override { std::fill (history.begin(), history.end(), 0.0f); }

        void process_ (const float* input, float* output, int n) noexcept override
        {
            const auto past = static_cast<long> (taps.size() - 1);
            std::copy (input, input + n, history.begin() + past);
            const int numTaps = static_cast<int> (taps.size());
            vandrel::fir::run (isa == kernels::Isa::Avx2Fma, taps.data(), numTaps, bias, history.data(), tiled.data(),
                               vandrel::fir::paddedFrames (n));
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
    return prepared (std::make_unique<Linear> (read_config (data.config), data, isa), max_block_size);
}

} // namespace nam
