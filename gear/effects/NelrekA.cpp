/*
 * Describes three drive pedals as constant tables: filter bands, clipper settings, ramp times, an
 * ordered chain of steps and a list of bindings from parameter ids to targets. The audio path is
 * the chain, read from first step to last, with gains and filter banks on both sides of one
 * clipping stage. Control takes the other path: a binding names a parameter, a target, an index
 * for targets that need one, and the function that turns the knob value into the amount set there.
 * Steps and bindings meet only through those indices, so the order of each table has to match the
 * enums in the header.
 */
#include "gear/effects/NelrekA.h"

#include "gear/effects/DrivePedalLayouts.h"

namespace Effects::nelrekA
{
using ModellingDSP::BrastokDSP::ScreamerParam;

namespace
{
    // The one name fills the first two fields of the unit. The parameter rows arrive as a span,
    // which does not own them, so they have to be arrays that live as long as the program, as the
    // namespace-scope tables here do.
    constexpr GearModel nelrekAUnit (const char* catalogueName, std::span<const GearTexts::ParameterRow> parameters,
                                  GearLayouts::Lookup layouts)
    {
        return { catalogueName, catalogueName, "NELREK PACK A", false, parameters, layouts };
    }

    // In seconds, so 20 ms. Zefen's level and both of Numlen's ramps use it.
    constexpr double levelRamp = 0.02;
} // namespace

//==============================================================================
namespace
{
    constexpr GearTexts::ParameterRow zefenParameters[] = {
        GearTexts::knobRow ("level"), GearTexts::knobRow ("tone"), GearTexts::knobRow ("drive"), powerParameter,
        GearTexts::switchRow ("hplp", 1.0f),
    };

    // A band list is flat, five numbers to a band: this one has ten numbers and so two bands, the
    // next has five and so one. Add or remove whole groups of five, or the numbers after the edit
    // are read in the wrong places.
    constexpr float zefenToneUp[] = { 8, 738.715f, 0.552853f, 3.90732f, 1, 6, 111.115f, 0.394354f, -1.17509f, 1 };
    constexpr float zefenToneDown[] = { 8, 4378.527f, 0.443534f, -29.4478f, 1 };
    // The two drive lists differ only in the sign of the fourth number, -6 against 6, so the two
    // sides of the drive group mirror each other around the same band.
    constexpr float zefenDriveUp[] = { 8, 1207.335f, 0.543499f, -6.0f, 1 };
    constexpr float zefenDriveDown[] = { 8, 1207.335f, 0.543499f, 6.0f, 1 };
    constexpr float zefenInput[] = { 9, 8307.657f, 0.410124f, 2.15753f, 1, 10, 25.237f, 0.0260370f, 0, 1 };
    constexpr float zefenPost[] = { 9, 6949.201f, 0.558466f, 2.15753f, 1, 12, 16.502f, 0.624753f, -21.4341f, 1,
                                    8, 497.65f, 0.487903f, -10.5597f, 1, 0, 18107.661f, 0.802497f, 0, 1 };
    constexpr float zefenShelf[] = { 7, 142.543f, 0.500733f, 5.67316f, 1 };

    // Positions here are the values of zefenMembers::Bank: input 0, post 1, hplpShelf 2. Moving an
    // entry without the enum makes the chain run another bank, and the compiler does not notice.
    constexpr BandList zefenBanks[] = { zefenInput, zefenPost, zefenShelf };
    // The order follows zefenMembers::Group, tone before drive. Within a pair the up bands come
    // first and the down bands second.
    constexpr GroupBands zefenGroups[] = { { zefenToneUp, zefenToneDown }, { zefenDriveUp, zefenDriveDown } };
    // Drive and its multiplier keep 0 and 1: the stage's own gain is 1, the drive gain comes before it.
    constexpr BlockSetting<ScreamerParam> zefenClipper[] = { { ScreamerParam::cleanMix, 0.0f },
                                                             { ScreamerParam::positiveFactor, 0.98f },
                                                             { ScreamerParam::offset, 0.04543f },
                                                             { ScreamerParam::shiftDepth, 0.04f },
                                                             { ScreamerParam::gridFrequency, 5.0f },
                                                             { ScreamerParam::compressionKnee, 0.03f } };
    // Indexed by zefenMembers::Ramp: the drive gain glides over 0.2 s, the level over 0.02 s.
    constexpr double zefenRamps[] = { 0.2, levelRamp };

