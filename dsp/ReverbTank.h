#pragma once

#include <memory>

#include "dsp/LinearRamp.h"
#include "dsp/SingleSampleProcess.h"

#include <array>
#include <vector>

namespace ModellingDSP::BrastokDSP
{
// Figure-eight plate network: input state-variable filters, two multi-tap early lines, a predelay, four input
// diffusers and two cross-coupled tank halves (allpass, delay, damping, allpass, delay), the output taken
// from signed taps, then a low-pass / high-pass / tilt-tone chain per side and a wet/dry mix.
// Lengths are seconds x rate (x size inside the tank), every one limited to 0 .. 96,000 samples and every tap
// offset to length - 1. All buffers are allocated by the constructor (about 5.8 MB); processing never
// allocates. Shared by the spring, shimmer and rack reverbs.
class ReverbTank
{
public:
    static constexpr int maxLength = 96000; // samples; 2 s at 48 kHz

    // `emptyLinesNow` false leaves the lines' storage unwritten (it reads as zero): for owners that call
    // reachLines and then updateBlocks before the first sample, so that only the part they reach is ever
    // made resident (the whole is slow to touch for the first time).
    explicit ReverbTank (bool emptyLinesNow = true);

    // [audio thread or while not processing] Prepares the output filters for sampleRate, runs the
    // state-variable filters at four times the rate, clears every buffer (up to the reach) and state, and
    // sets every length, gain and tap from the tables. Call setSize afterwards.
    void updateBlocks();
    // updateBlocks for owners on the host's prepare thread, never the audio thread: the lines are emptied
    // through fillZerosResident (dsp/ResidentZeros.h), which leaves them resident far sooner than writing.
    void prepareBlocks();

    // [while not processing] No line of this tank will be longer than `samples` (at most maxLength): the
    // owner's settings at the prepared rate cannot reach further. updateBlocks then empties only that much
    // of each line.
    void reachLines (int samples) noexcept;

    // updateBlocks without emptying the lines, for owners that empty them in slices with clearLines
    // (all 5.8 MB at once is too much for one block of the audio thread). [audio thread]
    void restartBlocks() noexcept;
    // Empties up to `count` floats of the lines' storage from float `from` on; returns the float after the
    // last one emptied (getLineStorageSize() once all is empty). [audio thread]
    size_t clearLines (size_t from, size_t count) noexcept;
    size_t getLineStorageSize() const noexcept { return storageSize; }
    // Empties the output filters' memories (updateBlocks prepares them and keeps it). [audio thread]
    void clearOutputFilters() noexcept;

    // Gives the size ramp a new target, then designs the input and damping filters from their frequencies.
    void setSmoothedParameter (float sizeSetting);

    // Size control 0 .. 100: ramps the size setting and applies size 0.05 + 0.95 x setting to the tank at once.
    void setSize (float percent);

    // Size factor s: every tank line's length and tap offsets from the tables (left allpass 1 at 0.02 s fs);
    // the allpass 2s and delays restart at index 0, the allpass 1s keep running, no buffer is cleared.
    // [audio thread]
    void resizeTank (float size) noexcept;

    // One sample. With right == nullptr the tank is mono (right input = x) and returns the left output;
    // otherwise *right is replaced by the right output. [audio thread]
    float processSample (float x, float* right) noexcept;

    // processSample (in[i], nullptr) for i < n into out (in and out may be the same array) on two tanks at
    // once, their networks interleaved sample by sample so that the two chains overlap, the output filters
    // run over chunks after them. The same values as the sample calls. [audio thread]
    static void processMonoPair (ReverbTank& a, const float* inA, float* outA,
                                 ReverbTank& b, const float* inB, float* outB, int n) noexcept;

    // processSample (in[i], &r) with a right input r of 0 for i < n, the left output into left[i] and the right
    // into right[i], on two tanks at once as processMonoPair runs them. The same values as the sample calls.
    // [audio thread]
    static void processLeftInputPair (ReverbTank& a, const float* inA, float* leftA, float* rightA, ReverbTank& b,
                                      const float* inB, float* leftB, float* rightB, int n) noexcept;

    // Two tanks in stereo with right inputs of 0, sample by sample, for owners whose next input hangs on the
    // last output: for i < n, input (owner, i, a's, b's) gives both left inputs, the tanks run as
    // processSample, and output (owner, i, a's left, a's right, b's left, b's right) takes their outputs.
    // While the tanks run in step (as processMonoQuad's lanes, tone controls holding still) their networks
    // run as the lanes of one vector network, each lane doing its tank's sums in the same order; otherwise
    // this runs nothing and returns false. [audio thread]
    using PairInput = void (*) (void* owner, int i, float& inA, float& inB) noexcept;
    using PairOutput = void (*) (void* owner, int i, float leftA, float rightA, float leftB, float rightB) noexcept;
    static bool processStereoPairInStep (ReverbTank& a, ReverbTank& b, int n, void* owner, PairInput input,
                                         PairOutput output) noexcept;

