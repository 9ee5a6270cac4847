/*
 * Describes four more drive pedals as constant tables, built from the same kinds of parts: filter
 * banks, one clipping stage, ramped or plain gains and, for one of them, a tone stack. Klilri and
 * Vrivrik run the same chain and differ in their bands, clipper settings and knob laws. Femvo and
 * Flogar have chains of their own. Audio follows the chain in order, while knob values reach it
 * through the bindings, each passing through a small function that maps the knob to the range its
 * target expects. Chain steps and bindings share indices, so tables and indices have to be changed
 * together.
 */
#include "gear/effects/NelrekB.h"

#include "gear/effects/DrivePedalLayouts.h"

#include <cmath>

namespace Effects::nelrekB
{
using ModellingDSP::BrastokDSP::ScreamerParam;
using ModellingDSP::BrastokDSP::ToneStackParam;

namespace
{
    // Klilri, Femvo and Vrivrik share these rows through nelrekBUnit, so a change here alters the
    // parameters of all three.
    constexpr GearTexts::ParameterRow packParameters[] = {
        GearTexts::knobRow ("level"), GearTexts::knobRow ("tone"), GearTexts::knobRow ("drive"), powerParameter,
    };
    // Here bass, mid and treble take the place of the single tone knob. The ids have to match the
    // strings in flogarBindings.
    constexpr GearTexts::ParameterRow flogarParameters[] = {
        GearTexts::knobRow ("level"), GearTexts::knobRow ("drive"), GearTexts::knobRow ("bass"), GearTexts::knobRow ("mid"),
        GearTexts::knobRow ("treble"), powerParameter,
    };

    constexpr float klilriInput[] = { 7, 103.772f, 0.296144f, -34.700344f, 1, 0, 11614.46f, 0.5f, 0, 1 };
    constexpr float klilriOutput[] = { 7, 38.397f, 0.9470971f, -36.125854f, 1, 8, 2336.9919f, 0.42883375f, -16.19756f, 1,
                                       0, 13000.0f, 0.5f, 0, 1 };
    constexpr float klilriToneUp[] = { 8, 1461.266f, 0.4991294f, 14.027184f, 1 };
    constexpr float klilriToneDown[] = { 8, 528.308f, 0.4991294f, -6.2029109f, 1 };

    constexpr float femvoInput[] = { 7, 295.261f, 0.5362818f, -23.270548f, 1, 6, 877.734f, 0.82387924f, 1.1622431f, 1,
                                     10, 10.331f, 0.7f, -14.088185f, 1, 13, 1732.438f, 0.4748065f, -4.8319778f, 1,
                                     6, 4809.7739f, 1.1261772f, 0.28253424f, 1 };

    constexpr float vrivrikInput[] = { 7, 23.845f, 0.2182141f, -40.900044f, 1, 8, 6807.5278f, 0.89871871f, -11.012414f, 1 };
    constexpr float vrivrikOutput[] = { 7, 18.056f, 0.6097849f, -18.660103f, 1, 8, 202.116f, 0.62395096f, -9.6286383f, 1,
                                        0, 3704.1589f, 0.48870531f, 0, 1 };
    constexpr float vrivrikToneUp[] = { 7, 124.0f, 0.6f, -6.4f, 1, 8, 2440.0f, 0.6f, 8.1f, 1,
                                        6, 296.0f, 0.6f, 2.5f, 1, 6, 785.0f, 0.6f, -6.6f, 1 };
    // The same four bands as vrivrikToneUp with the sign of each gain turned round. An edit to one
    // list needs the same edit in the other to keep the two sides of the knob symmetrical.
    constexpr float vrivrikToneDown[] = { 7, 124.0f, 0.6f, 6.4f, 1, 8, 2440.0f, 0.6f, -8.1f, 1,
                                          6, 296.0f, 0.6f, -2.5f, 1, 6, 785.0f, 0.6f, 6.6f, 1 };

    constexpr float flogarInput[] = { 0, 16900.0f, 0.7f, 0, 1 };

    // Input first, output second, in both pedals that run packChain, because the chain's steps
    // pick the banks by index.
    constexpr BandList klilriBanks[] = { klilriInput, klilriOutput };
    constexpr BandList femvoBanks[] = { femvoInput };
    constexpr BandList vrivrikBanks[] = { vrivrikInput, vrivrikOutput };
    constexpr BandList flogarBanks[] = { flogarInput };
    constexpr GroupBands klilriGroups[] = { { klilriToneUp, klilriToneDown } };
    constexpr GroupBands vrivrikGroups[] = { { vrivrikToneUp, vrivrikToneDown } };

