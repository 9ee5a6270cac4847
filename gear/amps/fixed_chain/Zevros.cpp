/*
 * Holds the tuning data of a three-channel amp and turns two switches into one channel number. The
 * constant lists feed three StandardChannelData records, the third a changed copy of the second,
 * and a channel is built from each in index order. Parameter changes arrive in routeParameter,
 * which remembers both switches, sends the resulting channel number to the base class, and then
 * passes the original id on. The order of the records in the channel list and the numbers computed
 * in routeParameter have to agree.
 */
#include "gear/amps/fixed_chain/Zevros.h"

#include "gear/amps/fixed_chain/FixedChainLayouts.h"
#include "resources/ImpulseTables.h"

#include <cmath>

namespace FixedChain
{
namespace zevros
{
    namespace
    {
        using GearTexts::knobRow;
        using GearTexts::switchRow;

        // Both gain and master pairs are in one list, because the channels differ in which ids
        // they obey, while bass, mid and treble serve all three. Both switches rest at 0, which
        // matches the default channel 0 and the initial members.
        constexpr GearTexts::ParameterRow parameters[] = {
            switchRow ("power", 1.0f), knobRow ("bass"),        knobRow ("mid"),          knobRow ("treble"), knobRow ("master"),
            knobRow ("gain"),          knobRow ("masterClean"), knobRow ("gainClean"),    switchRow ("chan", 0.0f),
            switchRow ("boost", 0.0f),
        };

        constexpr IndexedValue<TubeParam> cleanTubes[] = {
            { TubeParam::shiftDepth, 0.6f }, { TubeParam::bias, 0.00001f }, { TubeParam::drive, 1.5f }, { TubeParam::gridFrequency, 5.0f }, { TubeParam::outputDcTimeFactor, 5.0f }, { TubeParam::inputGainA, 1.0f },
        };
        // Stage 2 gets 0.364 where cleanTubes says 0.6 for the same parameter, so this value only
        // survives if it is written after the shared list.
        constexpr StageValue cleanStages[] = { { 2, TubeParam::shiftDepth, 0.364f } };
        constexpr IndexedValue<TubeParam> leadTubes[] = {
            { TubeParam::shiftDepth, 0.1f }, { TubeParam::bias, 1.5f }, { TubeParam::ceiling, 3.0f }, { TubeParam::drive, 0.4f }, { TubeParam::gridFrequency, 4.0f }, { TubeParam::outputDcTimeFactor, 3.0f }, { TubeParam::inputGainA, 1.0f },
        };
        // Each entry is stage, parameter, value. Stage 1 departs from leadTubes in shift depth and
        // bias (0.25 and 0.4 against 0.1 and 1.5), stage 2 in shift depth alone. Stage numbers
        // must stay below the channel's stageCount, here 3.
        constexpr StageValue leadStages[] = { { 1, TubeParam::shiftDepth, 0.25f }, { 2, TubeParam::shiftDepth, 0.5f }, { 1, TubeParam::bias, 0.4f }, { 1, TubeParam::inputGainB, 1.5f } };
        constexpr IndexedValue<TubeParam> leadBoostTubes[] = {
            { TubeParam::shiftDepth, 0.25f }, { TubeParam::bias, 1.5f }, { TubeParam::ceiling, 18.0f }, { TubeParam::drive, 0.7f }, { TubeParam::gridFrequency, 5.0f }, { TubeParam::outputDcTimeFactor, 3.0f }, { TubeParam::inputGainA, 1.0f },
        };
        // Only stage 1 has values of its own here; the other stages of this four-stage channel
        // keep 0.25 and 1.5 from leadBoostTubes.
        constexpr StageValue leadBoostStages[] = { { 1, TubeParam::shiftDepth, 0.1f }, { 1, TubeParam::bias, 0.4f }, { 1, TubeParam::inputGainB, 1.5f } };

