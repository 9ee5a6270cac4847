#pragma once

#include "dsp/JuceIncludes.h"
#include "dsp/heads/HeadBiquad.h"

namespace ModellingDSP::BrastokDSP
{
// A switch value truncated toward zero, clamped to the int range first (NaN counts as 0).
int switchValueToInt (float value) noexcept;

// A hook behind one of a head's "special" switches: either a constant of the head rewritten when the switch
// moves, or a fixed filter the switch puts in and takes out of the head's chain. The head owns its hooks,
// prepares them with itself, hands them every id containing "special" and runs them at the front (isPost
// false) or the end (isPost true) of its chain.
//
// [audio thread] every operation: the owning gear unit applies parameter changes at the start of a block.
class SpecialProcess
{
public:
    explicit SpecialProcess (const juce::String& id) : parameterId (id) {}
    virtual ~SpecialProcess() = default;

    SpecialProcess (const SpecialProcess&) = delete;
    SpecialProcess& operator= (const SpecialProcess&) = delete;

    virtual void prepare (float sampleRate) { juce::ignoreUnused (sampleRate); }
    virtual float processSample (float x) { return x; }
    // processSample over n samples in place (the head's block path); a hook that passes the signal may
    // leave the block as it is.
    virtual void processBlock (float* x, int n)
    {
        for (int i = 0; i < n; ++i)
            x[i] = processSample (x[i]);
    }
    virtual void parameterChanged (const juce::String& id, float value) { juce::ignoreUnused (id, value); }
    // The same switch, settings and state as the hook at this place in another head of the same type (two heads
    // in step); a hook that does not say is never in step.
    virtual bool inStepWith (const SpecialProcess& other) const noexcept
    {
        juce::ignoreUnused (other);
        return false;
    }
    // The state of a hook that answered inStepWith; nothing for a hook without state.
    virtual void takeStateOf (const SpecialProcess& other) noexcept { juce::ignoreUnused (other); }

    const juce::String parameterId; // exact, case-sensitive match
    bool isPost = false;
    bool isEnabled = false; // used by FilterProcessStatic only

protected:
    bool sameSwitchAs (const SpecialProcess& other) const noexcept
    {
        return other.parameterId == parameterId && other.isPost == isPost && other.isEnabled == isEnabled;
    }
};

// Writes `value` into the head's member when its switch truncates to `triggerValue`; an off/on pair of
// modifiers on one member (triggers 0 and 1) gives each switch position its constant.
class PreampModifier : public SpecialProcess
{
public:
    PreampModifier (const juce::String& id, float* targetMember, float valueToWrite, int trigger)
        : SpecialProcess (id), target (targetMember), value (valueToWrite), triggerValue (trigger) {}

    void parameterChanged (const juce::String& id, float switchValue) override;
    void processBlock (float*, int) override {} // passes the signal
    bool inStepWith (const SpecialProcess& other) const noexcept override;

    float* target;
    float value;
    int triggerValue;
};

// Writes valueOn into the head's member when its switch truncates to 1, valueOff for any other position.
class TonestackModifier : public SpecialProcess
{
public:
    TonestackModifier (const juce::String& id, float* targetMember, float off, float on)
        : SpecialProcess (id), target (targetMember), valueOff (off), valueOn (on) {}

    void parameterChanged (const juce::String& id, float switchValue) override;
    void processBlock (float*, int) override {} // passes the signal
    bool inStepWith (const SpecialProcess& other) const noexcept override;

    float* target;
    float valueOff;
    float valueOn;
};

// A fixed biquad (designHeadBiquad types) that runs while its switch truncates to 1. Disabled, it passes the
// signal and keeps its state; prepare redesigns for the rate and keeps the state. Coefficients are zero
// until the first prepare.
class FilterProcessStatic : public SpecialProcess
{
public:
    FilterProcessStatic (const juce::String& id, int type, float frequency, float q, float gainDb);

    void prepare (float sampleRate) override;
    float processSample (float x) override;
    // Disabled, the block is left as it is; enabled, the filter runs as a local (the samples may alias its
    // floats).
    void processBlock (float* x, int n) override;
    void parameterChanged (const juce::String& id, float switchValue) override;
    bool inStepWith (const SpecialProcess& other) const noexcept override;
    void takeStateOf (const SpecialProcess& other) noexcept override;

    HeadBiquad filter; // type, frequency (Hz), q, gain (dB), rate, coefficients and state
};
} // namespace ModellingDSP::BrastokDSP
