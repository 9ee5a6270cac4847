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
// The model runs on planar buffers (kernels.h): every step runs along frames, SIMD-wide whatever
// the channel count. The plain build (make_wavenet_plain) keeps dynamic-size Eigen products on
// column-major blocks and settles by running zeros: it is the reference the fast build is checked
// against.

#include <algorithm>
#include <array>
#include <cstring>

#include <Eigen/Dense>

#include "nam/activations.h"
#include "nam/architectures.h"
#include "nam/kernels.h"

#include "dsp/simd/SimdPath.h"

namespace nam
{
namespace
{
    struct LayerArrayConfig
    {
        int input_size, condition_size, head_size, channels, kernel_size;
        std::vector<int> dilations;
        Activation activation;
        bool gated, head_bias;

        long receptive_field() const noexcept
        {
            long rf = 0;
            for (int d : dilations)
                rf += static_cast<long> (d) * (kernel_size - 1);
            return rf;
        }
    };

    struct WaveNetConfig
    {
        std::vector<LayerArrayConfig> arrays;
    };

    using kernels::buffer_slack;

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
        long stateFloats = 0; // every layer's buffer, prepared for the default block size
        for (const auto& a : cfg.arrays)
            for (int d : a.dilations)
            {
                const long history = static_cast<long> (d) * (a.kernel_size - 1);
                stateFloats += static_cast<long> (a.channels) * (history + buffer_slack (history, kDefaultMaxBlockSize) + kDefaultMaxBlockSize);
            }
        if (stateFloats > kMaxStateFloats)
            throw ModelError ("WaveNet is too large to run");

        // Each array reads the previous one's output and adds to its head.
        if (cfg.arrays.front().input_size != 1)
            throw ModelError ("WaveNet first layer array must have input_size 1");
        for (std::size_t i = 1; i < cfg.arrays.size(); ++i)
        {
            if (cfg.arrays[i].input_size != cfg.arrays[i - 1].channels)
                throw ModelError ("WaveNet layer array " + std::to_string (i) + " input_size does not match the previous array's channels");
            if (cfg.arrays[i].channels != cfg.arrays[i - 1].head_size)
                throw ModelError ("WaveNet layer array " + std::to_string (i) + " channels do not match the previous array's head_size");
        }
        if (cfg.arrays.back().head_size != 1)
            throw ModelError ("WaveNet last layer array must have head_size 1");
        return cfg;
    }

    using Matrix = Eigen::MatrixXf;
    using Vector = Eigen::VectorXf;

    // One layer array's weights, read in file order.
    struct ArrayWeights
    {
        struct Layer
        {
            int dilation = 1;
            std::vector<Matrix> conv; // K taps, oldest first: (gated ? 2C : C) x C
            Vector convBias, mixin; // (gated ? 2C : C)
            Matrix w1x1; // C x C
            Vector b1x1; // C
        };

        Matrix rechannel; // C x input_size
        std::vector<Layer> layers;
        Matrix headW; // head_size x C
        Vector headB; // head_size; zeros without a head bias

        ArrayWeights (const LayerArrayConfig& cfg, WeightReader& w)
        {
            const int ch = cfg.channels, zRows = cfg.gated ? 2 * ch : ch;
            rechannel = read (w, ch, cfg.input_size);
            for (int d : cfg.dilations)
            {
                Layer layer;
                layer.dilation = d;
                layer.conv.assign (static_cast<std::size_t> (cfg.kernel_size), Matrix (zRows, ch));
                for (int i = 0; i < zRows; ++i)
                    for (int j = 0; j < ch; ++j)
                        for (auto& tap : layer.conv)
                            tap (i, j) = w.next();
                layer.convBias = read (w, zRows, 1);
                layer.mixin = read (w, zRows, 1);
                layer.w1x1 = read (w, ch, ch);
                layer.b1x1 = read (w, ch, 1);
                layers.push_back (std::move (layer));
            }
            headW = read (w, cfg.head_size, ch);
            headB = cfg.head_bias ? Vector (read (w, cfg.head_size, 1)) : Vector::Zero (cfg.head_size);
        }

