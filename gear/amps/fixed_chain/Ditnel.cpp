/*
 * Describes a three-channel amp almost wholly as compile-time data: a parameter table, constant
 * tables for the DSP blocks, and one StandardChannelData per channel. Each channel lists what sets
 * it apart, and shared() then writes the common fields on top, so a value changed there reaches
 * all three. The processor hands the model and the channel data to FixedChainUnit and adds only
 * the toggle handling in routeParameter(). The order lead, crunch, clean has to stay the same in
 * channelToggles, the prefixes and the constructor's list.
 */
#include "gear/amps/fixed_chain/Ditnel.h"

#include "gear/amps/fixed_chain/FixedChainLayouts.h"
#include "resources/ImpulseTables.h"

namespace FixedChain
{
namespace ditnel
{
    namespace
    {
        using GearTexts::knobRow;
        using GearTexts::switchRow;

        // A 0 to 10 row whose default is passed in, for master at 2.6 and balance at 0.
        constexpr GearTexts::ParameterRow row (const char* id, float defaultValue)
        {
            return { id, 0.0f, 10.0f, defaultValue, false, GearTexts::commonLabel };
        }

        // Each channel has its own copy of the eight prefixedIds, so gain appears as "_LD_gain",
        // "_CR_gain" and "_CL_gain"; power, the three toggles and impedance have no prefix. "ld"
        // starts at 1 to agree with defaultChannel 0 in the model.
        constexpr GearTexts::ParameterRow parameters[] = {
            switchRow ("power", 1.0f), switchRow ("ld", 1.0f), switchRow ("cr", 0.0f), switchRow ("cl", 0.0f),
            knobRow ("_LD_gain"), knobRow ("_LD_presence"), knobRow ("_LD_resonance"), row ("_LD_master", 2.6f),
            row ("_LD_balance", 0.0f), knobRow ("_LD_bass"), knobRow ("_LD_middle"), knobRow ("_LD_treble"),
            knobRow ("_CR_gain"), knobRow ("_CR_presence"), knobRow ("_CR_resonance"), row ("_CR_master", 2.6f),
            row ("_CR_balance", 0.0f), knobRow ("_CR_bass"), knobRow ("_CR_middle"), knobRow ("_CR_treble"),
            knobRow ("_CL_gain"), knobRow ("_CL_presence"), knobRow ("_CL_resonance"), row ("_CL_master", 2.6f),
            row ("_CL_balance", 0.0f), knobRow ("_CL_bass"), knobRow ("_CL_middle"), knobRow ("_CL_treble"),
            { "impedance", 0.0f, 200.0f, 100.0f, false, GearTexts::commonLabel },
        };

        // The position is the channel number: "cr" sits at 1 and requests the crunch channel.
        constexpr const char* channelToggles[] = { "ld", "cr", "cl" };
        constexpr const char* prefixedIds[] = { "gain", "bass", "middle", "treble", "resonance", "presence", "master", "balance" };

        constexpr IndexedValue<TubeParam> drivenTubes[] = {
            { TubeParam::shiftDepth, 0.16f }, { TubeParam::bias, 1.11f }, { TubeParam::ceiling, 8.0f }, { TubeParam::drive, 0.75f }, { TubeParam::gridFrequency, 3.0f }, { TubeParam::dryGain, 0.0f }, { TubeParam::dryHighPassCutoff, 0.0f },
            { TubeParam::outputDcTimeFactor, 3.0f }, { TubeParam::inputGainA, 1.5f }, { TubeParam::inputGainB, 1.0f },
        };
        // Differs from drivenTubes only in ceiling, 2 against 8, and drive, 0.25 against 0.75.
        constexpr IndexedValue<TubeParam> cleanTubes[] = {
            { TubeParam::shiftDepth, 0.16f }, { TubeParam::bias, 1.11f }, { TubeParam::ceiling, 2.0f }, { TubeParam::drive, 0.25f }, { TubeParam::gridFrequency, 3.0f }, { TubeParam::dryGain, 0.0f }, { TubeParam::dryHighPassCutoff, 0.0f },
            { TubeParam::outputDcTimeFactor, 3.0f }, { TubeParam::inputGainA, 1.5f }, { TubeParam::inputGainB, 1.0f },
        };
        // Stage numbers count from zero, so 1 is the second stage, which even the three-stage
        // clean channel has. The 5.14 stands against an inputGainB of 1 in both tube tables.
        constexpr StageValue secondStage[] = { { 1, TubeParam::inputGainB, 5.14f } };