    // processMonoPair on four tanks. While their lines run in step (the same lengths, indices and taps, as
    // tanks set up and played alike do) and none has early reflections, the four networks run as the lanes
    // of one vector network, each lane doing its tank's sums in the same order; otherwise as two pairs.
    // [audio thread]
    static void processMonoQuad (const std::array<ReverbTank*, 4>& tanks, const std::array<const float*, 4>& in,
                                 const std::array<float*, 4>& out, int n) noexcept;

    // Asks for the cache lines the next m samples of the network read and write (the early lines' taps while
    // early reflections play). Between host blocks the lines' memory goes cold; asking for every line at
    // once lets the misses overlap instead of stalling the network one by one. [audio thread]
    void prefetchMono (int m) const noexcept;

    // The network's steps, for owners that run their own per-sample order over the tank. [audio thread]
    // Decay diffusion 2 from the decay, and both diffusion gains into the tank's allpasses.
    void applyDiffusionGains() noexcept;
    // Predelay and the four input diffusers (the cross term after the second) over the mono input.
    float diffuse (float monoInput) noexcept;
    // Both tank halves from the diffused input and the previous sample's feedback values, which they renew.
    void runHalves (float diffused) noexcept;
    // The signed tap sums of the tank halves: the left and right plate outputs, before the output filters.
    float plateLeft() const noexcept;
    float plateRight() const noexcept;

    // Output chain settings for both sides.
    void setLowPassCutoff (float hz);
    void setHighPassCutoff (float hz);
    void setTone (float tone0to1);

    // Parameters, plain fields read on the next sample (lengths and filters on updateBlocks / setSize).
    float sampleRate = 44100.0f;
    float tankFilterFrequency = 19000.0f;  // Hz, damping filters
    float decayDiffusion1 = 0.4f;          // gain of both allpass 1
    float decayDiffusion2 = 0.5f;          // clamp (decay + 0.15, 0.25, 0.5), recomputed every sample
    float inputFilterFrequency = 18000.0f; // Hz
    float predelay = 0.0f;                 // seconds
    float decay = 0.25f;                   // feedback between the halves
    float outputGain = 1.0f;
    float mix = 1.0f;                      // wet share
    float sizeFactor = 0.4f;
    float earlyLevel = 0.0f;
    float crossTerm = 0.0f;
    float earlySize = 1.0f;
    float separation = 1.0f;               // outputs cross-mixed with 1 - separation
    float leftFeedback = 0.0f, rightFeedback = 0.0f;
    float lastWetLeft = 0.0f, lastWetRight = 0.0f;
    LinearRamp sizeRamp;                   // size setting; steps per ramp set by the owner
    bool sizeRampEnabled = false;

    // Output filters: first element left, last right.
    StereoProcessor<OnePoleLP> lowPass;
    std::array<OnePoleHP, 2> highPass;
    std::array<SimpleToneControl, 2> tone;

    // One line of the network: a delay or an allpass over a fixed slice of the shared storage.
    struct Line
    {
        float* buffer = nullptr;
        int length = 0;
        float gain = 0.0f;
        int index = 0;
        // Tap offsets from index (0 .. length - 1, set while index is 0): a tap reads index + offset, wrapped,
        // which is where a counter started at the offset and wrapped with index would be.
        std::array<int, 7> taps {};

        float delay (float u) noexcept
        {
            const float out = buffer[index];
            buffer[index] = u;
            advance();
            return out;
        }

        float allpass (float u) noexcept
        {
            const float v = buffer[index] - gain * u;
            buffer[index] = u + gain * v;
            advance();
            return v;
        }

        // Asks for the cache lines of the next m samples from the index on and from each of the first
        // numTaps taps on. [audio thread]
        void prefetch (int m, int numTaps) const noexcept
        {
            auto ahead = [&] (int from)
            {
                for (int k = 0; k < m + 16; k += 16)
                {
                    int i = from + k;
                    i = i >= length ? i - length : i;
                    __builtin_prefetch (buffer + (i < length ? i : 0), 1);
                }
            };
            ahead (index);
            for (int k = 0; k < numTaps; ++k)
            {
                const int t = index + taps[(size_t) k];
                ahead (t >= length ? t - length : t);
            }
        }

        float tap (int k) const noexcept
        {
            const int t = index + taps[(size_t) k];
            return buffer[t >= length ? t - length : t];
        }

        void advance() noexcept
        {
            if (++index >= length)
                index = 0;
        }
    };

    // Chamberlin state-variable filter run four times per sample; its low output is used.
    struct StateVariable
    {
        float rate4 = 4.0f * 44100.0f;
        float frequency = 1000.0f;
        float q = 2.0f;
        float c = 0.0f;
        float low = 0.0f, high = 0.0f, band = 0.0f, notch = 0.0f;

