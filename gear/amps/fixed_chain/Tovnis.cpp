/*
 * Describes a three-channel amp purely as compile-time data; the constructor passes it to
 * FixedChainUnit, and nothing of the base class is overridden. Each channel record brings its own
 * gains, ranges and constants, and shared() then fills in what the three have in common. Ids tie
 * the tables together: a control has the same bare name in prefixedIds, openingKnobs and depthId,
 * while parameters lists it once under each channel prefix. Channels are known by position, so the
 * prefixes and the constructor's list must keep the same order.
 */
#include "gear/amps/fixed_chain/Tovnis.h"

#include "gear/amps/fixed_chain/FixedChainLayouts.h"
#include "resources/ImpulseTables.h"

namespace FixedChain
{
namespace tovnis
{
    namespace
    {
        using GearTexts::knobRow;
        using GearTexts::switchRow;

        // The default of 2.5 is repeated for "master" in openingKnobs, and the two should move
        // together.
        constexpr GearTexts::ParameterRow masterRow (const char* id) { return { id, 0.0f, 10.0f, 2.5f, false, GearTexts::commonLabel }; }

        // Ten bare ids under three prefixes, plus power, channel and impedance, make 33 rows.
        constexpr GearTexts::ParameterRow parameters[] = {
            switchRow ("power", 1.0f), switchRow ("channel", 0.0f, 2.0f),
            knobRow ("_LD_gain"), knobRow ("_LD_presence"), knobRow ("_LD_resonance"), masterRow ("_LD_master"),
            knobRow ("_LD_bass"), knobRow ("_LD_mid"), knobRow ("_LD_treble"),
            knobRow ("_CR_gain"), knobRow ("_CR_presence"), knobRow ("_CR_resonance"), masterRow ("_CR_master"),
            knobRow ("_CR_bass"), knobRow ("_CR_mid"), knobRow ("_CR_treble"),
            knobRow ("_CL_gain"), knobRow ("_CL_presence"), knobRow ("_CL_resonance"), masterRow ("_CL_master"),
            knobRow ("_CL_bass"), knobRow ("_CL_mid"), knobRow ("_CL_treble"),
            knobRow ("_LD_low"), knobRow ("_LD_high"), knobRow ("_CR_low"), knobRow ("_CR_high"), knobRow ("_CL_low"), knobRow ("_CL_high"),
            knobRow ("_LD_focus"), knobRow ("_CR_focus"), knobRow ("_CL_focus"),
            { "impedance", 0.0f, 200.0f, 100.0f, false, GearTexts::commonLabel },
        };

        // "low" and "high" are listed because the tilt pairs use them. "resonance" takes the place
        // of "depth" and has to stay equal to depthId in shared().
        constexpr const char* prefixedIds[] = { "gain", "bass", "mid", "treble", "resonance", "presence", "master", "low", "high", "focus" };

        constexpr IndexedValue<TubeParam> leadTubes[] = {
            { TubeParam::shiftDepth, 0.16f }, { TubeParam::bias, 1.11f }, { TubeParam::ceiling, 8.0f }, { TubeParam::drive, 0.75f }, { TubeParam::gridFrequency, 3.0f }, { TubeParam::dryGain, 0.0f }, { TubeParam::dryHighPassCutoff, 0.0f },
            { TubeParam::outputDcTimeFactor, 3.0f }, { TubeParam::inputGainA, 1.5f }, { TubeParam::inputGainB, 1.0f }, { TubeParam::filterPlacement, 2.0f }, { TubeParam::shelfFrequency, 30.0f }, { TubeParam::lowPassFrequency, 17312.9f },
        };
        // The entries given here equal lead's. Shelf frequency, low-pass frequency and filter
        // placement are not listed, so this table leaves them at whatever the tube stage itself
        // starts with.
        constexpr IndexedValue<TubeParam> crunchTubes[] = {
            { TubeParam::shiftDepth, 0.16f }, { TubeParam::bias, 1.11f }, { TubeParam::ceiling, 8.0f }, { TubeParam::drive, 0.75f }, { TubeParam::gridFrequency, 3.0f }, { TubeParam::dryGain, 0.0f }, { TubeParam::dryHighPassCutoff, 0.0f },
            { TubeParam::outputDcTimeFactor, 3.0f }, { TubeParam::inputGainA, 1.5f }, { TubeParam::inputGainB, 1.0f },
        };
        // Differs from crunch in two values only: ceiling 2 instead of 8 and drive 0.25 instead of
        // 0.75.
        constexpr IndexedValue<TubeParam> cleanTubes[] = {
            { TubeParam::shiftDepth, 0.16f }, { TubeParam::bias, 1.11f }, { TubeParam::ceiling, 2.0f }, { TubeParam::drive, 0.25f }, { TubeParam::gridFrequency, 3.0f }, { TubeParam::dryGain, 0.0f }, { TubeParam::dryHighPassCutoff, 0.0f },
            { TubeParam::outputDcTimeFactor, 3.0f }, { TubeParam::inputGainA, 1.5f }, { TubeParam::inputGainB, 1.0f },
        };
        // The second stage drives harder in every channel.
        constexpr StageValue secondStage[] = { { 1, TubeParam::inputGainB, 5.14f } };

