#pragma once

// Zero-latency convolution of one response with up to two channels, in uniformly partitioned blocks of the
// spectrum (overlap-save), optionally continued by later stages of longer partitions:
//  - head: partitions of `block` samples (the next power of two of the largest call). Each call transforms
//    the partition filled so far and multiplies it by the first partition's spectrum; the later
//    partitions' sum is formed once per partition, when one fills.
//  - later stages (each of a block size N, a power of two at least twice the stage before): the response
//    from N up to the next stage's block size (the last one to the end), in partitions of N samples, summed
//    once per N input samples and played N samples later, which is exactly when its first tap is due.
//    A stage's partitions cost one complex multiply-add per sample each and its transforms grow with N:
//    stages that double the partition a few times keep both low for long responses at small blocks.
// The spectra are built on the loading thread; process never allocates, locks or waits.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vandrel
{
namespace fft
{
    class RealFft;
}

class PartitionedConvolution
{
public:
    static constexpr int maxChannels = 2;
    static constexpr int maxLaterStages = 3;

    // The block sizes of the stages after the head, ascending; a 0 ends the list.
    using Partitioning = std::array<int, maxLaterStages>;

    // Out of line: the transforms and spectra are complete types in PartitionedConvolution.cpp only.
    PartitionedConvolution();
    ~PartitionedConvolution();

    // [loading thread] Allocates. response: `length` samples (0 plays silence). maxBlock: the largest call
    // (1 .. 8192). later: each size is raised to a power of two of at least twice the one before (the
    // first: twice the head's partition); a stage that would start at or past the response's end is left
    // out with every one after it.
    void prepare (const float* response, int length, int maxBlock, const Partitioning& later);

    // The same with at most one later stage: headSize 0 for uniform partitions.
    void prepare (const float* response, int length, int maxBlock, int headSize = 0)
    {
        prepare (response, length, maxBlock, Partitioning { headSize, 0, 0 });
    }

    // [audio thread] Clears every channel's history.
    void reset() noexcept;

    // [audio thread] One channel's next numSamples (<= the prepared maxBlock) in place or from in to out.
    // Channels keep their own time: a channel left out of some calls resumes where it stopped (which is
    // the same as feeding it silence once its history is all zeros).
    // leader: another engine that has just played its call on this thread, or null. While it plays the same
    // response, keeps one time with this one and its channel has had this channel's samples (two cabinets
    // at the same settings on one signal), this channel copies instead of forming again: a partition that
    // fills takes the leader's sum of the older ones once the sum reaches back over the same samples only,
    // and a call takes the leader's output, and the spectra and sums its own state would get, once every
    // stage's output does. What plays is the same either way.
    void process (int channel, const float* in, float* out, int numSamples, const PartitionedConvolution* leader = nullptr) noexcept;

    // [audio thread] Both channels' next numSamples: the same as process on channel 0, then on channel 1.
    // While the two keep one time (from prepare or reset, and after alignSecondChannel) they run in step,
    // the response spectra read once for both; while they have had the same samples since the last clear,
    // channel 0 runs alone and its output is copied.
    void processPair (const float* in0, const float* in1, float* out0, float* out1, int numSamples,
                      const PartitionedConvolution* leader = nullptr) noexcept;

    // [audio thread] Clears channel 1 and gives it channel 0's time. What it plays does not change when its
    // history was all zeros (silence for longer than the response and twice the longest partition).
    void alignSecondChannel() noexcept;

    int getResponseLength() const noexcept { return responseLength; }
    int getHeadPartition() const noexcept { return stages[0].block; }
    // Stages in use, the head included, and each one's partition (samples).
    int getNumStages() const noexcept { return numStages; }
    int getStagePartition (int stage) const noexcept { return stage >= 0 && stage < numStages ? stages[(size_t) stage].block : 0; }
    // The last stage's partition when there is more than the head, else 0.
    int getTailPartition() const noexcept { return numStages > 1 ? stages[(size_t) numStages - 1].block : 0; }
    bool isPrepared() const noexcept { return stages[0].block > 0; }

    // Both are prepared and every stage of both reads one copy of the same spectra: the same response in
    // the same partitions.
    bool sharesResponseWith (const PartitionedConvolution& other) const noexcept;

    // Partitions whose sums (and spectrum) came from a leader since prepare (for tests and benchmarks).
    std::uint64_t getSumsTaken() const noexcept { return sumsTaken; }

private:
    struct Run;

    // A response's spectra, on cache lines (PartitionedConvolution.cpp).
    struct Spectra;
    friend class SpectraRegistry;

    // One stage: partitions of `block` samples, transforms of 2 * block points.
    struct Stage
    {
        int block = 0;
        int partitions = 0;
        std::unique_ptr<fft::RealFft> fft;
        // partitions x block each, scaled by 1 / (2 * block). Never changed once built: engines whose spectra
        // come out the same share one copy (SpectraRegistry).
        std::shared_ptr<const Spectra> spectra;
        inline const float* responseRe() const noexcept;
        inline const float* responseIm() const noexcept;

        struct Channel
        {
            std::vector<float> frame;          // 2 * block: the previous partition, then the current one
            // partitions x block: spectra of past full frames (ring, older ones after newer). Its last slot
            // (spareSlot), which no sum reads, holds the current frame's spectrum until it becomes the newest.
            std::vector<float> historyRe, historyIm;
            std::vector<float> sumRe, sumIm;   // block: the later partitions' sum for the current partition
            std::vector<float> output;         // later stages: block samples to play over the current partition
            std::vector<float> accRe, accIm;   // block each: scratch of a call that leaves its partition unfinished
            int filled = 0;                    // samples of the current partition
            int newest = 0;                    // ring index of the newest full frame
        };
        Channel channels[maxChannels];

        std::vector<float> time; // scratch

        void prepare (const float* response, int length, int blockSize, bool keepOutput);
        void reset() noexcept;
        static void clear (Channel& c) noexcept;
        // The ring slot the next full frame takes: the oldest, which no sum reads (the head sums from the
        // second partition on; a later stage sums after advance).
        int spareSlot (const Channel& c) const noexcept { return (c.newest + partitions - 1) % partitions; }
        float* spectrumRe (Channel& c) const noexcept { return c.historyRe.data() + (size_t) spareSlot (c) * (size_t) block; }
        float* spectrumIm (Channel& c) const noexcept { return c.historyIm.data() + (size_t) spareSlot (c) * (size_t) block; }
        // The spectrum of the channel's frame into its spare slot; when the frame is full, advance makes it the newest.
        void transformFrame (Channel& c) noexcept;
        // For each channel of the run: the sum over partitions from `first` of ring spectra by their
        // responses, into sumRe/Im.
        // A channel's sums taken from another's that formed them from the same frames.
        static void copySums (const Channel& from, Channel& to) noexcept;
        // A channel whose `from` is set copies that channel's sums instead.
        void sumPartitions (const Run& run, int first, const Channel* const* from = nullptr) noexcept;
        void advance (Channel& c) noexcept;
    };

    // One call's channels of one stage, run in step (one, or two that keep one time), and where each reads
    // and writes.
    struct Run
    {
        Stage::Channel* channels[maxChannels] {};
        const float* in[maxChannels] {};
        float* out[maxChannels] {};
        int count = 1;
        int firstChannel = 0;
        // The leader's channel each one follows in this call (-1: none), and the samples before the call
        // known to be the same in both.
        const PartitionedConvolution* leader = nullptr;
        int leaderChannel[maxChannels] { -1, -1 };
        int sameBefore[maxChannels] {};
        int done = 0; // samples of the call played before the current step
    };

    // Each channel's calls, numbered on from a value no other clear of any engine starts from, and what the
    // channel knows of the leader's channel it follows.
    struct Track
    {
        std::uint64_t calls = 0;
        int lastCall = 0;              // samples of the last call
        std::uint64_t leaderCalls = 0; // the leader channel's `calls` after this channel's last call
        // Newest samples known to be the same as the leader channel's while the two keep one time (0: none).
        int sameSamples = 0;
    };
    std::array<Track, maxChannels> tracks;
    std::uint64_t sumsTaken = 0;

    void clearTrack (int channel) noexcept;
    // The channel of this engine that holds channel's state (channel 0 for a mirrored channel 1).
    int heldChannel (int channel) const noexcept { return channel == 1 && secondMirrorsFirst ? 0 : channel; }
    // Before a call: whether channel follows the leader in it; sets r.leaderChannel and r.sameBefore.
    void startFollowing (Run& r, int i, int numSamples) const noexcept;
    // After a call: the channel's track.
    void endCall (const Run& r, int i, int numSamples) noexcept;
    // At a partition of stage k that fills: for each channel of r, the leader's channel whose sum it
    // takes, or null.
    using SumSources = std::array<const Stage::Channel*, maxChannels>;
    SumSources takeSums (const Run& r, int k) noexcept;
    // Every channel of r has had the leader channel's samples for as long as any stage's output reaches
    // back: the call's output is the leader's.
    bool followsWhole (const Run& r) const noexcept;
    // The call played by copying: the leader's output, and of its state what the channels' own would
    // become (full frames' spectra, sums, later stages' outputs); their frames take the input.
    void playFollowing (const Run& r, int numSamples) noexcept;

    bool channelsInStep() const noexcept;
    // Channel 1 then takes channel 0's state, which it mirrored, and plays on its own.
    void separateSecond() noexcept;
    void run (Run head, int numSamples) noexcept;
    void processHead (Run r, int numSamples) noexcept;
    void processLater (int k, Run r, int numSamples) noexcept;
    // A stage's partition loop over one call, in pieces up to the end of the partition being filled: piece (m)
    // plays m samples of each channel of r (from its `filled`, r.in and r.out on), which then move on by m, and
    // filled() runs where a piece fills the partition.
    template <typename Piece, typename Filled>
    static void runPartitions (const Stage& s, Run& r, int numSamples, Piece&& piece, Filled&& filled) noexcept;

    std::array<Stage, 1 + maxLaterStages> stages; // the head first
    int numStages = 1;
    std::vector<float> inputCopy; // one call's input of each channel, for the later stages
    // Each channel's output of its last call (head partition samples): what a follower plays instead once
    // everything that call's output depends on is the same in both.
    std::array<std::vector<float>, maxChannels> played;
    // Since the last clear both channels had the same samples in pairs: channel 1's state is channel 0's and
    // is not kept apart until the two part (a mono source on a stereo bus costs one channel).
    bool secondMirrorsFirst = true;
    int responseLength = 0;
};
} // namespace vandrel
