// LSTM: stacked cells run sample by sample, then a linear head on the last cell's hidden state.
// Gate order i, f, g, o; the cells' tanh and sigmoid are the true functions (not the rational tanh
// of the activations).

#include <algorithm>
#include <cmath>

#include <Eigen/Dense>

#include "nam/architectures.h"

namespace nam
{
namespace
{
    struct LSTMConfig
    {
        int num_layers, input_size, hidden_size;
    };

    LSTMConfig read_config (const nlohmann::json& c)
    {
        return { config::integer (c, "num_layers", 1, config::kMaxLayers, "LSTM config"),
                 config::integer (c, "input_size", 1, 1, "LSTM config"),
                 config::integer (c, "hidden_size", 1, config::kMaxChannels, "LSTM config") };
    }

    using namespace Eigen::internal;
    using Packet = packet_traits<float>::type;
    constexpr int kLanes = packet_traits<float>::size;

    // One cell, its gates laid out for whole packets: each of the blocks i, f, g, o has hp rows
    // (the hidden size rounded up to a packet), the rows past the hidden size zero. Those rows'
    // state stays exactly zero: c' = 0.5 c + 0.5 tanh(0), h = 0.5 tanh(c).
    struct Cell
    {
        int inputs = 1, hidden = 1, hp = kLanes;
        Eigen::VectorXf w; // column-major, 4 hp rows by (inputs + hidden) columns: input columns, then hidden
        Eigen::VectorXf b, gates; // 4 hp
        Eigen::VectorXf h, c, h0, c0; // hp
    };

    // HP: packets per gate block when the model's hidden size is one this is unrolled for, else 0.
    template <int HP>
    class LSTM final : public DSP
    {
    public:
        LSTM (const LSTMConfig& cfg, const dspData& data) : DSP (data.expected_sample_rate)
        {
            WeightReader w (data.weights);
            const int h = cfg.hidden_size;
            const int hp = (h + kLanes - 1) / kLanes * kLanes;
            for (int l = 0; l < cfg.num_layers; ++l)
            {
                Cell cell;
                cell.inputs = l == 0 ? cfg.input_size : h;
                cell.hidden = h;
                cell.hp = hp;
                const int cols = cell.inputs + h;
                cell.w = Eigen::VectorXf::Zero (4L * hp * cols);
                // File order: 4h rows (i, f, g, o) of (input, hidden) columns.
                for (int i = 0; i < 4 * h; ++i)
                    for (int j = 0; j < cols; ++j)
                        cell.w (static_cast<long> (j) * 4 * hp + row (i, h, hp)) = w.next();
                cell.b = Eigen::VectorXf::Zero (4 * hp);
                for (int i = 0; i < 4 * h; ++i)
                    cell.b (row (i, h, hp)) = w.next();
                cell.h0 = cell.c0 = Eigen::VectorXf::Zero (hp);
                for (int i = 0; i < h; ++i)
                    cell.h0 (i) = w.next();
                for (int i = 0; i < h; ++i)
                    cell.c0 (i) = w.next();
                cell.h = cell.h0;
                cell.c = cell.c0;
                cell.gates = Eigen::VectorXf::Zero (4 * hp);
                cells.push_back (std::move (cell));
            }
            head = Eigen::VectorXf::Zero (hp);
            for (int i = 0; i < h; ++i)
                head (i) = w.next();
            headBias = w.next();
            w.expect_end();
        }

        // Half a second at the model's rate.
        long prewarm_samples() const noexcept override
        {
            const double rate = GetExpectedSampleRate() > 0.0 ? GetExpectedSampleRate() : kDefaultSampleRate;
            return static_cast<long> (0.5 * rate);
        }

    private:
        // Gate row i of the file (block i / h) in the padded layout.
        static int row (int i, int h, int hp) noexcept { return i / h * hp + i % h; }

        void resize_ (int) override {}

