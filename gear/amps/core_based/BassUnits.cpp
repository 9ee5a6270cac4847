/*
 * Describes two bass units as constant data for the shared drive-pedal engine, with no processing
 * loop of their own. Each model lists filter bands, a chain of steps that the audio passes through
 * in order, bindings that turn a knob value into a gain, frequency or switch, and start values for
 * some of the knobs. Steps and bindings refer to banks, groups, ramps and switches by the index
 * enums in the header, so the arrays and those enums must keep the same order. The two units share
 * the distortion constants and the level curve.
 */
#include "gear/amps/core_based/BassUnits.h"

#include "gear/amps/core_based/CoreBasedLayouts.h"
#include "resources/ImpulseTables.h"

#include <cmath>

namespace CoreBased::bass
{
using ModellingDSP::BrastokDSP::ScreamerParam;

using namespace Effects;

namespace
{
    using GearTexts::knobRow;
    using GearTexts::switchRow;

    constexpr GearTexts::ParameterRow knobAt (const char* id, float defaultValue)
    {
        auto row = knobRow (id);
        row.defaultValue = defaultValue;
        return row;
    }

    // 5-value bands: type, Hz, q, dB, enabled. Peaks whose gain a knob sets carry their full swing and take
    // a factor: (p - 0.5) for the +-12 dB peaks, p for the drive cut.
    constexpr float driveCutBand[] = { 6, 229.0f, 3.0f, -60.0f, 1 };

    // The groups' upper banks lift 121 Hz (and cut 478 Hz) or 8.3 kHz (and dip 382 Hz); the lower banks cut.
    constexpr float remnelBassUp[] = { 6, 121.106f, 1.51045f, 15.0282f, 1, 6, 477.982f, 1.89935f, -30.0f, 1 };
    constexpr float slekusBassUp[] = { 6, 121.106f, 1.51045f, 15.0282f, 1, 6, 477.982f, 1.38993f, -22.0f, 1 };
    constexpr float bassDown[] = { 6, 121.106f, 0.651045f, -15.0282f, 1 };
    constexpr float trebleUp[] = { 6, 8320.96f, 0.427556f, 25.374f, 1, 6, 382.441f, 0.567086f, -4.68389f, 1 };
    constexpr float trebleDown[] = { 6, 8320.96f, 0.427556f, -25.374f, 1 };

    // Given to both distortion blocks in this order; the drive (index 0) follows the knob.
    constexpr BlockSetting<ScreamerParam> distortion[] = { { ScreamerParam::cleanMix, 0.0f },
                                                           { ScreamerParam::positiveFactor, 0.85798f },
                                                           { ScreamerParam::offset, 0.0114543f },
                                                           { ScreamerParam::shiftDepth, 0.04f },
                                                           { ScreamerParam::gridFrequency, 5.0f },
                                                           { ScreamerParam::compressionKnee, 0.1f } };

    constexpr double twoRamps[] = { 0.02, 0.02 };

    constexpr SkewedRange levelRange { -70.0f, 18.0f, 3.0289392f }; // dB
    // Both drive curves rise slowly at first. The skewed position at knob 5 is 0.5^(1/0.3424),
    // about 0.132, which gives 1 + 53 * 0.132 = 8 here and 54 in the Slekus range.
    constexpr SkewedRange remnelDriveRange { 1.0f, 54.0f, 0.34239945f };
    constexpr SkewedRange slekusDriveRange { 2.0f, 422.0f, 0.3318064f };

    float remnelDrive (float v) { return remnelDriveRange.fromProportion (knobPosition (v)); }
    float slekusDrive (float v) { return slekusDriveRange.fromProportion (knobPosition (v)); }
    // Knob 5 gives 0, so a 24 dB peak is flat there; knob 10 gives 0.5, or +12 dB, and knob 0
    // gives -12 dB.
    float peakFactor (float v) { return knobPosition (v) - 0.5f; }
    float isOn (float v) { return v == 1.0f ? 1.0f : 0.0f; }
    float isOff (float v) { return v == 1.0f ? 0.0f : 1.0f; }
    // 22 Hz at knob 0, 211 Hz at 5 and 400 Hz at 10.
    float lowCutHz (float v) { return 22.0f + 378.0f * knobPosition (v); }
    // 1000 Hz at knob 0, about 8710 Hz at 5 and 19990 Hz at 10. The clamp matters because pow of a
    // negative base with the exponent 1.3 is NaN.
    float highCutHz (float v) { return 1000.0f + 18990.0f * std::pow (std::max (knobPosition (v), 0.0f), 1.3f); }

