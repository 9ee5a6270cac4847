/*
 * Drives any model through the hooks its class supplies, and handles sample conversion, block
 * splitting and warm-up around them. prepare() has to come first: it sizes the scratch buffers and
 * the model's own, then calls reset(), which clears the state and plays silence through process_.
 * After that, audio passes through inScratch, process_ and outScratch in pieces of at most
 * maxBlock frames.
 */
#include "nam/dsp.h"
#include "nam/kernels.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace nam
{
double model_sample_rate (const dspData& data) noexcept
{
    return data.expected_sample_rate > 0.0 ? data.expected_sample_rate : kDefaultSampleRate;
}

void DSP::process (const double* input, double* output, int num_frames) noexcept
{
    if (maxBlock == 0) // never prepared: silence rather than a stuck loop
    {
        std::fill (output, output + std::max (0, num_frames), 0.0);
        return;
    }
    // Converted through float scratch buffers, which also lets input and output alias.
    for (int done = 0; done < num_frames;)
    {
        const int n = std::min (maxBlock, num_frames - done);
        std::transform (input + done, input + done + n, inScratch.data(), [] (double x) {
            // Tested after narrowing, since a finite double such as 1e300 does not fit a float.
            const auto f = static_cast<float> (x);
            return std::isfinite (f) ? f : 0.0f;
        });
        process_ (inScratch.data(), outScratch.data(), n);
        std::copy (outScratch.data(), outScratch.data() + n, output + done);
        done += n;
    }
}

void DSP::finalize_ (int) noexcept {}

void DSP::prepare (int max_block_size)
{
    maxBlock = std::max (1, max_block_size);
    const auto padded = static_cast<std::size_t> (kernels::padded_frames (maxBlock));
    inScratch.assign (padded, 0.0f);
    outScratch.assign (padded, 0.0f);
    resize_ (maxBlock);
    reset();
}

bool DSP::copy_state_from (const DSP& other) noexcept
{
    if (&other == this)
        return true;
    if (maxBlock != other.maxBlock || typeid (*this) != typeid (other))
        return false;
    return copy_state_ (other);
}

void DSP::reset() noexcept
{
    clear_state_();
    // inScratch still holds the last input played, and the pre-warm needs it as its block of
    // zeros.
    std::fill (inScratch.begin(), inScratch.end(), 0.0f);
    prewarm_ (inScratch.data(), outScratch.data());
}

void DSP::prewarm_ (float* zeros, float* out) noexcept
{
    // Zeros in blocks of 64 (or the largest block, if smaller), as the reference renders do.
    const long target = prewarm_samples();
    if (target <= 0)
        return;
    const int block = std::min (64, maxBlock);
    // A target of 8 gives 64 samples; with maxBlock 48 they run as 48 and then 16.
    const long total = ((target + 63) / 64) * 64;
    for (long done = 0; done < total; done += block)
        process_ (zeros, out, static_cast<int> (std::min<long> (block, total - done)));
}

void DSP::SetLoudness (double dB) noexcept
{
    loudness = dB;
    hasLoudness = true;
}

} // namespace nam
