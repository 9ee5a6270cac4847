#pragma once

// Runs a block process at a model's own sample rate inside a host running at another rate.
//
// Each host block is resampled to the model rate with a windowed-sinc (Lanczos) kernel, the model
// function runs on the model-rate frames that are ready, and its output is resampled back. A block
// always returns exactly as many frames as it was given, delayed by GetLatency() host samples.
// The kernel's half-width is LanczosA periods of the lower of the two rates (anti-aliasing when a
// stage goes down in rate); weights are normalised to unity gain at DC.
//
// Rates are taken as whole Hz, so that sample positions are exact rationals.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

namespace nam
{
template <typename T, int NumChannels, int LanczosA = 12>
class ResamplingContainer
{
    static_assert (NumChannels >= 1 && LanczosA >= 1);

public:
    explicit ResamplingContainer (double expectedSampleRate = 48000.0) : expectedRate (expectedSampleRate) {}

    // [message thread] The model's rate; takes effect at the next Reset.
    void SetExpectedSampleRate (double rate) noexcept { expectedRate = rate; }
    double GetExpectedSampleRate() const noexcept { return expectedRate; }

    // [message thread] Sizes every buffer for host blocks of up to maxBlockSize frames and clears the state.
    void Reset (double hostSampleRate, int maxBlockSize)
    {
        hostHz = std::max<std::int64_t> (1, std::llround (hostSampleRate));
        modelHz = std::max<std::int64_t> (1, std::llround (expectedRate));
        maxBlock = std::max (1, maxBlockSize);
        bypass = hostHz == modelHz;

        // Stage A, host -> model: radius rA = rANum / modelHz host samples.
        cutA = std::min (1.0, double (modelHz) / double (hostHz));
        rANum = modelHz >= hostHz ? LanczosA * modelHz : LanczosA * hostHz;
        // Stage B, model -> host: radius rB = rBNum / hostHz model samples, output delayed by D model samples.
        cutB = std::min (1.0, double (hostHz) / double (modelHz));
        rBNum = hostHz >= modelHz ? LanczosA * hostHz : LanczosA * modelHz;
        delayB = ceil_div (rBNum, hostHz) + 1;

        maxModel = static_cast<int> (ceil_div (std::int64_t (maxBlock) * modelHz, hostHz)) + 2;
        histA = static_cast<int> (ceil_div (2 * rANum, modelHz)) + 4;
        histB = static_cast<int> (delayB + ceil_div (rBNum, hostHz)) + 4;
        const int maxTaps = static_cast<int> (std::max (ceil_div (2 * rANum, modelHz), ceil_div (2 * rBNum, hostHz))) + 2;
        weights.assign (static_cast<std::size_t> (maxTaps), 0.0);

        for (int c = 0; c < NumChannels; ++c)
        {
            bufA[c].assign (static_cast<std::size_t> (histA + maxBlock), T (0));
            bufB[c].assign (static_cast<std::size_t> (histB + maxModel), T (0));
            modelIn[c].assign (static_cast<std::size_t> (maxModel), T (0));
            modelOut[c].assign (static_cast<std::size_t> (maxModel), T (0));
            modelInPtr[c] = modelIn[c].data();
            modelOutPtr[c] = modelOut[c].data();
        }

        // Kernel table over u in [0, LanczosA], kTableSteps points per unit, read with linear interpolation.
        table.resize (static_cast<std::size_t> (LanczosA * kTableSteps + 2));
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = lanczos (double (i) / kTableSteps);

        clear();
        prepared = true;
    }

    // [audio thread] Clears the signal state; no allocation.
    void clear() noexcept
    {
        for (int c = 0; c < NumChannels; ++c)
        {
            std::fill (bufA[c].begin(), bufA[c].end(), T (0));
            std::fill (bufB[c].begin(), bufB[c].end(), T (0));
        }
        // Host and model samples before time 0 are zeros.
        nIn = 0;
        kOut = 0;
        baseA = -histA;
        fillA = histA;
        baseB = -histB;
        fillB = histB;
    }

