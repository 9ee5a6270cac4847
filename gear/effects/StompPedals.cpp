/*
 * Holds the constant tables of three knob-driven pedals and the conversion laws that their
 * bindings, and those of another compressor, point to. A knob value passes through its binding's
 * function and lands in a block parameter or in an output stage after the block. Settings are the
 * raw values a block begins with; start values are knob positions that go through the bindings on
 * top of them.
 */
#include "gear/effects/StompPedals.h"

#include "gear/effects/EffectPedalLayouts.h"

#include <cmath>

namespace Effects::stomp
{
using ModellingDSP::BrastokDSP::TremoloParam;
using ModellingDSP::BrastokDSP::ChorusParam;
using ModellingDSP::BrastokDSP::CompressorParam;

namespace
{
    using GearTexts::knobRow;

    // Tremolo Spemvak.
    constexpr GearTexts::ParameterRow tremoloParameters[] = { knobRow ("wave"), knobRow ("rate"), knobRow ("depth"), powerParameter };
    constexpr PairBinding<TremoloParam> tremoloBindings[] = {
        { "wave", TremoloParam::wave, knobPosition },
        { "rate", TremoloParam::rate, knobPosition },
        { "depth", TremoloParam::depth, knobPosition },
    };
    // The blocks start at depth and wave 0.5, the knobs' defaults; only the rate needs its start.
    constexpr StartValue tremoloStart[] = { { "rate", 5.0f } };

    // Chorus Trolnor.
    constexpr GearTexts::ParameterRow chorusParameters[] = {
        knobRow ("level"), knobRow ("eq"), knobRow ("rate"), knobRow ("depth"), powerParameter,
    };
    // No knob is bound to these three parameters, so they stay as set here.
    constexpr BlockSetting<ChorusParam> chorusSettings[] = { { ChorusParam::feedback, 0.12f },
                                                             { ChorusParam::baseDelay, 14.0f },
                                                             { ChorusParam::width, 25.0f } }; // feedback, ms, samples
    // Only "rate" needs a law of its own; the block takes the other three as 0..1.
    constexpr PairBinding<ChorusParam> chorusBindings[] = {
        { "level", ChorusParam::mix, knobPosition },
        { "eq", ChorusParam::tone, knobPosition },
        { "rate", ChorusParam::rate, chorusRate },
        { "depth", ChorusParam::depth, knobPosition },
    };
    // Knob 5 becomes 18 x 0.5 = 9 Hz.
    constexpr StartValue chorusStart[] = { { "rate", 5.0f } };

    // Pruksor.
    constexpr GearTexts::ParameterRow pruksorParameters[] = {
        { "output", 0.0f, 10.0f, 10.0f, false, GearTexts::commonLabel }, knobRow ("sensitivity"), powerParameter,
    };
    // The attack stays at 0.9 ms, as this pedal binds no knob to it.
    constexpr auto pruksorSettings = limiterSettings (0.9f);
    // Threshold and make-up have to move together: a falling threshold alone would make the pedal
    // quieter as "sensitivity" rises.
    constexpr PairBinding<CompressorParam> pruksorBindings[] = {
        { "sensitivity", CompressorParam::threshold, sensitivityThreshold },
        { "sensitivity", OutputStage { makeUp }, sensitivityMakeUp },
        { "output", OutputStage { output }, knobPosition },
    };
    constexpr StartValue pruksorStart[] = { { "sensitivity", 5.0f }, { "output", 10.0f } };
    // One time per output stage, found at the index its enum value gives.
    constexpr double pruksorRamps[] = { 0.02, 0.02 }; // make-up, then output
} // namespace

float chorusRate (float knob) noexcept
{
    return 18.0f * knobPosition (knob);
}

// Knob 0 leaves the threshold at 0 dB, and knob 5 gives -13.875 dB.
float sensitivityThreshold (float knob) noexcept
{
    return -27.75f * knobPosition (knob);
}

// The 0.05 is the 1/20 of the decibel-to-amplitude formula: knob 10 gives 10^0.75, about 5.62, and
// knob 0 exactly 1.
float sensitivityMakeUp (float knob) noexcept
{
    return std::pow (10.0f, 0.05f * 15.0f * knobPosition (knob));
}

// Without settings, the block's own construction values stand wherever no start value replaces
// them.
constexpr BlockPairModel<TremoloParam> tremolo {
    .unit = { "TremoloSpemvak", "Tremolo Spemvak", "", true, tremoloParameters, &EffectPedalLayouts::texts },
    .bindings = tremoloBindings,
    .startValues = tremoloStart,
};

constexpr BlockPairModel<ChorusParam> chorus {
    .unit = { "ChorusTrolnor", "Chorus Trolnor", "", true, chorusParameters, &EffectPedalLayouts::texts },
    .settings = chorusSettings,
    .bindings = chorusBindings,
    .startValues = chorusStart,
};

// The 0 dB threshold in the settings lasts only until the start values bring in "sensitivity" 5.
constexpr BlockPairModel<CompressorParam> pruksor {
    .unit = { "Pruksor", "Pruksor", "", true, pruksorParameters, &EffectPedalLayouts::texts },
    .settings = pruksorSettings,
    .bindings = pruksorBindings,
    .startValues = pruksorStart,
    .rampSeconds = pruksorRamps,
};
} // namespace Effects::stomp