    // Curve 2 is the tube-style shaper; Femvo's drive is fixed at 1.
    constexpr BlockSetting<ScreamerParam> klilriClipper[] = { { ScreamerParam::driveA, 0.5f },
                                                              { ScreamerParam::driveB, 268.0f },
                                                              { ScreamerParam::offset, 0.0f },
                                                              { ScreamerParam::positiveFactor, 0.3294f },
                                                              { ScreamerParam::cleanMix, 0.15f },
                                                              { ScreamerParam::mode, 2.0f } };
    constexpr BlockSetting<ScreamerParam> femvoClipper[] = { { ScreamerParam::driveA, 1.0f },
                                                             { ScreamerParam::driveB, 10.0f },
                                                             { ScreamerParam::offset, 0.0f },
                                                             { ScreamerParam::positiveFactor, 1.0f },
                                                             { ScreamerParam::cleanMix, 0.0f },
                                                             { ScreamerParam::mode, 2.0f } };
    constexpr BlockSetting<ScreamerParam> vrivrikClipper[] = { { ScreamerParam::driveA, 0.5f },
                                                               { ScreamerParam::driveB, 268.0f },
                                                               { ScreamerParam::offset, 0.02f },
                                                               { ScreamerParam::positiveFactor, 0.83294f },
                                                               { ScreamerParam::cleanMix, 0.0f },
                                                               { ScreamerParam::mode, 2.0f } };
    // There is no driveA row: the "drive" binding supplies that value.
    constexpr BlockSetting<ScreamerParam> flogarClipper[] = { { ScreamerParam::offset, 0.014543f },
                                                              { ScreamerParam::positiveFactor, 0.5798f },
                                                              { ScreamerParam::cleanMix, 0.0f },
                                                              { ScreamerParam::gridFrequency, 5.0f },
                                                              { ScreamerParam::shiftDepth, 0.04f },
                                                              { ScreamerParam::compressionKnee, 0.1f } };
    // Only the bass frequency is fixed here; the bass, mid and treble amounts come from the knobs.
    constexpr BlockSetting<ToneStackParam> flogarToneStack[] = { { ToneStackParam::bassFrequency, 90.91f } };


    // A model that uses this chain has to provide an input and an output bank, a group 0 and a
    // ramp 0. Its fixed factors multiply to about 0.378, of which only the 3.98 comes before the
    // clipper and so affects the distortion.
    constexpr Step packChain[] = {
        multiply (3.981072f), bankStep (input), clipperStep, bankStep (output), groupStep (0),
        multiply (0.9484184f), rampStep (0), multiply (0.1f),
    };
    // The ramped gain feeds the clipping stage; plain gain 0 is the boost after it.
    constexpr Step femvoChain[] = { multiply (0.25f), bankStep (input), rampStep (0), clipperStep, gainStep (0) };
    // The tone stack follows the clipper, so its knobs shape the distorted signal and leave the
    // amount of clipping alone. The level ramp comes last.
    constexpr Step flogarChain[] = { bankStep (input), clipperStep, toneStackStep, multiply (0.22f), rampStep (0) };

    // Builds the range anew on each call from a table of three numbers. The parameter is a
    // reference to an array of exactly three, so a table of another length does not compile.
    float taper (const float (&t)[3], float proportion)
    {
        return SkewedRange::withCentre (t[0], t[1], t[2]).fromProportion (proportion);
    }

    // 0.04 to 0.6 over the knob.
    float klilriDrive (float v) { return juce::jlimit (0.005f, 1.0f, taper (klilriTaper, knobPosition (v)) / 10.0f); }
    // 0 to 2.016 (1.08 at the middle).
    float femvoClipperGain (float v) { return taper (femvoTaper, knobPosition (v)) / 10.0f * 12.0f; }
    // Up to +16 dB over the upper half of the knob.
    float femvoBoost (float v)
    {
        // At t = 0.5 the exponent is 0 and the power is 1, so the two branches meet without a
        // step. At 0.75 the boost is 8 dB, a factor of about 2.51, and at 1 it is 16 dB, about
        // 6.31.
        const float t = knobPosition (v);
        return t >= 0.5f ? std::pow (10.0f, (2.0f * t - 1.0f) * 16.0f / 20.0f) : 1.0f;
    }
    // The taper's value is used as it is, without klilriDrive's division by ten, so the two tables
    // are on different scales and cannot be exchanged.
    float vrivrikDrive (float v) { return taper (vrivrikTaper, knobPosition (v)); }
    // The upper half of the knob reaches only 8.3 on the group's scale.
    float vrivrikTone (float v) { return v <= 5.0f ? knobPosition (v) : (5.0f + (v - 5.0f) * 3.3f / 5.0f) / 10.0f; }
    // These are values for driveA itself, far above the 0.04 to 0.6 that Klilri sends to the same
    // parameter. Klilri also selects another curve, so the two ranges do not compare.
    constexpr SkewedRange flogarRange { 10.92f, 555.75f, 0.2420283f };
    float flogarDrive (float v) { return flogarRange.fromProportion (knobPosition (v)); }
    // The stack's bass, mid and treble take t unclamped.
    float unclamped (float v) { return v / 10.0f; }

