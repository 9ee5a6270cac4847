/*
 * Describes a two-channel amp as compile-time data and hands it to LeadRhythmUnit, which supplies
 * the behaviour. The second channel is a copy of the first with a few fields replaced, and the
 * model comes from a helper shared through leadRhythm.
 */
#include "gear/amps/fixed_chain/Tutkel.h"

#include "gear/amps/fixed_chain/FixedChainLayouts.h"
#include "resources/ImpulseTables.h"

namespace FixedChain
{
namespace tutkel
{
    namespace
    {
        // Filter position 2: the tubes' shelf and low-pass come after the shaper.
        constexpr IndexedValue<TubeParam> tubes[] = {
            { TubeParam::inputGainA, 1.5f }, { TubeParam::drive, 1.12898f }, { TubeParam::bias, 2.12451f }, { TubeParam::shiftDepth, 1.03f }, { TubeParam::shelfFrequency, 80.0f },
            { TubeParam::lowPassFrequency, 18000.0f }, { TubeParam::filterPlacement, 2.0f }, { TubeParam::outputDcTimeFactor, 3.5f }, { TubeParam::gridFrequency, 5.0f }, { TubeParam::ceiling, 4.0f },
        };
        constexpr IndexedValue<ToneStackParam> toneStack[] = {
            { ToneStackParam::lowPathWeight, 0.46f }, { ToneStackParam::trebleWeight, 0.78f }, { ToneStackParam::midWeight, 0.41f }, { ToneStackParam::trebleFrequency, 2344.79f }, { ToneStackParam::bassFrequency, 8.0f },
            { ToneStackParam::midFrequency, 289.373f }, { ToneStackParam::lowFrequency, 215.038f }, { ToneStackParam::toneQ, 0.5f }, { ToneStackParam::bassQ, 0.5f },
        };
        constexpr IndexedValue<PowerAmpParam> powerAmp[] = {
            { PowerAmpParam::presenceDepthMode, 2.0f }, { PowerAmpParam::positiveExtra, 0.0f }, { PowerAmpParam::presenceFrequency, 9250.0f }, { PowerAmpParam::presenceQ, 0.25f }, { PowerAmpParam::depthFrequency, 134.0f }, { PowerAmpParam::depthQ, 0.65f },
        };
    } // namespace

    // The skews put the knob's middle on round values: treble 0.1 + 0.9 * 0.444 = 0.5, mid 0.28 +
    // 0.42 * 0.524 = 0.5, presence and depth 0.
    constexpr StandardChannelData lead {
        .name = "TutkelLead",
        .table = vandrel::impulse_tables::TutkelLead,
        .irALength = 1024,
        .stageCount = 7,
        .inputGain = -0.038f,
        .outputGain = 0.00806f,
        .gainRange = { 0.0f, 5427.34f, 0.46277678f },
        .tubeConstants = tubes,
        .toneStackConstants = toneStack,
        .powerAmpConstants = powerAmp,
        .inputCapConstants = leadRhythm::inputCap,
        .trebleRange = { 0.1f, 1.0f, 0.85475576f },
        .midRange = { 0.28f, 0.7f, 1.0719426f },
        .presenceRange = { -8.0f, 9.225f, 0.90380603f },
        .depthRange = { -11.0f, 7.0f, 1.4074726f },
        .driveRange = { 0.0f, 0.07f, 0.2724906f },
        .levelThreshold = 0.5f,
        .levelBoostDb = 6.0f,
        .toneDryAmount = 0.2f,
    };

    // Starts from lead, so an edit there carries over here unless the field is among the five
    // replaced below. The gain range reaches higher, 8427.34 against 5427.34, yet its stronger
    // bend gives less at the middle: about 971 against 1214.
    constexpr StandardChannelData rythm = []
    {
        // Plain auto drops the const of lead, which is what lets the copy be changed.
        auto d = lead;
        d.name = "TutkelRythm";
        d.table = vandrel::impulse_tables::TutkelRythm;
        d.inputGain = -0.05f;
        d.outputGain = 0.0078f;
        d.gainRange = { 0.0f, 8427.34f, 0.32075655f };
        return d;
    }();

    constexpr FixedChainModel model = leadRhythm::model ("Tutkel", "TUTKEL", &FixedChainLayouts::texts);
} // namespace tutkel

// Lead goes before rythm; both have the same type, so the compiler would accept them swapped.
TutkelProcessor::TutkelProcessor()
    : LeadRhythmUnit (tutkel::model, tutkel::lead, tutkel::rythm)
{
}
} // namespace FixedChain
