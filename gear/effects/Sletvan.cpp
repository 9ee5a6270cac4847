/*
 * Describes three overdrive pedals as compile-time tables, with no processing code of its own.
 * Filter bands, clipper settings, a chain of steps and knob bindings are gathered into one model
 * per pedal, which the DrivePedal base receives. The chain fixes the order of the sound path,
 * while the bindings name the part of it that a knob moves. Steps and bindings refer to banks,
 * groups and ramps by index, so the order within those tables matters.
 */
#include "gear/effects/Sletvan.h"

#include "gear/effects/DrivePedalLayouts.h"

namespace Effects::sletvan
{
using ModellingDSP::BrastokDSP::ScreamerParam;

namespace
{
    // One list serves the three pedals, so a row added here appears on each of them.
    constexpr GearTexts::ParameterRow sletvanParameters[] = {
        GearTexts::knobRow ("level"), GearTexts::knobRow ("tone"), GearTexts::knobRow ("drive"), powerParameter,
    };

    // Five numbers describe a band, so this bank holds two bands and screamerInput three.
    constexpr float sletvanInput[] = { 7, 103.772f, 0.296144f, -34.7003f, 1, 0, 11614.46f, 0.5f, 0, 1 };
    constexpr float sletvanPost[] = { 0, 5148.0f, 0.19f, 0, 1 };
    // The tone group pairs two band lists, the first for the upper half of the knob and the second
    // for the lower half. Their lengths may differ: the Screamer has two bands up and four down.
    constexpr float sletvanToneUp[] = { 6, 5611.626f, 0.107826f, 8.58198f, 1, 6, 5776.0f, 0.553923f, 1.52825f, 1 };
    constexpr float sletvanToneDown[] = { 6, 3330.897f, 0.168499f, -7.80501f, 1, 6, 2099.881f, 0.553923f, -0.882920f, 1 };

    constexpr float screamerInput[] = { 7, 67.196f, 0.325395f, -38.7618f, 1, 8, 9679.037f, 0.531738f, -29.1428f, 1,
                                        8, 8381.0f, 0.809980f, 26.4621f, 1 };
    constexpr float screamerPost[] = { 8, 4338.901f, 0.386603f, -30.6261f, 1, 7, 16.324f, 0.602301f, -11.3848f, 1 };
    constexpr float screamerToneUp[] = { 8, 1697.998f, 0.419212f, 15.4334f, 1, 6, 18.445f, 1.48253f, 2.62680f, 1 };
    constexpr float screamerToneDown[] = { 8, 410.426f, 0.471866f, -8.94799f, 1, 8, 6275.982f, 0.473203f, 4.96361f, 1,
                                           6, 1336.008f, 0.7f, -1.22967f, 1, 6, 99.988f, 0.562743f, -2.99229f, 1 };

    // The order has to follow the Bank enum, input then post, because bankStep picks the entry by
    // that value.
    constexpr BandList sletvanBanks[] = { sletvanInput, sletvanPost };
    constexpr BandList screamerBanks[] = { screamerInput, screamerPost };
    constexpr GroupBands sletvanTone[] = { { sletvanToneUp, sletvanToneDown } };
    constexpr GroupBands screamerTone[] = { { screamerToneUp, screamerToneDown } };

    // Drive 0.5 until the constructor's "drive" call; index 4 is the clean blend (10 x index 4 x the input).
    constexpr BlockSetting<ScreamerParam> sletvanClipper[] = { { ScreamerParam::driveA, 0.5f },
                                                               { ScreamerParam::driveB, 268.0f },
                                                               { ScreamerParam::offset, 0.0f },
                                                               { ScreamerParam::positiveFactor, 0.3294f },
                                                               { ScreamerParam::cleanMix, 0.326f } };
    // Same values as sletvanClipper except for cleanMix. There 0.326 adds 3.26 times the input;
    // here nothing is added.
    constexpr BlockSetting<ScreamerParam> sletvanXClipper[] = { { ScreamerParam::driveA, 0.5f },
                                                                { ScreamerParam::driveB, 268.0f },
                                                                { ScreamerParam::offset, 0.0f },
                                                                { ScreamerParam::positiveFactor, 0.3294f },
                                                                { ScreamerParam::cleanMix, 0.0f } };
    // driveB is twice the Sletvan's 268. With no offset entry, the clipper keeps the offset it
    // already has.
    constexpr BlockSetting<ScreamerParam> screamerClipper[] = { { ScreamerParam::driveA, 0.5f },
                                                                { ScreamerParam::driveB, 536.0f },
                                                                { ScreamerParam::positiveFactor, 1.0f },
                                                                { ScreamerParam::cleanMix, 0.461f } };


