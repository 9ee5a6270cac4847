// WaveNet: layer arrays of dilated convolutions with a residual stream and a summed head.
//
// Per layer, for each frame t:
//   z(t)    = act( sum_k W_k x(t - d (K-1-k)) + b + m c(t) )     (gated: act(top) * sigmoid(bottom))
//   head   += z(t)
//   x'(t)   = x(t) + W1 z(t) + b1
// An array's input is rechannelled to its channel count; its summed head goes through a head
// rechannel and feeds the next array's head sum. The last array's head, times head_scale, is the
// output. c(t) is the input sample (the condition).
//
// Channel counts common in trained models get fixed-size Eigen kernels that run each frame through
// a whole layer in registers; others use dynamic-size block products.

#include <algorithm>
#include <cstring>

#include <Eigen/Dense>

#include "baseline/activations.h"
#include "baseline/architectures.h"

namespace nam_baseline
{
namespace
{
    struct LayerArrayConfig
    {
        int input_size, condition_size, head_size, channels, kernel_size;
        std::vector<int> dilations;
        Activation activation;
        bool gated, head_bias;

        // Past frames that reach the output through the stacked layers, so the dilations add up:
        // kernel 3 with dilations 1, 2, 4 gives 2 + 4 + 8 = 14.
        long receptive_field() const noexcept
        {
            long rf = 0;
            for (int d : dilations)
                rf += static_cast<long> (d) * (kernel_size - 1);
            return rf;
        }
        // Frames a single layer may look back, set by the largest dilation alone: 4 * 2 = 8 for
        // the same example. Every layer of the array keeps this much, so all buffers can share one
        // start column. dilations must not be empty, since the result of max_element is
        // dereferenced.
        long max_history() const noexcept
        {
            return static_cast<long> (*std::max_element (dilations.begin(), dilations.end())) * (kernel_size - 1);
        }
    };

    struct WaveNetConfig
    {
        std::vector<LayerArrayConfig> arrays;
    };

    // Reads and checks the whole config and throws ModelError at the first problem. Both the
    // weight count and the construction go through here, so a limit or shape rule added here holds
    // for both.
    WaveNetConfig read_config (const nlohmann::json& c)
    {
        using namespace config;
        const char* where = "WaveNet layer array";
        WaveNetConfig cfg;
        const auto& layers = member (c, "layers", "WaveNet config");
        if (! layers.is_array() || layers.empty() || layers.size() > 16)
            throw ModelError ("WaveNet config \"layers\" is not a non-empty array of at most 16 layer arrays");
        if (const auto it = c.find ("head"); it != c.end() && ! it->is_null())
            throw ModelError ("WaveNet config with a \"head\" is not supported");
        // Checked but not kept: the factor applied to the output is the last entry of the weights.
        number (c, "head_scale", "WaveNet config");

        long totalRf = 0;
        for (const auto& l : layers)
        {
            LayerArrayConfig a;
            a.input_size = integer (l, "input_size", 1, kMaxChannels, where);
            a.condition_size = integer (l, "condition_size", 1, 1, where);
            a.head_size = integer (l, "head_size", 1, kMaxChannels, where);
            a.channels = integer (l, "channels", 1, kMaxChannels, where);
            a.kernel_size = integer (l, "kernel_size", 1, kMaxKernel, where);
            const auto& d = member (l, "dilations", where);
            if (! d.is_array() || d.empty() || d.size() > kMaxLayers)
                throw ModelError ("WaveNet layer array \"dilations\" is not a non-empty array of at most 256 entries");
            for (const auto& v : d)
            {
                if (! v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > kMaxDilation)
                    throw ModelError ("WaveNet layer array has a dilation that is not an integer in [1, 65536]");
                a.dilations.push_back (v.get<int>());
            }
            a.activation = parse_activation (text (l, "activation", where));
            a.gated = boolean (l, "gated", where);
            a.head_bias = boolean (l, "head_bias", where);
            totalRf += a.receptive_field();
            cfg.arrays.push_back (std::move (a));
        }
        if (totalRf > kMaxReceptiveField)
            throw ModelError ("WaveNet receptive field is too large");
        // Matches what LayerArray::resize allocates for the layer buffers at kDefaultMaxBlockSize,
        // so the 4 below has to follow kBufferBlocks. Ten layers of 16 channels with 1024 frames
        // of history need 10 * 16 * 1024 = 163840 floats before the block space is added.
        long stateFloats = 0; // every layer keeps max_history columns of its array
        for (const auto& a : cfg.arrays)
            stateFloats += static_cast<long> (a.dilations.size()) * a.channels * (a.max_history() + 4L * kDefaultMaxBlockSize);
        if (stateFloats > kMaxStateFloats)
            throw ModelError ("WaveNet is too large to run");

        // Each array reads the previous one's output and adds to its head.
        if (cfg.arrays.front().input_size != 1)
            throw ModelError ("WaveNet first layer array must have input_size 1");
        // LayerArray maps the previous array's outputs without checking their shape: the signal as
        // input_size x n and the head as channels x n. A mismatch would read frames at wrong
        // offsets or run past the block.
        for (std::size_t i = 1; i < cfg.arrays.size(); ++i)
        {
            if (cfg.arrays[i].input_size != cfg.arrays[i - 1].channels)
                throw ModelError ("WaveNet layer array " + std::to_string (i) + " input_size does not match the previous array's channels");
            if (cfg.arrays[i].channels != cfg.arrays[i - 1].head_size)
                throw ModelError ("WaveNet layer array " + std::to_string (i) + " channels do not match the previous array's head_size");
        }
        // process_ reads one head value per frame as headIn[i], which fits a single-row head only.
        if (cfg.arrays.back().head_size != 1)
            throw ModelError ("WaveNet last layer array must have head_size 1");
        return cfg;
    }

