/*
 * Supplies the constant data of two single-channel amps and the constructors that turn it into
 * units. Filter bands, reverb voicing, output levels and a tone and power voicing are gathered
 * into one data object per channel, while names and parameter rows go into a model. A processor
 * constructor hands its model to AmpUnit with a list of one new channel, whose own constructor
 * refers back to the data object. The tables are constexpr at namespace scope, so they exist
 * before a unit is built and outlive it.
 */
#include "gear/amps/core_based/Stimlex.h"

#include "gear/amps/core_based/CoreBasedLayouts.h"

namespace CoreBased
{
using namespace ModellingDSP::BrastokDSP;

namespace stimlex
{
    namespace
    {
        using GearTexts::knobRow;
        using GearTexts::pointed;
        using GearTexts::switchRow;

        constexpr GearTexts::ParameterRow offRow (const char* id) { return { id, 0.0f, 10.0f, 0.0f, false, GearTexts::commonLabel }; }

        constexpr GearTexts::ParameterRow cleanParameters[] = {
            switchRow ("channel", 1.0f), switchRow ("power", 1.0f), pointed (knobRow ("gain")),
            knobRow ("bass"), knobRow ("mid"), knobRow ("treble"), offRow ("chorus"), offRow ("reverb"), knobRow ("master"),
        };

        // The same rows as the clean list, except that presence stands where clean has chorus; the
        // crunch data leaves its chorus member unset.
        constexpr GearTexts::ParameterRow crunchParameters[] = {
            switchRow ("channel", 1.0f), switchRow ("power", 1.0f), pointed (knobRow ("gain")),
            knobRow ("bass"), knobRow ("mid"), knobRow ("treble"), knobRow ("presence"), offRow ("reverb"), knobRow ("master"),
        };

        constexpr BiquadBand cleanPre[] = { { 1, 89.28, 0.5, 0.0 }, { 3, 1740.0, 0.21, 0.0 } };
        constexpr BiquadBand cleanPost[] = { { 6, 72.73, 0.6, 3.79 }, { 6, 10728.46, 0.5, 5.7 }, { 6, 5946.7, 0.5, 8.5 } };
        constexpr BiquadBand crunchPre[] = { { 1, 89.28, 0.5, 0.0 }, { 6, 381.19, 0.3, -2.04 }, { 0, 15782.21, 0.32, 0.0 } };
        constexpr BiquadBand crunchPost[] = { { 6, 72.73, 0.6, 3.79 }, { 6, 10728.46, 0.5, 5.7 } };

        constexpr float cleanLevels[] = { 0.46f };
        // The two levels are applied in turn, so together they scale by 0.1 x 0.81 = 0.081.
        constexpr float crunchLevels[] = { 0.1f, 0.81f };

        // Knob 10 keeps 0.6 of the dry signal beside the reverb.
        constexpr SpringVoicing spring { .settings = { 1.05f, 1.2f, 1.0f, 1.1f, 1.0f, 473.98f, 0.06f, 1.0f, 1.0f, 1.0f,
                                                       0.5f, 0.6f, 52.21f, 30.0f, 40.0f },
                                         .levelExponent = 2.0f,
                                         .dryDepth = 0.4f };

        // With this slope a master knob at 10 gives the power amp 0.5 + 0.3 x (1.0 - 0.5) = 0.65,
        // while 5 and below pass as value / 10. The false flag makes setMaster leave the tone
        // stack's dry amount alone.
        constexpr ToneAndPowerKnobs knobs { .masterSlope = 0.3f, .masterMovesDry = false };

        // The cores are a preamp only: their tone and power sections stay off (the settings' defaults).
        constexpr CoreVoicing core (float maxGain, float inputTrimDB, TriodeVoicing triodes)
        {
            return { { .maxGain = maxGain, .capEnabled = true, .capFreq = 935.0f, .inputTrimDB = inputTrimDB }, triodes };
        }

        constexpr Amps::AmpModel model (const char* name, const char* displayName, std::span<const GearTexts::ParameterRow> parameters,
                                        GearLayouts::Lookup layouts)
        {
            return { .unit = { .catalogueName = name, .displayName = displayName, .packName = "STIMLEX",
                               .parameters = parameters, .layouts = layouts },
                     .choice = Amps::ChannelChoice::single };
        }
    } // namespace

    // The header's extern declaration gives this object external linkage; a constexpr at namespace
    // scope would otherwise be private to this source.
    constexpr SpringChannelData clean {
        .pre = cleanPre,
        .post = cleanPost,
        .reverbInFront = true,
        .spring = spring,
        .chorus = true,
        .outputLevels = cleanLevels,
        // The tone stack keeps the block's own constants.
        .voicing = { .core = core (-36.0f, -52.0f, { 0.017f, 0.6705f, 4.68f, -6.21f }),
                     .toneStack = { 0.3f, 0.7f, 0.4f, 1549.0f, 8.0f, 289.373f, 219.222f, 0.5f, 0.5f },
                     .masterBoostDb = 103.5f,
                     .knobs = knobs },
    };

    // The compensation of 0.65 differs from 1, so a ToneAndPowerChannel given this voicing writes
    // it to the power amp; clean leaves the member at 1 and that write is skipped.
    constexpr SpringChannelData crunch {
        .pre = crunchPre,
        .post = crunchPost,
        .reverbInFront = true,
        .spring = spring,
        .outputLevels = crunchLevels,
        .voicing = { .core = core (-6.0f, -33.45f, { 0.7061f, 3.7007f, 3.89f, -2.72f }),
                     .toneStack = { 0.319071f, 0.598725f, 0.83963f, 1549.0f, 26.5524f, 257.389f, 219.222f, 0.5f, 0.5f },
                     .masterBoostDb = 203.5f,
                     .outputCompensation = 0.65f,
                     .knobs = knobs },
    };

    constexpr Amps::AmpModel cleanUnit = model ("StimlexClean", "Stimlex Velvor", cleanParameters, &CoreBasedLayouts::texts);
    constexpr Amps::AmpModel crunchUnit = model ("StimlexCrunch", "Stimlex Klomban", crunchParameters, &CoreBasedLayouts::texts);
} // namespace stimlex

namespace
{
    template <typename Channel>
    Amps::AmpUnit::Channels channel()
    {
        Amps::AmpUnit::Channels channels;
        channels.push_back (std::make_unique<Channel>());
        return channels;
    }
} // namespace

// The channel list is an argument, so the channel is fully constructed before AmpUnit's
// constructor starts. It becomes channel 0, the one getStimlexChannel casts.
StimlexCleanProcessor::StimlexCleanProcessor() : AmpUnit (stimlex::cleanUnit, channel<StimlexClean>()) {}
StimlexCrunchProcessor::StimlexCrunchProcessor() : AmpUnit (stimlex::crunchUnit, channel<StimlexCrunch>()) {}
} // namespace CoreBased
