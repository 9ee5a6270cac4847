#include "gear/effects/StompPedals.h"

#include "gear/effects/EffectPedalLayouts.h"

#include <cmath>

namespace Effects::stomp
{
namespace
{
    using GearTexts::knobRow;

    // Tremolo Spemvak.
    constexpr GearTexts::ParameterRow tremoloParameters[] = { knobRow ("wave"), knobRow ("rate"), knobRow ("depth"), powerParameter };
    constexpr PairBinding tremoloBindings[] = {
        { "wave", PairTarget::block, 0, knobPosition },
        { "rate", PairTarget::block, 1, knobPosition },
        { "depth", PairTarget::block, 2, knobPosition },
    };
    // The blocks start at depth and wave 0.5, the knobs' defaults; only the rate needs its start.
    constexpr StartValue tremoloStart[] = { { "rate", 5.0f } };

    // Chorus Trolnor.
    constexpr GearTexts::ParameterRow chorusParameters[] = {
        knobRow ("level"), knobRow ("eq"), knobRow ("rate"), knobRow ("depth"), powerParameter,
    };
    constexpr IndexedSetting chorusSettings[] = { { 4, 0.12f }, { 0, 14.0f }, { 5, 25.0f } }; // feedback, ms, samples
    constexpr PairBinding chorusBindings[] = {
        { "level", PairTarget::block, 3, knobPosition },
        { "eq", PairTarget::block, 6, knobPosition },
        { "rate", PairTarget::block, 1, chorusRate },
        { "depth", PairTarget::block, 2, knobPosition },
    };
    constexpr StartValue chorusStart[] = { { "rate", 5.0f } };

    // Pruksor.
    constexpr GearTexts::ParameterRow pruksorParameters[] = {
        { "output", 0.0f, 10.0f, 10.0f, false, GearTexts::commonLabel }, knobRow ("sensitivity"), powerParameter,
    };
    constexpr auto pruksorSettings = limiterSettings (0.9f);
    constexpr PairBinding pruksorBindings[] = {
        { "sensitivity", PairTarget::block, 0, sensitivityThreshold },
        { "sensitivity", PairTarget::ramp, makeUp, sensitivityMakeUp },
        { "output", PairTarget::ramp, output, knobPosition },
    };
    constexpr StartValue pruksorStart[] = { { "sensitivity", 5.0f }, { "output", 10.0f } };
    constexpr double pruksorRamps[] = { 0.02, 0.02 }; // make-up, then output
} // namespace

float chorusRate (float knob) noexcept
{
    return 18.0f * knobPosition (knob);
}

float sensitivityThreshold (float knob) noexcept
{
    return -27.75f * knobPosition (knob);
}

float sensitivityMakeUp (float knob) noexcept
{
    return std::pow (10.0f, 0.05f * 15.0f * knobPosition (knob));
}

constexpr BlockPairModel tremolo {
    .unit = { "TremoloSpemvak", "Tremolo Spemvak", "", true, tremoloParameters, &EffectPedalLayouts::texts },
    .bindings = tremoloBindings,
    .startValues = tremoloStart,
};

constexpr BlockPairModel chorus {
    .unit = { "ChorusTrolnor", "Chorus Trolnor", "", true, chorusParameters, &EffectPedalLayouts::texts },
    .settings = chorusSettings,
    .bindings = chorusBindings,
    .startValues = chorusStart,
};

constexpr BlockPairModel pruksor {
    .unit = { "Pruksor", "Pruksor", "", true, pruksorParameters, &EffectPedalLayouts::texts },
    .settings = pruksorSettings,
    .bindings = pruksorBindings,
    .startValues = pruksorStart,
    .rampSeconds = pruksorRamps,
};
} // namespace Effects::stomp
