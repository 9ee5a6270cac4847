#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace ModellingDSP::BrastokDSP
{
// Raises a block to 2, 4, 8 or 16 times its rate and brings it back through a cascade of 2x polyphase IIR
// half-band stages (first-order all-pass sections, two paths). The two paths of both channels of a stereo
// pair run together in one vector. The first stage is steep (13 coefficients,
// transition width 0.01); every later stage works on an already band-limited signal and needs only 4.
//
// All memory is sized in prepare. [audio thread] upsample/downsample/reset never allocate as long as the
// block is no longer than the prepared maximum; callers split longer host blocks into chunks.
class HalfBandOversampler
{
public:
    static constexpr int numFirstStageCoefficients = 13;
    static constexpr int numLaterStageCoefficients = 4;
    static constexpr int maxStages = 4;

    HalfBandOversampler() = default;

    // factor 2, 4, 8 or 16 (other values are taken to the nearest power of two in that range).
    // Allocates unless already prepared for this factor and channel count with room for maxBlockSize host
    // samples, in which case it only clears states and buffers.
    void prepare (int factor, int numChannels, int maxBlockSize);

    // Sets the host-rate length of the next block. Grows the stage buffers (allocation) when numSamples
    // exceeds the capacity: only prepare and non-realtime callers do that.
    void ensureCapacity (int numSamples);

    // Clears filter states and stage buffers. [audio thread] no allocation.
    void reset() noexcept;

    // Reads current-length samples of each channel (up to the prepared channel count) from the block's start
    // and fills the last-stage buffers with current length x factor samples per channel. [audio thread]
    void upsample (const juce::dsp::AudioBlock<float>& block) noexcept;

    // Writes current-length host-rate samples of channels 0 .. numDestinations - 1, computed from their
    // last-stage buffers; channels run in pairs (a null destination still advances its channel's state, its
    // output dropped). Channels from numDestinations on and beyond those of the last upsample keep their
    // state. [audio thread]
    void downsample (float* const* destinations, int numDestinations) noexcept;

    // One all-pass coefficient of an elliptic half-band design (index from 0, order n, transition
    // parameter k, series parameter q).
    static double designCoefficient (int index, int order, double k, double q);

    // Delay of the up- and down-sampling round trip at low frequencies, in host-rate samples (fractional: the
    // all-pass paths have a frequency-dependent delay). 0 before prepare.
    double getLatencyInSamples() const noexcept;

    bool isPrepared() const noexcept { return prepared; }
    int getFactor() const noexcept { return factor; }
    int getStageCount() const noexcept { return stageCount; }
    int getCapacity() const noexcept { return capacity; }
    int getCurrentLength() const noexcept { return currentLength; }
    // Channels of the last upsampled block (at most the prepared count).
    int getNumChannels() const noexcept { return numActiveChannels; }
    int getNumPreparedChannels() const noexcept { return numChannels; }
    int getOversampledLength() const noexcept { return currentLength << stageCount; }
    // Start of each channel's last-stage buffer: the channels of the oversampled block.
    float* const* getChannelPointers() noexcept { return channelPointers.data(); }

    const std::array<double, numFirstStageCoefficients + numLaterStageCoefficients>& getCoefficients() const noexcept
    {
        return coefficients;
    }

private:
    // The sections of one 2x stage for a pair of channels and one direction, run side by side in four lanes:
    // path A of the first channel, path B of the first, path A of the second, path B of the second. Lane
    // pair k holds section 2k (path A) and 2k + 1 (path B); an odd last section runs path A only.
    // y = a (v - y1) + x1 per section, in every lane.
    template <int N>
    struct PairChain
    {
        static constexpr int numPairs = (N + 1) / 2;
        alignas (16) float a[numPairs][4] {}, x1[numPairs][4] {}, y1[numPairs][4] {};

        void setCoefficients (const double* c) noexcept;
        void clear() noexcept;
        // Takes the second channel's lanes of the state from `earlier`: a pair run with its first channel
        // only leaves the second's state as it was.
        void keepSecondChannel (const PairChain& earlier) noexcept;
        // One input sample of each channel to two output samples of each (path A first).
        void up (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;
        // Two input samples of each channel (the earlier first) to one output sample of each.
        void down (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;
    };

    using FirstStage = PairChain<numFirstStageCoefficients>;
    using LaterStage = PairChain<numLaterStageCoefficients>;

    float* buffer (int channel, int stage) noexcept { return buffers[(size_t) (channel * stageCount + stage)].data(); }

    int stageCount = 0;
    bool prepared = false;
    int capacity = 0;
    int currentLength = 0;
    int numChannels = 0;
    int numActiveChannels = 0;
    int factor = 0;
    std::vector<float*> channelPointers;
    bool coefficientsDesigned = false;
    std::array<double, numFirstStageCoefficients + numLaterStageCoefficients> coefficients {};
    int numPairs() const noexcept { return (numChannels + 1) / 2; }
    // Runs `run` over one pair's chains of one direction; a pair without its second channel this time gets
    // that channel's state back afterwards.
    template <typename Run>
    void runPair (FirstStage& first, LaterStage* later, bool pair, Run&& run) noexcept;

    std::vector<FirstStage> firstUp, firstDown; // per channel pair
    std::vector<LaterStage> laterUp, laterDown; // pair p, later stage s at p x (stageCount - 1) + s - 1
    std::vector<std::vector<float>> buffers;    // channel c, stage s at c x stageCount + s
    std::vector<float> spare;                   // the absent second channel of a pair, per stage length
};
} // namespace ModellingDSP::BrastokDSP
