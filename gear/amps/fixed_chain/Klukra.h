#pragma once

#include "dsp/FilterBank.h"
#include "gear/amps/fixed_chain/FixedChainUnit.h"
#include "gear/amps/fixed_chain/StandardChannel.h"
#include "gear/effects/RampedGain.h"

namespace FixedChain
{
namespace klukra
{
    extern const StandardChannelData crunch;  // channel 0, "Klukra", the default
    extern const StandardChannelData clean;   // channel 1, "KlukraClean"
    extern const FixedChainModel model;
} // namespace klukra

// The high-gain channel: the standard chain with two equaliser groups ("attack", "clarity") after IR A, and
// after the cascade a fixed cut ("shift"), a compensation gain that glides over 20 ms ("shape", "ride"; the
// knob moved last sets it) and a treble peak with its own cut ("bright"). "lead" runs 8 or 3 stages, "_boost"
// enables the input stage's band mode, and "shape", "ride", "shift", "mids", "highs" and "bias" retune the
// stages, the tone stack and the power amp. Other ids go to the standard channel.
class Klukra final : public StandardChannel
{
public:
    Klukra();

    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void parameterChanged (const juce::String& id, float value) override;
    void prepare (double sampleRate, int maximumBlockSize) override;

    bool isShifted() const noexcept { return shift; }
    bool isBright() const noexcept { return bright; }
    const Effects::RampedGain& getCompensation() const noexcept { return compensation; }
    const ModellingDSP::BrastokDSP::FilterGroup& getAttack() const noexcept { return attack; }
    const ModellingDSP::BrastokDSP::FilterGroup& getClarity() const noexcept { return clarity; }
    const ModellingDSP::BrastokDSP::FilterBank& getBrightBank() const noexcept { return brightBank; }

    static constexpr float shiftGain = 0.4f;
    static constexpr float brightGain = 0.85f;

private:
    // A compensation target in dB (computed in double, stored as a float gain).
    void setCompensationDb (double dB) noexcept;

    ModellingDSP::BrastokDSP::FilterGroup attack, clarity;
    ModellingDSP::BrastokDSP::FilterBank brightBank;
    Effects::RampedGain compensation { 0.02 };
    bool shift = false;   // read once a block
    bool bright = false;
};

// The clean channel: the standard chain without tube stages or power amp, a three-band tone stack, and only
// the ids "greengain", "greenbass", "greenmid" and "greentreble". Until they first arrive it plays with
// input gain 1 and every band at 0.5.
class KlukraClean final : public StandardChannel
{
public:
    KlukraClean();

    void parameterChanged (const juce::String& id, float value) override;

private:
    // The standard channel's ids, built once so that a delivery does not allocate.
    const juce::String gainId { "gain" }, bassId { "bass" }, midId { "mid" }, trebleId { "treble" };
};

// Two channels behind a selector that hands every id to both. The radio toggles "crunch" and "clean"
// request channel 0 or 1 when they go to exactly 1; either one, at any value, then asks the selector for
// the requested channel (it dips even when that channel plays). The panel is the same for both channels, so
// a channel change does not rebuild it.
class KlukraProcessor final : public FixedChainUnit
{
public:
    KlukraProcessor();

    int getRequestedChannel() const noexcept { return requestedChannel; }

protected:
    void routeParameter (const juce::String& id, float value) override;

private:
    int requestedChannel = 0;
};
} // namespace FixedChain