    // Hides the channel count and gating, which are template arguments, so that a WaveNet can hold
    // arrays of different kinds. resize must come before process, and n must not exceed the
    // maxBlock given there.
    class LayerArrayBase
    {
    public:
        virtual ~LayerArrayBase() = default;
        virtual void resize (int maxBlock) = 0;
        virtual void clear() noexcept = 0;
        // input: input_size x n, cond: n, headIn: channels x n or null (zeros); all column-major.
        virtual void process (const float* input, const float* cond, const float* headIn, int n) noexcept = 0;
        virtual const float* output() const noexcept = 0; // channels x n
        virtual const float* head_output() const noexcept = 0; // head_size x n
    };

    // Buffer length in frames beyond the history: rewinds happen once every this many maximum blocks.
    constexpr int kBufferBlocks = 4;

    // Runs one layer array. Each layer's buffer holds past frames followed by the current block,
    // and blocks are appended until the space runs out; then rewind moves the history to the
    // front. One start column serves all layers, because each layer writes its result into the
    // next layer's buffer at the same place.
    template <int C, bool Gated>
    class LayerArray final : public LayerArrayBase
    {
        static_assert (C == Eigen::Dynamic || ! Gated, "gated layers use the dynamic-size kernels");
        static constexpr bool kFixed = C != Eigen::Dynamic;
        using MatCC = Eigen::Matrix<float, C, C>;
        using VecC = Eigen::Matrix<float, C, 1>;
        using BufC = Eigen::Matrix<float, C, Eigen::Dynamic>;
        using Dyn = Eigen::MatrixXf;

        struct Layer
        {
            int dilation = 1;
            std::vector<Dyn> convDyn; // K taps, oldest first: (gated ? 2C : C) x C
            std::vector<MatCC> convFixed;
            VecC biasFixed, mixinFixed; // copies of convBias and mixin for the fixed-size kernels
            Eigen::VectorXf convBias, mixin; // (gated ? 2C : C)
            MatCC w1x1;
            VecC b1x1;
            BufC buffer; // this layer's input: history, then the current block
        };