    //==========================================================================
    namespace remnelData
    {
        using namespace remnelIndex;

        constexpr GearTexts::ParameterRow parameters[] = {
            knobRow ("level"), knobAt ("drive", 0.0f), knobRow ("master"), knobRow ("lowmid"), knobRow ("highmid"),
            knobRow ("bass"), knobRow ("treble"), switchRow ("power", 1.0f),
        };

        constexpr float highMidBand[] = { 6, 770.0f, 0.7f, 24.0f, 1 };
        constexpr float lowMidBand[] = { 6, 355.0f, 0.4f, 24.0f, 1 };
        // In the order of remnelIndex::Bank; a swapped entry would send a knob to the wrong
        // filter.
        constexpr BandList banks[] = { driveCutBand, highMidBand, lowMidBand };
        constexpr GroupBands groups[] = { { remnelBassUp, bassDown }, { trebleUp, trebleDown } };

        // Level comes before the clipper, so it sets how hard the distortion is driven, while
        // master at the end sets only loudness.
        constexpr Step chain[] = {
            bankStep (driveCut), rampStep (level), clipperStep, impulseBStep, groupStep (bassGroup), groupStep (trebleGroup),
            bankStep (lowMid), bankStep (highMid), multiply (2.6f), rampStep (master),
        };

        // The drive knob has two rows and both must stay: as it rises, driveA grows and the 229 Hz
        // cut deepens. At knob 5 the cut is 0.5 * -60 = -30 dB and driveA is 8.
        constexpr Binding bindings[] = {
            { "master", Target::ramp, master, levelFactor },
            { "level", Target::ramp, level, levelFactor },
            { "drive", Target::bankAmount, driveCut, knobPosition },
            { "drive", ScreamerParam::driveA, remnelDrive },
            { "lowmid", Target::bankAmount, lowMid, peakFactor },
            { "highmid", Target::bankAmount, highMid, peakFactor },
            { "bass", Target::groupAmount, bassGroup, knobPosition },
            { "treble", Target::groupAmount, trebleGroup, knobPosition },
        };

        // The mid peaks start flat, as knob 5 leaves them.
        constexpr StartValue startValues[] = { { "level", 5.0f }, { "drive", 0.0f }, { "lowmid", 5.0f }, { "highmid", 5.0f } };
    } // namespace remnelData

    //==========================================================================
    namespace slekusData
    {
        using namespace slekusIndex;

        constexpr GearTexts::ParameterRow parameters[] = {
            knobRow ("level"), knobRow ("drive"), knobAt ("mix", 10.0f), knobAt ("low", 0.0f), knobAt ("high", 10.0f),
            knobRow ("master"), knobRow ("mid"), knobRow ("tre"), knobRow ("bass"), knobRow ("pres"),
            switchRow ("vintage", 0.0f), switchRow ("smooth", 0.0f), switchRow ("power", 1.0f), switchRow ("drivepower", 1.0f),
        };

        constexpr float scoopBand[] = { 6, 539.5f, 0.37f, -9.55f, 1 };
        // 22 Hz is what lowCutHz gives for knob 0, the default of "low", so filter and knob agree
        // from the start.
        constexpr float lowCutBand[] = { 1, 22.0f, 1.1f, 0.0f, 1 };
        constexpr float trebleBand[] = { 6, 5070.0f, 0.5f, 24.0f, 1 };
        constexpr float midBand[] = { 6, 1000.0f, 0.5f, 24.0f, 1 };
        constexpr float voicingBands[] = { 6, 691.675f, 0.674585f, 6.15239f, 1,
                                           6, 38.332f, 0.651598f, -1.56618f, 1,
                                           6, 11864.8f, 0.157182f, -3.70154f, 1 };
        // In the order of slekusIndex::Bank. voicingBands holds three bands in one bank, five
        // values each, so they switch in and out together.
        constexpr BandList banks[] = { scoopBand, lowCutBand, driveCutBand, trebleBand, midBand, voicingBands };
        constexpr GroupBands groups[] = { { slekusBassUp, bassDown }, { trebleUp, trebleDown } };

