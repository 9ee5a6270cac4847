#pragma once

// Zero-latency convolution of one response with up to two channels, in uniformly partitioned blocks of the
// spectrum (overlap-save), optionally with a tail in longer partitions:
//  - head: partitions of `block` samples (the next power of two of the largest call). Each call transforms
//    the partition filled so far and multiplies it by the first partition's spectrum; the later
//    partitions' sum is formed once per partition, when one fills.
//  - tail (headSize > 0 and the response longer than it): the response from headSize on, in partitions of
//    headSize samples, summed once per headSize input samples and played headSize samples later, which is
//    exactly when its first tap is due.
// The spectra are built on the loading thread; process never allocates, locks or waits.

#include "dsp/RealFft.h"

#include <memory>
#include <vector>

namespace vandrel
{
class PartitionedConvolution
{
public:
    static constexpr int maxChannels = 2;

    PartitionedConvolution() = default;

    // [loading thread] Allocates. response: `length` samples (0 plays silence). maxBlock: the largest call
    // (1 .. 8192). headSize: 0 for uniform partitions, else a power of two of at least twice the head's
    // partition (smaller values are raised to it); a response no longer than it runs uniform.
    void prepare (const float* response, int length, int maxBlock, int headSize = 0);

    // [audio thread] Clears every channel's history.
    void reset() noexcept;

    // [audio thread] One channel's next numSamples (<= the prepared maxBlock) in place or from in to out.
    // Channels keep their own time: a channel left out of some calls resumes where it stopped (which is
    // the same as feeding it silence once its history is all zeros).
    void process (int channel, const float* in, float* out, int numSamples) noexcept;

    int getResponseLength() const noexcept { return responseLength; }
    int getHeadPartition() const noexcept { return head.block; }
    int getTailPartition() const noexcept { return tail.block; }
    bool isPrepared() const noexcept { return head.block > 0; }

private:
    // One stage: partitions of `block` samples, transforms of 2 * block points.
    struct Stage
    {
        int block = 0;
        int partitions = 0;
        std::unique_ptr<fft::RealFft> fft;
        std::vector<float> responseRe, responseIm; // partitions x block, each scaled by 1 / (2 * block)

        struct Channel
        {
            std::vector<float> frame;          // 2 * block: the previous partition, then the current one
            std::vector<float> historyRe, historyIm; // partitions x block: spectra of past full frames (ring, older ones after newer)
            std::vector<float> sumRe, sumIm;   // block: the later partitions' sum for the current partition
            std::vector<float> output;         // tail only: block samples to play over the current partition
            int filled = 0;                    // samples of the current partition
            int newest = 0;                    // ring index of the newest full frame
        };
        Channel channels[maxChannels];

        std::vector<float> spectrumRe, spectrumIm, accRe, accIm, time; // scratch

        void prepare (const float* response, int length, int blockSize, bool keepOutput);
        void reset() noexcept;
        // The spectrum of the channel's frame into spectrumRe/Im; when the frame is full, it enters the ring.
        void transformFrame (Channel& c) noexcept;
        // The sum over partitions from `first` of ring spectra by their responses, into sumRe/Im.
        void sumPartitions (Channel& c, int first) noexcept;
        void advance (Channel& c) noexcept;
    };

    void processHead (int channel, const float* in, float* out, int numSamples) noexcept;
    void processTail (int channel, const float* in, float* out, int numSamples) noexcept;

    Stage head, tail;
    std::vector<float> inputCopy; // one call's input, for the tail
    int responseLength = 0;
};
} // namespace vandrel
