/*
 * Defines the constants of a two-channel amp as constexpr data and hands them to LeadRhythmUnit,
 * which builds the channels from them. The lead voicing is written out in full and the rhythm
 * voicing is derived from it, so an edit to a shared table or range changes both channels. The
 * channels refer to this data instead of copying it, which works because it lives as long as the
 * program.
 */
#include "gear/amps/fixed_chain/Narlo.h"

#include "gear/amps/fixed_chain/FixedChainLayouts.h"
#include "resources/ImpulseTables.h"

namespace FixedChain
{
namespace narlo
{
    namespace
    {
        constexpr IndexedValue<TubeParam> tubes[] = {
            { TubeParam::inputGainA, 1.5f }, { TubeParam::drive, 1.1f }, { TubeParam::bias, 0.148f }, { TubeParam::shiftDepth, 0.148145f }, { TubeParam::shelfFrequency, 250.0f },
            { TubeParam::lowPassFrequency, 16407.1f }, { TubeParam::filterPlacement, 0.0f }, { TubeParam::outputDcTimeFactor, 3.5f }, { TubeParam::gridFrequency, 5.0f }, { TubeParam::ceiling, 4.0f },
        };
        constexpr IndexedValue<ToneStackParam> toneStack[] = {
            { ToneStackParam::lowPathWeight, 0.41f }, { ToneStackParam::trebleWeight, 0.58f }, { ToneStackParam::midWeight, 0.41f }, { ToneStackParam::trebleFrequency, 1527.58f }, { ToneStackParam::bassFrequency, 8.0f },
            { ToneStackParam::midFrequency, 300.556f }, { ToneStackParam::lowFrequency, 153.432f }, { ToneStackParam::toneQ, 0.5f }, { ToneStackParam::bassQ, 0.5f },
        };
        constexpr IndexedValue<PowerAmpParam> powerAmp[] = {
            { PowerAmpParam::presenceDepthMode, 2.0f }, { PowerAmpParam::positiveExtra, 0.0f }, { PowerAmpParam::presenceFrequency, 9750.0f }, { PowerAmpParam::presenceQ, 0.25f }, { PowerAmpParam::depthFrequency, 184.0f }, { PowerAmpParam::depthQ, 0.5f },
        };
    } // namespace

    // The negative input gain is applied as its magnitude, 0.018, because inputGainMagnitude keeps
    // its default. Gain knob 5 gives 8198.44 x 0.5^(1 / 0.26495722), about 599. Master 0.75 is
    // halfway above the threshold: 3 dB of boost and a tone-stack dry amount of 0.1.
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
        // The copy's spans still point at the same constant arrays as lead's.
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