    public:
        // Weights are taken in a fixed sequence: rechannel, then per layer the taps, bias, mixin,
        // 1x1 matrix and its bias, then the head matrix and optional head bias. Swapping two reads
        // would keep the count right and still load wrong values. array_weight_count must change
        // along with this.
        LayerArray (const LayerArrayConfig& cfg, WeightReader& w)
            : ch (cfg.channels), kernel (cfg.kernel_size), history (cfg.max_history()), activation (cfg.activation),
              headBias (cfg.head_bias)
        {
            const int zRows = Gated ? 2 * ch : ch;
            rechannel.resize (ch, cfg.input_size);
            for (int i = 0; i < ch; ++i)
                for (int j = 0; j < cfg.input_size; ++j)
                    rechannel (i, j) = w.next();
            for (int d : cfg.dilations)
            {
                Layer layer;
                layer.dilation = d;
                layer.convDyn.assign (static_cast<std::size_t> (kernel), Dyn::Zero (zRows, ch));
                // The tap index runs fastest: with kernel 3 the first three weights are entry (0,
                // 0) of taps 0, 1 and 2, and the fourth begins entry (0, 1).
                for (int i = 0; i < zRows; ++i)
                    for (int j = 0; j < ch; ++j)
                        for (int k = 0; k < kernel; ++k)
                            layer.convDyn[static_cast<std::size_t> (k)] (i, j) = w.next();
                layer.convBias.resize (zRows);
                for (int i = 0; i < zRows; ++i)
                    layer.convBias (i) = w.next();
                layer.mixin.resize (zRows);
                for (int i = 0; i < zRows; ++i)
                    layer.mixin (i) = w.next();
                layer.w1x1.resize (ch, ch);
                for (int i = 0; i < ch; ++i)
                    for (int j = 0; j < ch; ++j)
                        layer.w1x1 (i, j) = w.next();
                layer.b1x1.resize (ch);
                for (int i = 0; i < ch; ++i)
                    layer.b1x1 (i) = w.next();
                if constexpr (kFixed)
                {
                    for (const auto& m : layer.convDyn)
                        layer.convFixed.push_back (m);
                    layer.biasFixed = layer.convBias;
                    layer.mixinFixed = layer.mixin;
                }
                layers.push_back (std::move (layer));
            }
            headW.resize (cfg.head_size, ch);
            for (int i = 0; i < cfg.head_size; ++i)
                for (int j = 0; j < ch; ++j)
                    headW (i, j) = w.next();
            headB = Eigen::VectorXf::Zero (cfg.head_size);
            if (headBias)
                for (int i = 0; i < cfg.head_size; ++i)
                    headB (i) = w.next();
        }

        void resize (int maxBlock) override
        {
            // With a history of 1024 and maxBlock 64 this is 1024 + 4 * 64 = 1280 columns: four
            // full blocks fit before a rewind.
            bufferLength = history + static_cast<long> (kBufferBlocks) * maxBlock;
            for (auto& l : layers)
                l.buffer = BufC::Zero (ch, bufferLength);
            z = Dyn::Zero (Gated ? 2 * ch : ch, maxBlock);
            headSum = BufC::Zero (ch, maxBlock);
            out = BufC::Zero (ch, maxBlock);
            headOut = Dyn::Zero (headW.rows(), maxBlock);
            // Starting after a full history of zeros lets the first block look back into silence
            // instead of before the buffer.
            start = history;
        }

        // Clears past input only. z, headSum, out and headOut are written by process before they
        // are read, so their old contents do not carry over.
        void clear() noexcept override
        {
            for (auto& l : layers)
                l.buffer.setZero();
            start = history;
        }

        void process (const float* input, const float* cond, const float* headIn, int n) noexcept override
        {
            // The block must lie in consecutive columns, so the history is moved before anything
            // is written. In the 1280-column example the fifth block of 64 would end at 1344 and
            // causes the move.
            if (start + n > bufferLength)
                rewind();
            const Eigen::Map<const Dyn> in (input, rechannel.cols(), n);
            const Eigen::Map<const Eigen::RowVectorXf> c (cond, n);
            layers.front().buffer.middleCols (start, n).noalias() = rechannel * in;
            if (headIn != nullptr)
                headSum.leftCols (n) = Eigen::Map<const BufC> (headIn, ch, n);
            else
                headSum.leftCols (n).setZero();

            for (std::size_t l = 0; l < layers.size(); ++l)
            {
                auto& layer = layers[l];
                // next is a view, not a copy. Writing into the following layer's buffer makes this
                // layer's result that layer's current block now and its history in later calls;
                // the last layer writes to out.
                auto next = l + 1 < layers.size() ? layers[l + 1].buffer.middleCols (start, n) : out.leftCols (n);
                if constexpr (kFixed)
                    layer_fixed (layer, c, next, n);
                else
                    layer_dynamic (layer, c, next, n);
            }

            headOut.leftCols (n).noalias() = headW * headSum.leftCols (n);
            if (headBias)
                headOut.leftCols (n).colwise() += headB;
            // Advanced once after all layers have run, as they share the same start; the block
            // just played becomes history.
            start += n;
        }