        // Row by row, as the file stores matrices.
        static Matrix read (WeightReader& w, int rows, int cols)
        {
            Matrix m (rows, cols);
            for (int i = 0; i < rows; ++i)
                for (int j = 0; j < cols; ++j)
                    m (i, j) = w.next();
            return m;
        }
    };

    // A layer array's blocks: input (input_size rows), cond (one row), headIn (channels rows, or
    // null for zeros); output() has channels rows and head_output() head_size rows. How rows and
    // frames are laid out is the array's own; a single row is always contiguous.
    struct Rows
    {
        const float* data = nullptr;
        long stride = 0;
    };

    // ------------------------------------------------------------------------------------------
    // Fast build: planar buffers, one history buffer per layer.

    using RowMajor = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

    // rows x frames of a planar buffer.
    Eigen::Map<RowMajor, 0, Eigen::OuterStride<>> rows_of (float* data, long rows, long frames, long stride) noexcept
    {
        return { data, rows, frames, Eigen::OuterStride<> (stride) };
    }

    class PlanarArray
    {
        struct Layer
        {
            int dilation = 1;
            long history = 0;
            kernels::PackedTaps conv, w1x1;
            Vector convBias, mixin, b1x1;
            Vector buffer; // this layer's input, channels rows of `length` frames: history, then blocks
            long length = 0, start = 0; // start: the current block's first frame
        };

    public:
        // last: the model's last array, whose output() nothing reads (only its head).
        PlanarArray (const LayerArrayConfig& cfg, const ArrayWeights& w, kernels::SimdPath kernelPath, bool last)
            : path (kernelPath), lastArray (last), ch (cfg.channels), kernel (cfg.kernel_size), headRows (cfg.head_size), activation (cfg.activation),
              gated (cfg.gated), rechannel (std::vector<Matrix> { w.rechannel }), head (std::vector<Matrix> { w.headW }),
              headB (w.headB)
        {
            for (const auto& l : w.layers)
            {
                Layer layer;
                layer.dilation = l.dilation;
                layer.history = static_cast<long> (l.dilation) * (kernel - 1);
                layer.conv = kernels::PackedTaps (l.conv);
                layer.w1x1 = kernels::PackedTaps (std::vector<Matrix> { l.w1x1 });
                layer.convBias = l.convBias;
                layer.mixin = l.mixin;
                layer.b1x1 = l.b1x1;
                layers.push_back (std::move (layer));
            }
        }

        void resize (int maxFrames)
        {
            stride = kernels::padded_frames (maxFrames);
            for (auto& l : layers)
            {
                l.length = l.history + buffer_slack (l.history, stride) + stride;
                l.buffer = Vector::Zero (ch * l.length);
                l.start = l.history;
            }
            z = Vector::Zero ((gated ? 2 : 1) * ch * stride);
            headSum = Vector::Zero (ch * stride);
            out = lastArray ? Vector() : Vector::Zero (ch * stride);
            headOut = Vector::Zero (headRows * stride);
        }

        void clear() noexcept
        {
            for (auto& l : layers)
            {
                l.buffer.setZero();
                l.start = l.history;
            }
        }

        bool same_shape (const PlanarArray& from) const noexcept
        {
            if (from.layers.size() != layers.size())
                return false;
            for (std::size_t i = 0; i < layers.size(); ++i)
                if (from.layers[i].length != layers[i].length || ! StateCopy::same (from.layers[i].buffer, layers[i].buffer))
                    return false;
            return true;
        }

        void take_state (const PlanarArray& from) noexcept
        {
            for (std::size_t i = 0; i < layers.size(); ++i)
            {
                StateCopy::take (from.layers[i].buffer, layers[i].buffer);
                layers[i].start = from.layers[i].start;
            }
        }

