#pragma once

#include "dsp/LinearRamp.h"
#include "gear/effects/EffectUnit.h"
#include "gear/effects/RampedGain.h"

namespace Effects
{
// What the wah pedals share: a resonant band-pass (the framework's state-variable filter, resonance 3.3)
// whose centre follows the pedal position ("wah" / 10) along a skewed sweep, start 200 + 200 r Hz, end
// 2000 - 1200 r Hz with the middle of the pedal always at 600 Hz; and a 20 ms ramp to "level" / 5 behind it.
// The position glides over 20 ms and the filter is retuned at every sample where it moved (or after the
// sweep's r changed), so between moves the coefficients stay as they are.
//
// A new pedal stands at position 0.05 (near the bottom of the sweep) although "wah" rests at 10, until the
// pedal moves; its level starts at unity, the gain of "level" 5.
class WahPedal : public EffectUnit
{
public:
    // [host's prepare thread, or message thread for a unit being built] The filter is tuned to the position.
    void prepare (juce::dsp::ProcessSpec spec) override;

    // The sweep's frequency (Hz) at a position 0..1 for a range value r 0..1.
    static float sweepFrequency (float position, float rangeValue) noexcept;

    float getCentreFrequency() const noexcept { return filter.getCutoffFrequency(); }
    const ModellingDSP::BrastokDSP::LinearRamp& getPosition() const noexcept { return position; }
    const RampedGain& getLevel() const noexcept { return level; }

protected:
    explicit WahPedal (const GearModel& unitModel);

    // [audio thread] Runs channel 0 (and 1 of a stereo block) through the band-pass, the output sample
    // being voice (input, band), then the level over the block.
    template <typename Voice>
    void sweep (const Context& context, Voice&& voice) noexcept;

    // [audio thread] "wah" and "level"; false for any other id.
    bool applyPedalParameter (const juce::String& id, float value) noexcept;
    // [audio thread] The sweep's r, 0..1.
    void setRange (float r) noexcept;

private:
    float rangeValue = 0.5f, previousRangeValue = 0.5f;
    RampedGain level { 0.02 };
    ModellingDSP::BrastokDSP::LinearRamp position;
    juce::dsp::StateVariableTPTFilter<float> filter;
    size_t numChannels = 0;
};

// The plain wah: the band alone; "range" sets the sweep's r ("range" / 10).
class WahProcessor final : public WahPedal
{
public:
    WahProcessor();

protected:
    void processChain (const Context& context) noexcept override;
    void applyParameter (const juce::String& id, float value) override;
};

// A wah that drives its band: the band y is taken out of the signal and put back through a tanh clipper,
// (x - y + tanh (k y)) / (1 + tanh k) with k = 10 x "gain" squared. At "gain" 0 the output is x - y, a
// notch that sweeps with the pedal. The sweep is the plain wah's at range 5: 300 .. 1400 Hz.
//
// y is the band-pass at 0 dB (the filter's resonant output times 1 / resonance): with the resonant output
// itself, x - y would lift the centre by 7 dB instead of removing it.
class VrurniProcessor final : public WahPedal
{
public:
    VrurniProcessor();

    // The band y for the filter's output.
    static constexpr float bandGain = 1.0f / 3.3f;

    float getDrive() const noexcept { return drive; }

protected:
    void processChain (const Context& context) noexcept override;
    void applyParameter (const juce::String& id, float value) override;

private:
    float drive = 25.0f;  // "gain" squared
    float k = 250.0f, outputScale = 0.5f;
};
} // namespace Effects