        const float* output() const noexcept override { return out.data(); }
        const float* head_output() const noexcept override { return headOut.data(); }

    private:
        // One frame at a time through the whole layer, the frame's channels held in registers.
        template <typename Cond, typename Next>
        void layer_fixed (const Layer& layer, const Cond& c, Next& next, int n) noexcept
        {
            const long d = layer.dilation;
            const auto& x = layer.buffer;
            for (int j = 0; j < n; ++j)
            {
                const long t = start + j;
                // lazyProduct keeps the small fixed-size products inline (no call into GEMV).
                VecC acc = layer.biasFixed + layer.mixinFixed * c (j);
                // Tap k looks back d * (kernel - 1 - k) frames: with kernel 3 and d = 4 the taps
                // read t - 8, t - 4 and t. The farthest reach is at most history, and start is
                // never below history, so the column index cannot go negative.
                for (int k = 0; k < kernel; ++k)
                    acc += layer.convFixed[static_cast<std::size_t> (k)].lazyProduct (x.col (t - d * (kernel - 1 - k)));
                apply_activation (activation, acc);
                headSum.col (j) += acc;
                next.col (j) = x.col (t) + layer.b1x1 + layer.w1x1.lazyProduct (acc);
            }
        }

        // Whole-block products, for any channel count and for gated layers.
        template <typename Cond, typename Next>
        void layer_dynamic (const Layer& layer, const Cond& c, Next& next, int n) noexcept
        {
            const long d = layer.dilation;
            const auto& x = layer.buffer;
            auto zz = z.leftCols (n);
            // The newest tap has no delay and assigns, which replaces the previous layer's values
            // in z; the older taps then add to it. With kernel 1 the loop below does nothing.
            zz.noalias() = layer.convDyn.back() * x.middleCols (start, n);
            for (int k = 0; k + 1 < kernel; ++k)
                zz.noalias() += layer.convDyn[static_cast<std::size_t> (k)] * x.middleCols (start - d * (kernel - 1 - k), n);
            for (int j = 0; j < n; ++j)
                zz.col (j) += layer.convBias + layer.mixin * c (j);
            // A view of the first ch rows: all of z without gating, the signal half with it. The
            // activation changes z in place.
            auto top = zz.topRows (ch);
            apply_activation (activation, top);
            if constexpr (Gated)
            {
                auto gate = zz.bottomRows (ch);
                apply_activation (Activation::Sigmoid, gate);
                top.array() *= gate.array();
            }
            headSum.leftCols (n) += top;
            next = x.middleCols (start, n);
            next.noalias() += layer.w1x1 * top;
            next.colwise() += layer.b1x1;
        }

        // Moves each layer's history to the front of its buffer (columns are contiguous).
        void rewind() noexcept
        {
            // Source and target can overlap, hence memmove: with history 1024 and start 1280,
            // columns 256 to 1279 move to 0 to 1023. With kernel 1 the history is 0 and nothing is
            // copied.
            for (auto& l : layers)
                std::memmove (l.buffer.data(), l.buffer.data() + (start - history) * ch,
                              sizeof (float) * static_cast<std::size_t> (history * ch));
            start = history;
        }

        const int ch, kernel;
        const long history;
        const Activation activation;
        const bool headBias;
        Dyn rechannel;
        std::vector<Layer> layers;
        Dyn headW;
        Eigen::VectorXf headB;
        Dyn z, headOut;
        BufC headSum, out;
        // start is the column where the next block begins in every layer buffer; once resize has
        // run it stays between history and bufferLength.
        long bufferLength = 0, start = 0;
    };

