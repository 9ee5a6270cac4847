// LSTM: stacked cells run sample by sample, then a linear head on the last cell's hidden state.
// Gate order i, f, g, o; the cells' tanh and sigmoid are the true functions (not the rational tanh
// of the activations), to a few units in the last place: Eigen's packet functions on the portable
// path; on AVX2 both through Eigen's float tanh form, sigmoid(x) = 0.5 + 0.5 tanh(x / 2).

#include <algorithm>
#include <array>
#include <cmath>

#include <Eigen/Core>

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

    // Eigen's packet logistic and tanh (SSE2 on x86-64), on the file's weights and state.
    namespace portable
    {
        using namespace Eigen::internal;
        using P = packet_traits<float>::type;
        static_assert (packet_traits<float>::size == kUnits);


        // Gates of N groups from group g0 in registers, then their units' new c and h (into hOut).
        template <int N>
        [[gnu::always_inline]] inline void groups (Cell& cell, const float* x, int g0, float* hOut) noexcept
        {
            const long colFloats = static_cast<long> (cell.groups) * kGroupFloats;
            P acc[N][4];
            for (int n = 0; n < N; ++n)
                for (int q = 0; q < 4; ++q)
                    acc[n][q] = ploadu<P> (cell.b.data() + (g0 + n) * kGroupFloats + q * kUnits);
            const float* w = cell.w.data() + g0 * kGroupFloats;
            for (int j = 0; j < cell.inputs + cell.hidden; ++j, w += colFloats)
            {
                const P xv = pset1<P> (j < cell.inputs ? x[j] : cell.h[static_cast<std::size_t> (j - cell.inputs)]);
                for (int n = 0; n < N; ++n)
                    for (int q = 0; q < 4; ++q)
                        acc[n][q] = padd (acc[n][q], pmul (ploadu<P> (w + n * kGroupFloats + q * kUnits), xv));
            }
            for (int n = 0; n < N; ++n)
            {
                const scalar_logistic_op<float> sigmoid;
                float* c = cell.c.data() + (g0 + n) * kUnits;
                const P cNew = padd (pmul (sigmoid.packetOp (acc[n][1]), ploadu<P> (c)), pmul (sigmoid.packetOp (acc[n][0]), ptanh (acc[n][2])));
                pstoreu (c, cNew);
                pstoreu (hOut + (g0 + n) * kUnits, pmul (sigmoid.packetOp (acc[n][3]), ptanh (cNew)));
            }
        }
    } // namespace portable

