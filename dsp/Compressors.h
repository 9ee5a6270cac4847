#pragma once

#include "dsp/JuceIncludes.h"
#include "dsp/Filter.h"
#include "dsp/Gates.h"
#include "dsp/LinearRamp.h"

namespace ModellingDSP::BrastokDSP
{
// 20 log10 v floored at -100 dB (v <= 0 gives -100).
inline float levelToDb (float v) noexcept { return v > 0.0f ? std::max (20.0f * std::log10 (v), -100.0f) : -100.0f; }
// 10^(dB / 20); -100 dB or less is silence.
inline float dbToGain (float dB) noexcept { return dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f; }
inline double dbToGain (double dB) noexcept { return dB > -100.0 ? std::pow (10.0, dB / 20.0) : 0.0; }

// What the compressors share: the soft-knee static curve, the side-chain low-pass, the time-constant
// shapes and the double-precision gain-reduction smoother. Gains and levels in dB, times in ms unless named.
struct CompressorCore
{
    static constexpr float shapeK[3] = { -2.0f, -1.0f, -0.43533394f };  // follower numerators, shape 0..2
    static constexpr double shapeK2[3] = { -1.5, -1.0, -0.43533394 };   // smoother numerators, shape 0..2

    CompressorCore();

    // Gain change in dB (0 or negative) for a level in dB: 0 below the knee, a quadratic across it,
    // slope x (level - threshold) above.
    float staticCurve (float levelDb) const noexcept
    {
        const float d = levelDb - threshold;
        if (d <= -kneeHalfWidth)
            return 0.0f;
        if (d <= kneeHalfWidth)
            return slope * (d + kneeHalfWidth) * (d + kneeHalfWidth) / (2.0f * kneeWidth);
        return slope * d;
    }

    // Ratio (magnitude); from 23.9 on it is limited to 24 and the slope runs on to -1.05 (positive) or
    // steeper (negativeEntry). Nothing is recomputed when the ratio and its sign are the stored ones.
    void setRatio (float r, bool negativeEntry) noexcept;
    void setKneeWidth (float width) noexcept;
    // Sets the follower's attack and, when the time moved, the smoother's.
    void setAttack (EnvelopeFollower& follower, float ms) noexcept;
    void setRelease (EnvelopeFollower& follower, float ms) noexcept;
    // Time-constant shape 0, 1 or 2: the follower's K and the smoother's K2; both recomputed from their times.
    void setTimeShape (EnvelopeFollower& follower, float shape) noexcept;

    // The follower's detector run on the side-chain sample without its envelope (RMS state advances).
    static float detectLevel (EnvelopeFollower& follower, float s) noexcept;
    float sideChain (float s) noexcept;

    // Mode-1 smoother: attack while more reduction is coming, else release. Returns the smoothed dB.
    double smoothAttackRelease (double gr) noexcept;
    // Mode-2 smoother: a release peak hold followed by the attack smoother ("smooth decoupled").
    double smoothDecoupled (double gr) noexcept;

    // Rates, smoother coefficients and states; clears the side-chain filter's state (its design stays).
    void prepare (float rate) noexcept;

    double attackSeconds = 0.0001, attackCoefficient = 0.0, releaseSeconds = 0.05, releaseCoefficient = 0.0;
    double y1 = 0.0, y2 = 0.0;
    double sampleRateD = 44100.0;
    double K2 = -1.0;
    float timeShape = -1.0f; // last shape set (read back only)
    float threshold = 0.0f;
    float ratio = 24.0f;
    bool ratioNegative = false; // the sign of the last entry
    float kneeWidth = 8.9f, kneeHalfWidth = 4.45f;
    float slope = -1.05f;
    Filter sideChainFilter;
    float sampleRate = 44100.0f;
    float sideChainValue = 0.0f; // above 22 the detector input passes the side-chain filter
    int mode = 1;
};

template <>
inline constexpr bool holdsOnlyValues<CompressorCore> = valuesOnly<double, float, bool, Filter, int>;

// AnalogCompressor's parameters (its setParameter and getParameter take only these names).
enum class CompressorParam : int
{
    threshold = 0, ratio = 1, attack = 2, release = 3, hold = 4, kneeWidth = 5, mode = 6, timeShape = 7,
    detector = 8, sideChain = 9
};

// Soft-knee compressor with three detector topologies: mode 0 the envelope follower, mode 1 the
// attack/release smoother on the gain reduction, mode 2 the decoupled smoother; other modes pass.
// Parameters: 0 threshold dB, 1 ratio, 2 attack ms, 3 release ms, 4 hold ms, 5 knee width dB, 6 mode,
// 7 time-constant shape 0..2, 8 detector (0/1 abs, 2 RMS, other signed), 9 side-chain value: above 22 the
// detector hears the input through an 80 Hz low shelf (Q 0.69) of that many dB, so bass weighs more.
class AnalogCompressor : public NamedParameters<CompressorParam>
{
public:
    AnalogCompressor();

    void prepare (float sampleRate) override;
    float processSample (float x) override;
    void setNumberedParameter (int index, float value) override;
    float getNumberedParameter (int index) const override;

    float getGainReduction() const noexcept { return gainReduction; }
    float getSlope() const noexcept { return core.slope; }
    const CompressorCore& getCore() const noexcept { return core; }
    const EnvelopeFollower& getFollower() const noexcept { return follower; }

private:
    void designSideChainShelf() noexcept;

    float gainReduction = 0.0f; // 1 - the last gain
    EnvelopeFollower follower;
    CompressorCore core;
};

// The output stage of the bass-capable amp channels: two framework compressors in series, a ramped output
// gain and a hard clip to -1..+1. Owners set the stages and the gain ramp, then prepare.
class OutputLimiter
{
public:
    struct StageSettings
    {
        float thresholdDb = 0.0f, ratio = 1.0f, attackMs = 1.0f, releaseMs = 100.0f;
    };