    constexpr float inputGain = 1.9952624f; // +6 dB
    // A factor of 0.1 is -20 dB.
    constexpr float outputAttenuation = 0.1f;

    // The input gain comes before the clipper and so adds to the distortion, while the level ramp
    // comes after it and changes loudness alone. The fixed factors multiply to about 0.189, or
    // -14.5 dB.
    constexpr Step sletvanChain[] = {
        multiply (inputGain), bankStep (input), clipperStep, bankStep (post), groupStep (0),
        multiply (0.94841844f), rampStep (0), multiply (outputAttenuation),
    };
    // The trim of 0.562 is -5 dB, so the fixed gains come to -19 dB in total.
    constexpr Step screamerChain[] = {
        multiply (inputGain), bankStep (input), clipperStep, bankStep (post), groupStep (0),
        multiply (0.56234133f), rampStep (0), multiply (outputAttenuation),
    };

    // Drive amount, never below 0.035.
    float sletvanDrive (float v) { return juce::jlimit (0.035f, 1.0f, knobPosition (v)); }
    constexpr SkewedRange screamerRange { 0.15f, 3.15f, 0.59183514f };
    // After the division the range runs from 0.015 to 0.315. The floor therefore raises the bottom
    // of the knob to 0.035, and the upper limit of 1 is not reached.
    float screamerDrive (float v) { return juce::jlimit (0.035f, 1.0f, screamerRange.fromProportion (knobPosition (v)) / 10.0f); }

    // Each row gives the parameter's id, what it moves and the function that converts the knob
    // value. The 0 in the first two rows is the index used by groupStep (0) and rampStep (0) in
    // the chain.
    constexpr Binding sletvanBindings[] = {
        { "tone", Target::groupAmount, 0, knobPosition },
        { "level", Target::ramp, 0, levelGain },
        { "drive", ScreamerParam::driveA, sletvanDrive },
    };
    constexpr Binding screamerBindings[] = {
        { "tone", Target::groupAmount, 0, knobPosition },
        { "level", Target::ramp, 0, levelGain },
        { "drive", ScreamerParam::driveA, screamerDrive },
    };

    // Fields not named here keep the defaults of GearModel.
    constexpr GearModel sletvanUnit (const char* catalogueName, const char* displayName, GearLayouts::Lookup layouts)
    {
        return { .catalogueName = catalogueName, .displayName = displayName, .parameters = sletvanParameters, .layouts = layouts };
    }
} // namespace

// The extern declaration in the header gives this object external linkage, which the processor
// classes need. Designated initialisers have to follow the order in which the model declares its
// fields.
constexpr DrivePedalModel sletvan {
    .unit = sletvanUnit ("Sletvan", "Sletvan", &DrivePedalLayouts::texts),
    .banks = sletvanBanks,
    .groups = sletvanTone,
    .clipperSettings = sletvanClipper,
    .chain = sletvanChain,
    .bindings = sletvanBindings,
};

// Shares its tables with sletvan apart from the clipper settings, so a change to the banks, tone,
// chain or bindings alters both pedals.
constexpr DrivePedalModel sletvanX {
    .unit = sletvanUnit ("SletvanX", "Sletvan X", &DrivePedalLayouts::texts),
    .banks = sletvanBanks,
    .groups = sletvanTone,
    .clipperSettings = sletvanXClipper,
    .chain = sletvanChain,
    .bindings = sletvanBindings,
};

constexpr DrivePedalModel screamer {
    .unit = sletvanUnit ("Screamer", "Screamer", &DrivePedalLayouts::texts),
    .banks = screamerBanks,
    .groups = screamerTone,
    .clipperSettings = screamerClipper,
    .chain = screamerChain,
    .bindings = screamerBindings,
};
} // namespace Effects::sletvan