        void design() noexcept;
        void clear() noexcept { low = high = band = notch = 0.0f; }

        float process (float u) noexcept
        {
            for (int i = 0; i < 4; ++i)
            {
                low = low + c * band + 1e-25f; // the offset keeps the states out of denormals
                high = u - low - q * band;
                band = band + c * high;
            }
            notch = high + low;
            return low;
        }
    };

    StateVariable inputFilter1, inputFilter2, leftDamping, rightDamping;
    Line early1, early2, predelayLine, diffuser1, diffuser2, diffuser3, diffuser4;
    Line leftAllpass1, leftDelay1, leftAllpass2, leftDelay2;
    Line rightAllpass1, rightDelay1, rightAllpass2, rightDelay2;

    // Length in samples of seconds x rate, limited to 0 .. maxLength.
    static int lengthOf (float samples) noexcept;

private:
    // Hands each line's reached part (all of the storage when the reach is the whole) to `empty (from, count)`.
    template <typename Empty>
    void emptyReachedLines (Empty&& empty);

    static constexpr int monoChunk = 64;
    // The block pass in pieces: whether the input filters run as twins this chunk, one sample of the network
    // into the plate sums, and the output filters and mix over the chunk.
    bool twinInputFilters() const noexcept;
    bool runsInStepWith (const ReverbTank& other) const noexcept;
    void networkMono (float x, float xr, bool twin, float& leftSum, float& rightSum) noexcept;
    void finishMono (bool twin, const float* dry, float* leftSum, float* rightSum, float* out, int m) noexcept;
    // finishMono for stereo inputs: both outputs, outRight's from the right dry input.
    void finishChunk (bool twin, const float* dryLeft, const float* dryRight, float* leftSum, float* rightSum, float* outLeft,
                      float* outRight, int m) noexcept;
    // The chunk loop of two tanks: processMonoPair's (outRight null), or processLeftInputPair's (leftInputOnly,
    // the right inputs 0). Both networks run interleaved sample by sample, the output filters over the chunk.
    template <bool leftInputOnly>
    static void runPairInChunks (ReverbTank& a, const float* inA, float* outA, float* outRightA, ReverbTank& b, const float* inB,
                                 float* outB, float* outRightB, int n) noexcept;

    void applySize (float size) noexcept;
    void setLine (Line& line, float lengthSamples, std::initializer_list<float> tapSamples) noexcept;

    // Fresh zero pages from the system (not the heap, whose reused memory would have to be written): a
    // page becomes resident when it is first written.
    struct UnmapStorage
    {
        size_t bytes = 0;
        void operator() (float* p) const noexcept;
    };
    const size_t storageSize;
    std::unique_ptr<float[], UnmapStorage> storage;
    int reach = maxLength;  // samples of each line that updateBlocks empties
};

inline void ReverbTank::applyDiffusionGains() noexcept
{
    decayDiffusion2 = juce::jlimit (0.25f, 0.5f, decay + 0.15f);
    leftAllpass2.gain = rightAllpass2.gain = decayDiffusion2;
    leftAllpass1.gain = rightAllpass1.gain = decayDiffusion1;
}

inline float ReverbTank::diffuse (float monoInput) noexcept
{
    const float p = predelayLine.delay (monoInput);
    const float d1 = diffuser1.allpass (p);
    float d2 = diffuser2.allpass (d1);
    d2 = d2 + crossTerm * d1 * d2;
    return diffuser4.allpass (diffuser3.allpass (d2));
}

inline void ReverbTank::runHalves (float d) noexcept
{
    const float l = leftDelay2.delay (leftAllpass2.allpass (leftDamping.process (leftDelay1.delay (leftAllpass1.allpass (d + rightFeedback)))));
    const float r = rightDelay2.delay (rightAllpass2.allpass (rightDamping.process (rightDelay1.delay (rightAllpass1.allpass (d + leftFeedback)))));
    leftFeedback = l * decay;
    rightFeedback = r * decay;
}

inline float ReverbTank::plateLeft() const noexcept
{
    return 0.6f * (rightDelay1.tap (1) + rightDelay1.tap (0) + rightDelay2.tap (0) - rightAllpass2.tap (0)
                   - leftDelay1.tap (0) - leftAllpass2.tap (0) - leftDelay2.tap (0));
}

inline float ReverbTank::plateRight() const noexcept
{
    return 0.6f * (leftDelay1.tap (2) + leftDelay1.tap (1) + leftDelay2.tap (1) - leftAllpass2.tap (1)
                   - rightDelay1.tap (2) - rightAllpass2.tap (1) - rightDelay2.tap (1));
}
} // namespace ModellingDSP::BrastokDSP
