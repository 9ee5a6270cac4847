/*
 * Describes a boost, an overdrive and a distortion as compile-time tables built from shared parts.
 * The three have the same knobs, tone groups and impulse table, and differ in their chain, clipper
 * settings and bindings. The helper pedal joins the shared parts with those that vary. A knob
 * reaches the sound through a binding, which moves a tone group, the level ramp or a clipper
 * setting, so the bindings and the chain have to be changed together.
 */
#include "gear/effects/Spelzor.h"

#include "gear/effects/DrivePedalLayouts.h"
#include "resources/ImpulseTables.h"

namespace Effects::spelzor
{
using ModellingDSP::BrastokDSP::ScreamerParam;

namespace
{
    // Shared by the three pedals; the ids have to match those in the binding tables, letter for
    // letter.
    constexpr GearTexts::ParameterRow spelzorParameters[] = {
        GearTexts::knobRow ("level"), GearTexts::knobRow ("drive"), GearTexts::knobRow ("tight"), GearTexts::knobRow ("pres"),
        GearTexts::knobRow ("bass"),  GearTexts::knobRow ("treble"), powerParameter,
    };

    // Low shelf at 568 Hz: cut above the middle of the knob, boost below it.
    constexpr float tightCut[] = { 7, 568.0f, 0.5f, -10.35f, 1 };
    // The two sides are not mirror images: the cut is 10.35 dB and the boost 13.39 dB.
    constexpr float tightBoost[] = { 7, 568.0f, 0.5f, 13.385862f, 1 };
    constexpr float presenceUp[] = { 8, 11510.334f, 0.4133605f, 19.412943f, 1 };
    constexpr float presenceDown[] = { 8, 5475.1968f, 0.79577267f, -10.568647f, 1 };
    // Bass and treble are symmetrical, with the same frequency and width on both sides and just
    // the sign of the gain reversed.
    constexpr float bassUp[] = { 6, 80.0f, 0.7f, 6.0f, 1 };
    constexpr float bassDown[] = { 6, 80.0f, 0.7f, -6.0f, 1 };
    constexpr float trebleUp[] = { 8, 483.663f, 0.5f, 8.2684908f, 1 };
    constexpr float trebleDown[] = { 8, 483.663f, 0.5f, -8.2684908f, 1 };

    // groupStep and the bindings find a group by index, so this order has to agree with tight,
    // presence, bass and treble. Within a pair the first list belongs to the upper half of the
    // knob, which is why the tight cut comes before its boost.
    constexpr GroupBands groups[] = {
        { tightCut, tightBoost }, { presenceUp, presenceDown }, { bassUp, bassDown }, { trebleUp, trebleDown },
    };

    // Clipping stage: the Boost's and the Distortion's, and the Overdrive's with a clean blend of 0.25.
    constexpr BlockSetting<ScreamerParam> boostClipper[] = { { ScreamerParam::positiveFactor, 0.85798f },
                                                             { ScreamerParam::offset, 0.0114543f },
                                                             { ScreamerParam::shiftDepth, 0.04f },
                                                             { ScreamerParam::gridFrequency, 5.0f },
                                                             { ScreamerParam::compressionKnee, 0.1f },
                                                             { ScreamerParam::cleanMix, 0.0f } };
    // Differs from boostClipper in cleanMix alone. driveA is in neither table; the "drive" binding
    // supplies it.
    constexpr BlockSetting<ScreamerParam> overdriveClipper[] = { { ScreamerParam::positiveFactor, 0.85798f },
                                                                 { ScreamerParam::offset, 0.0114543f },
                                                                 { ScreamerParam::shiftDepth, 0.04f },
                                                                 { ScreamerParam::gridFrequency, 5.0f },
                                                                 { ScreamerParam::compressionKnee, 0.1f },
                                                                 { ScreamerParam::cleanMix, 0.25f } };