    constexpr Binding klilriBindings[] = {
        { "level", Target::ramp, 0, levelGain },
        { "drive", ScreamerParam::driveA, klilriDrive },
        { "tone", Target::groupAmount, 0, knobPosition },
    };
    // One knob moves both gains. At the middle the clipper gain is 1.08 and the boost 1; at the
    // top they are 2.016 and about 6.31. The lower half thus changes only what goes into the
    // clipper, and the upper half also raises what comes out.
    constexpr Binding femvoBindings[] = {
        { "level", Target::ramp, 0, femvoClipperGain },
        { "level", Target::gain, 0, femvoBoost },
    };
    // The tone passes through vrivrikTone: knob 5 gives 0.5, knob 7.5 gives 0.665 and knob 10
    // gives 0.83, so the upper half moves more slowly and stops short of the group's full amount.
    constexpr Binding vrivrikBindings[] = {
        { "level", Target::ramp, 0, levelGain },
        { "drive", ScreamerParam::driveA, vrivrikDrive },
        { "tone", Target::groupAmount, 0, vrivrikTone },
    };
    // Tone stack rows need no index, as the parameter itself names the target. Knob 5 gives 0.5
    // for each of the three.
    constexpr Binding flogarBindings[] = {
        { "level", Target::ramp, 0, levelGain },
        { "drive", ScreamerParam::driveA, flogarDrive },
        { "bass", ToneStackParam::bass, unclamped },
        { "mid", ToneStackParam::mid, unclamped },
        { "treble", ToneStackParam::treble, unclamped },
    };

    // Always uses packParameters, so a pedal with other knobs has to spell out its unit, as Flogar
    // does.
    constexpr GearModel nelrekBUnit (const char* name, GearLayouts::Lookup layouts)
    {
        return { name, name, "NELREK PACK B", false, packParameters, layouts };
    }
} // namespace

constexpr DrivePedalModel klilri {
    .unit = nelrekBUnit ("Klilri", &DrivePedalLayouts::texts),
    .banks = klilriBanks,
    .groups = klilriGroups,
    .clipperSettings = klilriClipper,
    .chain = packChain,
    .bindings = klilriBindings,
};

// No groups are listed, and numGains = 1 provides the plain gain that gainStep (0) and the boost
// binding both use.
constexpr DrivePedalModel femvo {
    .unit = nelrekBUnit ("Femvo", &DrivePedalLayouts::texts),
    .banks = femvoBanks,
    .clipperSettings = femvoClipper,
    .numGains = 1,
    .chain = femvoChain,
    .bindings = femvoBindings,
};

constexpr DrivePedalModel vrivrik {
    .unit = nelrekBUnit ("Vrivrik", &DrivePedalLayouts::texts),
    .banks = vrivrikBanks,
    .groups = vrivrikGroups,
    .clipperSettings = vrivrikClipper,
    .chain = packChain,
    .bindings = vrivrikBindings,
};

// hasToneStack goes with the toneStackStep in flogarChain and the three tone bindings; keep them
// together when one is changed. The first two unit fields differ here, one without a space and one
// with, while nelrekBUnit gives both the same name.
constexpr DrivePedalModel flogar {
    .unit = { "FlogarDistortion", "Flogar Distortion", "FLOGAR DISTORTION", false, flogarParameters, &DrivePedalLayouts::texts },
    .banks = flogarBanks,
    .clipperSettings = flogarClipper,
    .hasToneStack = true,
    .toneStackSettings = flogarToneStack,
    .chain = flogarChain,
    .bindings = flogarBindings,
};
} // namespace Effects::nelrekB