        constexpr IndexedValue<ToneStackParam> toneStack[] = {
            { ToneStackParam::lowPathWeight, 0.72f }, { ToneStackParam::trebleWeight, 0.57f }, { ToneStackParam::midWeight, 0.4f }, { ToneStackParam::trebleFrequency, 1522.34f }, { ToneStackParam::bassFrequency, 8.0f },
            { ToneStackParam::midFrequency, 269.592f }, { ToneStackParam::lowFrequency, 219.222f }, { ToneStackParam::toneQ, 0.5f }, { ToneStackParam::bassQ, 0.6f },
        };
        constexpr IndexedValue<PowerAmpParam> powerAmp[] = {
            { PowerAmpParam::positiveExtra, 0.0f }, { PowerAmpParam::presenceDepthMode, 2.0f }, { PowerAmpParam::presenceQ, 0.35f }, { PowerAmpParam::presenceFrequency, 8750.0f }, { PowerAmpParam::depthQ, 0.35f }, { PowerAmpParam::depthFrequency, 204.0f },
        };
        // Enabled in mode 3: the band around the cutoff takes the whole gain, the rest at most the ceiling.
        constexpr IndexedValue<InputCapParam> leadInputCap[] = {
            { InputCapParam::capFrequency, 150.04f }, { InputCapParam::q, 0.6f }, { InputCapParam::capOn, 1.0f }, { InputCapParam::mode, 3.0f }, { InputCapParam::lowerGain, 15.0f }, { InputCapParam::upperGain, 6.0f }, { InputCapParam::brightWeight, 1.0f },
        };
        // Against the lead table only q, 0.36 for 0.6, and lowerGain, 19 for 15, change.
        constexpr IndexedValue<InputCapParam> crunchInputCap[] = {
            { InputCapParam::capFrequency, 150.04f }, { InputCapParam::q, 0.36f }, { InputCapParam::capOn, 1.0f }, { InputCapParam::mode, 3.0f }, { InputCapParam::lowerGain, 19.0f }, { InputCapParam::upperGain, 6.0f }, { InputCapParam::brightWeight, 1.0f },
        };
        // The crunch values with lowerGain raised from 19 to 120.
        constexpr IndexedValue<InputCapParam> cleanInputCap[] = {
            { InputCapParam::capFrequency, 150.04f }, { InputCapParam::q, 0.36f }, { InputCapParam::capOn, 1.0f }, { InputCapParam::mode, 3.0f }, { InputCapParam::lowerGain, 120.0f }, { InputCapParam::upperGain, 6.0f }, { InputCapParam::brightWeight, 1.0f },
        };

        // Peaks (type 6): Hz, q, full gain in dB, enabled; "balance" 0..10 scales the gains 0..1.
        constexpr float voicingBands[] = {
            6, 80.0f, 1.1f, 3.1f, 1,    6, 140.0f, 1.1f, -2.2f, 1,   6, 518.0f, 1.1f, 2.3f, 1,
            6, 4000.0f, 2.1f, 2.3f, 1,  6, 14000.0f, 0.8f, -6.3f, 1,
        };

        // master and balance repeat their defaults from the parameter table, so a new default
        // belongs in both places.
        constexpr KnobCall openingKnobs[] = { { "gain", 5.0f },      { "bass", 5.0f },     { "middle", 5.0f }, { "treble", 5.0f },
                                              { "resonance", 5.0f }, { "presence", 5.0f }, { "master", 2.6f }, { "balance", 0.0f } };

        // Takes a channel's own fields by value and returns the completed copy. An assignment here
        // replaces whatever the caller's initializer gave the same field, so a field that should
        // differ between channels has to move out of this function first.
        constexpr StandardChannelData shared (StandardChannelData d)
        {
            d.inputGainMagnitude = false;
            d.stageTubeConstants = secondStage;
            d.toneStackConstants = toneStack;
            d.powerAmpConstants = powerAmp;
            d.bassRange = { 0.0f, 1.0f, 1.0f };
            d.trebleRange = { 0.0f, 1.0f, 1.0f };
            // Start, end and skew, bent so that half travel lands on a round value: 0.2 + 0.65 *
            // 0.5^(1/0.8964773) = 0.5. The presence and depth ranges below cross 0 there, for
            // example -8 + 23 * 0.348 = 0.
            d.midRange = { 0.2f, 0.85f, 0.8964773f };
            d.presenceRange = { -8.0f, 15.0f, 0.6563566f };
            d.depthRange = { -11.0f, 6.0f, 1.5922776f };
            d.levelThreshold = 0.6f;
            d.toneDryAmount = 0.05f;
            d.midId = "middle";
            d.depthId = "resonance";
            d.knobBank = { "balance", voicingBands, 1.0f, 0.0f };
            d.openingKnobs = openingKnobs;
            return d;
        }
    } // namespace

