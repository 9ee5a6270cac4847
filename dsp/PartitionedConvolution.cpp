#include "dsp/PartitionedConvolution.h"

#include <algorithm>
#include <bit>

namespace vandrel
{
namespace
{
int log2Of (int powerOfTwo) noexcept { return std::countr_zero ((unsigned) powerOfTwo); }
int powerOfTwoAtLeast (int n) noexcept { return (int) std::bit_ceil ((unsigned) std::max (1, n)); }
} // namespace

void PartitionedConvolution::Stage::prepare (const float* response, int length, int blockSize, bool keepOutput)
{
    block = blockSize;
    partitions = std::max (1, (length + block - 1) / block);
    fft = std::make_unique<fft::RealFft> (log2Of (2 * block));

    const auto spectrum = (size_t) partitions * (size_t) block;
    responseRe.assign (spectrum, 0.0f);
    responseIm.assign (spectrum, 0.0f);
    time.assign ((size_t) (2 * block), 0.0f);
    const float scale = 1.0f / (float) (2 * block);

    for (int p = 0; p < partitions; ++p)
    {
        std::fill (time.begin(), time.end(), 0.0f);
        const int start = p * block;
        const int count = std::clamp (length - start, 0, block);
        if (count > 0)
            std::copy (response + start, response + start + count, time.begin());
        float* re = responseRe.data() + (size_t) p * (size_t) block;
        float* im = responseIm.data() + (size_t) p * (size_t) block;
        fft->forward (time.data(), re, im);
        for (int k = 0; k < block; ++k)
        {
            re[k] *= scale;
            im[k] *= scale;
        }
    }

    for (auto& c : channels)
    {
        c.frame.assign ((size_t) (2 * block), 0.0f);
        c.historyRe.assign (spectrum, 0.0f);
        c.historyIm.assign (spectrum, 0.0f);
        c.sumRe.assign ((size_t) block, 0.0f);
        c.sumIm.assign ((size_t) block, 0.0f);
        c.output.assign (keepOutput ? (size_t) block : 0u, 0.0f);
        c.filled = 0;
        c.newest = 0;
    }

    spectrumRe.assign ((size_t) block, 0.0f);
    spectrumIm.assign ((size_t) block, 0.0f);
    accRe.assign ((size_t) block, 0.0f);
    accIm.assign ((size_t) block, 0.0f);
}

void PartitionedConvolution::Stage::reset() noexcept
{
    for (auto& c : channels)
    {
        std::fill (c.frame.begin(), c.frame.end(), 0.0f);
        std::fill (c.historyRe.begin(), c.historyRe.end(), 0.0f);
        std::fill (c.historyIm.begin(), c.historyIm.end(), 0.0f);
        std::fill (c.sumRe.begin(), c.sumRe.end(), 0.0f);
        std::fill (c.sumIm.begin(), c.sumIm.end(), 0.0f);
        std::fill (c.output.begin(), c.output.end(), 0.0f);
        c.filled = 0;
        c.newest = 0;
    }
}

void PartitionedConvolution::Stage::transformFrame (Channel& c) noexcept
{
    fft->forward (c.frame.data(), spectrumRe.data(), spectrumIm.data());
}

void PartitionedConvolution::Stage::sumPartitions (Channel& c, int first) noexcept
{
    std::fill (c.sumRe.begin(), c.sumRe.end(), 0.0f);
    std::fill (c.sumIm.begin(), c.sumIm.end(), 0.0f);

    // Partition k meets the frame k - first partitions older than the newest one, which the ring keeps
    // k - first slots after it: one run of consecutive slots up to the ring's end, one from its start.
    const auto sumRun = [&] (int slot, int k, int count) {
        const auto x = (size_t) slot * (size_t) block;
        const auto h = (size_t) k * (size_t) block;
        fft::multiplyAccumulate (c.historyRe.data() + x, c.historyIm.data() + x, responseRe.data() + h,
                                 responseIm.data() + h, c.sumRe.data(), c.sumIm.data(), block, count);
    };
    const int count = partitions - first;
    const int beforeWrap = std::min (count, partitions - c.newest);
    sumRun (c.newest, first, beforeWrap);
    sumRun (0, first + beforeWrap, count - beforeWrap);
}

void PartitionedConvolution::Stage::advance (Channel& c) noexcept
{
    // The full frame's spectrum (in spectrumRe/Im) becomes the newest in the ring, one slot before the
    // previous newest; the frame moves on.
    c.newest = (c.newest + partitions - 1) % partitions;
    const auto x = (size_t) c.newest * (size_t) block;
    std::copy (spectrumRe.begin(), spectrumRe.end(), c.historyRe.begin() + (long) x);
    std::copy (spectrumIm.begin(), spectrumIm.end(), c.historyIm.begin() + (long) x);

    std::copy (c.frame.begin() + block, c.frame.end(), c.frame.begin());
    std::fill (c.frame.begin() + block, c.frame.end(), 0.0f);
    c.filled = 0;
}

void PartitionedConvolution::prepare (const float* response, int length, int maxBlock, const Partitioning& later)
{
    length = std::max (0, length);
    responseLength = length;

    // Stage k runs the response from its block size (the head from 0) up to the next stage's block size.
    constexpr int largestBlock = 1 << (fft::RealFft::maxOrder - 1);
    int sizes[1 + maxLaterStages] = { std::max (8, powerOfTwoAtLeast (std::clamp (maxBlock, 1, 8192))) };
    numStages = 1;
    for (const int size : later)
    {
        if (size <= 0)
            break;
        const int n = std::max (2 * sizes[numStages - 1], powerOfTwoAtLeast (std::min (size, largestBlock)));
        if (n >= length || n > largestBlock)
            break;
        sizes[numStages++] = n;
    }

    for (int k = 0; k < (int) stages.size(); ++k)
    {
        if (k >= numStages)
        {
            stages[(size_t) k] = Stage {};
            continue;
        }
        const int start = k == 0 ? 0 : sizes[k];
        const int end = k + 1 < numStages ? sizes[k + 1] : length;
        stages[(size_t) k].prepare (response + start, end - start, sizes[k], k > 0);
    }

    inputCopy.assign ((size_t) sizes[0], 0.0f);
}

void PartitionedConvolution::reset() noexcept
{
    for (auto& s : stages)
        s.reset();
}

void PartitionedConvolution::process (int channel, const float* in, float* out, int numSamples) noexcept
{
    if (stages[0].block == 0 || channel < 0 || channel >= maxChannels)
        return;

    if (numStages == 1)
    {
        processHead (channel, in, out, numSamples);
        return;
    }

    // The later stages read the input after the head has written the output over it.
    numSamples = std::min (numSamples, (int) inputCopy.size());
    std::copy (in, in + numSamples, inputCopy.begin());
    processHead (channel, inputCopy.data(), out, numSamples);
    for (int k = 1; k < numStages; ++k)
        processLater (stages[(size_t) k], channel, inputCopy.data(), out, numSamples);
}

void PartitionedConvolution::processHead (int channel, const float* in, float* out, int numSamples) noexcept
{
    auto& s = stages[0];
    auto& c = s.channels[channel];
    const int b = s.block;

    while (numSamples > 0)
    {
        const int m = std::min (numSamples, b - c.filled);
        std::copy (in, in + m, c.frame.begin() + b + c.filled);

        // This partition so far (later samples still zero) by the first partition's spectrum, plus the
        // sum that the older frames brought.
        s.transformFrame (c);
        std::copy (c.sumRe.begin(), c.sumRe.end(), s.accRe.begin());
        std::copy (c.sumIm.begin(), c.sumIm.end(), s.accIm.begin());
        fft::multiplyAccumulate (s.spectrumRe.data(), s.spectrumIm.data(), s.responseRe.data(), s.responseIm.data(),
                                 s.accRe.data(), s.accIm.data(), b);
        s.fft->inverse (s.accRe.data(), s.accIm.data(), s.time.data());
        std::copy (s.time.begin() + b + c.filled, s.time.begin() + b + c.filled + m, out);

        c.filled += m;
        in += m;
        out += m;
        numSamples -= m;

        if (c.filled == b)
        {
            s.advance (c);
            s.sumPartitions (c, 1);
        }
    }
}

void PartitionedConvolution::processLater (Stage& s, int channel, const float* in, float* out, int numSamples) noexcept
{
    auto& c = s.channels[channel];
    const int b = s.block;

    while (numSamples > 0)
    {
        const int m = std::min (numSamples, b - c.filled);
        std::copy (in, in + m, c.frame.begin() + b + c.filled);
        for (int i = 0; i < m; ++i)
            out[i] += c.output[(size_t) (c.filled + i)];

        c.filled += m;
        in += m;
        out += m;
        numSamples -= m;

        if (c.filled == b)
        {
            // The finished partition's part of this stage plays over the next one.
            s.transformFrame (c);
            s.advance (c);
            s.sumPartitions (c, 0);
            s.fft->inverse (c.sumRe.data(), c.sumIm.data(), s.time.data());
            std::copy (s.time.begin() + b, s.time.end(), c.output.begin());
        }
    }
}
} // namespace vandrel