        // settle: fill each layer's history with the layer's input at the block's first frame, so
        // that a block of zeros leaves the array as long zeros would (it has no feedback).
        void process (Rows input, const float* cond, Rows headIn, int n, bool settle) noexcept
        {
            const int frames = kernels::padded_frames (n);
            for (auto& l : layers)
                if (l.start + frames > l.length)
                    rewind (l);

            auto& first = layers.front();
            kernels::multiply (path, rechannel, &input.data, input.stride, {}, first.buffer.data() + first.start, first.length, frames);
            // With no head input, the first ungated layer writes the sum rather than adding to zeros.
            auto sum = rows_of (headSum.data(), ch, frames, stride);
            const bool fresh = headIn.data == nullptr;
            if (! fresh)
                for (int r = 0; r < ch; ++r)
                    std::copy_n (headIn.data + r * headIn.stride, frames, headSum.data() + r * stride);
            else if (gated)
                sum.setZero();

            std::array<const float*, config::kMaxKernel> taps; // the first `kernel` are set before each use
            for (std::size_t i = 0; i < layers.size(); ++i)
            {
                auto& l = layers[i];
                float* x = l.buffer.data() + l.start;
                if (settle)
                    for (int r = 0; r < ch; ++r)
                        std::fill_n (l.buffer.data() + r * l.length, l.length, x[r * l.length]);

                for (int k = 0; k < kernel; ++k)
                    taps[static_cast<std::size_t> (k)] = x - static_cast<long> (l.dilation) * (kernel - 1 - k);
                // The residual step writes the next layer's input, or the array's output after the last layer.
                const bool lastLayer = i + 1 == layers.size();
                const kernels::Residual residual { &l.w1x1, { l.b1x1.data(), nullptr, nullptr, x, l.length },
                                                   lastLayer ? out.data() : layers[i + 1].buffer.data() + layers[i + 1].start,
                                                   lastLayer ? stride : layers[i + 1].length };
                const bool needResidual = ! (lastLayer && lastArray);
                const kernels::Start convStart { l.convBias.data(), l.mixin.data(), cond };
                if (! gated)
                    multiply_activate (path, activation, l.conv, taps.data(), l.length, convStart, z.data(), stride, frames, headSum.data(),
                                       fresh && i == 0, needResidual ? &residual : nullptr);
                else
                {
                    kernels::multiply (path, l.conv, taps.data(), l.length, convStart, z.data(), stride, frames);
                    activate (z.data(), nullptr, ch, frames, activation);
                    activate (z.data() + ch * stride, nullptr, ch, frames, Activation::Sigmoid);
                    rows_of (z.data(), ch, frames, stride).array() *= rows_of (z.data() + ch * stride, ch, frames, stride).array();
                    sum += rows_of (z.data(), ch, frames, stride);
                    const float* zp = z.data();
                    if (needResidual)
                        kernels::multiply (path, l.w1x1, &zp, stride, residual.start, residual.out, residual.outStride, frames);
                }
                l.start += n;
            }

            const float* hp = headSum.data();
            kernels::multiply (path, head, &hp, stride, { headB.data() }, headOut.data(), stride, frames);
        }

        Rows output() const noexcept { return { out.data(), stride }; }
        Rows head_output() const noexcept { return { headOut.data(), stride }; }

    private:
        // The first `frames` frames of `rows` rows of a block of this array's stride; with sum (a
        // block of the same stride), the result is also added into it (or, with assign, copied there).
        void activate (float* block, float* sum, int rows, int frames, Activation a, bool assign = false) const noexcept
        {
            if (frames == stride)
                activate_into (path, a, block, sum, static_cast<long> (rows) * stride, assign);
            else
                for (int r = 0; r < rows; ++r)
                    activate_into (path, a, block + r * stride, sum != nullptr ? sum + r * stride : nullptr, frames, assign);
        }

        // Moves a layer's history to the front of its buffer.
        void rewind (Layer& l) noexcept
        {
            kernels::rewind_rows (l.buffer.data(), ch, l.length, l.start, l.history);
            l.start = l.history;
        }