        // Index 2 is what "focus" gives at its middle.
        constexpr IndexedValue<ToneStackParam> toneStack[] = {
            { ToneStackParam::lowPathWeight, 0.36f }, { ToneStackParam::trebleWeight, 0.68f }, { ToneStackParam::midWeight, 0.39f }, { ToneStackParam::trebleFrequency, 1381.55f }, { ToneStackParam::bassFrequency, 13.768f },
            { ToneStackParam::midFrequency, 553.053f }, { ToneStackParam::lowFrequency, 220.338f }, { ToneStackParam::toneQ, 0.5f }, { ToneStackParam::bassQ, 0.29f },
        };
        // Lead and crunch both use this list, so an edit here changes two channels; clean has its
        // own below.
        constexpr IndexedValue<PowerAmpParam> drivenPowerAmp[] = {
            { PowerAmpParam::positiveExtra, 0.0f }, { PowerAmpParam::presenceDepthMode, 2.0f }, { PowerAmpParam::presenceQ, 0.33f }, { PowerAmpParam::presenceFrequency, 8250.0f }, { PowerAmpParam::depthQ, 0.7f }, { PowerAmpParam::depthFrequency, 175.0f },
        };
        constexpr IndexedValue<PowerAmpParam> cleanPowerAmp[] = {
            { PowerAmpParam::positiveExtra, 0.0f }, { PowerAmpParam::presenceDepthMode, 2.0f }, { PowerAmpParam::presenceQ, 0.35f }, { PowerAmpParam::presenceFrequency, 8750.0f }, { PowerAmpParam::depthQ, 0.35f }, { PowerAmpParam::depthFrequency, 204.0f },
        };
        // Enabled in mode 3: the band around the cutoff takes the whole gain, the rest at most the ceiling.
        constexpr IndexedValue<InputCapParam> drivenInputCap[] = {
            { InputCapParam::capFrequency, 350.04f }, { InputCapParam::q, 0.1f }, { InputCapParam::capOn, 1.0f }, { InputCapParam::mode, 3.0f }, { InputCapParam::lowerGain, 35.0f }, { InputCapParam::upperGain, 6.0f }, { InputCapParam::brightWeight, 1.0f },
        };
        // Against the driven cap the band sits lower, at 150.04 Hz instead of 350.04, and is
        // narrower, with q 0.36 instead of 0.1.
        constexpr IndexedValue<InputCapParam> cleanInputCap[] = {
            { InputCapParam::capFrequency, 150.04f }, { InputCapParam::q, 0.36f }, { InputCapParam::capOn, 1.0f }, { InputCapParam::mode, 3.0f }, { InputCapParam::lowerGain, 90.0f }, { InputCapParam::upperGain, 6.0f }, { InputCapParam::brightWeight, 1.0f },
        };

        constexpr KnobCall openingKnobs[] = { { "gain", 5.0f },      { "bass", 5.0f },     { "mid", 5.0f },   { "treble", 5.0f },
                                              { "resonance", 5.0f }, { "presence", 5.0f }, { "master", 2.5f } };

        // What the three channels share beyond their gains, tapers and constants.
        constexpr StandardChannelData shared (StandardChannelData d)
        {
            d.inputGainMagnitude = false;
            // Stage numbers count from 0, so the entry for stage 1 is the second tube. Its
            // inputGainB of 5.14 has to take effect over the 1.0 in the channel's tube list, or
            // the boost is lost. The index must stay below stageCount, which is 3 at its smallest,
            // in clean.
            d.stageTubeConstants = secondStage;
            d.toneStackConstants = toneStack;
            d.bassRange = { 0.0f, 1.0f, 1.0f };
            d.trebleRange = { 0.0f, 1.0f, 1.0f };
            d.toneDryAmount = 0.05f;
            // Must match the bare id in prefixedIds, openingKnobs and the parameter rows; a
            // different spelling here would leave the resonance knobs without a taker.
            d.depthId = "resonance";
            d.tiltPairs = true;
            d.lowPairSplits = { 200.0f, 1000.0f };
            d.highPairSplits = { 5200.0f, 800.0f };
            d.focusMid = true;
            // The skew makes the knob's middle agree with midWeight in toneStack: 0.2 + 0.65 *
            // 0.5^(1 / 0.5635579) = 0.2 + 0.65 * 0.2923 = 0.39. Changing either end, the skew or
            // midWeight alone breaks that match.
            d.focusRange = { 0.2f, 0.85f, 0.5635579f };
            d.openingKnobs = openingKnobs;
            return d;
        }
    } // namespace