    // The extern declaration in the header gives this constexpr object external linkage. At half
    // travel the gain range gives 73 * 0.5^(1/0.2774031), about 6, and the drive range 0.028 *
    // 0.714 = 0.02.
    constexpr StandardChannelData lead = shared ({
        .table = vandrel::impulse_tables::DitnelLead,
        .irALength = 1024,
        .stageCount = 8,
        .inputGain = 9.0f,
        .outputGain = 0.006006f,
        .gainRange = { 0.0f, 73.0f, 0.2774031f },
        .tubeConstants = drivenTubes,
        .inputCapConstants = leadInputCap,
        .driveRange = { 0.0f, 0.028f, 2.0600424f },
        .levelBoostDb = 2.0f,
        .masterCurve = MasterCurve::whole,
        .masterCurveSkew = 0.1879018f,
    });

    // The gain range ends at 23 instead of 73, yet half travel again gives about 6, because the
    // larger skew bends the curve less.
    constexpr StandardChannelData crunch = shared ({
        .table = vandrel::impulse_tables::DitnelCrunch,
        .irALength = 1024,
        .stageCount = 5,
        .inputGain = 0.24f,
        .outputGain = 0.0078f,
        .gainRange = { 0.0f, 23.0f, 0.5158363f },
        .tubeConstants = drivenTubes,
        .inputCapConstants = crunchInputCap,
        .driveRange = { 0.0f, 0.028f, 2.0600424f },
        .levelBoostDb = 2.0f,
        .masterCurve = MasterCurve::whole,
        .masterCurveSkew = 0.1879018f,
    });

    // Half travel gives a gain of about 49 out of 253, while the drive comes to the same 0.02 as
    // in the other channels: 0.18 * 0.111. Only this channel sets postToneGain, and it leaves
    // masterCurve and its skew at the struct's defaults.
    constexpr StandardChannelData clean = shared ({
        .table = vandrel::impulse_tables::DitnelClean,
        .irALength = 512,
        .stageCount = 3,
        .inputGain = 1.0f,
        .outputGain = 0.0069f,
        .postToneGain = 3.0f,
        .gainRange = { 0.0f, 253.0f, 0.4222467f },
        .tubeConstants = cleanTubes,
        .inputCapConstants = cleanInputCap,
        .driveRange = { 0.0f, 0.18f, 0.3154649f },
        .levelBoostDb = 8.0f,
    });

    // defaultChannel and the "ld" toggle's default of 1 select the same channel and have to change
    // together. The layouts field takes the address of a function, so no layout text has to exist
    // when this constant is built.
    constexpr FixedChainModel model {
        .unit = { .catalogueName = "Ditnel",
                  .displayName = "Ditnel",
                  .packName = "Ditnel",
                  .stateFlag = false,
                  .parameters = parameters,
                  .layouts = &FixedChainLayouts::texts },
        .defaultChannel = 0,
        .prefixes = leadCrunchCleanPrefixes,
        .prefixedIds = prefixedIds,
    };
} // namespace ditnel

// The list order gives the channel numbers that channelToggles requests.
DitnelProcessor::DitnelProcessor()
    : FixedChainUnit (ditnel::model, standardChannels ({ &ditnel::lead, &ditnel::crunch, &ditnel::clean }))
{
}

// With "cr" going to 1, its place in channelToggles requests channel 1. An id such as "_CR_gain"
// equals none of the toggles and simply goes on to the base class.
void DitnelProcessor::routeParameter (const juce::String& id, float value)
{
    // The toggles' own values then go on like every id, and no channel reads them.
    requestChannelByToggle (ditnel::channelToggles, id, value);
    FixedChainUnit::routeParameter (id, value);
}
} // namespace FixedChain
