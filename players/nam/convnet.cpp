// ConvNet: blocks of (dilated kernel-2 convolution, optional batch norm, activation), then a
// linear head from the last block's channels to the output.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <Eigen/Dense>

#include "nam/activations.h"
#include "nam/architectures.h"

namespace nam
{
namespace
{
    // A valid instance always has at least one dilation, since read_config refuses an empty list;
    // process_ relies on that when it takes blocks.front().
    struct ConvNetConfig
    {
        int channels;
        std::vector<int> dilations;
        bool batchnorm;
        Activation activation;
    };

    ConvNetConfig read_config (const nlohmann::json& c)
    {
        ConvNetConfig cfg;
        cfg.channels = config::integer (c, "channels", 1, config::kMaxChannels, "ConvNet config");
        const auto& d = config::member (c, "dilations", "ConvNet config");
        if (! d.is_array() || d.empty() || d.size() > config::kMaxLayers)
            throw ModelError ("ConvNet config \"dilations\" is not a non-empty array of at most 256 entries");
        for (const auto& v : d)
        {
            // The range is tested on the long long, before the conversion to int below, so
            // 4294967297 is refused instead of wrapping to 1.
            if (! v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > config::kMaxDilation)
                throw ModelError ("ConvNet config has a dilation that is not an integer in [1, 65536]");
            cfg.dilations.push_back (v.get<int>());
        }
        // The blocks' history buffers at the default block size, bounded like a WaveNet's.
        long stateFloats = 0;
        for (std::size_t b = 0; b < cfg.dilations.size(); ++b)
        {
            const long d = cfg.dilations[b];
            // Mirrors the buffer sizes resize_ computes, so the two must change together. With 8
            // channels and dilations 1 and 2, the first block takes 1 * (1 + 2048 + 1024) = 3073
            // floats and the second 8 * (2 + 2048 + 1024) = 24592.
            stateFloats += (b == 0 ? 1L : cfg.channels) * (d + kernels::buffer_slack (d, kDefaultMaxBlockSize) + kDefaultMaxBlockSize);
        }
        if (stateFloats > config::kMaxStateFloats)
            throw ModelError ("ConvNet is too large to run");
        cfg.batchnorm = config::boolean (c, "batchnorm", "ConvNet config");
        cfg.activation = parse_activation (config::text (c, "activation", "ConvNet config"));
        return cfg;
    }

    using Matrix = Eigen::MatrixXf;
    using Vector = Eigen::VectorXf;

    // Each block is one product of two taps on a planar history buffer of its input (the batch
    // norm's scale folded into the taps at load, its shift the product's bias), written straight
    // into the next block's buffer and activated there.
    class ConvNet final : public DSP
    {
    public:
        // Weights are taken strictly in sequence: each block's taps, then its batch norm values or
        // its bias, and after the last block the head's weights and bias. Moving one read shifts
        // the meaning of every later weight, and convnet_weight_count has to count the same
        // layout.
        ConvNet (const ConvNetConfig& cfg, const dspData& data, kernels::SimdPath kernelPath)
            : DSP (data.expected_sample_rate), path (kernelPath), channels (cfg.channels), activation (cfg.activation)
        {
            WeightReader w (data.weights);
            const int ch = cfg.channels;
            for (std::size_t b = 0; b < cfg.dilations.size(); ++b)
            {
                Block block;
                block.rows = b == 0 ? 1 : ch;
                block.dilation = cfg.dilations[b];
                std::vector<Matrix> taps (2, Matrix::Zero (ch, block.rows)); // on x[t - dilation], x[t]
                // File order: output channel, input channel, tap (oldest first).
                for (int i = 0; i < ch; ++i)
                    for (int j = 0; j < block.rows; ++j)
                    {
                        taps[0] (i, j) = w.next();
                        taps[1] (i, j) = w.next();
                    }
                block.shift = Vector::Zero (ch);
                if (cfg.batchnorm)
                {
                    Vector mean (ch), var (ch), weight (ch), bias (ch);
                    // Each of the four vectors is stored whole, one after another, followed by a
                    // single eps for the block. The convolution has no bias of its own in this
                    // case.
                    for (auto* v : { &mean, &var, &weight, &bias })
                        for (int i = 0; i < ch; ++i)
                            (*v) (i) = w.next();
                    const float eps = w.next();
                    // Folds weight * (x - mean) / sqrt(var + eps) + bias into scale * x + shift.
                    // For var 0.25, eps 0, weight 1, mean 3 and bias 1, scale is 2 and shift is 1
                    // - 2 * 3 = -5.
                    const Vector scale = weight.array() / (var.array() + eps).sqrt();
                    block.shift = bias.array() - scale.array() * mean.array();
                    for (auto& t : taps)
                        t = scale.asDiagonal() * t;
                }
                else
                    for (int i = 0; i < ch; ++i)
                        block.shift (i) = w.next();
                // PackedTaps copies the weights, so the scale has to be in the taps by now.
                block.taps = kernels::PackedTaps (taps);
                blocks.push_back (std::move (block));
            }
            Matrix h (1, ch);
            for (int i = 0; i < ch; ++i)
                h (0, i) = w.next();
            head = kernels::PackedTaps (std::vector<Matrix> { h });
            headBias = w.next();
            w.expect_end();
        }

        // The receptive field: the current sample plus each block's reach into the past. Dilations
        // 1, 2 and 4 give 8.
        long prewarm_samples() const noexcept override
        {
            long rf = 1;
            for (const auto& b : blocks)
                rf += b.dilation;
            return rf;
        }