        // Built at 22000 Hz: the block uses 20000 Hz until "high" arrives.
        constexpr float highCuts[] = { 22000.0f };

        // The dry copy is taken before the x 9 gain, so the mix gets the plain input; the tone
        // stages after dryMixStep shape dry and wet alike. The fixed gains come to 9 * 4.34, about
        // 39, and to about 156 when the x 4 step stands in for the clipper.
        constexpr Step chain[] = {
            keepDryStep, multiply (9.0f), onlyWhile (scoopIn, bankStep (scoop)), impulseAStep,
            onlyWhile (driveOn, clipperStep), onlyWhile (driveOff, multiply (4.0f)), impulseBStep,
            onlyWhile (vintage, bankStep (voicing)), bankStep (lowCut), highCutStep (0), multiply (4.34f), dryMixStep,
            groupStep (bassGroup), groupStep (presenceGroup), bankStep (mid), bankStep (treble), rampStep (master),
        };

        // "drivepower" sets two opposite switches, so exactly one of clipper and x 4 gain runs.
        // "smooth" is inverted: switching it on takes the scoop out.
        constexpr Binding bindings[] = {
            { "drivepower", Target::toggle, driveOn, isOn },
            { "drivepower", Target::toggle, driveOff, isOff },
            { "vintage", Target::toggle, vintage, isOn },
            { "smooth", Target::toggle, scoopIn, isOff },
            { "mix", Target::mix, 0, knobPosition },
            { "low", Target::bankFrequency, lowCut, lowCutHz },
            { "high", Target::highCut, 0, highCutHz },
            { "master", Target::ramp, master, levelFactor },
            { "level", Target::ramp, level, levelFactor },
            { "drive", Target::bankAmount, driveCut, knobPosition },
            { "drive", ScreamerParam::driveA, slekusDrive },
            { "mid", Target::bankAmount, mid, peakFactor },
            { "tre", Target::bankAmount, treble, peakFactor },
            { "bass", Target::groupAmount, bassGroup, knobPosition },
            { "pres", Target::groupAmount, presenceGroup, knobPosition },
        };

        // The peaks start flat and the switches where their defaults put them (scoop in, drive stage on).
        constexpr StartValue startValues[] = { { "level", 5.0f }, { "drive", 5.0f }, { "mid", 5.0f },
                                               { "tre", 5.0f },   { "smooth", 0.0f }, { "drivepower", 1.0f } };
    } // namespace slekusData
} // namespace

float levelFactor (float knob)
{
    // The -1000 dB floor lies far below the range, so knob 0 returns 10^(-70/20), about 0.0003,
    // and not the zero that decibelsToGain gives at or under its floor.
    return juce::Decibels::decibelsToGain (levelRange.fromProportion (knobPosition (knob)), -1000.0f);
}

// The header's extern declaration gives these constants external linkage, which constexpr alone
// would not.
constexpr DrivePedalModel remnel {
    .unit = { .catalogueName = "REMNEL", .displayName = "REMNEL", .packName = "", .stateFlag = true,
              .parameters = remnelData::parameters, .layouts = &CoreBasedLayouts::texts },
    .banks = remnelData::banks,
    .groups = remnelData::groups,
    .clipperSettings = distortion,
    .rampSeconds = twoRamps,
    .impulseTable = vandrel::impulse_tables::Remnel,
    .chain = remnelData::chain,
    .bindings = remnelData::bindings,
    .startValues = remnelData::startValues,
};

// numSwitches covers the four values of slekusIndex::Switch; a new switch needs both changed.
constexpr DrivePedalModel slekus {
    .unit = { .catalogueName = "SLEKUS", .displayName = "Slekus", .packName = "SLEKUS", .stateFlag = true,
              .parameters = slekusData::parameters, .layouts = &CoreBasedLayouts::texts },
    .banks = slekusData::banks,
    .groups = slekusData::groups,
    .clipperSettings = distortion,
    .rampSeconds = twoRamps,
    .numSwitches = 4,
    .impulseTable = vandrel::impulse_tables::Slekus,
    .chain = slekusData::chain,
    .bindings = slekusData::bindings,
    .startValues = slekusData::startValues,
    .highCuts = slekusData::highCuts,
};
} // namespace CoreBased::bass