        const kernels::SimdPath path;
        const bool lastArray;
        const int ch, kernel, headRows;
        const Activation activation;
        const bool gated;
        kernels::PackedTaps rechannel, head;
        Vector headB;
        std::vector<Layer> layers;
        Vector z, headSum, out, headOut; // planar, rows of `stride` frames
        long stride = 0;
    };

    // ------------------------------------------------------------------------------------------
    // Plain build: whole-block dynamic-size products on column-major blocks.

    class PlainArray
    {
        struct Layer
        {
            int dilation = 1;
            std::vector<Matrix> conv;
            Vector convBias, mixin;
            Matrix w1x1;
            Vector b1x1;
            Matrix buffer; // this layer's input: history, then the current block
        };

    public:
        PlainArray (const LayerArrayConfig& cfg, const ArrayWeights& w)
            : ch (cfg.channels), kernel (cfg.kernel_size), activation (cfg.activation), gated (cfg.gated),
              rechannel (w.rechannel), headW (w.headW), headB (w.headB)
        {
            for (const auto& l : w.layers)
            {
                history = std::max (history, static_cast<long> (l.dilation) * (kernel - 1));
                layers.push_back ({ l.dilation, l.conv, l.convBias, l.mixin, l.w1x1, l.b1x1, {} });
            }
        }

        void resize (int maxFrames)
        {
            bufferLength = history + 4L * maxFrames;
            for (auto& l : layers)
                l.buffer = Matrix::Zero (ch, bufferLength);
            z = Matrix::Zero (gated ? 2 * ch : ch, maxFrames);
            headSum = Matrix::Zero (ch, maxFrames);
            out = Matrix::Zero (ch, maxFrames);
            headOut = Matrix::Zero (headW.rows(), maxFrames);
            start = history;
        }

        void clear() noexcept
        {
            for (auto& l : layers)
                l.buffer.setZero();
            start = history;
        }

        bool same_shape (const PlainArray& from) const noexcept
        {
            if (from.layers.size() != layers.size() || from.bufferLength != bufferLength)
                return false;
            for (std::size_t i = 0; i < layers.size(); ++i)
                if (! StateCopy::same (from.layers[i].buffer, layers[i].buffer))
                    return false;
            return true;
        }

        void take_state (const PlainArray& from) noexcept
        {
            for (std::size_t i = 0; i < layers.size(); ++i)
                StateCopy::take (from.layers[i].buffer, layers[i].buffer);
            start = from.start;
        }

        void process (Rows input, const float* cond, Rows headIn, int n, bool) noexcept
        {
            if (start + n > bufferLength)
                rewind();
            const Eigen::Map<const Matrix> in (input.data, rechannel.cols(), n);
            const Eigen::Map<const Eigen::RowVectorXf> c (cond, n);
            layers.front().buffer.middleCols (start, n).noalias() = rechannel * in;
            if (headIn.data != nullptr)
                headSum.leftCols (n) = Eigen::Map<const Matrix> (headIn.data, ch, n);
            else
                headSum.leftCols (n).setZero();

            for (std::size_t i = 0; i < layers.size(); ++i)
            {
                auto& l = layers[i];
                auto next = i + 1 < layers.size() ? layers[i + 1].buffer.middleCols (start, n) : out.leftCols (n);
                const long d = l.dilation;
                const auto& x = l.buffer;
                auto zz = z.leftCols (n);
                zz.noalias() = l.conv.back() * x.middleCols (start, n);
                for (int k = 0; k + 1 < kernel; ++k)
                    zz.noalias() += l.conv[static_cast<std::size_t> (k)] * x.middleCols (start - d * (kernel - 1 - k), n);
                for (int j = 0; j < n; ++j)
                    zz.col (j) += l.convBias + l.mixin * c (j);
                auto top = zz.topRows (ch);
                apply_activation (activation, top);
                if (gated)
                {
                    auto gate = zz.bottomRows (ch);
                    apply_activation (Activation::Sigmoid, gate);
                    top.array() *= gate.array();
                }
                headSum.leftCols (n) += top;
                next = x.middleCols (start, n);
                next.noalias() += l.w1x1 * top;
                next.colwise() += l.b1x1;
            }

            headOut.leftCols (n).noalias() = headW * headSum.leftCols (n);
            headOut.leftCols (n).colwise() += headB;
            start += n;
        }

