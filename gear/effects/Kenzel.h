#pragma once

#include "dsp/Compressors.h"
#include "dsp/Gates.h"
#include "dsp/LinearRamp.h"
#include "dsp/SisvaSingle.h"
#include "gear/effects/BlockPairPedal.h"

namespace Effects
{
// The "KENZEL PACK": two envelope pedals (Briszel, Brosta), the octave fuzz Sisva, the gate Livwen and the
// compressor Metsel. Every pack pedal keeps its state flag false.
namespace kenzel
{
    extern const BlockPairModel<ModellingDSP::BrastokDSP::SisvaSingleParam> sisva;
    extern const BlockPairModel<ModellingDSP::BrastokDSP::SampleGateParam> livwen;
    extern const BlockPairModel<ModellingDSP::BrastokDSP::CompressorParam> metsel;
} // namespace kenzel

// What the two envelope pedals share: the picking strength (channel 0, or the mean of both channels, times
// 10) through an envelope follower, and one swept value that follows it once per block. The block sets the
// sweep's target from the envelope the last block left, and the value glides there over 20 ms, one step per
// sample; so how a signal is cut into blocks shifts the sweep by up to a block.
class EnvelopePedal : public EffectUnit
{
public:
    // [host's prepare thread, or message thread for a unit being built] Restarts the follower (envelope
    // 0) and lets the swept value jump to its target.
    void prepare (juce::dsp::ProcessSpec spec) override;

    float getSwept() const noexcept { return swept.getCurrent(); }
    float getSweptTarget() const noexcept { return swept.getTarget(); }
    float getLastEnvelope() const noexcept { return lastEnvelope; }
    const ModellingDSP::BrastokDSP::EnvelopeFollower& getFollower() const noexcept { return follower; }

protected:
    EnvelopePedal (const GearModel& unitModel, float attackMs, float releaseMs);

    // [audio thread] The envelope after the detector sample of index i.
    float follow (const juce::dsp::AudioBlock<float>& block, size_t i) noexcept;
    // [audio thread] Follower times in ms, each as its coefficient exp (-2 / (t x rate / 1000)); 0 ms
    // gives 0 (instant).
    void setAttackMs (float ms) noexcept { follower.setAttackMs (ms); }
    void setReleaseMs (float ms) noexcept { follower.setReleaseMs (ms); }

    double sampleRate = 44100.0;
    float lastEnvelope = 1.0f;
    ModellingDSP::BrastokDSP::EnvelopeFollower follower;
    ModellingDSP::BrastokDSP::LinearRamp swept;
};

// A short delay line whose time follows the envelope: the delayed sound bends in pitch while the envelope
// moves, mixed with the dry sound by "level". The delay (samples) glides to rate / 10 x range x envelope.
class BriszelProcessor final : public EnvelopePedal
{
public:
    BriszelProcessor();

    void prepare (juce::dsp::ProcessSpec spec) override;

    float getLevel() const noexcept { return level; }
    float getRange() const noexcept { return range; }

protected:
    void processChain (const Context& context) noexcept override;
    void applyParameter (const juce::String& id, float value) override;

private:
    float level = 0.5f, range = 0.15f;
    float maximumDelay = 0.0f; // samples
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> line;
    size_t numChannels = 0;
};

// An auto-wah: a band-pass (the framework's state-variable filter) whose centre glides to the resting
// frequency 150 .. 700 Hz ("wah") plus 1000 Hz x range x envelope, held within 20 Hz .. 0.45 x rate. The
// output is the band-pass alone. "attack" sets the resonance (8.3 - 6.2 v); after a prepare the resonance
// is 3.3 until "attack" next moves.
class BrostaProcessor final : public EnvelopePedal
{
public:
    BrostaProcessor();

    void prepare (juce::dsp::ProcessSpec spec) override;

    float getResonance() const noexcept { return filter.getResonance(); }
    float getCutoff() const noexcept { return filter.getCutoffFrequency(); }
    float getRestingFrequency() const noexcept { return restingFrequency; }

protected:
    void processChain (const Context& context) noexcept override;
    void applyParameter (const juce::String& id, float value) override;

private:
    float restingFrequency = 150.0f, range = 1.0f;
    juce::dsp::StateVariableTPTFilter<float> filter;
    size_t numChannels = 0;
};

class SisvaProcessor final : public BlockPairPedal<ModellingDSP::BrastokDSP::SisvaSingle>
{
public:
    SisvaProcessor() : BlockPairPedal (kenzel::sisva) {}
};

class LivwenProcessor final : public BlockPairPedal<ModellingDSP::BrastokDSP::SampleGate>
{
public:
    LivwenProcessor() : BlockPairPedal (kenzel::livwen) {}
};

class MetselProcessor final : public BlockPairPedal<ModellingDSP::BrastokDSP::AnalogCompressor>
{
public:
    MetselProcessor() : BlockPairPedal (kenzel::metsel) {}
};
} // namespace Effects
