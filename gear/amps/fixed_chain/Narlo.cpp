#include "gear/amps/fixed_chain/Narlo.h"

#include "gear/amps/fixed_chain/FixedChainLayouts.h"
#include "resources/ImpulseTables.h"

namespace FixedChain
{
namespace narlo
{
    namespace
    {
        constexpr IndexedValue tubes[] = {
            { 10, 1.5f }, { 4, 1.1f }, { 1, 0.148f }, { 0, 0.148145f }, { 13, 250.0f },
            { 14, 16407.1f }, { 12, 0.0f }, { 9, 3.5f }, { 5, 5.0f }, { 2, 4.0f },
        };
        constexpr IndexedValue toneStack[] = {
            { 0, 0.41f }, { 1, 0.58f }, { 2, 0.41f }, { 3, 1527.58f }, { 4, 8.0f },
            { 5, 300.556f }, { 6, 153.432f }, { 7, 0.5f }, { 8, 0.5f },
        };
        constexpr IndexedValue powerAmp[] = {
            { 6, 2.0f }, { 3, 0.0f }, { 8, 9750.0f }, { 7, 0.25f }, { 11, 184.0f }, { 10, 0.5f },
        };
    } // namespace

    constexpr StandardChannelData lead {
        .name = "NarloLead",
        .table = vandrel::impulse_tables::NarloLead,
        .irALength = 1024,
        .stageCount = 8,
        .inputGain = -0.018f,
        .outputGain = 0.01008f,
        .gainRange = { 0.0f, 8198.44f, 0.26495722f },
        .tubeConstants = tubes,
        .toneStackConstants = toneStack,
        .powerAmpConstants = powerAmp,
        .inputCapConstants = leadRhythm::inputCap,
        .midRange = { 0.19f, 1.0f, 0.72168106f },
        .presenceRange = { -8.0f, 15.0f, 0.65635663f },
        .depthRange = { -14.0f, 11.0f, 1.1954554f },
        .driveRange = { 0.0f, 0.07f, 0.2724906f },
        .levelThreshold = 0.5f,
        .levelBoostDb = 6.0f,
        .toneDryAmount = 0.2f,
    };

    constexpr StandardChannelData rythm = []
    {
        auto d = lead;
        d.name = "NarloRythm";
        d.table = vandrel::impulse_tables::NarloRythm;
        d.inputGain = -0.02448f;
        d.outputGain = 0.009408f;
        return d;
    }();

    constexpr FixedChainModel model = leadRhythm::model ("Narlo", "NARLO", &FixedChainLayouts::texts);
} // namespace narlo

NarloProcessor::NarloProcessor()
    : LeadRhythmUnit (narlo::model, narlo::lead, narlo::rythm)
{
}
} // namespace FixedChain
