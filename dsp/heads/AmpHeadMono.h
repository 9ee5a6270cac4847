#pragma once

#include "dsp/AmpCore.h"
#include "dsp/heads/GuitarPowerAmpModel.h"
#include "dsp/heads/HeadBiquad.h"
#include "dsp/heads/SwitchHooks.h"

namespace ModellingDSP::BrastokDSP
{
// A knob's law: the knob value (0 to 10) divided by 10 and mapped through the range.
struct KnobRange
{
    juce::NormalisableRange<float> range { 0.0f, 1.0f, 0.0f, 1.0f };
    juce::String label;

    float map (float knobValue) const noexcept { return range.convertFrom0to1 (knobValue / 10.0f); }
};

// The head's tone stack: a passive-style model (weighted high-passed bands, a subtracted bass band and a
// dry term) or, with threeBand, a low / mid / treble split that sums back to its input at unity.
struct HeadToneStack
{
    HeadToneStack();
    bool operator== (const HeadToneStack&) const = default;

    // Designs the five sections for the rate; their states are kept.
    void prepare (float fs) noexcept;
    // Defined in AmpHeadMono.cpp, inline so that a block loop over a local copy keeps the sections in
    // registers.
    inline auto process (float y) noexcept;

    bool threeBand = false;
    float dry = 0.0f;
    float lowMidWeight = 0.3f;
    float trebleWeight = 0.7f;
    float midWeight = 0.4f;
    float trebleFrequency = 1549.0f;  // Hz, high-pass
    float bassFrequency = 8.0f;       // Hz, high-pass on the low band
    float midFrequency = 289.373f;    // Hz, high-pass on the input (mid) and on the low band (low-mid)
    float lowFrequency = 219.222f;    // Hz, low-pass
    float q = 0.5f;
    float bassQ = 0.5f;
    float sampleRate = 44100.0f;
    HeadBiquad trebleFilter, bassFilter, midFilter, lowMidFilter, lowFilter;
    float bass = 0.5f, mid = 0.5f, treble = 0.5f; // mapped knobs
};

// Every value the head's audio path reads or writes, settings and state alike, apart from its filter lists and
// hooks: what two heads compare and copy to run in step.
struct AmpHeadState
{
    bool operator== (const AmpHeadState&) const = default;

    bool powerAmpFirst = false;
    float outputLevel = 1.0f;
    float preampGain = 1.0f;
    float brightGain = 1.0f;
    float gainPosition = 0.5f;
    bool brightCut = false;
    float brightCutFrequency = 320.0f; // Hz
    bool brightSplit = false;
    float brightFrequency = 15000.0f; // Hz
    float sampleRate = 44100.0f;
    float inputLevel = 1.0f;
    float preampLevel = 1.0f;
    bool singleTriode = false;
    bool limiter = true;
    float limiterDrive = 1.0f;
    bool triodeMode = true;
    float clipKneePositive = 0.025f;
    float clipKneeNegative = 0.025f;
    float clipSlopePositive = 1.0f;
    float clipSlopeNegative = 1.0f;
    float triodeBiasShift = 0.02f;
    float triodeBias = 1.5f;
    float triodeCeiling = 8.0f;
    float triodeFloor = -1.5f;
    OnePole triodeEnvelope1, triodeEnvelope2; // 10 Hz and 5 Hz
    OnePole brightFilter, brightCutFilter;
    DcBlockerRecord dcBlocker;
    float gainKnee = 0.5f;
    float gainTopDb = 2.0f;
    bool brightSplitDefault = false;
    float brightFrequencyDefault = 15000.0f; // Hz
    float gainKneeDb = 0.0f;
    float triodeNegativeDrive = 1.0f;
    GuitarPowerAmpModel powerAmp;
    HeadToneStack toneStack;
    float hookSampleRate = 44100.0f;

protected:
    // tanh (triodeNegativeDrive), recomputed when the drive changes.
    float cachedNegativeDrive = 1.0f, tanhOfNegativeDrive = std::tanh (1.0f);
};

// A complete guitar amp head for one channel, one sample at a time: input filters, front hooks, input level,
// bright split, two triode stages (or an asymmetric tanh clipper), DC blocker and limiter, tone stack, power
// amp before or after the output filters, end hooks, output level.
//
// Model heads derive from it: their constructor overwrites the public constants, appends filter records and
// hooks, sets the knob ranges and calls applyDefaults. Knob ids: "gain", "bass", "mid", "treble", "depth",
// "presence", "master" (values 0 to 10, exact and case-sensitive); ids containing "special" go to the hooks.
//
// [audio thread] processSample, prepare and parameterChanged: the owning gear unit applies parameter changes
// at the start of its next block. Nothing allocates after construction.
class AmpHeadMono : public AmpHeadState
{
public:
    AmpHeadMono();
    virtual ~AmpHeadMono() = default;

    AmpHeadMono (const AmpHeadMono&) = delete;
    AmpHeadMono& operator= (const AmpHeadMono&) = delete;

    virtual float processSample (float x);
    // processSample over n samples in place, stage by stage: each stage is a loop of its own, so the core
    // overlaps the samples' stateless work instead of waiting on one sample's long chain. The same
    // arithmetic per sample, so the same output to the bit. Model heads hide it with their own.
    void processBlock (float* x, int n) noexcept;
    // Designs every filter for the rate (Hz) and clears the DC blockers; other filter states carry over.
    virtual void prepare (float fs);
    virtual void parameterChanged (const juce::String& id, float value);

    // The gain law at the mapped position p (0..1): sets gainPosition, preampGain and brightGain.
    void applyGainLaw (float p) noexcept;
    // The master at the mapped position m (0..1): the power amp's master, then the tone stack's dry term.
    void applyMasterPosition (float m) noexcept;
    // One triode stage (0 or 1) of the preamp.
    float triodeStage (float x, int stage) noexcept;

    // The end of a model head's constructor: bright split and frequency from their defaults, the bright and
    // boost filters designed at the stored rates, every knob at 5 and "special1" to "special9" at 0 (through
    // the most derived parameterChanged).
    void applyDefaults();

    // The same settings and state as the other head, filter lists and hooks included: the two play the same
    // samples from the same input. Values compare as numbers, so a head holding a NaN is never in step.
    bool inStepWith (const AmpHeadMono& other) const noexcept;
    // The other head's state and settings (lists and hooks of the same shape): after it ran the samples this
    // head would have run, this one carries on as if it had. [audio thread] copies into storage already made.
    void takeStateOf (const AmpHeadMono& other) noexcept;

    juce::OwnedArray<HeadBiquad> preFilters, postFilters;
    KnobRange gainRange, bassRange, midRange, trebleRange, depthRange, presenceRange, masterRange;
    juce::OwnedArray<SpecialProcess> specialProcesses; // in insertion order

private:
    void designOnePoles() noexcept;
    // tanhOfNegativeDrive follows triodeNegativeDrive.
    void followNegativeDrive() noexcept;
    // The bright split of one sample after the input level; the one-poles come in as arguments, so that the
    // block path can run copies held in locals.
    float brightStage (float x, OnePole& bright, OnePole& brightCutting) const noexcept;

    float preamp (float y) noexcept;
};
} // namespace ModellingDSP::BrastokDSP