    private:
        struct Block
        {
            int rows = 1, dilation = 1;
            kernels::PackedTaps taps;
            Vector shift; // batch norm folded with the conv bias
            Vector buffer; // the block's input, rows x length: history (dilation frames), then blocks
            long length = 0, start = 0; // start: the current block's first frame
        };

        // The slack lets start advance over several blocks before the history must move. For
        // maxBlock 100 and dilation 1, stride is 112, slack 224 and length 337; full blocks start
        // at 1, 101 and 201, and the fourth, at 301, would end at 413 and so rewinds.
        void resize_ (int maxBlock) override
        {
            stride = kernels::padded_frames (maxBlock);
            for (auto& b : blocks)
            {
                b.length = b.dilation + kernels::buffer_slack (b.dilation, stride) + stride;
                b.buffer = Vector::Zero (b.rows * b.length);
                b.start = b.dilation;
            }
            output = Vector::Zero (channels * stride);
            headOut = Vector::Zero (stride);
        }

        // output and headOut keep their contents, because process_ writes them before reading them
        // in every block.
        void clear_state_() noexcept override
        {
            for (auto& b : blocks)
            {
                b.buffer.setZero();
                b.start = b.dilation;
            }
        }

        bool copy_state_ (const DSP& other) noexcept override
        {
            const auto& from = static_cast<const ConvNet&> (other);
            if (from.blocks.size() != blocks.size())
                return false;
            // Every block is compared before the first is copied, so a mismatch in a later block
            // leaves this instance untouched.
            for (std::size_t i = 0; i < blocks.size(); ++i)
                if (from.blocks[i].length != blocks[i].length || ! StateCopy::same (from.blocks[i].buffer, blocks[i].buffer))
                    return false;
            for (std::size_t i = 0; i < blocks.size(); ++i)
            {
                StateCopy::take (from.blocks[i].buffer, blocks[i].buffer);
                // The history is found relative to start, so the buffer's contents mean nothing
                // without it.
                blocks[i].start = from.blocks[i].start;
            }
            return true;
        }

        void process_ (const float* in, float* out, int n) noexcept override
        {
            const int frames = kernels::padded_frames (n);
            // All rewinds come before the first product, because each block writes into the next
            // one's buffer at its start. A rewind after that write would move only the history and
            // leave the new frames behind.
            for (auto& b : blocks)
                if (b.start + frames > b.length)
                {
                    kernels::rewind_rows (b.buffer.data(), b.rows, b.length, b.start, b.dilation);
                    b.start = b.dilation;
                }
            auto& first = blocks.front();
            std::copy_n (in, frames, first.buffer.data() + first.start);
            for (std::size_t i = 0; i < blocks.size(); ++i)
            {
                auto& b = blocks[i];
                const float* x = b.buffer.data() + b.start;
                // When the dilation is shorter than the block, the older tap runs into the current
                // frames: at dilation 4, frame 5 reads frame 1. The previous block must therefore
                // have finished all its frames first.
                const std::array<const float*, 2> taps { x - b.dilation, x };
                const bool last = i + 1 == blocks.size();
                // The next block's start has not advanced yet, so its input lands exactly where it
                // will read it. Rows there are that buffer's length apart, but stride apart in
                // output.
                float* y = last ? output.data() : blocks[i + 1].buffer.data() + blocks[i + 1].start;
                const long yStride = last ? stride : blocks[i + 1].length;
                multiply_activate (path, activation, b.taps, taps.data(), b.length, { b.shift.data() }, y, yStride, frames);
                // Advances by n, not by the padded count, so the next call overwrites the padding
                // frames and they never become history.
                b.start += n;
            }
            const float* o = output.data();
            kernels::multiply (path, head, &o, stride, { &headBias }, headOut.data(), stride, frames);
            // The kernel writes whole tiles, so the head goes through headOut and only the n real
            // frames reach out.
            std::copy_n (headOut.data(), n, out);
        }

        const kernels::SimdPath path;
        const int channels;
        const Activation activation;
        std::vector<Block> blocks;
        kernels::PackedTaps head;
        float headBias = 0.0f;
        Vector output, headOut; // planar, channels rows and one row of `stride` frames
        long stride = 0;
    };
} // namespace

// With 8 channels, dilations 1 and 2 and no batch norm, the blocks take 16 + 8 and 128 + 8 weights
// and the head 9, in all 169.
std::size_t convnet_weight_count (const nlohmann::json& c)
{
    const auto cfg = read_config (c);
    const std::size_t ch = static_cast<std::size_t> (cfg.channels);
    std::size_t n = 0;
    for (std::size_t b = 0; b < cfg.dilations.size(); ++b)
    {
        const std::size_t in = b == 0 ? 1 : ch;
        n += ch * in * 2 + (cfg.batchnorm ? 4 * ch + 1 : ch);
    }
    return n + ch + 1;
}

// The model is returned with no buffers sized; until prepare() runs, process() gives silence.
std::unique_ptr<DSP> make_convnet (const dspData& data)
{
    return std::make_unique<ConvNet> (read_config (data.config), data, kernels::best_path());
}

std::unique_ptr<DSP> make_convnet_with (const dspData& data, kernels::SimdPath path, int max_block_size)
{
    return prepared (std::make_unique<ConvNet> (read_config (data.config), data, path), max_block_size);
}

} // namespace nam
