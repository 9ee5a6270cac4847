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

    // The taps run as a one-row, one-column product over the history through the WaveNet's kernels:
    // each output is bias + the taps oldest first, added in that order, SIMD-wide along frames.
    class Linear final : public DSP
    {
    public:
        Linear (const LinearConfig& cfg, const dspData& data, kernels::Isa kernelIsa)
            : DSP (data.expected_sample_rate), isa (kernelIsa), numTaps (cfg.receptive_field)
        {
            WeightReader w (data.weights);
            // Stored oldest first, so that tap k reads the history from frame k.
            std::vector<Eigen::MatrixXf> taps (static_cast<std::size_t> (numTaps), Eigen::MatrixXf (1, 1));
            for (int j = 0; j < numTaps; ++j)
                taps[static_cast<std::size_t> (numTaps - 1 - j)] (0, 0) = w.next();
            bias = cfg.bias ? w.next() : 0.0f;
            w.expect_end();
            packed = kernels::PackedTaps (taps);
        }

        long prewarm_samples() const noexcept override { return numTaps; }

    private:
        void resize_ (int maxBlock) override
        {
            const auto past = static_cast<std::size_t> (numTaps - 1);
            // Whole tiles past the block: the kernels read (and the last tile computes) up to them.
            history.assign (past + static_cast<std::size_t> (kernels::padded_frames (maxBlock)), 0.0f);
            rows.resize (static_cast<std::size_t> (numTaps));
            for (std::size_t k = 0; k < rows.size(); ++k)
                rows[k] = history.data() + k;
        }

        void clear_state_() noexcept override { std::fill (history.begin(), history.end(), 0.0f); }

        void process_ (const float* input, float* output, int n) noexcept override
        {
            const auto past = static_cast<long> (numTaps - 1);
            std::copy (input, input + n, history.begin() + past);
            const kernels::Start start { &bias };
            kernels::multiply (isa, packed, rows.data(), 0, start, output, 0, kernels::padded_frames (n));
            std::copy (history.begin() + n, history.begin() + n + past, history.begin());
        }

        const kernels::Isa isa;
        const int numTaps;
        kernels::PackedTaps packed;
        std::vector<float> history;       // numTaps - 1 past samples, then the block (padded to whole tiles)
        std::vector<const float*> rows;   // rows[k] = history + k: the input of tap k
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