    // The other ranges bend in the same way as focusRange, and their middles are round as well:
    // gain 73 * 0.0822 = 6, presence -8 + 19 * 0.421 = 0, depth -11 + 14.8 * 0.743 = 0, mid 0.17 +
    // 0.83 * 0.398 = 0.5. If an end changes, the skew has to be worked out again to hold the
    // middle. levelThreshold belongs in each channel, since shared() does not set it.
    constexpr StandardChannelData lead = shared ({
        .table = vandrel::impulse_tables::TovnisLead,
        .irALength = 1024,
        .stageCount = 8,
        .inputGain = 0.8f,
        .outputGain = 0.0060455212f,
        .gainRange = { 0.0f, 73.0f, 0.27740315f },
        .tubeConstants = leadTubes,
        .powerAmpConstants = drivenPowerAmp,
        .inputCapConstants = drivenInputCap,
        .midRange = { 0.17f, 1.0f, 0.75151503f },
        .presenceRange = { -8.0f, 11.0f, 0.8013286f },
        .depthRange = { -11.0f, 3.8f, 2.3359373f },
        .driveRange = { 0.0f, 0.028f, 2.0600424f },
        .levelThreshold = 0.6f,
        .levelBoostDb = 2.0f,
        .masterCurve = MasterCurve::lowerHalf,
        .masterCurveSkew = 0.17718382f,
        .focusTrim = 0.5f,
    });

    // The knob ranges are copies of lead's, so a change meant for both must be made twice. What
    // sets crunch apart includes 5 stages instead of 8, an input gain of 1.4 instead of 0.8 and
    // the lower threshold. No master curve or focusTrim is named, which leaves both at the
    // struct's defaults.
    constexpr StandardChannelData crunch = shared ({
        .table = vandrel::impulse_tables::TovnisCrunch,
        .irALength = 1024,
        .stageCount = 5,
        .inputGain = 1.4f,
        .outputGain = 0.011126024f,
        .gainRange = { 0.0f, 73.0f, 0.27740315f },
        .tubeConstants = crunchTubes,
        .powerAmpConstants = drivenPowerAmp,
        .inputCapConstants = drivenInputCap,
        .midRange = { 0.17f, 1.0f, 0.75151503f },
        .presenceRange = { -8.0f, 11.0f, 0.8013286f },
        .depthRange = { -11.0f, 3.8f, 2.3359373f },
        .driveRange = { 0.0f, 0.028f, 2.0600424f },
        .levelThreshold = 0.25f,
        .levelBoostDb = 2.0f,
    });

    // Drive spans 0.18 against 0.028 in the other channels, but the middle is the same: 0.18 *
    // 0.111 and 0.028 * 0.714 both give 0.02. Gain is not matched that way: its middle is 153 *
    // 0.32 = 49, against 6 in lead and crunch.
    constexpr StandardChannelData clean = shared ({
        .table = vandrel::impulse_tables::TovnisClean,
        .irALength = 512,
        .stageCount = 3,
        .inputGain = 0.01535f,
        .outputGain = 0.05595585f,
        .gainRange = { 0.0f, 153.0f, 0.608762f },
        .tubeConstants = cleanTubes,
        .powerAmpConstants = cleanPowerAmp,
        .inputCapConstants = cleanInputCap,
        .midRange = { 0.2f, 0.85f, 0.8964773f },
        .presenceRange = { -8.0f, 15.0f, 0.65635663f },
        .depthRange = { -11.0f, 6.0f, 1.5922776f },
        .driveRange = { 0.0f, 0.18f, 0.31546488f },
        .levelThreshold = 0.6f,
        .levelBoostDb = 8.0f,
        .focusTrim = 1.0f,
    });

    // defaultChannel is an index into the same order as the prefixes, so 0 opens on lead.
    constexpr FixedChainModel model {
        .unit = { .catalogueName = "Tovnis",
                  .displayName = "Tovnis",
                  .packName = "TOVNIS",
                  .stateFlag = false,
                  .parameters = parameters,
                  .layouts = &FixedChainLayouts::texts },
        .defaultChannel = 0,
        .prefixes = leadCrunchCleanPrefixes,
        .prefixedIds = prefixedIds,
    };
} // namespace tovnis

// The position in this list is the channel number; swapping two entries would put one channel's
// knobs on another channel's sound.
TovnisProcessor::TovnisProcessor()
    : FixedChainUnit (tovnis::model, standardChannels ({ &tovnis::lead, &tovnis::crunch, &tovnis::clean }))
{
}
} // namespace FixedChain
