#pragma once

#include "dsp/ConsoleEQ.h"
#include "dsp/LinearRamp.h"
#include "dsp/OnePoleSection.h"
#include "dsp/SingleSampleProcess.h"

#include <array>

namespace ModellingDSP::BrastokDSP
{
// The tube of one channel of the console tube channel: a ramped drive, two inverting triode halves with
// grid-current compression, a grid-filter bias shift and asymmetric clipping (triodeHalf), a DC blocker
// (the clipping's asymmetry makes DC), a fixed tanh limiter (unity small-signal gain), and the drive divided
// out again so that the level does not follow the drive. A plain record: TubeChannel sets its fields.
struct TubeStage
{
    TubeStage();

    // One sample. A drive of 0 gives 0 (silence, no division).
    float processSample (float x) noexcept;
    // The same over a block in place, in passes over chunks of it: only the filters' and ramps' steps run
    // sample by sample; the triode clips' tanh and the output tanh are tanhFloat's (within 1.5 float steps of std::tanh).
    void process (float* samples, int length) noexcept;
    // process on two stages (the channels of a stereo block) in one loop, so their serial steps overlap;
    // each stage's samples to the bit as its own process.
    static void processPair (TubeStage& left, float* leftSamples, TubeStage& right, float* rightSamples, int length) noexcept;
    // Triode half 0 (grid filter 1) or 1 (grid filter 2).
    float triode (int half, float x) noexcept;

    // Grid filters from their design cutoffs, the DC blocker (state cleared), the ramps' length
    // floor (rate x 0.02f) with every ramp on its target.
    void prepare (float rate) noexcept;

    bool smoothBias = false;     // grid and bias from their ramps (advanced once per triode half)
    float dcOff1Cutoff = 10.0f;  // Hz: design cutoff of grid filter 1
    float dcOff2Cutoff = 5.0f;   // Hz: design cutoff of grid filter 2
    float sampleRate = 44100.0f;
    LinearRamp gridRamp, biasRamp, gainRamp;
    float bias = 0.02f;          // bias shift per unit of negative grid-filter output
    float grid = 1.5f;           // grid threshold: compression and the soft clip start here
    float tubegain = 1.0f;       // slope of the negative soft clip
    float tanhOfTubegain;        // kept with tubegain
    float clippos = 8.0f;        // positive clip level
    float clipneg = -1.5f;       // negative clip level
    OnePoleSection gridFilter1, gridFilter2;
    DCBlocker dcBlocker;

private:
    // The drive (returned in gain) and both triode halves through the DC blocker: what the output tanh takes.
    float drive (float x, float& gain) noexcept;
    static float output (float gain, float saturated) noexcept;
    static constexpr int chunk = 64; // samples a pass of the block path

    // process on N stages (one a channel) side by side: each stage's arithmetic as its own process.
    template <int N>
    static void processLanes (TubeStage* const* stages, float* const* samples, int length) noexcept;
    // Triode half 0 or 1 of every lane over n samples in place, with each sample's grid and bias shift.
    template <int N>
    static void halfPass (TubeStage* const* stages, int half, float (*v)[chunk], int n, const float (*grids)[2][chunk],
                          const float (*shifts)[2][chunk]) noexcept;
};

// A stereo tube stage between a pre-emphasis equaliser and its mirror: every band gain set on inputEQ is set
// with the opposite sign on outputEQ, so the equalisers shape what the tube does to the signal, not the
// plain response. Block flow: inputEQ, the tubes (channel 0 through stages[0], channel 1 through
// stages[1]; a mono block through stages[0] only), outputEQ.
//
// Owners voice it by name in their constructors and drive their knobs by Setting, which builds and compares
// no string. Settings take effect at once, except "gain" (the drive, in dB, over the 0.02 s ramp) and, with
// "smoothBias" on, "grid" and "bias" (over half that ramp: their ramps advance twice per sample).
//
// [audio thread] prepare, process and setParameter are allocation-free; they must not overlap each other.
class TubeChannel
{
public:
    enum class Setting
    {
        B1Freq, B2Freq, B3Freq, HSFreq,  // Hz, both equalisers
        B1Q, B2Q, B3Q, HSQ,              // both equalisers
        B1Gain, B2Gain, B3Gain, HSGain,  // dB: + on inputEQ, - on outputEQ
        bias,
        grid,
        tubegain,
        clippos,
        clipneg,
        smoothBias,                      // on for exactly 1
        dcOff1,                          // Hz, limited to 20000
        dcOff2,
        dcBlock,                         // DC-blocker time factor; clears the blocker
        gain,                            // drive in dB; -100 or below is 0
    };
    static constexpr const char* settingNames[] = {
        "B1Freq", "B2Freq", "B3Freq", "HSFreq", "B1Q",   "B2Q",     "B3Q",      "HSQ",
        "B1Gain", "B2Gain", "B3Gain", "HSGain", "bias",  "grid",    "tubegain", "clippos",
        "clipneg", "smoothBias", "dcOff1", "dcOff2", "dcBlock", "gain",
    };
    static_assert (std::size (settingNames) == (size_t) Setting::gain + 1);

    TubeChannel();

    // Only the prepared rate is used: every band filter is redesigned (states kept), and each stage is
    // prepared (TubeStage::prepare). Settings made by name or Setting are kept, the grid-filter cutoffs too.
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;

    // By name, for voicing: an exact, case-sensitive match of settingNames; other names change nothing.
    void setParameter (const juce::String& name, float value) noexcept;
    // By setting, for knob paths on the audio thread.
    void setParameter (Setting setting, float value) noexcept;

    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    ConsoleEQ inputEQ, outputEQ;
    float sampleRate = 44100.0f;
    std::array<TubeStage, 2> stages;
};
} // namespace ModellingDSP::BrastokDSP
