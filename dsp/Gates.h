#pragma once

// The envelope follower, the simple noise gate and the one-knob gate.

#include "dsp/Filter.h"

namespace ModellingDSP::BrastokDSP
{
// Level detector with attack, hold and release. Plain record; owners set the times through the setters (or
// the fields followed by prepare). Times in ms, rate in Hz.
struct EnvelopeFollower
{
    bool inverted = false;      // follow downwards: the attack applies when the level falls below the envelope
    float releaseOverride = -1; // when above 0 it replaces the release coefficient (exponential release only)
    float output = 0.0f;
    bool linearRelease = false; // release by |1 - release coefficient| per sample instead of exponentially
    float envelope = 0.0f;
    int detector = 0;           // 0 or 1: absolute value; 2: RMS; other: the signed input
    float attackCoefficient = std::exp (-2.0f / (3.0f * 44100.0f / 1000.0f));
    float releaseCoefficient = std::exp (-2.0f / (100.0f * 44100.0f / 1000.0f));
    float attackMs = 3.0f, holdMs = 0.0f, releaseMs = 100.0f;
    float sampleRate = 44100.0f;
    float K = -2.0f; // after one attack or release time the envelope has covered 1 - e^-2 of the step
    int holdSamples = 0;
    int holdCounter = 0;
    float meanSquare = 0.0f;
    float rmsCoefficient = 1.0f - std::exp (-628.31854f / 44100.0f); // a 100 Hz one-pole on the square

    // Stores the rate, recomputes every coefficient and the hold length, clears the envelope and the RMS state
    // (the hold counter is kept).
    void prepare (float newSampleRate) noexcept;

    void setAttackMs (float ms) noexcept;
    void setReleaseMs (float ms) noexcept;
    void setHoldMs (float ms) noexcept;

    // One step: x the level input, p the exponent of the result, and the release coefficient of this sample
    // is (override if > 0, else the release coefficient) + a x 0.001 x b. Gates pass p = 1, a = 0, b = 1.
    // Defined in dsp/EnvelopeFollowerStep.h: block loops of its owners run it per sample.
    inline auto process (float x, float p = 1.0f, float a = 0.0f, float b = 1.0f) noexcept;

    float timeToCoefficient (float ms) const noexcept;
};

template <>
inline constexpr bool holdsOnlyValues<EnvelopeFollower> = valuesOnly<bool, float, int>;

// SimpleGate's parameters (its setParameter and getParameter take only these names).
enum class SimpleGateParam : int
{
    attack = 0, release = 1, threshold = 2, hold = 3
};

// Noise gate with a band-limited side chain (22 Hz high-pass, 22 kHz low-pass, prewarped), a threshold with
// an optional soft window and a floor, and an envelope follower that smooths the gain.
// Parameters: 0 attack (ms), 1 release (ms), 2 threshold (dB; at or below -100 the threshold is 0), 3 hold (ms).
class SimpleGate : public NamedParameters<SimpleGateParam>
{
public:
    SimpleGate();

    void prepare (float sampleRate) override;
    float processSample (float x) override { return detect (x) * x; }
    void setNumberedParameter (int index, float value) override;
    float getNumberedParameter (int index) const override;

    // The gain for a side-chain sample; owners keying the gate from another signal apply it themselves.
    float detect (float sideChain) noexcept;

    void setWindow (float linearWidth) noexcept { window = linearWidth; }
    void setFloor (float linearGain) noexcept { floor = linearGain; }

    float threshold = 0.0f; // linear
    float gain = 0.0f;      // the last gain
    float window = 0.0f;    // linear width of the soft zone around the threshold
    float floor = 0.0f;     // gain below the window
    EnvelopeFollower follower, spareFollower; // the second is prepared but never run
    MatchedBiquad highPass, lowPass, spareHighPass, spareLowPass;
    float thresholdDb = -100.0f; // as set through parameter 2
};

// SampleGate's parameters (its setParameter and getParameter take only these names).
enum class SampleGateParam : int
{
    attack = 0, release = 1, threshold = 2, hold = 3
};

// Per-sample gate: fully open while |x| exceeds the threshold, closed otherwise, the open/closed target
// smoothed by an envelope follower (attack, hold, release). Parameters: 0 attack ms, 1 release ms,
// 2 threshold dB (at or below -100 the threshold is 0: any non-zero sample opens), 3 hold ms.
// A new block: attack 3 ms, hold 0, release 100 ms at 44100 Hz, closed. prepare closes it.
class SampleGate : public NamedParameters<SampleGateParam>
{
public:
    void prepare (float sampleRate) override
    {
        follower.prepare (sampleRate);
        lastGain = 0.0f;
    }
    inline float processSample (float x) override;
    void setNumberedParameter (int index, float value) override;
    // 0 attack, 1 release, 3 hold (ms); 2 the linear threshold.
    float getNumberedParameter (int index) const override;

    float getGain() const noexcept { return lastGain; }
    const EnvelopeFollower& getFollower() const noexcept { return follower; }

private:
    float threshold = 0.0f; // linear
    float lastGain = 0.0f;
    EnvelopeFollower follower;
};

// OneKnobGate's parameters (its setParameter and getParameter take only these names).
enum class OneKnobGateParam : int
{
    threshold = 0
};

// One-parameter gate (threshold in dB, parameter 0) whose open/closed decision is smoothed by a low-pass
// Filter at speed x 10 Hz. At or below -149 dB it is off and passes the input bit for bit.
class OneKnobGate : public NamedParameters<OneKnobGateParam>
{
public:
    OneKnobGate();

    void prepare (float sampleRate) override;
    float processSample (float x) override;
    void setNumberedParameter (int index, float value) override;
    float getNumberedParameter (int index) const override { return index == static_cast<int> (OneKnobGateParam::threshold) ? thresholdDb : 0.0f; }

    float getGateGain() const noexcept { return gateGain; }
    Filter& getSmoother() noexcept { return smoother; }

    float speed = 1.0f;
    float threshold = 0.0f; // linear
    float gateGain = 0.0f;
    float thresholdDb = -150.0f;
    Filter smoother;
};

// StereoProcessor<OneKnobGate>: each gate's filter gets frequency 20000 and q 0.7 and is prepared at 44100 Hz,
// then the gate is prepared at 44100 Hz and its threshold set to -150 dB.
template <>
StereoProcessor<OneKnobGate>::StereoProcessor();
} // namespace ModellingDSP::BrastokDSP