#if defined(__x86_64__)
    #define VANDREL_NAM_AVX2 [[gnu::target ("avx2,fma")]]
    namespace avx2
    {
        // The few operations the tanh below needs, on 4 and 8 lanes.
        #define VANDREL_NAM_OPS(V, suffix)                                                                                          \
            VANDREL_NAM_AVX2 [[gnu::always_inline]] inline V splat (V, float v) noexcept { return suffix##_set1_ps (v); }             \
            VANDREL_NAM_AVX2 [[gnu::always_inline]] inline V vmin (V a, V b) noexcept { return suffix##_min_ps (a, b); }               \
            VANDREL_NAM_AVX2 [[gnu::always_inline]] inline V vandnot (V a, V b) noexcept { return suffix##_andnot_ps (a, b); }         \
            VANDREL_NAM_AVX2 [[gnu::always_inline]] inline V vand (V a, V b) noexcept { return suffix##_and_ps (a, b); }               \
            VANDREL_NAM_AVX2 [[gnu::always_inline]] inline V vor (V a, V b) noexcept { return suffix##_or_ps (a, b); }                 \
            VANDREL_NAM_AVX2 [[gnu::always_inline]] inline V vmul (V a, V b) noexcept { return suffix##_mul_ps (a, b); }               \
            VANDREL_NAM_AVX2 [[gnu::always_inline]] inline V vrcp (V a) noexcept { return suffix##_rcp_ps (a); }                       \
            VANDREL_NAM_AVX2 [[gnu::always_inline]] inline V vfnma (V a, V b, V c) noexcept { return suffix##_fnmadd_ps (a, b, c); }   \
            VANDREL_NAM_AVX2 [[gnu::always_inline]] inline V vfma (V a, V b, V c) noexcept { return suffix##_fmadd_ps (a, b, c); }
        VANDREL_NAM_OPS (__m128, _mm)
        VANDREL_NAM_OPS (__m256, _mm256)
        #undef VANDREL_NAM_OPS

        // Eigen's float tanh: its odd [13/6] rational form on inputs clamped to +/-7.9988, the
        // polynomials evaluated in Estrin's scheme (half the dependent steps of Horner's; this path's
        // latency bounds the cell). Below |x| = 0.0004, where Eigen returns x, this is within 1e-10
        // of it. OfHalf: tanh(a / 2), the halving folded into the clamp and the coefficients (powers
        // of two, so the result is the same float as tanh of the halved input).
        template <bool OfHalf, typename V>
        VANDREL_NAM_AVX2 [[gnu::always_inline]] inline V tanh (V a) noexcept
        {
            constexpr float s = OfHalf ? 0.5f : 1.0f, s2 = s * s, s4 = s2 * s2, s8 = s4 * s4;
            // |x| clamped, then the sign put back beside the polynomials, off their path.
            const V sign = splat (a, -0.0f);
            constexpr float clamp = 7.99881172180175781f / s;
            const V ax = vmin (vandnot (sign, a), splat (a, clamp));
            const V x = vor (ax, vand (sign, a));
            // The square of the clamped |x| is the clamped square (rounding is monotonic; a NaN takes
            // the clamp either way), one step shorter.
            const V y = vmin (vmul (a, a), splat (a, clamp * clamp)), y2 = vmul (y, y), y4 = vmul (y2, y2);
            const V p01 = vfma (y, splat (a, 6.37261928875436e-04f * s * s2), splat (a, 4.89352455891786e-03f * s));
            const V p23 = vfma (y, splat (a, 5.12229709037114e-08f * s * s2 * s4), splat (a, 1.48572235717979e-05f * s * s4));
            const V p45 = vfma (y, splat (a, 2.00018790482477e-13f * s * s2 * s8), splat (a, -8.60467152213735e-11f * s * s8));
            const V p03 = vfma (y2, p23, p01);
            const V p46 = vfma (y2, splat (a, -2.76076847742355e-16f * s * s4 * s8), p45);
            const V p = vmul (x, vfma (y4, p46, p03));
            const V q = vfma (y2, vfma (y, splat (a, 1.19825839466702e-06f * s2 * s4), splat (a, 1.18534705686654e-04f * s4)),
                              vfma (y, splat (a, 2.26843463243900e-03f * s2), splat (a, 4.89352518554385e-03f)));
            // p / q as p r (2 - q r) from the 12-bit reciprocal r: within a few units in the last place,
            // and shorter than a division once q is ready before p.
            const V r = vrcp (q), pr = vmul (p, r);
            return vfma (pr, vfnma (q, r, splat (a, 1.0f)), pr);
        }

        // As portable::groups, [i f] and [g o] of a group in one register each (two tanh of 8 lanes
        // cost half the issue slots of four of 4, which the gate stage is short of), and two
        // groups' tanh(c) in one.
        template <int N>
        VANDREL_NAM_AVX2 [[gnu::always_inline]] inline void groups (Cell& cell, const float* x, int g0, float* hOut) noexcept
        {
            const long colFloats = static_cast<long> (cell.groups) * kGroupFloats;
            const float* w = cell.w.data() + g0 * kGroupFloats;
            const float* b = cell.b.data() + g0 * kGroupFloats;
            const __m128 half4 = _mm_set1_ps (0.5f);
            __m256 acc[N][2];
            for (int n = 0; n < N; ++n)
                for (int q = 0; q < 2; ++q)
                    acc[n][q] = _mm256_loadu_ps (b + n * kGroupFloats + q * 8);
            for (int j = 0; j < cell.inputs + cell.hidden; ++j, w += colFloats)
            {
                const __m256 xv = _mm256_broadcast_ss (j < cell.inputs ? x + j : cell.h.data() + (j - cell.inputs));
                for (int n = 0; n < N; ++n)
                    for (int q = 0; q < 2; ++q)
                        acc[n][q] = _mm256_fmadd_ps (_mm256_loadu_ps (w + n * kGroupFloats + q * 8), xv, acc[n][q]);
            }
            __m256 cc[(N + 1) / 2], o[(N + 1) / 2];
            for (int n = 0; n < N; ++n)
            {
                const __m256 tif = tanh<false> (acc[n][0]), tgo = tanh<false> (acc[n][1]);
                const __m128 ti = _mm256_castps256_ps128 (tif), tf = _mm256_extractf128_ps (tif, 1);
                const __m128 tg = _mm256_castps256_ps128 (tgo), to = _mm256_extractf128_ps (tgo, 1);
                float* cDoubled = cell.c.data() + (g0 + n) * kUnits;
                const __m128 c = _mm_mul_ps (_mm_loadu_ps (cDoubled), half4);
                const __m128 cNew = _mm_add_ps (_mm_fmadd_ps (tf, c, c), _mm_fmadd_ps (ti, tg, tg));
                _mm_storeu_ps (cDoubled, cNew);
                const __m128 on = _mm_fmadd_ps (to, half4, half4);
                if (n % 2 == 0)
                {
                    cc[n / 2] = _mm256_zextps128_ps256 (cNew);
                    o[n / 2] = _mm256_zextps128_ps256 (on);
                }
                else
                {
                    cc[n / 2] = _mm256_insertf128_ps (cc[n / 2], cNew, 1);
                    o[n / 2] = _mm256_insertf128_ps (o[n / 2], on, 1);
                }
            }
            for (int p = 0; p < (N + 1) / 2; ++p)
            {
                const __m256 h = _mm256_mul_ps (o[p], tanh<true> (cc[p]));
                if (2 * p + 1 < N)
                    _mm256_storeu_ps (hOut + (g0 + 2 * p) * kUnits, h);
                else
                    _mm_storeu_ps (hOut + (g0 + 2 * p) * kUnits, _mm256_castps256_ps128 (h));
            }
        }
    } // namespace avx2
#endif

    // G: the groups per cell when the model's hidden size is one this is unrolled for, else 0.
    template <int G>
    class LSTM final : public DSP
    {
    public:
        LSTM (const LSTMConfig& cfg, const dspData& data, kernels::Isa kernelIsa) : DSP (data.expected_sample_rate), isa (kernelIsa)
        {
            WeightReader w (data.weights);
            const bool halfGates = kernels::fused (isa);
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
            head.assign (stateFloats, 0.0f);
            for (int i = 0; i < h; ++i)
                head[static_cast<std::size_t> (i)] = w.next();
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

        float head_output (const float* h) const noexcept
        {
            using namespace Eigen::internal;
            using P = packet_traits<float>::type;
            const int groups = G > 0 ? G : cells.front().groups;
            P dot = pmul (ploadu<P> (head.data()), ploadu<P> (h));
            for (int g = 1; g < groups; ++g)
                dot = padd (dot, pmul (ploadu<P> (head.data() + g * kUnits), ploadu<P> (h + g * kUnits)));
            return predux (dot) + headBias;
        }

        // Each sample runs through the cells, a cell's gates up to two groups at a time in registers.
        // With more groups than one chunk, h goes to hNext and is copied once every gate has read it.
        void process_portable (const float* input, float* output, int n) noexcept
        {
            for (int s = 0; s < n; ++s)
            {
                const float* x = input + s;
                for (auto& cell : cells)
                {
                    const int groups = G > 0 ? G : cell.groups;
                    float* hOut = groups <= 2 ? cell.h.data() : cell.hNext.data();
                    for (int g0 = 0; g0 < groups; g0 += 2)
                    {
                        if (groups - g0 >= 2)
                            portable::groups<2> (cell, x, g0, hOut);
                        else
                            portable::groups<1> (cell, x, g0, hOut);
                    }
                    if (groups > 2)
                        std::copy_n (cell.hNext.data(), groups * kUnits, cell.h.data());
                    x = cell.h.data();
                }
                output[s] = head_output (x);
            }
        }

#if defined(__x86_64__)
        // As process_portable, four groups at a time.
        VANDREL_NAM_AVX2 void process_avx2 (const float* input, float* output, int n) noexcept
        {
            for (int s = 0; s < n; ++s)
            {
                const float* x = input + s;
                for (auto& cell : cells)
                {
                    const int groups = G > 0 ? G : cell.groups;
                    float* hOut = groups <= 4 ? cell.h.data() : cell.hNext.data();
                    for (int g0 = 0; g0 < groups; g0 += 4)
                        switch (std::min (4, groups - g0))
                        {
                            case 4: avx2::groups<4> (cell, x, g0, hOut); break;
                            case 3: avx2::groups<3> (cell, x, g0, hOut); break;
                            case 2: avx2::groups<2> (cell, x, g0, hOut); break;
                            default: avx2::groups<1> (cell, x, g0, hOut); break;
                        }
                    if (groups > 4)
                        std::copy_n (cell.hNext.data(), groups * kUnits, cell.h.data());
                    x = cell.h.data();
                }
                output[s] = head_output (x);
            }
        }

        // One cell of up to four units, the common small model: h and c stay in registers through
        // the block, each h_j reaches its column by shuffles, the hidden columns add up in two chains
        // and the gates run as [i f] and [g o].
        VANDREL_NAM_AVX2 void process_avx2_small (const float* input, float* output, int n) noexcept
        {
            Cell& cell = cells.front();
            const float* w = cell.w.data();
            __m256 b[2], wx[2], wh[4][2];
            for (int q = 0; q < 2; ++q)
            {
                b[q] = _mm256_loadu_ps (cell.b.data() + q * 8);
                wx[q] = _mm256_loadu_ps (w + q * 8);
                for (int j = 0; j < 4; ++j)
                    wh[j][q] = j < cell.hidden ? _mm256_loadu_ps (w + (1 + j) * kGroupFloats + q * 8) : _mm256_setzero_ps();
            }
            const __m128 half = _mm_set1_ps (0.5f), headW = _mm_loadu_ps (head.data());
            __m128 h = _mm_loadu_ps (cell.h.data()), cDoubled = _mm_loadu_ps (cell.c.data());
            for (int s = 0; s < n; ++s)
            {
                const __m256 xv = _mm256_broadcast_ss (input + s);
                const __m256 h0 = _mm256_broadcastss_ps (h), h1 = _mm256_broadcastss_ps (_mm_permute_ps (h, 0x55)),
                             h2 = _mm256_broadcastss_ps (_mm_permute_ps (h, 0xaa)), h3 = _mm256_broadcastss_ps (_mm_permute_ps (h, 0xff));
                __m256 acc[2];
                for (int q = 0; q < 2; ++q)
                {
                    const __m256 even = _mm256_fmadd_ps (wh[2][q], h2, _mm256_fmadd_ps (wh[0][q], h0, _mm256_fmadd_ps (wx[q], xv, b[q])));
                    acc[q] = _mm256_add_ps (even, _mm256_fmadd_ps (wh[3][q], h3, _mm256_mul_ps (wh[1][q], h1)));
                }
                const __m256 tif = avx2::tanh<false> (acc[0]), tgo = avx2::tanh<false> (acc[1]);
                // [ti c + c, tf c + c] and [ti tg + tg, ...]: the new (doubled) state from the high half of one, the low of the other.
                const __m128 c = _mm_mul_ps (cDoubled, half);
                const __m256 cc = _mm256_set_m128 (c, c);
                const __m256 u = _mm256_fmadd_ps (tif, cc, cc), v = _mm256_fmadd_ps (tif, tgo, tgo);
                cDoubled = _mm_add_ps (_mm256_extractf128_ps (u, 1), _mm256_castps256_ps128 (v));
                h = _mm_mul_ps (_mm_fmadd_ps (_mm256_extractf128_ps (tgo, 1), half, half), avx2::tanh<true> (cDoubled));
                // (h0 w0 + h1 w1) + (h2 w2 + h3 w3), the sum a dot-product instruction forms, in fewer steps.
                const __m128 m = _mm_mul_ps (headW, h), pairs = _mm_add_ps (m, _mm_movehdup_ps (m));
                output[s] = _mm_cvtss_f32 (_mm_add_ss (pairs, _mm_movehl_ps (pairs, pairs))) + headBias;
            }
            _mm_storeu_ps (cell.h.data(), h);
            _mm_storeu_ps (cell.c.data(), cDoubled);
        }
#endif

        void process_ (const float* input, float* output, int n) noexcept override
        {
#if defined(__x86_64__)
            if (kernels::fused (isa))
            {
                if (G == 1 && cells.size() == 1)
                    process_avx2_small (input, output, n);
                else
                    process_avx2 (input, output, n);
                return;
            }
#endif
            process_portable (input, output, n);
        }

        const kernels::Isa isa;
        std::vector<Cell> cells;
        FloatVector head; // zero past the hidden size
        float headBias = 0.0f;
    };

#if defined(__x86_64__)
    #undef VANDREL_NAM_AVX2
#endif

    std::unique_ptr<DSP> make (const LSTMConfig& cfg, const dspData& data, kernels::Isa isa)
    {
        switch ((cfg.hidden_size + kUnits - 1) / kUnits)
        {
            case 1: return std::make_unique<LSTM<1>> (cfg, data, isa);
            case 2: return std::make_unique<LSTM<2>> (cfg, data, isa);
            case 3: return std::make_unique<LSTM<3>> (cfg, data, isa);
            case 4: return std::make_unique<LSTM<4>> (cfg, data, isa);
            case 6: return std::make_unique<LSTM<6>> (cfg, data, isa);
            default: return std::make_unique<LSTM<0>> (cfg, data, isa);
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

std::unique_ptr<DSP> make_lstm (const dspData& data) { return make (read_config (data.config), data, kernels::best_isa()); }

std::unique_ptr<DSP> make_lstm_with (const dspData& data, kernels::Isa isa, int max_block_size)
{
    return prepared (make (read_config (data.config), data, isa), max_block_size);
}

} // namespace nam