        // Index 15, the treble reference, is the treble taper's value at knob 5. The boosted channel also sets
        // index 5 to 289.373 Hz, the block's own value, so all three share this list.
        constexpr IndexedValue<ToneStackParam> toneStack[] = {
            { ToneStackParam::lowPathWeight, 0.31f }, { ToneStackParam::trebleWeight, 0.69f }, { ToneStackParam::midWeight, 0.42f }, { ToneStackParam::trebleFrequency, 806.31f }, { ToneStackParam::bassFrequency, 3.665f },
            { ToneStackParam::lowFrequency, 171.3824f }, { ToneStackParam::toneQ, 0.5f }, { ToneStackParam::bassQ, 0.12f }, { ToneStackParam::trebleSkewCentre, -0.06151562f },
        };
        // Presence and depth off (mode 0); the input one-pole on: x + (x - low-pass) x amount.
        constexpr IndexedValue<PowerAmpParam> cleanPowerAmp[] = { { PowerAmpParam::presenceDepthMode, 0.0f }, { PowerAmpParam::inputOnePoleOn, 1.0f }, { PowerAmpParam::inputOnePoleMix, -3.0f }, { PowerAmpParam::inputOnePoleFrequency, 6620.0f }, { PowerAmpParam::inputOnePoleOutput, 0.0f } };
        // By the formula above, lows pass at 1, since the low-pass output equals the input there.
        // Far above the corner that output tends to zero and the gain to 1 - 7 = -6: six times as
        // large, with the sign inverted. The clean channel's -3 gives -2.
        constexpr IndexedValue<PowerAmpParam> leadPowerAmp[] = { { PowerAmpParam::presenceDepthMode, 0.0f }, { PowerAmpParam::inputOnePoleOn, 1.0f }, { PowerAmpParam::inputOnePoleMix, -7.0f }, { PowerAmpParam::inputOnePoleFrequency, 7020.0f }, { PowerAmpParam::inputOnePoleOutput, 0.0f } };
        // Same amount as the lead channel, with the corner moved down from 7020 to 5020 Hz, so the
        // change sets in lower.
        constexpr IndexedValue<PowerAmpParam> leadBoostPowerAmp[] = { { PowerAmpParam::presenceDepthMode, 0.0f }, { PowerAmpParam::inputOnePoleOn, 1.0f }, { PowerAmpParam::inputOnePoleMix, -7.0f }, { PowerAmpParam::inputOnePoleFrequency, 5020.0f }, { PowerAmpParam::inputOnePoleOutput, 0.0f } };

        // The ceiling (index 5) is each channel's gain at knob 5.
        constexpr IndexedValue<InputCapParam> cleanInputCap[] = { { InputCapParam::capFrequency, 7950.0f }, { InputCapParam::capOn, 1.0f }, { InputCapParam::lowerGain, 500.0f } };
        // lowerGain follows from the channel's gainRange: 5048 x 0.5^(1 / 0.39318326) is about
        // 866. Change the range's end or skew and this number has to be worked out again.
        constexpr IndexedValue<InputCapParam> leadInputCap[] = {
            { InputCapParam::capFrequency, 1037.04f }, { InputCapParam::q, 0.5f }, { InputCapParam::capOn, 1.0f }, { InputCapParam::mode, 1.0f }, { InputCapParam::lowerGain, 865.9578f }, { InputCapParam::upperGain, 12048.0f }, { InputCapParam::brightWeight, 3.0f },
        };
        // The same rule with the boosted range: 2848 x 0.5^(1 / 0.38289562) is about 466.
        constexpr IndexedValue<InputCapParam> leadBoostInputCap[] = {
            { InputCapParam::capFrequency, 1437.04f }, { InputCapParam::q, 0.5f }, { InputCapParam::capOn, 1.0f }, { InputCapParam::mode, 2.0f }, { InputCapParam::lowerGain, 465.95782f }, { InputCapParam::upperGain, 2048.0f }, { InputCapParam::brightWeight, 1.5f },
        };

        // The ids must be the ones the clean channel listens to, so the first and last match its
        // gainId and masterId.
        constexpr KnobCall cleanKnobs[] = { { "gainClean", 5.0f }, { "bass", 5.0f }, { "mid", 5.0f }, { "treble", 5.0f },
                                            { "masterClean", 5.0f } };
        // Serves the boosted channel too, which takes it over with the copy of lead.
        constexpr KnobCall leadKnobs[] = { { "gain", 5.0f }, { "bass", 5.0f }, { "mid", 5.0f }, { "treble", 5.0f }, { "master", 5.0f } };
    } // namespace

    // The gain knob also drives stage 3's first input gain above knob 5: 0.8 up to 5, 1.8 at 10.
    constexpr StandardChannelData clean {
        .table = vandrel::impulse_tables::ZevrosClean,
        .irALength = 1024,
        .stageCount = 4,
        .inputGain = 1.0f,
        .inputGainMagnitude = false,
        .outputGain = 0.283f,
        .gainRange = { 0.0f, 2400.0f, 0.44188458f },
        .tubeConstants = cleanTubes,
        .stageTubeConstants = cleanStages,
        .toneStackConstants = toneStack,
        .powerAmpConstants = cleanPowerAmp,
        .inputCapConstants = cleanInputCap,
        .trebleRange = { -0.1f, 0.69846874f, 0.22857714f },
        .midRange = { 0.181f, 0.4545f, 3.1190555f },
        .driveRange = { 0.0f, 0.81f, 0.21536386f },
        .levelThreshold = 0.3f,
        .levelBoostDb = 16.0f,
        .stageGainRange = { 0.8f, 1.8f, 0.43067655f },
        .stageGainThreshold = 0.5f,
        .stageGainIndex = 3,
        .stageGainEnabled = true,
        .gainId = "gainClean",
        .masterId = "masterClean",
        .openingKnobs = cleanKnobs,
    };