    // stage 0 or 1; stores the settings (readable through getStage) and hands them to the compressor.
    void setStage (int stage, const StageSettings& settings) noexcept;
    const StageSettings& getStage (int stage) const noexcept { return settings[stage == 0 ? 0 : 1]; }

    // [message thread] Sizes both stages' envelope storage; the gain ramp keeps its length.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Ramp length in samples for output-gain changes (0: changes apply at once).
    void setGainRampLength (int samples) noexcept { outputGain.reset (samples); }
    // Linear output gain; ramps when a ramp length is set.
    void setOutputGain (float gain) noexcept { outputGain.setTarget (gain); }
    float getOutputGainTarget() const noexcept { return outputGain.getTarget(); }

    // [audio thread] Leaves a bypassed context untouched; otherwise every output sample ends in -1..+1
    // (a non-finite sample becomes 0 or the rail).
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

private:
    juce::dsp::Compressor<float> stage1, stage2;
    LinearRamp outputGain;
    StageSettings settings[2];
};

// A stereo pair of saturator states whose blend between a biased and a plain tanh curve follows a level
// or transient detector, with an optional feedback of the blend into the detectors. Owners voice it by
// name and move it from knobs by Setting; process runs the pair over a block (the mixing units run it at
// their oversampled rate and prepare it there).
class DynamicsShaper
{
public:
    struct ChannelState
    {
        float sampleRate = 44100.0f;
        float attackMs = 20.0f, releaseMs = 200.0f;
        float attack = std::exp (-1.0f / (0.020f * 44100.0f));
        float release = std::exp (-1.0f / (0.200f * 44100.0f));
        float levelEnvelope = 0.0f;
        float transientEnvelope = 0.0f;
        float shapedBlend = 0.0f;
        float gain = 4.0f;           // "gain": drive k of both curves
        float gainTanh = std::tanh (4.0f); // tanh (gain), the curves' normalisation, kept with the gain
        float bias = 0.08f;          // "bias"
        float blendExponent = 1.0f;  // 1 / "mixShape"
        float lastTrigger = 0.0f;
        bool transientMode = false;  // "isTransient"
        float transientMultiplier = 1.0f;
        float feedback = 0.0f;
        float feedbackGain = 0.0f;
        bool feedbackBiasOn = false;
        float feedbackBias = 0.0f;
        LinearRamp altGain;          // "altGain": gain before the curves, divided out after them
        // 80 Hz one-pole (3 fs form) smoothing the blend for the feedback path.
        float fbA = (3.0f * 44100.0f - 502.65485f) / (3.0f * 44100.0f + 502.65485f);
        float fbB = 502.65485f / (3.0f * 44100.0f + 502.65485f);
        float fbOutput = 0.0f, fbState = 0.0f;

        ChannelState();
    };

    // The settings, in the order of their names below.
    enum class Setting
    {
        attack,              // ms
        release,             // ms
        gain,                // drive of both curves
        bias,
        mixShape,            // stored as its inverse, the blend exponent
        isTransient,         // on for exactly 1
        isTransientMultiply,
        feedbackGain,
        feedbackBiasEnabled, // on for exactly 1
        feedbackBias,
        altGain,             // ramped drive before the curves
    };
    static constexpr const char* settingNames[] = { "attack", "release", "gain", "bias", "mixShape", "isTransient",
                                                    "isTransientMultiply", "feedbackGain", "feedbackBiasEnabled",
                                                    "feedbackBias", "altGain" };

    DynamicsShaper();

    // Sets the rate of both states: attack, release and the feedback low-pass follow it; the altGain ramp
    // becomes floor(0.02 x rate) samples long and lands on its target. Envelopes and feedback are kept.
    void prepare (double sampleRate) noexcept;

    // By name, for voicing at construction: an exact, case-sensitive match of settingNames; other names
    // change nothing.
    static void setParameter (ChannelState& state, const juce::String& name, float value) noexcept;
    // Both states.
    void setParameter (const juce::String& name, float value) noexcept;

    // By setting, for knob paths on the audio thread (no string is built or compared).
    static void setParameter (ChannelState& state, Setting setting, float value) noexcept;
    void setParameter (Setting setting, float value) noexcept;

    static float processSample (ChannelState& state, float x) noexcept;

private:
    // What one sample's curves need, from the serial part of a step (envelopes, blend, feedback).
    struct Step
    {
        float g, y, beta, blend;
    };
    static Step advance (ChannelState& state, float x) noexcept;
    // The output from the step and the three curves tanh (k (y + beta)), tanh (k beta) and tanh (k y).
    static float shapeOutput (const ChannelState& state, float x, const Step& step, float biasedCurve, float biasCurve,
                              float plainCurve) noexcept;
    // Up to `piece` samples of one channel: the steps in order, then the curves of all of them at once.
    static void processPiece (ChannelState& state, float* samples, int length) noexcept;
    // processPiece on both channels, their steps interleaved.
    static void processPiecePair (ChannelState& left, ChannelState& right, float* leftSamples, float* rightSamples, int length) noexcept;
    // The curves and outputs of a piece whose steps are done.
    static void finishPiece (const ChannelState& state, float* samples, const Step* steps, float* curves, int length) noexcept;
    static constexpr int piece = 64;

public:

    // [audio thread] Channel 0 through state 0, channel 1 through the last state; a mono block runs state 0.
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept { process (context.getOutputBlock()); }

    juce::OwnedArray<ChannelState> states;
};
} // namespace ModellingDSP::BrastokDSP
