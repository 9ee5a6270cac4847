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

    // The taps run in transposed form (kernels::fir): each input sample adds its products to the
    // pending sums of every output it reaches, so that each output still adds bias, then its taps
    // oldest first, as the serial sum does.
    class Linear final : public DSP
    {
    public:
        Linear (const LinearConfig& cfg, const dspData& data, kernels::Isa kernelIsa)
            : DSP (data.expected_sample_rate), isa (kernelIsa), numTaps (cfg.receptive_field)
        {
            WeightReader w (data.weights);
            // The file gives the taps newest first: rev[m] multiplies x[n - m].
            rev.assign (static_cast<std::size_t> (numTaps + 2 * kernels::kFirTile), 0.0f);
            for (int m = 0; m < numTaps; ++m)
                rev[static_cast<std::size_t> (kernels::kFirTile + m)] = w.next();
            bias = cfg.bias ? w.next() : 0.0f;
            w.expect_end();
        }

        long prewarm_samples() const noexcept override { return numTaps; }

    private:
        // Outputs a block of n frames reaches: its own and the numTaps - 1 after it.
        int reach (int n) const noexcept { return n + numTaps - 1; }
        static int whole_tiles (int outputs) noexcept { return (outputs + kernels::kFirTile - 1) / kernels::kFirTile * kernels::kFirTile; }

        void resize_ (int maxBlock) override
        {
            const long carried = numTaps - 1;
            length = carried + kernels::buffer_slack (carried, maxBlock) + whole_tiles (reach (maxBlock));
            pending.assign (static_cast<std::size_t> (length), 0.0f);
        }

        void clear_state_() noexcept override
        {
            std::fill (pending.begin(), pending.end(), bias);
            start = 0;
        }

        void process_ (const float* input, float* output, int n) noexcept override
        {
            const int outputs = reach (n);
            if (start + whole_tiles (outputs) > length)
            {
                // The sums begun so far move to the front.
                std::copy (pending.begin() + start, pending.begin() + start + numTaps - 1, pending.begin());
                start = 0;
            }
            float* p = pending.data() + start;
            // Outputs this block reaches first start from the bias.
            std::fill (p + numTaps - 1, p + whole_tiles (outputs), bias);
            kernels::fir (isa, rev.data() + kernels::kFirTile, numTaps, input, n, p, outputs);
            std::copy (p, p + n, output);
            start += n;
        }

        const kernels::Isa isa;
        const int numTaps;
        std::vector<float> rev; // the taps newest first, kFirTile zeros either side
        std::vector<float> pending; // the sums of the outputs from `start` on
        long length = 0, start = 0;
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
