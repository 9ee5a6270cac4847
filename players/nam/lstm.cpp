// LSTM: stacked cells run sample by sample, then a linear head on the last cell's hidden state.
// Gate order i, f, g, o; the cells' tanh and sigmoid are the true functions (not the rational tanh
// of the activations), to a few units in the last place: Eigen's float logistic and tanh on plain and
// SSE2; on AVX2 both through Eigen's float tanh form, sigmoid(x) = 0.5 + 0.5 tanh(x / 2).

#if ! defined(VANDREL_SIMD_SET)
#include <algorithm>
#include <array>
#include <cmath>

#include <Eigen/Core>

#include "dsp/simd/FloatVectors.h"
#include "dsp/simd/SimdPath.h"
#include "nam/architectures.h"

// The vector types pass only between inlined functions built for one instruction set, so the calling
// convention of wider vectors never applies.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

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

    // The hidden units run in groups of four. A group's gates are 16 floats, [i f g o] of its four
    // units, so that on AVX2 [i f] and [g o] each fill a register. On AVX2 the i, f and o rows hold
    // half the file's weights and bias (exact in float), so that every gate is one tanh of what they
    // give. Units past the hidden size have zero weights: their c and h stay exactly zero
    // (c' = 0.5 c + 0.5 tanh(0) = 0.5 c).
    constexpr int kUnits = 4, kGroupFloats = 4 * kUnits;

    using FloatVector = std::vector<float, Eigen::aligned_allocator<float>>;

    struct Cell
    {
        int inputs = 1, hidden = 1, groups = 1;
        FloatVector w; // per column (inputs, then hidden units): groups x 16 gate weights
        FloatVector b; // groups x 16
        // groups x 4, rounded up to 8 floats. On AVX2 c holds twice the cell state (exact in float):
        // then 2 (f c + i g) = (1 + tanh_f) c + (1 + tanh_i) tanh_g, two fused steps from the gates' tanh.
        FloatVector h, c, h0, c0, hNext;
    };

    // The cells and the head a model runs.
    struct Stack
    {
        std::vector<Cell> cells;
        FloatVector head; // zero past the hidden size
        float headBias = 0.0f;
    };

    // The cells once per instruction set (the end of this file). On AVX2 the i, f and o rows hold half the
    // file's weights and bias and c twice the state (LSTM's constructor).
