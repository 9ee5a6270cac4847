#pragma once

#include "dsp/AmpCore.h"
#include "dsp/BiquadSections.h"
#include "dsp/SingleSampleProcess.h"
#include "dsp/heads/HeadBiquad.h"

namespace ModellingDSP::BrastokDSP
{
// Rational push-pull pair: two mirrored rational saturators (u / (1 + u / limit)), each DC-blocked and
// saturated again at the output.
struct RationalPushPull
{
    bool operator== (const RationalPushPull&) const = default;

    float drive = 1.7f;
    float negativeLimit = 23.6f;
    float positiveLimit = 0.5f;
    float outputDrive = 4.0f;
    float outputNegativeLimit = 1.01f;
    float outputPositiveLimit = 1.01f;
    float asymmetry = 0.0f;
    float leak = 0.0f;
    float dry = 0.0f;
    float sampleRate = 44100.0f;
    DcBlockerRecord blockerA, blockerB;

    // Clears both blockers.
    void prepare (float fs) noexcept;
    float process (float s) noexcept;
};

// Grid-compressed tanh push-pull pair: each half is compressed above 1.5, biased by its own 5 Hz envelope
// and clipped by a tanh normalised to 1.5 at an input of 3.
struct TanhPushPull
{
    bool operator== (const TanhPushPull&) const = default;

    float drive = 1.0f;
    float sampleRate = 44100.0f;
    DcBlockerRecord outputBlocker;
    StateVariableSection envelopeA, envelopeB; // low-pass, 5 Hz, q 0.7

    TanhPushPull();

    // Clears the blocker; the envelopes keep their state.
    void prepare (float fs) noexcept;
    float process (float s) noexcept;
};

// GuitarPowerAmpModel's parameters (its setParameter and getParameter take only these names).
enum class GuitarPowerAmpParam : int
{
    masterRangeDb = 0, biasShift = 1, masterKnee = 2, redesignBoostFilters = 3, presenceDepthOn = 4,
    presenceFrequency = 5, depthFrequency = 6, presenceRangeDb = 7, depthRangeDb = 8, master = 9,
    positiveLevel = 10, depth = 11, presence = 12, compensationCeiling = 13
};

// The power section of the mono head, per sample: input level, master (with a knee, and an optional boost
// split at a low crossover once the master passes unity), presence and depth bands, one of nine arrangements
// of the classic (C), rational (R) and tanh (T) pairs, output scaling with master compensation.
//
// Fields are public: the head and its model subclasses write them directly (plain stores, read at the next
// sample); owners that change a filter frequency redesign through prepare or setParameter.
class GuitarPowerAmpModel : public NamedParameters<GuitarPowerAmpParam>
{
public:
    GuitarPowerAmpModel();
    bool operator== (const GuitarPowerAmpModel&) const = default;

    void prepare (float sampleRate) override;
    float processSample (float x) override;
    // processSample over n samples in place, one loop per stage (the same arithmetic, the same output to
    // the bit); the fields hold for the whole block.
    void processBlock (float* x, int n) noexcept;
    // 0 master range (dB), 1 bias shift, 2 master knee, 3 boost filters redesigned (value ignored),
    // 4 presence/depth on (value != 0), 5 presence Hz, 6 depth Hz, 7 presence range dB, 8 depth range dB
    // (5 to 8 redesign both bands), 9 master position, 10 positive level, 11 depth knob, 12 presence knob
    // (0..1 each), 13 compensation ceiling. Other indices do nothing.
    void setNumberedParameter (int index, float value) override;

    // Master position 0..1: sets masterGain, masterCompensation, masterOverKnee and presenceDamping.
    void applyMaster (float position) noexcept;

    // The law of the presence and depth knobs (position 0..1): 2 x position below the middle, then up to
    // rangeDb at 1; levels at or below -100 dB give 0.
    static float knobGain (float position, float rangeDb) noexcept;

    // The classic pair's shaping of v before its DC blocker.
    float classicShape (float v) const noexcept;

    void designBoostFilters() noexcept;
    void designPresenceAndDepth() noexcept;

    float masterOverKnee = 0.0f;
    float dryScale = 0.0f;
    float dryCurve = 1.0f;
    float presenceDamping = 0.0f;
    float compensationCeiling = 1.0f;
    bool noCompensation = false;
    float boostHighMix = 0.0f;
    float negativeSlope = 0.3f;
    float positiveLinear = 1.0f;
    float presenceGain = 1.0f;
    float depthGain = 1.0f;
    float masterPosition = 0.5f;
    float masterGain = 1.0f;
    float masterCompensation = 1.0f;
    float boostSplitFrequency = 22.0f; // Hz
    float sampleRate = 44100.0f;
    float inputLevel = 1.0f;
    float outputLevel = 1.0f;
    bool boostSplit = false;
    bool boostSmooth = false;
    float boostSmoothFrequency = 22000.0f; // Hz
    OnePole boostSplitFilter, boostSmoothFilter, presenceFilter, depthFilter;
    DcBlockerRecord dcBlocker;
    float pushPullDrive = 0.0f;
    StateVariableSection biasFilter; // low-pass, 60 Hz, q 0.7
    RationalPushPull rationalStage;
    TanhPushPull tanhStage;
    float masterRangeDb = 1.0f;
    float biasShift = 0.1f;
    float masterKnee = 0.5f;
    bool presenceDepth = false;
    float presenceFrequency = 12000.0f; // Hz
    float depthFrequency = 200.0f;      // Hz
    float presenceRangeDb = 6.0f;
    float depthRangeDb = 6.0f;
    float positiveLevel = 1.0f;
    int mode = 0;

private:
    float classicPair (float s) noexcept;
    // classicPair over a block: shaping and DC blocker in one loop, the output tanh in the next.
    void classicPairBlock (float* x, int n) noexcept;
    // The steps both paths share, one sample each; the filters come in as arguments, so that the block path
    // can run copies held in locals.
    float masterStage (float x, OnePole& split, OnePole& smooth) const noexcept;
    float presenceStage (float x, OnePole& depth, OnePole& presence) const noexcept;
    float outputStage (float x) const noexcept;
};
} // namespace ModellingDSP::BrastokDSP
