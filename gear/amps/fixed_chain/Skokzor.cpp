/*
 * Describes a two-channel amp as constexpr data, builds its channels and turns two push buttons
 * into channel requests. The channel index ties the parts together: the prefix list, the order in
 * which the channels are built and the numbers sent by the buttons must agree on 0 for lead and 1
 * for crunch. Crunch starts as a copy of lead, so the knob ranges and switch data it does not
 * replace are shared. Parameter changes pass through routeParameter before they reach the base
 * unit.
 */
#include "gear/amps/fixed_chain/Skokzor.h"

#include "gear/amps/fixed_chain/FixedChainLayouts.h"
#include "resources/ImpulseTables.h"

namespace FixedChain
{
namespace skokzor
{
    namespace
    {
        using GearTexts::knobRow;
        using GearTexts::switchRow;

        // Spans 0..10 like a knob, but starts at 0.
        constexpr GearTexts::ParameterRow restingAtZero (const char* id) { return { id, 0.0f, 10.0f, 0.0f, false, GearTexts::commonLabel }; }

        // "_LD_balance", "_CR_balance" and "impedance" are stored and automatable; nothing reads them.
        constexpr GearTexts::ParameterRow parameters[] = {
            switchRow ("power", 1.0f), switchRow ("a", 1.0f), switchRow ("b", 0.0f),
            knobRow ("_LD_gain"), knobRow ("_LD_presence"), knobRow ("_LD_depth"), knobRow ("_LD_master"),
            restingAtZero ("_LD_balance"), knobRow ("_LD_bass"), knobRow ("_LD_mid"), knobRow ("_LD_treble"),
            switchRow ("_LD_wide", 0.0f), switchRow ("_LD_agrr", 0.0f, 2.0f),
            knobRow ("_CR_gain"), knobRow ("_CR_presence"), knobRow ("_CR_depth"), knobRow ("_CR_master"),
            restingAtZero ("_CR_balance"), knobRow ("_CR_bass"), knobRow ("_CR_mid"), knobRow ("_CR_treble"),
            switchRow ("_CR_wide", 0.0f), switchRow ("_CR_agrr", 0.0f, 2.0f),
            { "impedance", 0.0f, 200.0f, 100.0f, false, GearTexts::commonLabel },
        };

        // The position in this list is the channel index: "_LD_" belongs to channel 0 and "_CR_"
        // to channel 1.
        constexpr const char* prefixes[] = { "_LD_", "_CR_" };
        // "balance" is in no layout, so it changes no panel text; listed here, its prefixed ids route without
        // allocating, and the channels ignore it.
        constexpr const char* prefixedIds[] = { "gain", "bass", "mid", "treble", "depth", "presence", "master", "wide", "agrr", "balance" };