#define VANDREL_SIMD_KERNELS "nam/lstm.cpp"
#define VANDREL_SIMD_SETS (VANDREL_SIMD_PLAIN_SET | VANDREL_SIMD_SSE2_SET | VANDREL_SIMD_AVX2_SET)
#include "dsp/simd/ForEachSet.h"

    // G: the groups per cell when the model's hidden size is one this is unrolled for, else 0.
    template <int G>
    class LSTM final : public DSP
    {
    public:
        LSTM (const LSTMConfig& cfg, const dspData& data, kernels::SimdPath kernelPath) : DSP (data.expected_sample_rate), path (kernelPath)
        {
            WeightReader w (data.weights);
            const bool halfGates = kernels::fused (path);
            const int h = cfg.hidden_size;
            const int groups = (h + kUnits - 1) / kUnits;
            const auto stateFloats = static_cast<std::size_t> ((groups * kUnits + 7) / 8 * 8);
            for (int l = 0; l < cfg.num_layers; ++l)
            {
                Cell cell;
                cell.inputs = l == 0 ? cfg.input_size : h;
                cell.hidden = h;
                cell.groups = groups;
                const int cols = cell.inputs + h;
                cell.w.assign (static_cast<std::size_t> (cols) * groups * kGroupFloats, 0.0f);
                // File order: 4h rows (i, f, g, o) of (input, hidden) columns.
                for (int i = 0; i < 4 * h; ++i)
                    for (int j = 0; j < cols; ++j)
                        cell.w[static_cast<std::size_t> (j) * groups * kGroupFloats + slot (i, h)] = scaled (i, h, w.next(), halfGates);
                cell.b.assign (static_cast<std::size_t> (groups) * kGroupFloats, 0.0f);
                for (int i = 0; i < 4 * h; ++i)
                    cell.b[slot (i, h)] = scaled (i, h, w.next(), halfGates);
                cell.h0.assign (stateFloats, 0.0f);
                cell.c0.assign (stateFloats, 0.0f);
                for (int i = 0; i < h; ++i)
                    cell.h0[static_cast<std::size_t> (i)] = w.next();
                for (int i = 0; i < h; ++i)
                    cell.c0[static_cast<std::size_t> (i)] = (halfGates ? 2.0f : 1.0f) * w.next();
                cell.h = cell.h0;
                cell.c = cell.c0;
                cell.hNext = cell.h0;
                cells.push_back (std::move (cell));
            }
            model.head.assign (stateFloats, 0.0f);
            for (int i = 0; i < h; ++i)
                model.head[static_cast<std::size_t> (i)] = w.next();
            model.headBias = w.next();
            w.expect_end();
        }

        // Half a second at the model's rate.
        long prewarm_samples() const noexcept override
        {
            const double rate = GetExpectedSampleRate() > 0.0 ? GetExpectedSampleRate() : kDefaultSampleRate;
            return static_cast<long> (0.5 * rate);
        }

    private:
        // Gate row i of the file (gate i / h, unit i % h) in the grouped layout.
        static std::size_t slot (int i, int h) noexcept
        {
            const int gate = i / h, unit = i % h;
            return static_cast<std::size_t> (unit / kUnits * kGroupFloats + gate * kUnits + unit % kUnits);
        }
        static float scaled (int i, int h, float v, bool half) noexcept { return half && i / h != 2 ? 0.5f * v : v; }

        void resize_ (int) override {}

        void clear_state_() noexcept override
        {
            for (auto& cell : cells)
            {
                cell.h = cell.h0;
                cell.c = cell.c0;
            }
        }

        bool copy_state_ (const DSP& other) noexcept override
        {
            const auto& from = static_cast<const LSTM&> (other);
            if (from.cells.size() != cells.size())
                return false;
            for (std::size_t i = 0; i < cells.size(); ++i)
                if (! StateCopy::same (from.cells[i].h, cells[i].h) || ! StateCopy::same (from.cells[i].c, cells[i].c))
                    return false;
            for (std::size_t i = 0; i < cells.size(); ++i)
            {
                StateCopy::take (from.cells[i].h, cells[i].h);
                StateCopy::take (from.cells[i].c, cells[i].c);
            }
            return true;
        }

        void process_ (const float* input, float* output, int n) noexcept override
        {
            switch (path)
            {
#if defined(__x86_64__)
                case kernels::SimdPath::avx512:
                case kernels::SimdPath::avx2:
                    if (G == 1 && model.cells.size() == 1)
                        avx2::process_small (model, input, output, n);
                    else
                        avx2::process<G> (model, input, output, n);
                    return;
                case kernels::SimdPath::sse2: sse2::process<G> (model, input, output, n); return;
#endif
                default: plain::process<G> (model, input, output, n); return;
            }
        }

        const kernels::SimdPath path;
        Stack model;
        std::vector<Cell>& cells = model.cells;
    };

    std::unique_ptr<DSP> make (const LSTMConfig& cfg, const dspData& data, kernels::SimdPath path)
    {
        switch ((cfg.hidden_size + kUnits - 1) / kUnits)
        {
            case 1: return std::make_unique<LSTM<1>> (cfg, data, path);
            case 2: return std::make_unique<LSTM<2>> (cfg, data, path);
            case 3: return std::make_unique<LSTM<3>> (cfg, data, path);
            case 4: return std::make_unique<LSTM<4>> (cfg, data, path);
            case 6: return std::make_unique<LSTM<6>> (cfg, data, path);
            default: return std::make_unique<LSTM<0>> (cfg, data, path);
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

std::unique_ptr<DSP> make_lstm (const dspData& data) { return make (read_config (data.config), data, kernels::best_path()); }

std::unique_ptr<DSP> make_lstm_with (const dspData& data, kernels::SimdPath path, int max_block_size)
{
    return prepared (make (read_config (data.config), data, path), max_block_size);
}

} // namespace nam

#pragma GCC diagnostic pop

#else
// ---------------------------------------------------------------------------------------------------------
// The cells, once per instruction set.
#if VANDREL_SIMD_SET != VANDREL_SIMD_AVX2_SET
// Plain and SSE2: the file's weights and state, Eigen's float logistic and tanh (their rational forms, on one
// float or four), written once over a vector of `width` floats (1 or 4).
static_assert (kUnits % width == 0);
// Vectors per gate of a group.
constexpr int kGateVectors = kUnits / width;

template <typename V>
[[gnu::always_inline]] inline V gate_tanh (V x) noexcept
{
    return Eigen::internal::generic_fast_tanh_float (x);
}
template <typename V>
[[gnu::always_inline]] inline V gate_sigmoid (V x) noexcept
{
    return Eigen::internal::scalar_logistic_op<float>().packetOp (x);
}

// Gates of N groups from group g0 in registers, then their units' new c and h (into hOut).
template <int N>
[[gnu::always_inline]] inline void run_groups (Cell& cell, const float* x, int g0, float* hOut) noexcept
{
    const long colFloats = static_cast<long> (cell.groups) * kGroupFloats;
    Vec acc[N][4][kGateVectors];
    for (int n = 0; n < N; ++n)
        for (int q = 0; q < 4; ++q)
            for (int v = 0; v < kGateVectors; ++v)
                acc[n][q][v] = load (cell.b.data() + (g0 + n) * kGroupFloats + q * kUnits + v * width);
    const float* w = cell.w.data() + g0 * kGroupFloats;
    for (int j = 0; j < cell.inputs + cell.hidden; ++j, w += colFloats)
    {
        const Vec xv = splat (j < cell.inputs ? x[j] : cell.h[static_cast<std::size_t> (j - cell.inputs)]);
        for (int n = 0; n < N; ++n)
            for (int q = 0; q < 4; ++q)
                for (int v = 0; v < kGateVectors; ++v)
                    acc[n][q][v] = mulAdd (load (w + n * kGroupFloats + q * kUnits + v * width), xv, acc[n][q][v]);
    }
    for (int n = 0; n < N; ++n)
        for (int v = 0; v < kGateVectors; ++v)
        {
            float* c = cell.c.data() + (g0 + n) * kUnits + v * width;
            const Vec cNew = add (mul (gate_sigmoid (acc[n][1][v]), load (c)), mul (gate_sigmoid (acc[n][0][v]), gate_tanh (acc[n][2][v])));
            store (c, cNew);
            store (hOut + (g0 + n) * kUnits + v * width, mul (gate_sigmoid (acc[n][3][v]), gate_tanh (cNew)));
        }
}

// The head on the last cell's h: per lane of a group the products over the groups, then the lanes
// summed as (0 + 2) + (1 + 3).
inline float head_output (const Stack& m, int groups, const float* h) noexcept
{
    float lanes[kUnits];
    for (int v = 0; v < kGateVectors; ++v)
    {
        Vec dot = mul (load (m.head.data() + v * width), load (h + v * width));
        for (int g = 1; g < groups; ++g)
            dot = mulAdd (load (m.head.data() + g * kUnits + v * width), load (h + g * kUnits + v * width), dot);
        store (lanes + v * width, dot);
    }
    return ((lanes[0] + lanes[2]) + (lanes[1] + lanes[3])) + m.headBias;
}

// A cell's gates two groups at a time in registers: those of the `count` groups left from g0.
constexpr int kChunkGroups = 2;
[[gnu::always_inline]] inline void run_chunk (Cell& cell, const float* x, int g0, int count, float* hOut) noexcept
{
    if (count >= 2)
        run_groups<2> (cell, x, g0, hOut);
    else
        run_groups<1> (cell, x, g0, hOut);
}
#else
// AVX2.
// Eigen's float tanh: its odd [13/6] rational form on inputs clamped to +/-7.9988, the
// polynomials evaluated in Estrin's scheme (half the dependent steps of Horner's; this path's
// latency bounds the cell). Below |x| = 0.0004, where Eigen returns x, this is within 1e-10
// of it. OfHalf: tanh(a / 2), the halving folded into the clamp and the coefficients (powers
// of two, so the result is the same float as tanh of the halved input).
template <bool OfHalf>
VANDREL_SIMD_TARGET [[gnu::always_inline]] inline Vec tanh (Vec a) noexcept
{
    constexpr float s = OfHalf ? 0.5f : 1.0f, s2 = s * s, s4 = s2 * s2, s8 = s4 * s4;
    // |x| clamped, then the sign put back beside the polynomials, off their path.
    constexpr float clamp = 7.99881172180175781f / s;
    const Vec x = withSignOf (min (abs (a), splat (clamp)), a);
    // The square of the clamped |x| is the clamped square (rounding is monotonic; a NaN takes
    // the clamp either way), one step shorter.
    const Vec y = min (mul (a, a), splat (clamp * clamp)), y2 = mul (y, y), y4 = mul (y2, y2);
    const Vec p01 = mulAdd (y, splat (6.37261928875436e-04f * s * s2), splat (4.89352455891786e-03f * s));
    const Vec p23 = mulAdd (y, splat (5.12229709037114e-08f * s * s2 * s4), splat (1.48572235717979e-05f * s * s4));
    const Vec p45 = mulAdd (y, splat (2.00018790482477e-13f * s * s2 * s8), splat (-8.60467152213735e-11f * s * s8));
    const Vec p03 = mulAdd (y2, p23, p01);
    const Vec p46 = mulAdd (y2, splat (-2.76076847742355e-16f * s * s4 * s8), p45);
    const Vec p = mul (x, mulAdd (y4, p46, p03));
    const Vec q = mulAdd (y2, mulAdd (y, splat (1.19825839466702e-06f * s2 * s4), splat (1.18534705686654e-04f * s4)),
                          mulAdd (y, splat (2.26843463243900e-03f * s2), splat (4.89352518554385e-03f)));
    // p / q as p r (2 - q r) from the 12-bit reciprocal r: within a few units in the last place,
    // and shorter than a division once q is ready before p.
    const Vec r = approxReciprocal (q), pr = mul (p, r);
    return mulAdd (pr, negMulAdd (q, r, splat (1.0f)), pr);
}

// As the plain and SSE2 groups, [i f] and [g o] of a group in one register each (two tanh of 8 lanes
// cost half the issue slots of four of 4, which the gate stage is short of), and two groups'
// tanh(c) in one. A group's new c forms in the low half ((1 + tanh_f) c from the high half of
// one product, (1 + tanh_i) tanh_g from the low half of another), its o gate in the high half.
template <int N>
VANDREL_SIMD_TARGET [[gnu::always_inline]] inline void run_groups (Cell& cell, const float* x, int g0, float* hOut) noexcept
{
    const long colFloats = static_cast<long> (cell.groups) * kGroupFloats;
    const float* w = cell.w.data() + g0 * kGroupFloats;
    const float* b = cell.b.data() + g0 * kGroupFloats;
    const Vec half = splat (0.5f);
    Vec acc[N][2];
    for (int n = 0; n < N; ++n)
        for (int q = 0; q < 2; ++q)
            acc[n][q] = load (b + n * kGroupFloats + q * 8);
    for (int j = 0; j < cell.inputs + cell.hidden; ++j, w += colFloats)
    {
        const Vec xv = splat (j < cell.inputs ? x[j] : cell.h[static_cast<std::size_t> (j - cell.inputs)]);
        for (int n = 0; n < N; ++n)
            for (int q = 0; q < 2; ++q)
                acc[n][q] = mulAdd (load (w + n * kGroupFloats + q * 8), xv, acc[n][q]);
    }
    Vec cc[(N + 1) / 2], o[(N + 1) / 2];
    for (int n = 0; n < N; ++n)
    {
        const Vec tif = tanh<false> (acc[n][0]), tgo = tanh<false> (acc[n][1]);
        float* cDoubled = cell.c.data() + (g0 + n) * kUnits;
        const Vec c = mul (loadFourTwice (cDoubled), half);
        const Vec cNew = add (swapHalves (mulAdd (tif, c, c)), mulAdd (tif, tgo, tgo));
        storeLowFour (cDoubled, cNew);
        const Vec on = mulAdd (tgo, half, half);
        if (n % 2 == 0)
        {
            cc[n / 2] = cNew;
            o[n / 2] = n + 1 < N ? on : swapHalves (on);
        }
        else
        {
            cc[n / 2] = lowHalves (cc[n / 2], cNew);
            o[n / 2] = highHalves (o[n / 2], on);
        }
    }
    for (int p = 0; p < (N + 1) / 2; ++p)
    {
        const Vec h = mul (o[p], tanh<true> (cc[p]));
        if (2 * p + 1 < N)
            store (hOut + (g0 + 2 * p) * kUnits, h);
        else
            storeLowFour (hOut + (g0 + 2 * p) * kUnits, h);
    }
}

// The head on the last cell's h: as the plain and SSE2 head, the products added in fused steps (the
// first group's to the second's product, then one a group), four lanes in each half.
VANDREL_SIMD_TARGET inline float head_output (const Stack& m, int groups, const float* h) noexcept
{
    const Vec w0 = loadFourTwice (m.head.data()), h0 = loadFourTwice (h);
    Vec dot = groups > 1 ? mulAdd (w0, h0, mul (loadFourTwice (m.head.data() + kUnits), loadFourTwice (h + kUnits))) : mul (w0, h0);
    for (int g = 2; g < groups; ++g)
        dot = mulAdd (loadFourTwice (m.head.data() + g * kUnits), loadFourTwice (h + g * kUnits), dot);
    float lanes[kUnits];
    storeLowFour (lanes, dot);
    return ((lanes[0] + lanes[2]) + (lanes[1] + lanes[3])) + m.headBias;
}

// As the plain and SSE2 chunks, four groups at a time.
constexpr int kChunkGroups = 4;
VANDREL_SIMD_TARGET [[gnu::always_inline]] inline void run_chunk (Cell& cell, const float* x, int g0, int count, float* hOut) noexcept
{
    switch (std::min (4, count))
    {
        case 4: run_groups<4> (cell, x, g0, hOut); break;
        case 3: run_groups<3> (cell, x, g0, hOut); break;
        case 2: run_groups<2> (cell, x, g0, hOut); break;
        default: run_groups<1> (cell, x, g0, hOut); break;
    }
}

// One cell of up to four units, the common small model: h and c stay in registers through the
// block (in the high half, beside the f and o gates), each h_j reaches its column by a splat in halves,
// the hidden columns add up in two chains and the gates run as [i f] and [g o].
VANDREL_SIMD_TARGET void process_small (Stack& m, const float* input, float* output, int n) noexcept
{
    Cell& cell = m.cells.front();
    const float* w = cell.w.data();
    Vec b[2], wx[2], wh[4][2];
    for (int q = 0; q < 2; ++q)
    {
        b[q] = load (cell.b.data() + q * 8);
        wx[q] = load (w + q * 8);
        for (int j = 0; j < 4; ++j)
            wh[j][q] = j < cell.hidden ? load (w + (1 + j) * kGroupFloats + q * 8) : splat (0.0f);
    }
    const Vec half = splat (0.5f), headW = loadFourTwice (m.head.data());
    Vec h = loadFourTwice (cell.h.data()), cDoubled = loadFourTwice (cell.c.data());
    for (int s = 0; s < n; ++s)
    {
        const Vec xv = splat (input[s]);
        const Vec hh = highHalves (h, h);
        const Vec h0 = splatLaneInHalves<0> (hh), h1 = splatLaneInHalves<1> (hh), h2 = splatLaneInHalves<2> (hh),
                  h3 = splatLaneInHalves<3> (hh);
        Vec acc[2];
        for (int q = 0; q < 2; ++q)
        {
            const Vec even = mulAdd (wh[2][q], h2, mulAdd (wh[0][q], h0, mulAdd (wx[q], xv, b[q])));
            acc[q] = add (even, mulAdd (wh[3][q], h3, mul (wh[1][q], h1)));
        }
        const Vec tif = tanh<false> (acc[0]), tgo = tanh<false> (acc[1]);
        // [ti c + c, tf c + c] and [ti tg + tg, ...]: the new (doubled) state from the high half of one and the low
        // half of the other, into the high half.
        const Vec c = mul (cDoubled, half);
        const Vec u = mulAdd (tif, c, c), v = mulAdd (tif, tgo, tgo);
        cDoubled = add (u, swapHalves (v));
        h = mul (mulAdd (tgo, half, half), tanh<true> (cDoubled));
        // (h0 w0 + h1 w1) + (h2 w2 + h3 w3), the sum a dot-product instruction forms, in fewer steps.
        output[s] = sumHighFour (mul (headW, h)) + m.headBias;
    }
    storeLowFour (cell.h.data(), swapHalves (h));
    storeLowFour (cell.c.data(), swapHalves (cDoubled));
}
#endif

// Each sample runs through the cells, a cell's gates kChunkGroups groups at a time. With more groups than one
// chunk, h goes to hNext and is copied once every gate has read it.
template <int G>
VANDREL_SIMD_TARGET void process (Stack& m, const float* input, float* output, int n) noexcept
{
    for (int s = 0; s < n; ++s)
    {
        const float* x = input + s;
        for (auto& cell : m.cells)
        {
            const int groups = G > 0 ? G : cell.groups;
            float* hOut = groups <= kChunkGroups ? cell.h.data() : cell.hNext.data();
            for (int g0 = 0; g0 < groups; g0 += kChunkGroups)
                run_chunk (cell, x, g0, groups - g0, hOut);
            if (groups > kChunkGroups)
                std::copy_n (cell.hNext.data(), groups * kUnits, cell.h.data());
            x = cell.h.data();
        }
        output[s] = head_output (m, G > 0 ? G : m.cells.front().groups, x);
    }
}
#endif