    // [audio thread] Resamples numFrames host frames (any count; longer than the prepared maximum runs
    // in pieces), calls func (T** modelInputs, T** modelOutputs, int modelFrames) on the frames that
    // are ready at the model rate, and writes numFrames frames to outputs. No allocation.
    template <typename Func>
    void ProcessBlock (T** inputs, T** outputs, int numFrames, Func&& func) noexcept
    {
        if (! prepared)
        {
            for (int c = 0; c < NumChannels; ++c)
                std::fill (outputs[c], outputs[c] + numFrames, T (0));
            return;
        }
        std::array<T*, NumChannels> in {}, out {};
        for (int done = 0; done < numFrames;)
        {
            const int n = std::min (maxBlock, numFrames - done);
            for (int c = 0; c < NumChannels; ++c)
            {
                in[c] = inputs[c] + done;
                out[c] = outputs[c] + done;
            }
            if (bypass)
                func (in.data(), out.data(), n);
            else
                process_piece (in.data(), out.data(), n, func);
            done += n;
        }
    }

    // Host samples from an input frame to the same frame at the output (model latency excluded).
    double GetLatency() const noexcept
    {
        if (! prepared || bypass)
            return 0.0;
        return double (rANum) / double (modelHz) + double (delayB) * double (hostHz) / double (modelHz);
    }

    // The most model frames one call of the model function receives.
    int GetMaxModelFrames() const noexcept { return bypass ? maxBlock : maxModel; }

private:
    static constexpr int kTableSteps = 2048;

    static std::int64_t floor_div (std::int64_t a, std::int64_t b) noexcept
    {
        const std::int64_t q = a / b;
        return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
    }
    static std::int64_t ceil_div (std::int64_t a, std::int64_t b) noexcept { return -floor_div (-a, b); }

    static double lanczos (double u) noexcept
    {
        if (u == 0.0)
            return 1.0;
        if (std::abs (u) >= LanczosA)
            return 0.0;
        const double pu = std::numbers::pi * u;
        return LanczosA * std::sin (pu) * std::sin (pu / LanczosA) / (pu * pu);
    }

    double kernel (double u) const noexcept
    {
        const double x = std::abs (u) * kTableSteps;
        const auto i = static_cast<std::size_t> (x);
        if (i + 1 >= table.size())
            return 0.0;
        const double f = x - double (i);
        return table[i] + f * (table[i + 1] - table[i]);
    }

    // Fills weights for taps first..last around position (posNum / den); returns the tap count.
    // One output frame: the Lanczos-weighted sum of `buf` around pos / den (radius radiusNum / den samples),
    // handed to store(channel, value). `base` is the sample index of the buffer's first entry.
    template <typename Store>
    void interpolate (const std::array<std::vector<T>, NumChannels>& buf, std::int64_t base, std::int64_t pos,
                      std::int64_t den, std::int64_t radiusNum, double cut, Store&& store) noexcept
    {
        const std::int64_t first = floor_div (pos - radiusNum, den) + 1;
        const std::int64_t last = ceil_div (pos + radiusNum, den) - 1;
        const int taps = make_weights (pos, den, first, last, cut);
        const std::size_t offset = static_cast<std::size_t> (first - base);
        for (int c = 0; c < NumChannels; ++c)
        {
            const T* x = buf[c].data() + offset;
            double acc = 0.0;
            for (int t = 0; t < taps; ++t)
                acc += weights[static_cast<std::size_t> (t)] * double (x[t]);
            store (c, T (acc));
        }
    }

