// ConvNet: blocks of (dilated kernel-2 convolution, optional batch norm, activation), then a
// linear head from the last block's channels to the output.

#include <algorithm>
#include <cmath>
#include <cstring>

#include <Eigen/Dense>

#include "baseline/activations.h"
#include "baseline/architectures.h"

namespace nam_baseline
{
namespace
{
    // Turns a buffer of samples into output by passing it through a chain of convolution blocks, a
    // whole buffer at a time. The constructor copies the weights into per-block matrices, and
    // resize_ gives each block an input matrix that must exist before process_ runs with n up to
    // maxBlock. Within process_, a block writes its result straight into the next block's input
    // matrix, behind the history columns there, and the last one writes to output, which the head
    // reduces to one sample per column. Those history columns are the only signal state carried
    // between calls.
    struct ConvNetConfig
    {
        int channels;
        std::vector<int> dilations;
        bool batchnorm;
        Activation activation;
    };

    // Throws ModelError on a bad value. Both the weight count and the model construction pass
    // through here, so the code after it can rely on at least one block and on sizes within the
    // limits.
    ConvNetConfig read_config (const nlohmann::json& c)
    {
        ConvNetConfig cfg;
        cfg.channels = config::integer (c, "channels", 1, config::kMaxChannels, "ConvNet config");
        const auto& d = config::member (c, "dilations", "ConvNet config");
        if (! d.is_array() || d.empty() || d.size() > config::kMaxLayers)
            throw ModelError ("ConvNet config \"dilations\" is not a non-empty array of at most 256 entries");
        for (const auto& v : d)
        {
            // The type test comes first so that a string or a fraction is reported as a
            // ModelError, and the range is tested as long long so that a huge value cannot wrap
            // when it is narrowed to int below.
            if (! v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > config::kMaxDilation)
                throw ModelError ("ConvNet config has a dilation that is not an integer in [1, 65536]");
            cfg.dilations.push_back (v.get<int>());
        }
        cfg.batchnorm = config::boolean (c, "batchnorm", "ConvNet config");
        cfg.activation = parse_activation (config::text (c, "activation", "ConvNet config"));
        return cfg;
    }

    using Matrix = Eigen::MatrixXf;
    using Vector = Eigen::VectorXf;

    class ConvNet final : public DSP
    {
    public:
        // The read order here must match the file and the sum in convnet_weight_count. Too few
        // weights throw in next(), too many in expect_end().
        ConvNet (const ConvNetConfig& cfg, const dspData& data) : DSP (data.expected_sample_rate), activation (cfg.activation)
        {
            WeightReader w (data.weights);
            const int ch = cfg.channels;
            for (std::size_t b = 0; b < cfg.dilations.size(); ++b)
            {
                Block block;
                // The first block reads the mono signal; later ones read all channels of the block
                // before.
                const int in = b == 0 ? 1 : ch;
                block.dilation = cfg.dilations[b];
                block.past = Matrix::Zero (ch, in);
                block.now = Matrix::Zero (ch, in);
                // File order: output channel, input channel, tap (oldest first).
                for (int i = 0; i < ch; ++i)
                    for (int j = 0; j < in; ++j)
                    {
                        block.past (i, j) = w.next();
                        block.now (i, j) = w.next();
                    }
                block.shift = Vector::Zero (ch);
                block.scale = Vector::Ones (ch);
                if (cfg.batchnorm)
                {
                    Vector mean (ch), var (ch), weight (ch), bias (ch);
                    for (auto* v : { &mean, &var, &weight, &bias })
                        for (int i = 0; i < ch; ++i)
                            (*v) (i) = w.next();
                    const float eps = w.next();
                    // Batch norm computes weight * (x - mean) / sqrt (var + eps) + bias, which is
                    // scale * x + shift. With weight 2, mean 3, var + eps 4 and bias 1, scale is 1
                    // and shift is -2, so x = 5 gives 3 either way.
                    block.scale = weight.array() / (var.array() + eps).sqrt();
                    block.shift = bias.array() - block.scale.array() * mean.array();
                }
                else
                    for (int i = 0; i < ch; ++i)
                        block.shift (i) = w.next();
                blocks.push_back (std::move (block));
            }
            head = Vector (ch);
            for (int i = 0; i < ch; ++i)
                head (i) = w.next();
            headBias = w.next();
            w.expect_end();
        }

