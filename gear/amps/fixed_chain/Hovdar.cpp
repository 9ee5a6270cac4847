/*
 * Describes a two-channel amp purely as constants and hands them to a shared lead and rhythm unit,
 * which does the work. Each channel has its own stage constants, impulse table and ranges, while
 * both point to the same tone-stack, power-amp and input-cap constants. There is no signal or
 * parameter code here, so a change of sound is a change of numbers.
 */
#include "gear/amps/fixed_chain/Hovdar.h"

#include "gear/amps/fixed_chain/FixedChainLayouts.h"
#include "resources/ImpulseTables.h"

namespace FixedChain
{
namespace hovdar
{
    namespace
    {
        constexpr IndexedValue<TubeParam> leadTubes[] = {
            { TubeParam::inputGainA, 1.5f }, { TubeParam::drive, 0.9f }, { TubeParam::bias, 1.0f }, { TubeParam::shiftDepth, 0.802148f }, { TubeParam::shelfFrequency, 100.0f },
            { TubeParam::lowPassFrequency, 18000.0f }, { TubeParam::filterPlacement, 0.0f }, { TubeParam::outputDcTimeFactor, 4.0f }, { TubeParam::gridFrequency, 5.0f }, { TubeParam::ceiling, 4.0f },
        };
        // Differs from the lead table in three entries: `bias`, `shiftDepth` and
        // `outputDcTimeFactor`. The other seven are equal but stored separately, so a change meant
        // for both channels has to be made twice.
        constexpr IndexedValue<TubeParam> rythmTubes[] = {
            { TubeParam::inputGainA, 1.5f }, { TubeParam::drive, 0.9f }, { TubeParam::bias, 1.13262f }, { TubeParam::shiftDepth, 0.73291f }, { TubeParam::shelfFrequency, 100.0f },
            { TubeParam::lowPassFrequency, 18000.0f }, { TubeParam::filterPlacement, 0.0f }, { TubeParam::outputDcTimeFactor, 3.5f }, { TubeParam::gridFrequency, 5.0f }, { TubeParam::ceiling, 4.0f },
        };
        // Both channels refer to this one table, so an edit changes the two together; the same
        // holds for `powerAmp` below.
        constexpr IndexedValue<ToneStackParam> toneStack[] = {
            { ToneStackParam::lowPathWeight, 0.39f }, { ToneStackParam::trebleWeight, 0.3f }, { ToneStackParam::midWeight, 0.4f }, { ToneStackParam::trebleFrequency, 1247.12f }, { ToneStackParam::bassFrequency, 13.575f },
            { ToneStackParam::midFrequency, 213.651f }, { ToneStackParam::lowFrequency, 219.222f }, { ToneStackParam::toneQ, 0.5f }, { ToneStackParam::bassQ, 0.5f },
        };
        constexpr IndexedValue<PowerAmpParam> powerAmp[] = {
            { PowerAmpParam::presenceDepthMode, 2.0f }, { PowerAmpParam::positiveExtra, 0.0f }, { PowerAmpParam::presenceFrequency, 8750.0f }, { PowerAmpParam::presenceQ, 0.35f }, { PowerAmpParam::depthFrequency, 204.0f }, { PowerAmpParam::depthQ, 0.35f },
        };
    } // namespace

    // Designated initialisers must follow the declaration order of the struct's members, and a
    // member left out takes its default. Here that applies to `midRange`, which only the other
    // channel sets.
    constexpr StandardChannelData lead {
        .name = "HovdarLead",
        .table = vandrel::impulse_tables::HovdarLead,
        .irALength = 1024,
        .stageCount = 8,
        .inputGain = -0.18f,
        .outputGain = 0.014f,
        .gainRange = { 0.0f, 4200.0f, 0.3562072f },
        .tubeConstants = leadTubes,
        .toneStackConstants = toneStack,
        .powerAmpConstants = powerAmp,
        .inputCapConstants = leadRhythm::inputCap,
        .presenceRange = { -8.0f, 11.0f, 0.8013286f },
        .depthRange = { -11.0f, 8.0f, 1.2682374f },
        .driveRange = { 0.0f, 0.07f, 0.2724906f },
        .levelThreshold = 0.5f,
        .levelBoostDb = 4.0f,
        .toneDryAmount = 0.2f,
    };

    // Uses 5 stages against the lead channel's 8, a gain range reaching 10800 instead of 4200, and
    // a level boost of 2 dB instead of 4.
    constexpr StandardChannelData rythm {
        .name = "HovdarRythm",
        .table = vandrel::impulse_tables::HovdarRythm,
        .irALength = 1024,
        .stageCount = 5,
        .inputGain = -0.2f,
        .outputGain = 0.014f,
        .gainRange = { 0.0f, 10800.0f, 0.21030991f },
        .tubeConstants = rythmTubes,
        .toneStackConstants = toneStack,
        .powerAmpConstants = powerAmp,
        .inputCapConstants = leadRhythm::inputCap,
        .midRange = { 0.25f, 1.0f, 0.63092977f },
        .presenceRange = { -8.0f, 10.0f, 0.8547557f },
        .depthRange = { -11.0f, 8.0f, 1.2682374f },
        .driveRange = { 0.0f, 0.07f, 0.2724906f },
        .levelThreshold = 0.5f,
        .levelBoostDb = 2.0f,
        .toneDryAmount = 0.2f,
    };

    constexpr FixedChainModel model = leadRhythm::model ("Hovdar", "HOVDAR", &FixedChainLayouts::texts);
} // namespace hovdar

// Both channel arguments have the same type, so the compiler would accept them swapped; keep lead
// first.
HovdarProcessor::HovdarProcessor()
    : LeadRhythmUnit (hovdar::model, hovdar::lead, hovdar::rythm)
{
}
} // namespace FixedChain
