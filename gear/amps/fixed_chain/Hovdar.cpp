#include "gear/amps/fixed_chain/Hovdar.h"

#include "gear/amps/fixed_chain/FixedChainLayouts.h"
#include "resources/ImpulseTables.h"

namespace FixedChain
{
namespace hovdar
{
    namespace
    {
        constexpr IndexedValue leadTubes[] = {
            { 10, 1.5f }, { 4, 0.9f }, { 1, 1.0f }, { 0, 0.802148f }, { 13, 100.0f },
            { 14, 18000.0f }, { 12, 0.0f }, { 9, 4.0f }, { 5, 5.0f }, { 2, 4.0f },
        };
        constexpr IndexedValue rythmTubes[] = {
            { 10, 1.5f }, { 4, 0.9f }, { 1, 1.13262f }, { 0, 0.73291f }, { 13, 100.0f },
            { 14, 18000.0f }, { 12, 0.0f }, { 9, 3.5f }, { 5, 5.0f }, { 2, 4.0f },
        };
        constexpr IndexedValue toneStack[] = {
            { 0, 0.39f }, { 1, 0.3f }, { 2, 0.4f }, { 3, 1247.12f }, { 4, 13.575f },
            { 5, 213.651f }, { 6, 219.222f }, { 7, 0.5f }, { 8, 0.5f },
        };
        constexpr IndexedValue powerAmp[] = {
            { 6, 2.0f }, { 3, 0.0f }, { 8, 8750.0f }, { 7, 0.35f }, { 11, 204.0f }, { 10, 0.35f },
        };
    } // namespace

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

HovdarProcessor::HovdarProcessor()
    : LeadRhythmUnit (hovdar::model, hovdar::lead, hovdar::rythm)
{
}
} // namespace FixedChain
