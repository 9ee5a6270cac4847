#include "gear/effects/StompPedals.h"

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
    constexpr IndexedSetting pruksorSettings[] = {
        { 0, 0.0f },    // threshold, dB (replaced by "sensitivity")
        { 1, 100.0f },  // ratio: a limiter's slope
        { 4, 0.0f },    // hold, ms
        { 5, 3.11f },   // knee, dB
        { 6, 0.0f },    // envelope follower on the side chain
        { 7, 1.0f },    // time constants exp (-1 / (time x rate))
        { 8, 0.0f },    // absolute-value detector
        { 2, 0.9f },    // attack, ms
        { 3, 23.61f },  // release, ms
        { 9, 24.0f },   // side chain: +24 dB below 80 Hz
    };
    float pruksorThreshold (float v) { return -27.75f * knobPosition (v); }
    float pruksorMakeUp (float v) { return std::pow (10.0f, 0.05f * 15.0f * knobPosition (v)); } // 0 .. +15 dB
    constexpr PairBinding pruksorBindings[] = {
        { "sensitivity", PairTarget::block, 0, pruksorThreshold },
        { "sensitivity", PairTarget::ramp, makeUp, pruksorMakeUp },
        { "output", PairTarget::ramp, output, knobPosition },
    };
    constexpr StartValue pruksorStart[] = { { "sensitivity", 5.0f }, { "output", 10.0f } };
    constexpr double pruksorRamps[] = { 0.02, 0.02 }; // make-up, then output
} // namespace

float chorusRate (float knob) noexcept
{
    return 18.0f * knobPosition (knob);
}

constexpr BlockPairModel tremolo {
    .unit = { "TremoloSpemvak", "Tremolo Spemvak", "", true, tremoloParameters, "TremoloProcessor" },
    .bindings = tremoloBindings,
    .startValues = tremoloStart,
};

constexpr BlockPairModel chorus {
    .unit = { "ChorusTrolnor", "Chorus Trolnor", "", true, chorusParameters, "ChorusProcessor" },
    .settings = chorusSettings,
    .bindings = chorusBindings,
    .startValues = chorusStart,
};

constexpr BlockPairModel pruksor {
    .unit = { "Pruksor", "Pruksor", "", true, pruksorParameters, "PruksorProcessor" },
    .settings = pruksorSettings,
    .bindings = pruksorBindings,
    .startValues = pruksorStart,
    .rampSeconds = pruksorRamps,
};
} // namespace Effects::stomp
