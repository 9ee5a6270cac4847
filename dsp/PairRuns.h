#pragma once

// The stereo loops of the single-sample blocks: a pair interleaved sample by sample, a block beside a copy of
// itself, a pair in step run as one, and StereoProcessor<T>'s sample loop. Templates over the block type,
// inline so that each inlines its block's step: only the sources that run them include this header.

#include "dsp/SingleSampleProcess.h"

#include <algorithm>
#include <concepts>
#include <cstring>
#include <type_traits>

namespace ModellingDSP::BrastokDSP
{
// The two channels interleaved sample by sample: a and b are independent chains the processor overlaps, and
// for a final type with a visible processSample the compiler inlines both. right may be null (a mono block).
template <typename T>
inline void runPair (T& a, T& b, float* left, float* right, size_t numSamples) noexcept
{
    if (right == nullptr)
    {
        for (size_t i = 0; i < numSamples; ++i)
            left[i] = a.processSample (left[i]);
        return;
    }

    for (size_t i = 0; i < numSamples; ++i)
    {
        left[i] = a.processSample (left[i]);
        right[i] = b.processSample (right[i]);
    }
}

// A pair form (pair (block, copy, in, out, spare, m), m <= 64) run on one block beside a copy of itself whose
// output goes to a spare buffer and is dropped, so that the block plays as the left of a pair. [audio thread]
template <typename T, typename Pair>
void runBesideCopy (T& block, const float* in, float* out, int n, Pair&& pair) noexcept
{
    constexpr int chunk = 64;
    float spare[chunk];
    for (int start = 0; start < n; start += chunk)
    {
        const int m = std::min (chunk, n - start);
        T copy = block;
        pair (block, copy, in + start, out + start, spare, m);
    }
}

// Blocks that compare and copy their values themselves (inStepWith, takeStateOf) rather than as bytes.
template <typename T>
concept ComparesItsState = requires (T& a, const T& b) {
    { a.inStepWith (b) } -> std::same_as<bool>;
    a.takeStateOf (b);
};

// The same samples on both sides through two blocks with the same settings and state play the same samples:
// one block runs (process (block, data)), its output is copied and the other block takes its state; a mono
// source on a stereo bus then costs one side. The blocks compare through inStepWith where they have it, else
// as bytes (CopiesAsBytes: made in zeroed storage, holding values only). False, with nothing done, where they
// differ. [audio thread]
template <typename T, typename Process>
bool runInStep (T& first, T& second, float* left, float* right, size_t numSamples, Process&& process) noexcept
{
    if (std::memcmp (left, right, numSamples * sizeof (float)) != 0)
        return false;

    if constexpr (ComparesItsState<T>)
    {
        if (! first.inStepWith (second))
            return false;
    }
    else
    {
        static_assert (CopiesAsBytes<T>, "compared and copied as bytes: only for blocks that hold values only");
        if (std::memcmp (static_cast<const void*> (&first), static_cast<const void*> (&second), sizeof (T)) != 0)
            return false;
    }

    process (first, left);
    if (right != left)
        std::memcpy (right, left, numSamples * sizeof (float));
    if constexpr (ComparesItsState<T>)
        second.takeStateOf (first);
    else
        second = first;
    return true;
}

// runPair, where the blocks can run in step (CopiesAsBytes, or comparing their own values) with
// runInStep first: one signal through blocks in step runs the first alone, sample by sample. [audio thread]
template <typename T>
void runPairInStep (T& first, T& second, float* left, float* right, size_t numSamples) noexcept
{
    static_assert (! std::is_base_of_v<ZeroFilledStorage, T> || ComparesItsState<T> || CopiesAsBytes<T>,
                   "a block made to compare as bytes must declare that it holds values only");
    if constexpr (ComparesItsState<T> || CopiesAsBytes<T>)
        if (right != nullptr
            && runInStep (first, second, left, right, numSamples,
                          [numSamples] (T& block, float* data) { runPair (block, block, data, nullptr, numSamples); }))
            return;

    runPair (first, second, left, right, numSamples);
}

template <typename T>
inline void StereoProcessor<T>::processChannels (float* left, float* right, size_t numSamples) noexcept
{
    runPairInStep (*processors.getFirst(), *processors.getLast(), left, right, numSamples);
}
} // namespace ModellingDSP::BrastokDSP
