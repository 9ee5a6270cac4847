#pragma once

#include "dsp/BiquadSections.h"
#include "dsp/LinearRamp.h"
#include "dsp/ReverbTank.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace ModellingDSP::BrastokDSP
{
// Narrow band-pass whose centre follows the level of a side signal: base frequency below the threshold,
// rising towards depth x 24020 Hz at full scale (limited to 0.45 x rate, where the filter is stable).
// The section is redesigned once every 128 samples.
struct EnvelopeBandPass
{
    bool operator== (const EnvelopeBandPass&) const = default;

    float updatePeriod = 128.0f; // samples
    int counter = 0;
    float q = 151.91f;
    float baseFrequency = 1000.0f; // Hz
    float threshold = -30.7f;      // dB
    float depth = 1.0f;
    float sampleRate = 44100.0f;
    float attackMs = 111.77f, releaseMs = 308.45f;
    LinearRamp centre;             // Hz, stepped once per update
    float envelope = 0.0f;         // peak follower state (linear level)
    float expFactor = 0.0f, attackCoefficient = 0.0f, releaseCoefficient = 0.0f;
    BiquadSection section;

    void prepare (float fs, float base, float depthToUse);
    // Defined in SpringReverb.cpp, the one source that runs it.
    inline auto process (float x, float side) noexcept;
    float getCentreFrequency() const noexcept { return centre.getCurrent(); }

private:
    void update (float side) noexcept;
};

// Delay of a fixed number of samples (ms at 44.1 kHz at every host rate) with feedback, an optional output
// biquad and dry/wet gains used by the owner.
struct SpringDelay
{
    explicit SpringDelay (float ms) : delayMs (ms) {}

    bool operator== (const SpringDelay&) const = default;

    float filterFrequency = 22000.0f; // Hz
    int filterType = 0;
    float filterGainDb = 0.0f;
    float filterQ = 0.70710678f;
    bool filterEnabled = false;
    BiquadSection section;
    float lastOutput = 0.0f;
    float feedback = 0.0f;
    float wet = 1.0f, dry = 1.0f;
    float ownSampleRate = 44100.0f;
    int delaySamples = 0;
    float delayMs = 0.0f;
    std::vector<float> line; // a power of two above delaySamples
    int writeIndex = 0;

    // Allocates and empties the line: not on the audio thread.
    void prepare (float hostRate);

    // Takes u and returns u delaySamples samples ago (through the filter when enabled).
    // Defined in SpringReverb.cpp, the one source that runs it.
    inline auto process (float u) noexcept;
};

// Every value of a spring reverb channel but its tanks: what two channels compare and hand over to run in
// step (the tanks are too large for either).
struct SpringChannelState
{
    bool operator== (const SpringChannelState&) const = default;

    std::array<float, 19> p { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.4f, 1.0f, 0.5f, 473.98f, 2755.2f,
                              0.06f, 1.0f, 1.0f, 1.0f, 1.0f, 0.6f, 62.21f, 40.0f, 40.0f };
    float sampleRate = 44100.0f;
    EnvelopeBandPass bandPass1, bandPass2;
    BiquadSection b1, b2, b3, b4, b5;
    SpringDelay d1 { 50.0f }, d2 { 66.6f }, d3 { 87.9f }, d4 { 68.4f };
};

// One channel of the spring reverb: four spring delays, two envelope band-passes, five fixed biquads and
// two plate tanks. About 12 MB (the tanks' buffers).
class SpringReverbChannel : public SpringChannelState
{
public:
    SpringReverbChannel();

    // Allocates (delay lines): not on the audio thread. `emptyLines` false leaves the tanks' lines as they
    // are, for owners that know them empty (nothing has played since construction).
    void prepare (float sampleRate, bool emptyLines = true);
    // One sample in three stages, which only pass values forwards and keep their own states, so that owners
    // can run each stage over a block (and both channels in one loop): inputStep, the detectors (following
    // side), the first spring lines and filters into t and tank A's input; then the tanks (tank A on that
    // input, tank B on x); outputStep, the late lines and the output filter; shape, the output shaper over
    // n <= maxChunk samples in place.
    void inputStep (float x, float side, float& t, float& tankInput) noexcept;
    float outputStep (float x, float t, float tankOutA, float tankOutB) noexcept;
    void shape (float* z, int n) const noexcept;

    // Everything but the tanks (SpringChannelState) as the other channel's, delay lines included. Not for the
    // audio thread while the lines are long: it compares them whole.
    bool sameStateAs (const SpringReverbChannel& other) const noexcept
    {
        return static_cast<const SpringChannelState&> (*this) == static_cast<const SpringChannelState&> (other);
    }
    // The settings owners write (p and the spring delays' gains) as the other channel's. [audio thread]
    bool sameSettingsAs (const SpringReverbChannel& other) const noexcept
    {
        return ownerSettings() == other.ownerSettings();
    }
    // Everything but the tanks and the settings owners write from the other channel, into lines of the same
    // length. [audio thread] No allocation: both channels are prepared at one rate.
    void takeStateOf (const SpringReverbChannel& other) noexcept;

    static constexpr int maxChunk = 64;

    ReverbTank tankA, tankB;

private:
    // p and each spring delay's feedback, wet and dry gains.
    struct OwnerSettings
    {
        bool operator== (const OwnerSettings&) const = default;

        std::array<float, 19> p;
        std::array<std::array<float, 3>, 4> delayGains;
    };
    OwnerSettings ownerSettings() const noexcept;
    void setOwnerSettings (const OwnerSettings& settings) noexcept;
};

// Stereo spring reverb: a peak compressor in front, one SpringReverbChannel per channel, dry/wet mix.
// Built with fifteen numbers p1..p15 (the model's spring settings).
class SpringReverb
{
public:
    explicit SpringReverb (const std::array<float, 15>& settings);

    // [host's preparing thread] Allocates.
    void prepare (double sampleRate, int numChannels);

    // [audio thread] In place over channel 0, and channel 1 when present. The band-pass envelopes follow
    // the side block's sample of the same channel when one is given, else the block's own input. While
    // channel 1 follows channel 0 (see secondFollowsFirst), one signal on both runs channel 0's own stages
    // alone and channel 1 plays its output.
    void process (const juce::dsp::AudioBlock<float>& block,
                  const juce::dsp::AudioBlock<const float>* side = nullptr) noexcept;

    juce::dsp::Compressor<float> compressor;
    float dryGain = 1.0f;
    float wetGain = 0.0f;
    float sampleRate = 44100.0f;
    std::array<SpringReverbChannel, 2> channels;

private:
    // The side signal of each channel the same and the block's samples too.
    static bool sameInputs (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<const float>* side) noexcept;

    // Channel 1 plays what channel 0 plays: set where the two are found alike outside their tanks (at
    // construction and prepare), kept while both take one signal with the same settings. Meanwhile channel
    // 1's own stages stand still (its tanks and compressor envelope still run) and take channel 0's state
    // when the two part.
    bool secondFollowsFirst = true;
};
} // namespace ModellingDSP::BrastokDSP