        constexpr IndexedValue<TubeParam> leadTubes[] = {
            { TubeParam::shiftDepth, 0.16f }, { TubeParam::bias, 1.11f }, { TubeParam::ceiling, 6.0f }, { TubeParam::drive, 0.75f }, { TubeParam::gridFrequency, 3.0f }, { TubeParam::dryGain, 0.0f }, { TubeParam::dryHighPassCutoff, 0.0f },
            { TubeParam::outputDcTimeFactor, 3.0f }, { TubeParam::inputGainA, 1.5f }, { TubeParam::inputGainB, 1.0f }, { TubeParam::filterPlacement, 2.0f }, { TubeParam::shelfFrequency, 20.0f }, { TubeParam::lowPassFrequency, 19914.9f },
        };
        // Applied after leadTubes, so stage 1 ends with an inputGainB of 5.14 while the other
        // stages keep 1.0.
        constexpr StageValue leadStages[] = { { 1, TubeParam::inputGainB, 5.14f } };
        // No filter placement, shelf or low-pass value is set here, so those stay at the tube
        // block's own start values. The ceiling of 3 lasts only until the first "wide" call, which
        // writes 6 or 8 from the pair shared with lead.
        constexpr IndexedValue<TubeParam> crunchTubes[] = {
            { TubeParam::shiftDepth, 0.16f }, { TubeParam::bias, 1.11f }, { TubeParam::ceiling, 3.0f }, { TubeParam::drive, 0.2f }, { TubeParam::gridFrequency, 3.0f }, { TubeParam::dryGain, 0.0f }, { TubeParam::dryHighPassCutoff, 0.0f },
            { TubeParam::outputDcTimeFactor, 3.0f }, { TubeParam::inputGainA, 1.0f }, { TubeParam::inputGainB, 1.0f },
        };
        // Overrides the 1.0 of crunchTubes on stage 1 alone; this needs a cascade of at least two
        // stages.
        constexpr StageValue crunchStages[] = { { 1, TubeParam::inputGainB, 1.14f } };
        constexpr IndexedValue<ToneStackParam> toneStack[] = {
            { ToneStackParam::lowPathWeight, 0.65f }, { ToneStackParam::trebleWeight, 0.65f }, { ToneStackParam::midWeight, 0.4f }, { ToneStackParam::trebleFrequency, 1243.63f }, { ToneStackParam::bassFrequency, 10.179f },
            { ToneStackParam::midFrequency, 423.208f }, { ToneStackParam::lowFrequency, 273.921f }, { ToneStackParam::toneQ, 0.5f }, { ToneStackParam::bassQ, 0.17f },
        };
        // Mode 2: the presence filter is a high shelf, the depth filter a low shelf.
        constexpr IndexedValue<PowerAmpParam> powerAmp[] = {
            { PowerAmpParam::positiveExtra, 0.0f }, { PowerAmpParam::presenceDepthMode, 2.0f }, { PowerAmpParam::presenceQ, 0.33f }, { PowerAmpParam::presenceFrequency, 8250.0f }, { PowerAmpParam::depthQ, 0.7f }, { PowerAmpParam::depthFrequency, 175.0f },
        };
        // On, mode 3: the band around the cutoff takes the full gain, the rest the gain held to the ceiling.
        constexpr IndexedValue<InputCapParam> leadInputCap[] = {
            { InputCapParam::capFrequency, 350.04f }, { InputCapParam::q, 0.01f }, { InputCapParam::capOn, 1.0f }, { InputCapParam::mode, 3.0f }, { InputCapParam::lowerGain, 35.0f }, { InputCapParam::upperGain, 6.0f }, { InputCapParam::brightWeight, 1.0f },
        };
        // Differs from the lead set only in q (0.1 against 0.01) and lowerGain (4 against 35).
        constexpr IndexedValue<InputCapParam> crunchInputCap[] = {
            { InputCapParam::capFrequency, 350.04f }, { InputCapParam::q, 0.1f }, { InputCapParam::capOn, 1.0f }, { InputCapParam::mode, 3.0f }, { InputCapParam::lowerGain, 4.0f }, { InputCapParam::upperGain, 6.0f }, { InputCapParam::brightWeight, 1.0f },
        };

        // Indexed by the "agrr" position and written to inputGainA of stage 1: position 2 gives
        // 8.68. Position 0 gives 1.5, which is also lead's starting value; crunch starts at 1.0,
        // which no position brings back.
        constexpr float aggressionGains[] = { 1.5f, 3.5f, 8.68f };
        // "wide" and "agrr" are not called: Crunch keeps its own ceiling and stage-1 gain until they move.
        constexpr KnobCall openingKnobs[] = { { "gain", 5.0f },  { "bass", 5.0f },     { "mid", 5.0f },    { "treble", 5.0f },
                                              { "depth", 5.0f }, { "presence", 5.0f }, { "master", 2.5f } };
    } // namespace