        Rows output() const noexcept { return { out.data(), ch }; }
        Rows head_output() const noexcept { return { headOut.data(), headOut.rows() }; }

    private:
        // Moves each layer's history to the front of its buffer (columns are contiguous).
        void rewind() noexcept
        {
            for (auto& l : layers)
                std::memmove (l.buffer.data(), l.buffer.data() + (start - history) * ch,
                              sizeof (float) * static_cast<std::size_t> (history * ch));
            start = history;
        }

        const int ch, kernel;
        const Activation activation;
        const bool gated;
        Matrix rechannel;
        std::vector<Layer> layers;
        Matrix headW;
        Vector headB;
        Matrix z, headSum, out, headOut;
        long history = 0, bufferLength = 0, start = 0;
    };

    // ------------------------------------------------------------------------------------------

    // Array: PlanarArray (fast build, settles in one block) or PlainArray (runs zeros).
    template <typename Array>
    class WaveNet final : public DSP
    {
        static constexpr bool kPlain = std::is_same_v<Array, PlainArray>;

    public:
        WaveNet (const WaveNetConfig& cfg, const dspData& data, kernels::SimdPath path) : DSP (data.expected_sample_rate)
        {
            WeightReader w (data.weights);
            prewarm = 1;
            for (const auto& a : cfg.arrays)
            {
                const ArrayWeights weights (a, w);
                if constexpr (kPlain)
                    arrays.push_back (std::make_unique<PlainArray> (a, weights));
                else
                    arrays.push_back (std::make_unique<PlanarArray> (a, weights, path, &a == &cfg.arrays.back()));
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

        bool copy_state_ (const DSP& other) noexcept override
        {
            const auto& from = static_cast<const WaveNet&> (other);
            if (from.arrays.size() != arrays.size())
                return false;
            for (std::size_t i = 0; i < arrays.size(); ++i)
                if (! arrays[i]->same_shape (*from.arrays[i]))
                    return false;
            for (std::size_t i = 0; i < arrays.size(); ++i)
                arrays[i]->take_state (*from.arrays[i]);
            return true;
        }

        // A WaveNet has no feedback: after zeros as long as its receptive field, every layer's
        // history holds one value. The fast build writes those values directly.
        void prewarm_ (float* zeros, float* out) noexcept override
        {
            if constexpr (kPlain)
                DSP::prewarm_ (zeros, out);
            else
                run (zeros, out, 1, true);
        }

        void process_ (const float* input, float* output, int n) noexcept override { run (input, output, n, false); }

        void run (const float* input, float* output, int n, bool settle) noexcept
        {
            Rows layerIn { input, 1 }, headIn {};
            for (auto& a : arrays)
            {
                a->process (layerIn, input, headIn, n, settle);
                layerIn = a->output();
                headIn = a->head_output();
            }
            for (int i = 0; i < n; ++i)
                output[i] = headScale * headIn.data[i];
        }

        std::vector<std::unique_ptr<Array>> arrays;
        float headScale = 0.0f;
        long prewarm = 1;
    };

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
    return std::make_unique<WaveNet<PlanarArray>> (read_config (data.config), data, kernels::best_path());
}

std::unique_ptr<DSP> make_wavenet_with (const dspData& data, kernels::SimdPath path, int max_block_size)
{
    return prepared (std::make_unique<WaveNet<PlanarArray>> (read_config (data.config), data, path), max_block_size);
}

std::unique_ptr<DSP> make_wavenet_plain (const dspData& data, int max_block_size)
{
    return prepared (std::make_unique<WaveNet<PlainArray>> (read_config (data.config), data, kernels::SimdPath::plain), max_block_size);
}

} // namespace nam