        long prewarm_samples() const noexcept override
        {
            // Each kernel looks back by its dilation, so the reach is their sum plus the current
            // sample: dilations 1, 2, 4 give 8.
            long rf = 1;
            for (const auto& b : blocks)
                rf += b.dilation;
            return rf;
        }

    private:
        struct Block
        {
            int dilation;
            Matrix past, now; // taps on x[t - dilation] and x[t]
            Vector scale, shift; // batch norm folded with the conv bias
            // After n samples, columns n to n + dilation - 1 move to the front: with dilation 4
            // and n = 64, columns 64 to 67 become 0 to 3. The ranges overlap when dilation exceeds
            // n, hence memmove.
            Matrix input; // input history: dilation columns of the past, then the block
        };

        void resize_ (int maxBlock) override
        {
            for (auto& b : blocks)
                b.input = Matrix::Zero (b.past.cols(), b.dilation + maxBlock);
            output = Matrix::Zero (head.size(), maxBlock);
        }

        void clear_state_() noexcept override
        {
            for (auto& b : blocks)
                b.input.setZero();
        }

        void process_ (const float* in, float* out, int n) noexcept override
        {
            auto& first = blocks.front();
            first.input.block (0, first.dilation, 1, n) = Eigen::Map<const Eigen::RowVectorXf> (in, n);
            for (std::size_t i = 0; i < blocks.size(); ++i)
            {
                auto& b = blocks[i];
                // The target is a different matrix from b.input, which is what makes noalias()
                // valid below.
                auto y = i + 1 < blocks.size() ? blocks[i + 1].input.middleCols (blocks[i + 1].dilation, n) : output.leftCols (n);
                y.noalias() = b.now * b.input.middleCols (b.dilation, n);
                // Column k of the left part is the input from dilation samples before column k of
                // the block, so the two products line up in time.
                y.noalias() += b.past * b.input.leftCols (n);
                y.array() = (y.array().colwise() * b.scale.array()).colwise() + b.shift.array();
                apply_activation (activation, y);
                // Keep the last `dilation` input columns for the next block (columns are contiguous).
                std::memmove (b.input.data(), b.input.data() + b.input.rows() * n,
                              sizeof (float) * static_cast<std::size_t> (b.input.rows() * b.dilation));
            }
            Eigen::Map<Eigen::RowVectorXf> y (out, n);
            y.noalias() = head.transpose() * output.leftCols (n);
            y.array() += headBias;
        }

        std::vector<Block> blocks;
        Vector head;
        float headBias = 0.0f;
        Activation activation;
        Matrix output;
    };
} // namespace

std::size_t convnet_weight_count (const nlohmann::json& c)
{
    const auto cfg = read_config (c);
    const std::size_t ch = static_cast<std::size_t> (cfg.channels);
    std::size_t n = 0;
    for (std::size_t b = 0; b < cfg.dilations.size(); ++b)
    {
        const std::size_t in = b == 0 ? 1 : ch;
        // With 2 channels, 2 dilations and batch norm: 4 + 9 for the first block, 8 + 9 for the
        // second, and 3 for the head, 33 in all.
        n += ch * in * 2 + (cfg.batchnorm ? 4 * ch + 1 : ch);
    }
    return n + ch + 1;
}

std::unique_ptr<DSP> make_convnet (const dspData& data) { return std::make_unique<ConvNet> (read_config (data.config), data); }

} // namespace nam_baseline