    // Gated arrays are picked out first because LayerArray allows them with Eigen::Dynamic only.
    // Channel counts without a case, such as 6, fall through to the dynamic kernel, which takes
    // its weights in the same order.
    std::unique_ptr<LayerArrayBase> make_layer_array (const LayerArrayConfig& cfg, WeightReader& w, bool fixedKernels)
    {
        if (cfg.gated)
            return std::make_unique<LayerArray<Eigen::Dynamic, true>> (cfg, w);
        if (fixedKernels)
            switch (cfg.channels)
            {
                case 4: return std::make_unique<LayerArray<4, false>> (cfg, w);
                case 8: return std::make_unique<LayerArray<8, false>> (cfg, w);
                case 12: return std::make_unique<LayerArray<12, false>> (cfg, w);
                case 16: return std::make_unique<LayerArray<16, false>> (cfg, w);
                default: break;
            }
        return std::make_unique<LayerArray<Eigen::Dynamic, false>> (cfg, w);
    }

    class WaveNet final : public DSP
    {
    public:
        // The arrays draw from one WeightReader, so they have to be built in playing order; the
        // head scale is read after the last of them.
        WaveNet (const WaveNetConfig& cfg, const dspData& data, bool fixedKernels) : DSP (data.expected_sample_rate)
        {
            WeightReader w (data.weights);
            prewarm = 1;
            for (const auto& a : cfg.arrays)
            {
                arrays.push_back (make_layer_array (a, w, fixedKernels));
                // Receptive fields add up because the arrays run in series. Two arrays with kernel
                // 3 and dilations 1 to 512 in powers of two give 1 + 2046 + 2046 = 4093.
                prewarm += a.receptive_field();
            }
            headScale = w.next();
            w.expect_end();
        }

        long prewarm_samples() const noexcept override { return prewarm; }

    private:
        void resize_ (int maxBlock) override
        {
            for (auto& a : arrays)
                a->resize (maxBlock);
        }

        void clear_state_() noexcept override
        {
            for (auto& a : arrays)
                a->clear();
        }

        // Every array gets the raw input as its condition, while signal and head come from the
        // array before it. output is written after the last array has run, so it may be the same
        // buffer as input.
        void process_ (const float* input, float* output, int n) noexcept override
        {
            const float* layerIn = input;
            const float* headIn = nullptr;
            for (auto& a : arrays)
            {
                a->process (layerIn, input, headIn, n);
                layerIn = a->output();
                headIn = a->head_output();
            }
            for (int i = 0; i < n; ++i)
                output[i] = headScale * headIn[i];
        }

        std::vector<std::unique_ptr<LayerArrayBase>> arrays;
        float headScale = 0.0f;
        long prewarm = 1;
    };

    // Counts what the LayerArray constructor reads, term by term. Ungated, with 16 channels,
    // input_size 1, kernel 3, ten dilations, head_size 8 and no head bias, a layer takes 768 + 16
    // + 16 + 256 + 16 = 1072 weights and the array 16 + 10720 + 128 = 10864.
    std::size_t array_weight_count (const LayerArrayConfig& a)
    {
        const std::size_t ch = static_cast<std::size_t> (a.channels);
        const std::size_t z = a.gated ? 2 * ch : ch;
        const std::size_t perLayer = z * ch * static_cast<std::size_t> (a.kernel_size) + z
                                     + z * static_cast<std::size_t> (a.condition_size) + ch * ch + ch;
        return ch * static_cast<std::size_t> (a.input_size) + perLayer * a.dilations.size()
               + static_cast<std::size_t> (a.head_size) * ch + (a.head_bias ? static_cast<std::size_t> (a.head_size) : 0u);
    }
} // namespace

// Going through read_config means that a config it rejects throws here instead of yielding a
// count.
std::size_t wavenet_weight_count (const nlohmann::json& c)
{
    const auto cfg = read_config (c);
    std::size_t n = 1; // head_scale
    for (const auto& a : cfg.arrays)
        n += array_weight_count (a);
    return n;
}

std::unique_ptr<DSP> make_wavenet (const dspData& data)
{
    return std::make_unique<WaveNet> (read_config (data.config), data, true);
}

} // namespace nam_baseline
