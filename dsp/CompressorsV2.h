#pragma once

#include "dsp/Compressors.h"

#include <atomic>
#include <limits>

namespace ModellingDSP::BrastokDSP
{
// AnalogCompressorV2's parameters (its setParameter and getParameter take only these names).
enum class CompressorV2Param : int
{
    threshold = 0, ratio = 1, attack = 2, release = 3, hold = 4, kneeWidth = 5, mode = 6, timeShape = 7,
    detector = 8, sideChain = 9, follower1Exponent = 10, mix = 11, linearRelease = 12, secondStageOn = 13,
    attack2 = 14, release2 = 15, shape2 = 16, detector2 = 17, fixedBlendWeight = 18, follower2Exponent = 19,
    gainExponent = 20, feedbackAmount = 21, stored22 = 22, releaseModulationOn = 23,
    releaseModulationScale = 24, adaptiveBlendOn = 25, blendScale = 26, detectorOffset = 27, stored28 = 28,
    keyGainShaping = 29, stage2TimesStage1 = 30, programReleaseOn = 31, programLowDb = 32, programHighDb = 33,
    programCurve = 34, programTimeMs = 35
};

// Feedback compressor: a feed-forward/feedback detector blend, a gain-dependent key, program-dependent
// release, an optional second detector stage blended with the first, a dry/wet mix and a gain-reduction
// meter with its own ballistics. Modes 0 (level domain) and 1 (gain domain) are the feedback model,
// 2 feed-forward with the decoupled smoother, anything else unity.
// Parameters 0..35 (see setParameter); getParameter reads every one back.
class AnalogCompressorV2 final : public NamedParameters<CompressorV2Param>, public ZeroFilledStorage
{
public:
    AnalogCompressorV2();

    void prepare (float sampleRate) override;
    float processSample (float x) override;
    void setNumberedParameter (int index, float value) override;
    float getNumberedParameter (int index) const override;

    // The running state an owner may preload: the last gain (linear), the last feedback sample (last gain x
    // input), the last gain reduction, and both envelopes (linear levels; in the gain domain, mode 1, the
    // followers hold them in dB).
    struct RunningState
    {
        float lastGain, lastFeedback, lastReduction, envelope1, envelope2;
    };
    void loadRunningState (const RunningState& state) noexcept;

    // processSample on two compressors (the two sides of a pair) at once, their steps interleaved; each
    // to the bit as its own processSample. [audio thread]
    static void processPair (AnalogCompressorV2& left, AnalogCompressorV2& right, float& xLeft, float& xRight) noexcept;

    float getMeterValue() const noexcept { return meterValue; }
    float getHeldReduction() const noexcept { return heldReduction; }
    float getSlope() const noexcept { return core.slope; }
    // The detector input d of the last sample (modes 0 and 1) and the feedback tap.
    float getLastDetectorInput() const noexcept { return lastDetectorInput; }
    float getPreviousOutput() const noexcept { return previousOutput; }
    const LinearRamp& getMixRamp() const noexcept { return mix; }
    // A follower (stage 0 or 1); in the gain domain (mode 1) its envelope is in dB.
    const EnvelopeFollower& getFollower (int stage) const noexcept { return stage == 0 ? follower1 : follower2; }

    // Written by the owner before each sample when keying from another signal.
    float externalKey = 0.0f;
    bool useExternalKey = false;

private:
    friend class StereoSidechainCompressor; // runs processLanes inline in its sample loop

    // One follower step in dB (signed detector) on an envelope held in dB; gives the linear gain of the
    // result.
    template <int N>
    static void processLanes (AnalogCompressorV2* const* c, float* x) noexcept;
    static float stepInDb (EnvelopeFollower& follower, float inputDb, float exponent, float a, float b) noexcept;
    // The followers' envelopes between levels and dB, when the mode enters or leaves the gain domain.
    void envelopesToDb() noexcept;
    void envelopesToLevel() noexcept;
    float programReleaseCoefficient (float keyLevel) noexcept;
    void updateMeter (float x, float gain) noexcept;
    void startWithoutReduction() noexcept;

    float ratioCopy = 4.0f;
    LinearRamp mix;                   // 0 dry .. 1 wet
    float previousStage2Gain = 0.0f;
    float meterAttack = 0.0f, meterRelease = 0.0f;
    double meterState = 0.0;
    bool meterAttacking = false;
    float previousGain = 0.0f;
    bool stage2TimesStage1 = false;
    int holdCounter = 0;
    float heldReduction = 0.0f;
    float previousOutput = 0.0f;
    float feedbackAmount = 0.0f;
    float releaseModulationScale = 1.0f;
    float lastClampedGain = 0.0f;
    bool releaseModulationOn = false;
    float meterValue = 0.0f;
    EnvelopeFollower follower1, follower2;
    CompressorCore core;
    bool programReleaseOn = false;
    float programLow = 0.0f, programHigh = 0.0f; // linear
    float programLowDb = -100.0f, programHighDb = -100.0f;
    float programCurve = 1.0f;
    float programExponent = std::numeric_limits<float>::quiet_NaN(), programCoefficient = 0.0f; // the last exp
    float programTimeMs = 10.0f;
    float keyGainShaping = 1.0f;
    bool adaptiveBlendOn = false;
    float blendScale = 1.0f;
    float detectorOffset = 0.0f;
    float follower2Exponent = 1.0f, gainExponent = 1.0f, follower1Exponent = 1.0f;
    bool secondStageOn = false;
    float fixedBlendWeight = 0.0f;
    float follower2Shape = -1.0f; // last shape set (read back only)
    float stored22 = 0.0f, stored28 = 0.0f;
    float lastDetectorInput = 0.0f;
};

template <>
inline constexpr bool holdsOnlyValues<AnalogCompressorV2> =
    valuesOnly<float, bool, LinearRamp, double, int, EnvelopeFollower, CompressorCore>;

// Two feedback compressors on a stereo block, keyed by an external side-chain block or, when linked, by
// the mean of both channels. Publishes the mean meter value for the panel.
class StereoSidechainCompressor
{
public:
    StereoSidechainCompressor();

    // [audio thread] sideChain may be null; when given it has at least as many channels as the block.
    void process (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<const float>* sideChain = nullptr) noexcept;

    // [any thread] The mean meter value of the last sample.
    float getMeter() const noexcept { return meter.load (std::memory_order_acquire); }

    bool linked = false;
    std::atomic<float> meter { 0.0f };
    juce::OwnedArray<AnalogCompressorV2> compressors;
};
} // namespace ModellingDSP::BrastokDSP
