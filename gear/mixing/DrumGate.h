#pragma once

#include "dsp/LinearRamp.h"
#include "gear/mixing/ChannelPairUnit.h"
#include "gear/mixing/DetectorBlocks.h"


// The follower of the drum gate's open/closed target: exponential attack, and an exponential or linear
// release. A linear release stops at 0.
struct DrumGateFollower
{
    double attackMs = 0.0001, releaseMs = 20.0, sampleRate = 44100.0;
    double attackCoefficient = 0.0, releaseCoefficient = 0.0, linearStep = 0.0;
    bool linear = false;
    double state = 0.0;

    // Coefficients from the stored times and rate (a time of 0 counts as 0.0001 ms).
    void update() noexcept;
    double process (double target) noexcept;
};

// One channel of the drum gate: the band-passed key's fast envelope against its slow one (the transient
// test) and the threshold open the gate; closed, it can let a filtered, shaped bleed of the signal through.
struct DrumGateChannel
{
    float mix = 1.0f;
    ModellingDSP::BrastokDSP::LinearRamp level;
    bool gateKeyListen = false, bleedKeyListen = false, bleedOn = false;
    double bleedGain = 1.0;
    Mixing::OnePoleEnvelope slow { 33.3 }, fast { 0.04 };
    DrumGateFollower gate, bleed { 0.0001, 200.0 };
    Mixing::DesignedBiquad bleedLowPass { 0, 22000.0, 0.25 }, bleedHighPass { 1, 22.0, 0.7 }, detector { 3, 22.0, 0.7 };
    double transientRatio = 2.1;
    double threshold = 0.0;
    double bleedShape = 1.0;

    DrumGateChannel();
    void prepare (double sampleRate) noexcept;
    // One sample of this channel, x its input, k the shared key.
    double processSample (double x, double k) noexcept;
};

// The drum gate: opens on transients of a band-passed mono key (a fast envelope above a slow one by a
// ratio, and above a threshold), per channel; closed it lets a filtered bleed of the signal through if
// asked. Level and mix per channel inside the unit; no oversampler, meter or menu; power off passes the
// block unchanged.
class DrumGateProcessor : public Mixing::ChannelPairUnit<DrumGateChannel>
{
public:
    DrumGateProcessor();

protected:
    void processHostRate (const juce::dsp::AudioBlock<float>& block) noexcept override;
    void unitParameterChanged (const juce::String& id, float value) override;
};
