// Linear: an FIR filter, y[n] = bias + sum_j w[j] x[n - j].

#include <algorithm>
#include <cstdint>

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

    // The taps run in transposed form over tiles of pending sums (kernels::fir_tile), kept in a ring
    // of tiles numbered by the time of their first output: each output adds bias, then its taps
    // oldest first, as the serial sum does.
    class Linear final : public DSP
    {
    public:
        Linear (const LinearConfig& cfg, const dspData& data, kernels::SimdPath kernelPath)
            : DSP (data.expected_sample_rate), path (kernelPath), numTaps (cfg.receptive_field), lanes (kernels::fir_lanes (path)),
              tile (lanes * kernels::kFirVectors)
        {
            WeightReader w (data.weights);
            std::vector<float> taps (static_cast<std::size_t> (numTaps)); // newest first, as the file gives them
            for (auto& t : taps)
                t = w.next();
            bias = cfg.bias ? w.next() : 0.0f;
            w.expect_end();

            // Row m (m from 1 - tile) of the table the tiles read, aligned to a whole row.
            const long firstRow = 1 - tile, rowCount = numTaps + kernels::kFirVectors - 1 - firstRow;
            table.assign (static_cast<std::size_t> ((rowCount + 1) * lanes), 0.0f);
            const auto misalign = reinterpret_cast<std::uintptr_t> (table.data()) % (sizeof (float) * static_cast<std::size_t> (lanes));
            float* aligned = table.data() + (misalign == 0 ? 0 : (sizeof (float) * static_cast<std::size_t> (lanes) - misalign) / sizeof (float));
            rows = aligned - firstRow * lanes;
            for (long m = firstRow; m < firstRow + rowCount; ++m)
                for (int l = 0; l < lanes; ++l)
                {
                    const long j = m + static_cast<long> (l) * kernels::kFirVectors;
                    rows[m * lanes + l] = j >= 0 && j < numTaps ? taps[static_cast<std::size_t> (j)] : 0.0f;
                }
        }

        long prewarm_samples() const noexcept override { return numTaps; }

    private:
        float* slot (long q) noexcept { return ring.data() + (q % ringTiles) * tile; }

        void resize_ (int maxBlock) override
        {
            // Every tile a block reaches (its outputs and the numTaps - 1 after them) at once.
            ringTiles = (numTaps + maxBlock) / tile + 3;
            ring.assign (static_cast<std::size_t> (ringTiles * tile), 0.0f);
        }

        void clear_state_() noexcept override
        {
            std::fill (ring.begin(), ring.end(), bias);
            now = 0;
            lastStarted = ringTiles - 1;
        }

        bool copy_state_ (const DSP& other) noexcept override
        {
            const auto& from = static_cast<const Linear&> (other);
            if (from.tile != tile || from.numTaps != numTaps || ! StateCopy::same (from.ring, ring))
                return false;
            StateCopy::take (from.ring, ring);
            now = from.now;
            lastStarted = from.lastStarted;
            return true;
        }

        void process_ (const float* input, float* output, int n) noexcept override
        {
            const long firstTile = now / tile, lastTile = (now + n + numTaps - 2) / tile;
            for (; lastStarted < lastTile; ++lastStarted) // a tile's slot is free once its outputs are out
                std::fill_n (slot (lastStarted + 1), tile, bias);
            for (long q = firstTile; q <= lastTile; ++q)
            {
                const long p0 = q * tile, s0 = std::max (now, p0 - numTaps + 1), s1 = std::min (now + n, p0 + tile);
                if (s0 < s1)
                    kernels::fir_tile (path, rows, input, now, p0, s0, s1, slot (q));
            }
            for (int i = 0; i < n; ++i)
            {
                const long p = now + i, o = p % tile;
                output[i] = slot (p / tile)[(o % kernels::kFirVectors) * lanes + o / kernels::kFirVectors];
            }
            now += n;
        }

        const kernels::SimdPath path;
        const int numTaps, lanes, tile;
        std::vector<float> table; // the taps as the tiles read them (kernels.h)
        float* rows = nullptr;    // the table's row 0
        std::vector<float> ring;  // ringTiles tiles of pending sums, tile q at slot q % ringTiles
        long ringTiles = 1;
        long now = 0;             // the time of this block's first sample
        long lastStarted = 0;     // the last tile whose sums have started (from the bias)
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
    return std::make_unique<Linear> (read_config (data.config), data, kernels::best_path());
}

std::unique_ptr<DSP> make_linear_with (const dspData& data, kernels::SimdPath path, int max_block_size)
{
    return prepared (std::make_unique<Linear> (read_config (data.config), data, path), max_block_size);
}

} // namespace nam