    // The master knob is bent over its whole travel: the opening 2.5 gives 0.25^(1 / 0.18790182),
    // about 0.0006, and knob 5 gives about 0.025. The boost and the tone-stack dry amount compare
    // this bent value with 0.6, so they begin only above about knob 9.1.
    constexpr StandardChannelData lead {
        .table = vandrel::impulse_tables::SkokzorLead,
        .irALength = 1024,
        .stageCount = 8,
        .inputGain = 0.5f,
        .inputGainMagnitude = false,
        .outputGain = 0.007371f,
        .gainRange = { 0.0f, 73.0f, 0.27740315f },
        .tubeConstants = leadTubes,
        .stageTubeConstants = leadStages,
        .toneStackConstants = toneStack,
        .powerAmpConstants = powerAmp,
        .inputCapConstants = leadInputCap,
        .midRange = { 0.17f, 1.0f, 0.75151503f },
        .presenceRange = { -8.0f, 11.0f, 0.8013286f },
        .depthRange = { -11.0f, 3.8f, 2.3359373f },
        .driveRange = { 0.0f, 0.028f, 2.0600424f },
        .levelThreshold = 0.6f,
        .levelBoostDb = 2.0f,
        .toneDryAmount = 0.05f,
        .masterCurve = MasterCurve::whole,
        .masterCurveSkew = 0.18790182f,
        .wideCeilings = { 6.0f, 8.0f },
        .aggressionGains = aggressionGains,
        .openingKnobs = openingKnobs,
    };

    constexpr StandardChannelData crunch = []
    {
        // Fields not assigned below stay lead's, including the tone stack, power amp, master
        // curve, "wide" and "agrr" data and the opening knobs. Three stages are enough for the
        // stage-1 override and for "agrr", which both need stage 1 to exist.
        auto d = lead;
        d.table = vandrel::impulse_tables::SkokzorCrunch;
        d.irALength = 512;
        d.stageCount = 3;
        d.outputGain = 0.04914f;
        d.gainRange = { 0.0f, 10.0f, 0.5757166f };
        d.tubeConstants = crunchTubes;
        d.stageTubeConstants = crunchStages;
        d.inputCapConstants = crunchInputCap;
        return d;
    }();

    // The default channel 0 is lead, matching switch "a", which starts at 1 while "b" starts at 0.
    constexpr FixedChainModel model {
        .unit = { .catalogueName = "Skokzor",
                  .displayName = "Skokzor",
                  .packName = "Skokzor",
                  .stateFlag = false,
                  .parameters = parameters,
                  .layouts = &FixedChainLayouts::texts },
        .defaultChannel = 0,
        .prefixes = prefixes,
        .prefixedIds = prefixedIds,
    };
} // namespace skokzor

namespace
{
    // The push order sets the channel indices, so swapping these calls would make the buttons and
    // the id prefixes address the wrong voicing. Each channel refers to its namespace-scope
    // constant, which outlives it.
    FixedChainUnit::Channels skokzorChannels()
    {
        FixedChainUnit::Channels channels;
        channels.push_back (std::make_unique<StandardChannel> (skokzor::lead));
        channels.push_back (std::make_unique<StandardChannel> (skokzor::crunch));
        return channels;
    }
} // namespace

SkokzorProcessor::SkokzorProcessor()
    : FixedChainUnit (skokzor::model, skokzorChannels())
{
}

void SkokzorProcessor::routeParameter (const juce::String& id, float value)
{
    // Releasing a button (any value but 1) requests nothing.
    if (value == 1.0f)
    {
        // The qualified call goes straight to the base, so the channel request does not enter this
        // override again. Pressing "b" sends 1 under channelId, which asks for crunch.
        if (id == "a")
            FixedChainUnit::routeParameter (channelId, 0.0f);
        else if (id == "b")
            FixedChainUnit::routeParameter (channelId, 1.0f);
    }

    // The button's own id is forwarded as well, after the request it caused.
    FixedChainUnit::routeParameter (id, value);
}
} // namespace FixedChain
