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

        constexpr const char* prefixes[] = { "_LD_", "_CR_" };
        // "balance" is in no layout, so it changes no panel text; listed here, its prefixed ids route without
        // allocating, and the channels ignore it.
        constexpr const char* prefixedIds[] = { "gain", "bass", "mid", "treble", "depth", "presence", "master", "wide", "agrr", "balance" };

        constexpr IndexedValue leadTubes[] = {
            { 0, 0.16f }, { 1, 1.11f }, { 2, 6.0f }, { 4, 0.75f }, { 5, 3.0f }, { 7, 0.0f }, { 8, 0.0f },
            { 9, 3.0f }, { 10, 1.5f }, { 11, 1.0f }, { 12, 2.0f }, { 13, 20.0f }, { 14, 19914.9f },
        };
        constexpr StageValue leadStages[] = { { 1, 11, 5.14f } };
        constexpr IndexedValue crunchTubes[] = {
            { 0, 0.16f }, { 1, 1.11f }, { 2, 3.0f }, { 4, 0.2f }, { 5, 3.0f }, { 7, 0.0f }, { 8, 0.0f },
            { 9, 3.0f }, { 10, 1.0f }, { 11, 1.0f },
        };
        constexpr StageValue crunchStages[] = { { 1, 11, 1.14f } };
        constexpr IndexedValue toneStack[] = {
            { 0, 0.65f }, { 1, 0.65f }, { 2, 0.4f }, { 3, 1243.63f }, { 4, 10.179f },
            { 5, 423.208f }, { 6, 273.921f }, { 7, 0.5f }, { 8, 0.17f },
        };
        // Mode 2: the presence filter is a high shelf, the depth filter a low shelf.
        constexpr IndexedValue powerAmp[] = {
            { 3, 0.0f }, { 6, 2.0f }, { 7, 0.33f }, { 8, 8250.0f }, { 10, 0.7f }, { 11, 175.0f },
        };
        // On, mode 3: the band around the cutoff takes the full gain, the rest the gain held to the ceiling.
        constexpr IndexedValue leadInputCap[] = {
            { 0, 350.04f }, { 1, 0.01f }, { 2, 1.0f }, { 3, 3.0f }, { 5, 35.0f }, { 6, 6.0f }, { 7, 1.0f },
        };
        constexpr IndexedValue crunchInputCap[] = {
            { 0, 350.04f }, { 1, 0.1f }, { 2, 1.0f }, { 3, 3.0f }, { 5, 4.0f }, { 6, 6.0f }, { 7, 1.0f },
        };

        constexpr float aggressionGains[] = { 1.5f, 3.5f, 8.68f };
        // "wide" and "agrr" are not called: Crunch keeps its own ceiling and stage-1 gain until they move.
        constexpr KnobCall openingKnobs[] = { { "gain", 5.0f },  { "bass", 5.0f },     { "mid", 5.0f },    { "treble", 5.0f },
                                              { "depth", 5.0f }, { "presence", 5.0f }, { "master", 2.5f } };
    } // namespace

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
        if (id == "a")
            FixedChainUnit::routeParameter (channelId, 0.0f);
        else if (id == "b")
            FixedChainUnit::routeParameter (channelId, 1.0f);
    }

    FixedChainUnit::routeParameter (id, value);
}
} // namespace FixedChain