    // Switch 0 is on while "hplp" is not 1.
    constexpr Step zefenChain[] = {
        multiply (2.0f), rampStep (zefenMembers::driveGain), bankStep (zefenMembers::input), groupStep (zefenMembers::drive), clipperStep, bankStep (zefenMembers::post),
        groupStep (zefenMembers::tone), onlyWhile (0, bankStep (zefenMembers::hplpShelf)), onlyWhile (0, multiply (0.86f)), rampStep (zefenMembers::level),
        multiply (0.3f),
    };

    // The gain in front of the clipping stage: 10.92 to 1111.5 over the knob.
    constexpr SkewedRange zefenDriveRange { 10.92f, 1111.5f, 0.32576f };
    // The result goes to the driveGain ramp, not to a clipper parameter. With the fixed factor 2
    // at the head of the chain, the gain ahead of the clipper, filters aside, runs from 21.84 to
    // 2223.
    float zefenDrive (float v) { return zefenDriveRange.fromProportion (knobPosition (v)); }
    // An exact comparison: only 1.0 gives 0, so 0.0 and also 0.5 turn the switch on. The "hplp"
    // row has the value 1, for which the shelf and its 0.86 factor are both skipped.
    float notOne (float v) { return v != 1.0f ? 1.0f : 0.0f; }

    // The third field is an index whose meaning depends on the target: a ramp, a group or a
    // switch. "drive" has two rows, so one turn of the knob moves both the gain before the clipper
    // and the shelf group; a change to the knob's law has to consider both.
    constexpr Binding zefenBindings[] = {
        { "level", Target::ramp, zefenMembers::level, levelGain },
        { "tone", Target::groupAmount, zefenMembers::tone, knobPosition },
        { "drive", Target::ramp, zefenMembers::driveGain, zefenDrive },
        { "drive", Target::groupAmount, zefenMembers::drive, knobPosition },
        { "hplp", Target::toggle, 0, notOne },
    };
} // namespace

// Designated initialisers have to keep the order in which the struct declares its members, and a
// member left out takes its default. A constexpr object would be local to this file by default;
// the extern declaration in the header is what lets the pedal classes refer to it.
constexpr DrivePedalModel zefen {
    .unit = nelrekAUnit ("Zefen", zefenParameters, &DrivePedalLayouts::texts),
    .banks = zefenBanks,
    .groups = zefenGroups,
    .clipperSettings = zefenClipper,
    .rampSeconds = zefenRamps,
    .numSwitches = 1,
    .chain = zefenChain,
    .bindings = zefenBindings,
};

//==============================================================================
namespace
{
    constexpr GearTexts::ParameterRow kutvardParameters[] = {
        GearTexts::knobRow ("level"), GearTexts::knobRow ("tone"), GearTexts::knobRow ("drive"), GearTexts::knobRow ("attack"), powerParameter,
    };

    constexpr float kutvardToneUp[] = { 8, 1000.0f, 0.389276f, 17.6809f, 1 };
    constexpr float kutvardToneDown[] = { 8, 395.599f, 0.456899f, -13.0062f, 1, 8, 4725.612f, 0.470263f, 5.36173f, 1,
                                          6, 2267.743f, 0.7f, -1.64705f, 1 };
    constexpr float kutvardInput[] = { 7, 67.196f, 0.325395f, -38.7618f, 1, 8, 9679.037f, 0.531738f, -29.1428f, 1,
                                       8, 8381.0f, 0.809980f, 26.4621f, 1 };
    constexpr float kutvardPost[] = { 8, 5302.808f, 0.469461f, -26.1184f, 1, 8, 17544.34f, 1.229082f, -8.49208f, 1,
                                      6, 65.785f, 0.651481f, -5.05351f, 1, 12, 107.248f, 0.439525f, -2.30843f, 1,
                                      6, 61.07f, 0.911548f, 3.22988f, 1, 6, 414.62f, 0.942553f, 0.593964f, 1,
                                      6, 2239.067f, 0.7f, -0.462329f, 1, 6, 141.083f, 1.296972f, -0.908604f, 1,
                                      6, 11624.06f, 0.7f, 2.64555f, 1 };
    // Both attack banks hold one band with a negative gain, so raising their amounts from 0 to 1
    // deepens a cut ahead of the clipper.
    constexpr float kutvardAttackLow[] = { 6, 300.095f, 0.339026f, -6.18365f, 1 };
    constexpr float kutvardAttackHigh[] = { 6, 947.682f, 0.325662f, -6.48223f, 1 };
    constexpr float kutvardDriveBank[] = { 7, 54.5f, 0.1f, -6.6f, 1, 8, 9141.735f, 0.422419f, -20.9621f, 1 };

