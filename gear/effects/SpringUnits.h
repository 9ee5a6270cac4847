#pragma once

#include "dsp/SpringReverb.h"
#include "gear/effects/EffectUnit.h"

#include <array>

namespace Effects
{
// A spring reverb tank: the SpringReverb engine built with the model's fifteen settings, between an input
// trim of 0.5 and its inverse. The models differ in those settings, the "drip" law's scale and whether the
// engine's band-pass envelopes follow the slot's dry input.
struct SpringModel
{
    GearModel unit;
    std::array<float, 15> settings;
    float dripScale = 1.0f;      // "drip" 10 gives 2 x this
    bool keysOnDryInput = false; // the detector follows the slot's dry input while it gives one
};

namespace springs
{
    extern const SpringModel plunli, grikros, puvtis;

    // The knob laws, v = value / 10.
    float dwell (float value) noexcept;       // 0.7 .. 1 .. 1.32
    float howl (float value) noexcept;        // 0 .. 1 .. 4.56
    float dryGain (float value) noexcept;     // 1 - v^2
    float wetGain (float value) noexcept;     // 0.39 v^2

    // The late lines' gains relative to the dwell.
    inline constexpr float lateLineRatios[] = { 0.0724436f, 0.39810717f, 0.64565426f, 0.60255957f };
} // namespace springs

class SpringUnit : public EffectUnit
{
public:
    explicit SpringUnit (const SpringModel& model);

    // [host's prepare thread] Allocates (the engine's lines).
    void prepare (juce::dsp::ProcessSpec spec) override;
    // The slot's oversampling choice does not reach the engine.
    void setOversampling (int) override {}

    const ModellingDSP::BrastokDSP::SpringReverb& getEngine() const noexcept { return engine; }

protected:
    void processChain (const Context& context) noexcept override;
    void applyParameter (const juce::String& id, float value) override;

private:
    static constexpr float inputTrim = 0.5f;

    const SpringModel& spring;
    ModellingDSP::BrastokDSP::SpringReverb engine;
};

class PlunliProcessor final : public SpringUnit
{
public:
    PlunliProcessor() : SpringUnit (springs::plunli) {}
};

class GrikrosProcessor final : public SpringUnit
{
public:
    GrikrosProcessor() : SpringUnit (springs::grikros) {}
};

class PuvtisProcessor final : public SpringUnit
{
public:
    PuvtisProcessor() : SpringUnit (springs::puvtis) {}
};
} // namespace Effects
