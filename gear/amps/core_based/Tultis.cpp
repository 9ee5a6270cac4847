/*
 * Defines the constants of a two-channel amp and builds the unit from them. One voicing function
 * fills in what both channels share and takes the core gain, trim, cap frequency and triode values
 * that differ; the two data objects add their own pre bands and the common spring. Rhythm is 0 and
 * lead is 1 in the prefixes, the channel list and defaultChannel alike, so these must change
 * together.
 */
#include "gear/amps/core_based/Tultis.h"

#include "gear/amps/core_based/CoreBasedLayouts.h"

namespace CoreBased
{
using namespace ModellingDSP::BrastokDSP;

namespace tultis
{
    namespace
    {
        using GearTexts::knobRow;
        using GearTexts::pointed;
        using GearTexts::switchRow;

        constexpr GearTexts::ParameterRow reverbRow (const char* id) { return { id, 0.0f, 10.0f, 0.0f, false, GearTexts::commonLabel }; }

        constexpr GearTexts::ParameterRow parameters[] = {
            switchRow ("channel", 1.0f), switchRow ("power", 1.0f),
            pointed (knobRow ("leadgain")), knobRow ("leadbass"), knobRow ("leadmid"), knobRow ("leadtreble"),
            knobRow ("leadpresence"), reverbRow ("leadreverb"), knobRow ("leadmaster"),
            pointed (knobRow ("rhythmgain")), knobRow ("rhythmbass"), knobRow ("rhythmmid"), knobRow ("rhythmtreble"),
            knobRow ("rhythmpresence"), knobRow ("rhythmmaster"), reverbRow ("rhythmreverb"),
        };

        constexpr const char* prefixes[] = { "rhythm", "lead" };
        // Each prefix joined to each of these ids names a row of parameters: 2 x 7 = 14 rows,
        // besides channel and power, which carry no prefix.
        constexpr const char* prefixedIds[] = { "gain", "bass", "mid", "treble", "presence", "reverb", "master" };

        constexpr BiquadBand leadPre[] = { { 3, 1023.37, 0.38, 0.0 } };
        constexpr BiquadBand rhythmPre[] = { { 3, 8813.6, 0.5, 0.0 }, { 6, 127.0, 0.5, 9.63 } };

        // Knob 10 leaves no dry signal in the reverb's sum.
        constexpr SpringVoicing spring { .settings = { 0.98f, 1.0f, 1.77f, 1.0f, 0.17f, 473.98f, 0.06f, 1.0f, 1.0f, 1.0f,
                                                       0.5f, 0.0f, 61.592f, 52.0f, 45.83f } };

        // The cores are a preamp only: their tone and power sections stay off (the settings' defaults).
        constexpr ToneAndPowerVoicing voicing (float maxGain, float inputTrimDB, float capFreq, TriodeVoicing triodes)
        {
            // masterSlope is not named and stays at 0.5, so a master knob at 10 becomes 0.5 + 0.5
            // x 0.5 = 0.75; setMaster does not write the tone stack's dry amount.
            return { .core = { { .maxGain = maxGain, .capEnabled = true, .capFreq = capFreq, .inputTrimDB = inputTrimDB }, triodes },
                     .toneStack = { 0.209975f, 0.7f, 0.323523f, 1534.67f, 74.6294f, 250.575f, 167.946f, 0.5f, 0.992859f },
                     .masterBoostDb = 100.5f,
                     .presenceHz = 6000.0f,
                     .depthHz = 300.0f,
                     .knobs = { .mid = { 0.2f, 1.0f, 0.706695f }, .masterMovesDry = false } };
        }
    } // namespace

    constexpr SpringChannelData lead {
        .pre = leadPre,
        .spring = spring,
        .voicing = voicing (32.0f, -19.0f, 1935.0f, { 0.1243f, 2.017f, 7.34f, -2.29f }),
    };

    // Rhythm's maximum core gain of 8 dB lies 24 dB under lead's 32.
    constexpr SpringChannelData rhythm {
        .pre = rhythmPre,
        .spring = spring,
        .voicing = voicing (8.0f, -24.0f, 1235.0f, { 0.1378f, 1.2345f, 3.99f, -5.61f }),
    };

    constexpr Amps::AmpModel tultis {
        .unit = { .catalogueName = "Tultis", .displayName = "Tultis", .packName = "TULTIS", .stateFlag = false,
                  .parameters = parameters, .layouts = &CoreBasedLayouts::texts },
        .defaultChannel = 1,
        .prefixes = prefixes,
        .prefixedIds = prefixedIds,
        .outputLevel = 0.125f,
    };
} // namespace tultis

TultisProcessor::TultisProcessor()
    : AmpUnit (tultis::tultis, []
               {
                   Channels list;
                   // Order matters: getRhythm casts channel 0 and getLead channel 1, both to the
                   // same SpringChannel type, so swapping these two lines would raise no error.
                   list.push_back (std::make_unique<TultisRhythm>());
                   list.push_back (std::make_unique<TultisLead>());
                   return list;
               }())
{
}
} // namespace CoreBased