    // The order is that of kutvardMembers::Bank, which differs from the order in which the chain
    // runs the banks; the index decides which bank a step uses, not the position in this list.
    constexpr BandList kutvardBanks[] = { kutvardInput, kutvardPost, kutvardAttackLow, kutvardAttackHigh, kutvardDriveBank };
    constexpr GroupBands kutvardGroups[] = { { kutvardToneUp, kutvardToneDown } };
    // Curve 1: arctangent.
    constexpr BlockSetting<ScreamerParam> kutvardClipper[] = { { ScreamerParam::driveA, 0.5f },
                                                               { ScreamerParam::driveB, 536.0f },
                                                               { ScreamerParam::offset, 0.0f },
                                                               { ScreamerParam::positiveFactor, 0.8f },
                                                               { ScreamerParam::cleanMix, 0.117555f },
                                                               { ScreamerParam::mode, 1.0f } };

    // The first two factors make about 13.42 ahead of the clipper, where gain changes the amount
    // of distortion. The two behind it make about 0.056 and change only loudness. Moving a factor
    // across clipperStep therefore alters the sound even though the product stays the same.
    constexpr Step kutvardChain[] = {
        multiply (4.8977881f), multiply (2.74f), bankStep (kutvardMembers::drive), bankStep (kutvardMembers::attackLow), bankStep (kutvardMembers::attackHigh),
        bankStep (kutvardMembers::input), clipperStep, bankStep (kutvardMembers::post), groupStep (0), multiply (0.56234133f), rampStep (0), multiply (0.1f),
    };

    // Clipping drive 0.035 to 0.7105.
    constexpr SkewedRange kutvardDriveRange { 0.15f, 7.105f, 0.344501197f };
    // The range starts at 0.15, which is 0.015 after the division, so the floor of 0.035 holds the
    // lowest part of the knob at one drive. The top is 7.105 / 10 = 0.7105.
    float kutvardDrive (float v) { return std::max (0.035f, kutvardDriveRange.fromProportion (knobPosition (v)) / 10.0f); }
    // Flat up to 4, full at 10.
    float kutvardDriveBankAmount (float v)
    {
        // The subtraction makes the amount start from 0 at 0.4, so there is no jump there. Knob 5
        // gives 0.1 / 0.6, about 0.17, and knob 7 gives 0.5.
        const float d = knobPosition (v);
        return d < 0.4f ? 0.0f : (std::min (d, 1.0f) - 0.4f) / 0.6f;
    }
    // The low bank comes in over the lower half of the knob, the high bank over the upper half.
    float kutvardAttackLowAmount (float v)
    {
        // Knob 2.5 gives 0.5 and knob 5 gives 1. Above that the amount stays at 1, so the low bank
        // remains fully in while the high one is added.
        const float a = knobPosition (v);
        return a < 0.0f ? 0.0f : 2.0f * std::min (a, 0.5f);
    }
    float kutvardAttackHighAmount (float v)
    {
        // Knob 5 gives 0 and knob 7.5 gives 0.5. It starts exactly where the low bank reaches 1,
        // so the two amounts together rise evenly over the whole knob.
        const float a = knobPosition (v);
        return a < 0.5f ? 0.0f : 2.0f * (std::min (a, 1.0f) - 0.5f);
    }

    // "drive" and "attack" have two rows each. The drive knob sets the clipper's own driveA and
    // brings in a bank ahead of it; the attack knob is split over its two banks.
    constexpr Binding kutvardBindings[] = {
        { "level", Target::ramp, 0, levelGain },
        { "tone", Target::groupAmount, 0, knobPosition },
        { "drive", ScreamerParam::driveA, kutvardDrive },
        { "drive", Target::bankAmount, kutvardMembers::drive, kutvardDriveBankAmount },
        { "attack", Target::bankAmount, kutvardMembers::attackLow, kutvardAttackLowAmount },
        { "attack", Target::bankAmount, kutvardMembers::attackHigh, kutvardAttackHighAmount },
    };

    // With these values the low attack bank is at 1, the high one at 0 and the drive bank at about
    // 0.17.
    constexpr StartValue kutvardStartValues[] = { { "tone", 5.0f }, { "level", 5.0f }, { "drive", 5.0f }, { "attack", 5.0f } };
} // namespace

constexpr DrivePedalModel kutvard {
    .unit = nelrekAUnit ("Kutvard", kutvardParameters, &DrivePedalLayouts::texts),
    .banks = kutvardBanks,
    .groups = kutvardGroups,
    .clipperSettings = kutvardClipper,
    .chain = kutvardChain,
    .bindings = kutvardBindings,
    .startValues = kutvardStartValues,
};

//==============================================================================
namespace
{
    constexpr GearTexts::ParameterRow numlenParameters[] = {
        GearTexts::knobRow ("level"), GearTexts::knobRow ("tone"), GearTexts::knobRow ("drive"),
        GearTexts::switchRow ("z", 0.0f), powerParameter,
    };

