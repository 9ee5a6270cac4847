// LSTM: stacked cells run sample by sample, then a linear head on the last cell's hidden state.
// The cells use the exact tanh and sigmoid (gate order i, f, g, o).

#include <algorithm>
#include <cmath>

#include <Eigen/Dense>

#include "baseline/architectures.h"

namespace nam_baseline
{
namespace
{
    // Runs a mono signal through stacked recurrent cells, finishing all layers for one sample
    // before taking the next, because each step needs the hidden state left by the previous one.
    // Each cell keeps its input and hidden state in one vector, xh, so a single matrix product
    // yields all four gates. clear_state_ loads the starting state from the weights, and process_
    // then updates xh and c in place, so consecutive calls continue the same signal.
    struct LSTMConfig
    {
        int num_layers, input_size, hidden_size;
    };

    LSTMConfig read_config (const nlohmann::json& c)
    {
        // input_size is held to 1 because process_ writes a single input element, xh (0), per
        // sample.
        return { config::integer (c, "num_layers", 1, config::kMaxLayers, "LSTM config"),
                 config::integer (c, "input_size", 1, 1, "LSTM config"),
                 config::integer (c, "hidden_size", 1, config::kMaxChannels, "LSTM config") };
    }

    class LSTM final : public DSP
    {
    public:
        LSTM (const LSTMConfig& cfg, const dspData& data) : DSP (data.expected_sample_rate)
        {
            WeightReader w (data.weights);
            const int h = cfg.hidden_size;
            for (int l = 0; l < cfg.num_layers; ++l)
            {
                Cell cell;
                const int in = l == 0 ? cfg.input_size : h;
                cell.inputs = in;
                // Four groups of h rows, one per gate, stored row by row in the file; the columns
                // follow the layout of xh, input first and then hidden.
                cell.w.resize (4 * h, in + h);
                for (int i = 0; i < 4 * h; ++i)
                    for (int j = 0; j < in + h; ++j)
                        cell.w (i, j) = w.next();
                cell.b.resize (4 * h);
                for (int i = 0; i < 4 * h; ++i)
                    cell.b (i) = w.next();
                // The initial hidden and cell states are part of the weights, and they are kept
                // apart from the running state so that clear_state_ can restore them.
                cell.h0.resize (h);
                cell.c0.resize (h);
                for (int i = 0; i < h; ++i)
                    cell.h0 (i) = w.next();
                for (int i = 0; i < h; ++i)
                    cell.c0 (i) = w.next();
                cell.xh = Eigen::VectorXf::Zero (in + h);
                cell.c = cell.c0;
                cell.gates = Eigen::VectorXf::Zero (4 * h);
                cells.push_back (std::move (cell));
            }
            head.resize (h);
            for (int i = 0; i < h; ++i)
                head (i) = w.next();
            headBias = w.next();
            w.expect_end();
        }

        // Half a second at the model's rate.
        long prewarm_samples() const noexcept override
        {
            // A rate of zero or below counts as not given and falls back to the default. A model
            // at 48000 Hz asks for 24000 samples.
            const double rate = GetExpectedSampleRate() > 0.0 ? GetExpectedSampleRate() : kDefaultSampleRate;
            return static_cast<long> (0.5 * rate);
        }

    private:
        struct Cell
        {
            int inputs = 1;
            Eigen::MatrixXf w;
            Eigen::VectorXf b, h0, c0;
            Eigen::VectorXf xh; // [input; hidden]
            Eigen::VectorXf c, gates;
        };

        // Nothing to size: the state does not depend on the block length.
        void resize_ (int) override {}

        void clear_state_() noexcept override
        {
            for (auto& cell : cells)
            {
                cell.xh.setZero();
                cell.xh.tail (cell.h0.size()) = cell.h0;
                cell.c = cell.c0;
            }
        }

        // For a large negative x the exponential overflows to infinity and the quotient is 0, so
        // the result stays within [0, 1].
        static float sigmoid (float x) noexcept { return 1.0f / (1.0f + std::exp (-x)); }

        void process_ (const float* input, float* output, int n) noexcept override
        {
            const long h = head.size();
            for (int s = 0; s < n; ++s)
            {
                cells.front().xh (0) = input[s];
                for (std::size_t l = 0; l < cells.size(); ++l)
                {
                    auto& cell = cells[l];
                    // The layer below has already run for this sample, so this is its new hidden
                    // state, not the one from the sample before.
                    if (l > 0)
                        cell.xh.head (h) = cells[l - 1].xh.tail (h);
                    // All gates are computed before the loop below overwrites the hidden part of
                    // xh, so every unit sees the previous step's hidden state.
                    cell.gates.noalias() = cell.w * cell.xh;
                    cell.gates += cell.b;
                    for (long i = 0; i < h; ++i)
                    {
                        const float ig = sigmoid (cell.gates (i));
                        const float fg = sigmoid (cell.gates (h + i));
                        const float gg = std::tanh (cell.gates (2 * h + i));
                        const float og = sigmoid (cell.gates (3 * h + i));
                        // The forget gate scales the old cell value and the input gate scales the
                        // candidate: fg = 0.5, c = 2, ig = 0.5 and gg = 0.4 give 1.2. The next
                        // line needs this updated value.
                        cell.c (i) = fg * cell.c (i) + ig * gg;
                        cell.xh (cell.inputs + i) = og * std::tanh (cell.c (i));
                    }
                }
                output[s] = head.dot (cells.back().xh.tail (h)) + headBias;
            }
        }

        std::vector<Cell> cells;
        Eigen::VectorXf head;
        float headBias = 0.0f;
    };
} // namespace

std::size_t lstm_weight_count (const nlohmann::json& c)
{
    const auto cfg = read_config (c);
    const std::size_t h = static_cast<std::size_t> (cfg.hidden_size);
    std::size_t n = 0;
    for (int l = 0; l < cfg.num_layers; ++l)
    {
        const std::size_t in = l == 0 ? static_cast<std::size_t> (cfg.input_size) : h;
        // Gate matrix, gate biases, then h0 and c0. One layer with h = 3 needs 48 + 12 + 6 = 66,
        // and the head adds 4, for 70.
        n += 4 * h * (in + h) + 4 * h + 2 * h;
    }
    return n + h + 1;
}

std::unique_ptr<DSP> make_lstm (const dspData& data) { return std::make_unique<LSTM> (read_config (data.config), data); }

} // namespace nam_baseline