    int make_weights (std::int64_t posNum, std::int64_t den, std::int64_t first, std::int64_t last, double cut) noexcept
    {
        int count = 0;
        double sum = 0.0;
        for (std::int64_t i = first; i <= last; ++i)
        {
            const double t = double (posNum - i * den) / double (den);
            const double w = kernel (cut * t);
            weights[static_cast<std::size_t> (count++)] = w;
            sum += w;
        }
        const double norm = sum != 0.0 ? 1.0 / sum : 0.0;
        for (int j = 0; j < count; ++j)
            weights[static_cast<std::size_t> (j)] *= norm;
        return count;
    }

    template <typename Func>
    void process_piece (T** inputs, T** outputs, int n, Func& func) noexcept
    {
        // Stage A: append the host frames, make every model frame whose taps are all in.
        for (int c = 0; c < NumChannels; ++c)
            std::copy (inputs[c], inputs[c] + n, bufA[c].begin() + fillA);
        fillA += n;
        nIn += n;

        int m = 0;
        while (kOut * hostHz <= nIn * modelHz && m < maxModel)
        {
            const std::int64_t pos = kOut * hostHz - rANum; // over modelHz
            interpolate (bufA, baseA, pos, modelHz, rANum, cutA,
                         [&] (int c, T v) { modelIn[c][static_cast<std::size_t> (m)] = v; });
            ++kOut;
            ++m;
        }
        {
            const std::int64_t nextFirst = floor_div (kOut * hostHz - 2 * rANum, modelHz) + 1;
            discard (bufA, baseA, fillA, nextFirst);
        }

        // The model, at its own rate.
        if (m > 0)
            func (modelInPtr.data(), modelOutPtr.data(), m);
        for (int c = 0; c < NumChannels; ++c)
            std::copy (modelOut[c].begin(), modelOut[c].begin() + m, bufB[c].begin() + fillB);
        fillB += m;

        // Stage B: one host frame per input frame, D model samples late.
        const std::int64_t firstOut = nIn - n;
        for (int j = 0; j < n; ++j)
        {
            const std::int64_t pos = (firstOut + j) * modelHz - delayB * hostHz; // over hostHz
            interpolate (bufB, baseB, pos, hostHz, rBNum, cutB, [&] (int c, T v) { outputs[c][j] = v; });
        }
        {
            const std::int64_t nextFirst = floor_div (nIn * modelHz - delayB * hostHz - rBNum, hostHz) + 1;
            discard (bufB, baseB, fillB, nextFirst);
        }
    }

    // Drops samples below index keepFrom from a history buffer.
    static void discard (std::array<std::vector<T>, NumChannels>& buf, std::int64_t& base, int& fill, std::int64_t keepFrom) noexcept
    {
        const std::int64_t drop = std::clamp<std::int64_t> (keepFrom - base, 0, fill);
        if (drop == 0)
            return;
        for (int c = 0; c < NumChannels; ++c)
            std::memmove (buf[c].data(), buf[c].data() + drop, sizeof (T) * static_cast<std::size_t> (fill - drop));
        fill -= static_cast<int> (drop);
        base += drop;
    }

    double expectedRate;
    std::int64_t hostHz = 1, modelHz = 1;
    int maxBlock = 0, maxModel = 0, histA = 0, histB = 0;
    bool bypass = false, prepared = false;
    double cutA = 1.0, cutB = 1.0;
    std::int64_t rANum = 0, rBNum = 0, delayB = 0;

    std::int64_t nIn = 0, kOut = 0; // host frames received, model frames made
    std::int64_t baseA = 0, baseB = 0; // sample index of each buffer's first entry
    int fillA = 0, fillB = 0;

    std::array<std::vector<T>, NumChannels> bufA, bufB, modelIn, modelOut;
    std::array<T*, NumChannels> modelInPtr {}, modelOutPtr {};
    std::vector<double> weights, table;
};

} // namespace nam

// The name the model player uses.
namespace dsp
{
template <typename T, int NumChannels, int LanczosA = 12>
using ResamplingContainer = nam::ResamplingContainer<T, NumChannels, LanczosA>;
} // namespace dsp
