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

    class Linear final : public DSP
    {
    public:
        Linear (const LinearConfig& cfg, const dspData& data) : DSP (data.expected_sample_rate)
        {
            WeightReader w (data.weights);
            taps.resize (static_cast<std::size_t> (cfg.receptive_field));
            // Stored oldest first, so that a tap run lines up with the history buffer.
            for (int j = 0; j < cfg.receptive_field; ++j)
                taps[static_cast<std::size_t> (cfg.receptive_field - 1 - j)] = w.next();
            bias = cfg.bias ? w.next() : 0.0f;
            w.expect_end();
        }

        long prewarm_samples() const noexcept override { return static_cast<long> (taps.size()); }

    private:
        void resize_ (int maxBlock) override { history.assign (taps.size() - 1 + static_cast<std::size_t> (maxBlock), 0.0f); }
        void clear_state_() noexcept override { std::fill (history.begin(), history.end(), 0.0f); }

        void process_ (const float* input, float* output, int n) noexcept override
        {
            const std::size_t past = taps.size() - 1;
            std::copy (input, input + n, history.begin() + static_cast<long> (past));
            for (int i = 0; i < n; ++i)
            {
                float acc = bias;
                const float* x = history.data() + i;
                for (std::size_t j = 0; j < taps.size(); ++j)
                    acc += taps[j] * x[j];
                output[i] = acc;
            }
            std::copy (history.begin() + n, history.begin() + n + static_cast<long> (past), history.begin());
        }

        std::vector<float> taps, history;
        float bias = 0.0f;
    };
} // namespace

std::size_t linear_weight_count (const nlohmann::json& c)
{
    const auto cfg = read_config (c);
    return static_cast<std::size_t> (cfg.receptive_field) + (cfg.bias ? 1u : 0u);
}

std::unique_ptr<DSP> make_linear (const dspData& data) { return std::make_unique<Linear> (read_config (data.config), data); }

} // namespace nam