    // This chain has no clipping step. A second fixed gain of 9.6 follows the first, 17.6 x 9.6 =
    // 168.96, or about 44.6 dB ahead of the first impulse step.
    constexpr Step boostChain[] = {
        multiply (17.6f), multiply (9.6f), impulseAStep, groupStep (tight), impulseBStep, groupStep (presence),
        groupStep (bass), groupStep (treble), multiply (2.0f), multiply (4.5f), rampStep (0),
    };
    // There is no presence group here, because this pedal's "pres" knob moves the clean blend
    // inside the clipper instead.
    constexpr Step overdriveChain[] = {
        multiply (17.6f), impulseAStep, groupStep (tight), clipperStep, impulseBStep, groupStep (bass),
        groupStep (treble), multiply (2.0f), multiply (4.5f), rampStep (0),
    };
    // The Overdrive's order with the presence group added after the second impulse step. The two
    // closing gains make a factor of 9, and the level ramp comes last so that it does not change
    // how hard the clipper is driven.
    constexpr Step distortionChain[] = {
        multiply (17.6f), impulseAStep, groupStep (tight), clipperStep, impulseBStep, groupStep (presence),
        groupStep (bass), groupStep (treble), multiply (2.0f), multiply (4.5f), rampStep (0),
    };

    // The clipping drive: 10.92 to 333.45 over the knob.
    constexpr SkewedRange driveRange { 10.92f, 333.45f, 0.2962634f };
    // The ends of the knob give 10.92 and 333.45; the third number of the range bends the travel
    // between them.
    float drive (float v) { return driveRange.fromProportion (knobPosition (v)); }
    // The Overdrive's presence knob: clean blend 0 to 0.5.
    float presenceBlend (float v) { return knobPosition (v) * 0.5f; }

    // Also used by the Distortion, whose chain has the same four groups.
    constexpr Binding boostBindings[] = {
        { "level", Target::ramp, 0, levelGain },         { "drive", ScreamerParam::driveA, drive },
        { "tight", Target::groupAmount, tight, knobPosition }, { "pres", Target::groupAmount, presence, knobPosition },
        { "bass", Target::groupAmount, bass, knobPosition },   { "treble", Target::groupAmount, treble, knobPosition },
    };
    // Matches boostBindings except for "pres", which goes to cleanMix.
    constexpr Binding overdriveBindings[] = {
        { "level", Target::ramp, 0, levelGain },         { "drive", ScreamerParam::driveA, drive },
        { "tight", Target::groupAmount, tight, knobPosition }, { "pres", ScreamerParam::cleanMix, presenceBlend },
        { "bass", Target::groupAmount, bass, knobPosition },   { "treble", Target::groupAmount, treble, knobPosition },
    };

    // The spans refer to the tables without owning them, so the arguments have to be arrays that
    // last as long as the model, as the namespace-level ones here do.
    constexpr DrivePedalModel pedal (GearModel unit, std::span<const BlockSetting<ScreamerParam>> clipper, std::span<const Step> chain,
                                     std::span<const Binding> bindings)
    {
        return { .unit = unit,
                 .groups = groups,
                 .clipperSettings = clipper,
                              .impulseTable = vandrel::impulse_tables::Spelzor,
                 .chain = chain,
                 .bindings = bindings };
    }

    // Filled by position, so the arguments have to keep the order of GearModel's fields.
    constexpr GearModel spelzorUnit (const char* catalogueName, const char* displayName, GearLayouts::Lookup layouts)
    {
        return { catalogueName, displayName, "SPELZOR PEDAL PACK", false, spelzorParameters, layouts };
    }
} // namespace

constexpr DrivePedalModel boost = pedal (spelzorUnit ("SPELZORBoost", "SPELZOR Boost", &DrivePedalLayouts::texts), boostClipper,
                                     boostChain, boostBindings);
constexpr DrivePedalModel overdrive = pedal (spelzorUnit ("SPELZOROverdrive", "SPELZOR Overdrive", &DrivePedalLayouts::texts),
                                         overdriveClipper, overdriveChain, overdriveBindings);
// Takes the Boost's clipper settings and bindings with its own chain, so a change to either of
// those tables alters both pedals.
constexpr DrivePedalModel distortion = pedal (spelzorUnit ("SPELZORDistortion", "SPELZOR Distortion", &DrivePedalLayouts::texts),
                                          boostClipper, distortionChain, boostBindings);
} // namespace Effects::spelzor