        void clear_state_() noexcept override
        {
            for (auto& cell : cells)
            {
                cell.h = cell.h0;
                cell.c = cell.c0;
            }
        }

        void process_ (const float* input, float* output, int n) noexcept override
        {
            const int hpk = HP > 0 ? HP : cells.front().hp / kLanes;
            for (int s = 0; s < n; ++s)
            {
                const float* x = input + s;
                for (auto& cell : cells)
                {
                    step (cell, x, hpk);
                    x = cell.h.data();
                }
                Packet dot = pset1<Packet> (0.0f);
                for (int p = 0; p < hpk; ++p)
                    dot = padd (dot, pmul (pload<Packet> (head.data() + p * kLanes), pload<Packet> (x + p * kLanes)));
                output[s] = predux (dot) + headBias;
            }
        }

        // One sample through a cell: gates = b + W [x; h], all four gate blocks in one pass, then
        // c = f c + i g and h = o tanh(c). The logistic and tanh are Eigen's packet functions,
        // accurate to a few units in the last place of float.
        static void step (Cell& cell, const float* x, int hpk) noexcept
        {
            const int packets = 4 * hpk;
            const long col = 4L * cell.hp;
            float* gates = cell.gates.data();
            const float* w = cell.w.data();
            for (int p = 0; p < packets; ++p)
                pstore (gates + p * kLanes, pload<Packet> (cell.b.data() + p * kLanes));
            auto add_column = [&] (float v) {
                const Packet xv = pset1<Packet> (v);
                for (int p = 0; p < packets; ++p)
                    pstore (gates + p * kLanes, padd (pload<Packet> (gates + p * kLanes), pmul (pload<Packet> (w + p * kLanes), xv)));
                w += col;
            };
            for (int j = 0; j < cell.inputs; ++j)
                add_column (x[j]);
            for (int j = 0; j < cell.hidden; ++j)
                add_column (cell.h (j));

            const scalar_logistic_op<float> logistic;
            for (int p = 0; p < hpk; ++p)
            {
                const auto at = [&] (int block) { return gates + (block * hpk + p) * kLanes; };
                const Packet i = logistic.packetOp (pload<Packet> (at (0)));
                const Packet f = logistic.packetOp (pload<Packet> (at (1)));
                const Packet g = ptanh (pload<Packet> (at (2)));
                const Packet o = logistic.packetOp (pload<Packet> (at (3)));
                const Packet c = padd (pmul (f, pload<Packet> (cell.c.data() + p * kLanes)), pmul (i, g));
                pstore (cell.c.data() + p * kLanes, c);
                pstore (cell.h.data() + p * kLanes, pmul (o, ptanh (c)));
            }
        }

        std::vector<Cell> cells;
        Eigen::VectorXf head; // hp, zero past the hidden size
        float headBias = 0.0f;
    };

    std::unique_ptr<DSP> make (const LSTMConfig& cfg, const dspData& data)
    {
        switch ((cfg.hidden_size + kLanes - 1) / kLanes)
        {
            case 1: return std::make_unique<LSTM<1>> (cfg, data);
            case 2: return std::make_unique<LSTM<2>> (cfg, data);
            case 3: return std::make_unique<LSTM<3>> (cfg, data);
            case 4: return std::make_unique<LSTM<4>> (cfg, data);
            default: return std::make_unique<LSTM<0>> (cfg, data);
        }
    }
} // namespace

std::size_t lstm_weight_count (const nlohmann::json& c)
{
    const auto cfg = read_config (c);
    const std::size_t h = static_cast<std::size_t> (cfg.hidden_size);
    std::size_t n = 0;
    for (int l = 0; l < cfg.num_layers; ++l)
    {
        const std::size_t in = l == 0 ? static_cast<std::size_t> (cfg.input_size) : h;
        n += 4 * h * (in + h) + 4 * h + 2 * h;
    }
    return n + h + 1;
}

std::unique_ptr<DSP> make_lstm (const dspData& data) { return make (read_config (data.config), data); }

} // namespace nam