    // Gain knob values above 5 count as 5 .. 7.8.
    constexpr StandardChannelData lead {
        .table = vandrel::impulse_tables::ZevrosLead,
        .irALength = 1024,
        .stageCount = 3,
        .inputGain = 0.05f,
        .inputGainMagnitude = false,
        .outputGain = 0.00416f,
        .gainRange = { 0.0f, 5048.0f, 0.39318326f },
        .tubeConstants = leadTubes,
        .stageTubeConstants = leadStages,
        .toneStackConstants = toneStack,
        .powerAmpConstants = leadPowerAmp,
        .inputCapConstants = leadInputCap,
        .trebleRange = { -0.1f, 0.69846874f, 0.22857714f },
        .midRange = { 0.181f, 0.4545f, 3.1190555f },
        .driveRange = { 0.0f, 2.81f, 0.15533061f },
        .levelThreshold = 0.3f,
        .levelBoostDb = 38.0f,
        .stageGainRange = { 1.0f, 1.2f, 0.49999958f },
        .stageGainThreshold = 0.5f,
        .stageGainIndex = 0,
        .stageGainEnabled = false,
        .gainKnobTop = 7.8f,
        .openingKnobs = leadKnobs,
    };

    // Built by a lambda called on the spot, so that a copy can be changed and the result still be
    // a constant. Whatever is not assigned below stays as in lead: treble range, level threshold,
    // tone stack, opening knobs and the gain knob's top of 7.8. An edit to one of those in lead
    // therefore changes this channel as well.
    constexpr StandardChannelData leadBoost = []
    {
        auto d = lead;
        d.table = vandrel::impulse_tables::ZevrosLeadBoost;
        d.irALength = 768;
        d.stageCount = 4;
        d.inputGain = 3.0f;
        d.outputGain = 0.0065f;
        d.gainRange = { 0.0f, 2848.0f, 0.38289562f };
        d.tubeConstants = leadBoostTubes;
        d.stageTubeConstants = leadBoostStages;
        d.powerAmpConstants = leadBoostPowerAmp;
        d.inputCapConstants = leadBoostInputCap;
        d.midRange = { 0.181f, 0.606f, 1.0454434f };
        d.driveRange = { 0.0f, 0.81f, 0.21536386f };
        d.levelBoostDb = 32.0f;
        return d;
    }();

    // No prefixes: the short-form selector hands every id to every channel.
    constexpr FixedChainModel model {
        .unit = { .catalogueName = "Zevros",
                  .displayName = "Zevros",
                  .packName = "ZEVROS",
                  .stateFlag = false,
                  .parameters = parameters,
                  .layouts = &FixedChainLayouts::texts },
        .defaultChannel = 0,
    };
} // namespace zevros

namespace
{
    // The position in this list is the channel number: clean 0, lead 1, boosted lead 2.
    // routeParameter relies on it when it asks for 2. The channels are added one by one because a
    // unique_ptr cannot be copied out of a braced list.
    FixedChainUnit::Channels zevrosChannels()
    {
        FixedChainUnit::Channels channels;
        channels.push_back (std::make_unique<StandardChannel> (zevros::clean));
        channels.push_back (std::make_unique<StandardChannel> (zevros::lead));
        channels.push_back (std::make_unique<StandardChannel> (zevros::leadBoost));
        return channels;
    }
} // namespace

ZevrosProcessor::ZevrosProcessor()
    : FixedChainUnit (zevros::model, zevrosChannels())
{
}

// Keeps both switches as members because each message carries only one of them, while the channel
// depends on both.
void ZevrosProcessor::routeParameter (const juce::String& id, float value)
{
    const bool isBoost = id == "boost";
    const bool isChan = id == "chan";

    if (isBoost)
        boostOn = value == 1.0f;
    // Limited before the cast because converting a float outside the range of int is undefined;
    // NaN and infinities become 0. The cast cuts off the fraction, so 0.99 selects 0 and 1.0
    // selects 1.
    if (isChan)
        chanSwitch = std::isfinite (value) ? (int) juce::jlimit (-1.0e6f, 1.0e6f, value) : 0;

    // Whatever the value: a boost change with chan at 0 asks for channel 0 again, and dips.
    if (isBoost || isChan)
    {
        guiRebuildRequest = 1;
        // With chan 1 and boost 1 this asks for 2, with chan 1 and boost 0 for 1, with chan 0 and
        // boost 1 for 0. The boost is remembered in that last case, so a later chan 1 goes
        // straight to channel 2.
        FixedChainUnit::routeParameter (channelId, chanSwitch == 1 && boostOn ? 2.0f : (float) chanSwitch);
    }

    // Reached for every id, the two switches included; knob changes take only this path.
    FixedChainUnit::routeParameter (id, value);
}
} // namespace FixedChain