    constexpr float numlenToneUp[] = { 8, 678.697f, 0.632237f, 11.0959f, 1, 6, 64.933f, 1.021669f, 2.15111f, 1 };
    constexpr float numlenToneDown[] = { 8, 4633.967f, 0.412262f, -30.5426f, 1 };
    constexpr float numlenInput[] = { 8, 5780.942f, 0.376981f, -17.8799f, 1, 8, 18085.98f, 0.776303f, -13.5392f, 1,
                                      7, 28.911f, 0.479083f, -19.8095f, 1 };
    constexpr float numlenPost[] = { 7, 39.681f, 0.583858f, 4.12564f, 1, 6, 171.27f, 0.569425f, 2.40796f, 1,
                                     9, 15723.705f, 0.7f, 11.3174f, 1, 6, 5310.648f, 0.310962f, 1.18151f, 1,
                                     6, 68.072f, 1.621454f, -2.09332f, 1, 6, 1000.0f, 0.7f, -0.513699f, 1 };

    constexpr BandList numlenBanks[] = { numlenInput, numlenPost };
    constexpr GroupBands numlenGroups[] = { { numlenToneUp, numlenToneDown } };
    // Arctangent curve with a knee at 5 and a strong rectified branch.
    constexpr BlockSetting<ScreamerParam> numlenClipper[] = { { ScreamerParam::cleanMix, 0.0f },
                                                              { ScreamerParam::positiveFactor, 0.65f },
                                                              { ScreamerParam::offset, 0.01104f },
                                                              { ScreamerParam::shiftDepth, 8.6258f },
                                                 { ScreamerParam::gridFrequency, 23.21f },
                                                 { ScreamerParam::compressionKnee, 5.0f },
                                                 { ScreamerParam::mode, 1.0f }, { ScreamerParam::driveB, 3673.07f } };
    // Both ramps stand behind the clipper in the chain, so neither changes the distortion.
    constexpr double numlenRamps[] = { levelRamp, levelRamp };

    constexpr Step numlenChain[] = {
        bankStep (numlenMembers::input), clipperStep, bankStep (numlenMembers::post), groupStep (0), rampStep (numlenMembers::level), rampStep (numlenMembers::toneCompensation),
        multiply (0.07f),
    };

    // Never below 0.1.
    constexpr SkewedRange numlenDriveRange { 0.0f, 10.0f, 0.478636682f };
    float numlenDrive (float v)
    {
        // At r = 1 both branches give 0.1, so the floor joins the rest without a step: r = 0.5
        // gives 0.1, r = 4 gives 0.4 and r = 10 gives 1.
        const float r = numlenDriveRange.fromProportion (knobPosition (v));
        return r < 1.0f ? 0.1f : std::min (r, 10.0f) / 10.0f;
    }
    // "z" on keeps 35 % of the input bank's dB.
    float numlenZ (float v) { return v == 1.0f ? 0.35f : 1.0f; }
    // 1.5 at 0, 1 at 5, 0.5 at 10.
    float numlenCompensation (float v) { return 1.5f - juce::jlimit (0.0f, 1.0f, knobPosition (v)); }

    // "tone" moves the shelf group and a counter gain: at knob 2.5 the gain is 1.25, at 7.5 it is
    // 0.75. "z" scales the input bank in place of a chain switch; at 0.35 a band of -17.88 dB
    // becomes about -6.26 dB, so more of it reaches the clipper.
    constexpr Binding numlenBindings[] = {
        { "level", Target::ramp, numlenMembers::level, levelGain },
        { "tone", Target::groupAmount, 0, knobPosition },
        { "tone", Target::ramp, numlenMembers::toneCompensation, numlenCompensation },
        { "drive", ScreamerParam::driveA, numlenDrive },
        { "z", Target::bankAmount, numlenMembers::input, numlenZ },
    };
} // namespace

constexpr DrivePedalModel numlen {
    .unit = nelrekAUnit ("Numlen", numlenParameters, &DrivePedalLayouts::texts),
    .banks = numlenBanks,
    .groups = numlenGroups,
    .clipperSettings = numlenClipper,
    .rampSeconds = numlenRamps,
    .chain = numlenChain,
    .bindings = numlenBindings,
};
} // namespace Effects::nelrekA
