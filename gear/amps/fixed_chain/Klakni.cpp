/*
 * Builds three amp channels from one set of tube, tone-stack and power-amp constants, with the
 * impulse table and kill band chosen by kind. Knob moves never touch the audio directly:
 * parameterChanged turns them into block settings and stored values, which process reads. Audio
 * then runs in place through the input gain, first convolution, shelf pairs, tubes, tone stack,
 * power section and second convolution. The processor builds the three channels, lets the toggles
 * pick one and leaves other ids to its base class. prepare has to run before process, since it
 * passes on the sample rate.
 */
#include "gear/amps/fixed_chain/Klakni.h"

#include "dsp/SimpleBlockSteps.h"
#include "dsp/PairRuns.h"
#include "gear/amps/fixed_chain/FixedChainLayouts.h"
#include "resources/ImpulseTables.h"

#include <cmath>

using PostBiasParam = ModellingDSP::BrastokDSP::PostBiasParam;
using ScratcherParam = ModellingDSP::BrastokDSP::ScratcherParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;
using TubeParam = ModellingDSP::BrastokDSP::TubeParam;

namespace FixedChain
{
namespace klakni
{
    namespace
    {
        using GearTexts::knobRow;
        using GearTexts::switchRow;

        constexpr GearTexts::ParameterRow parameters[] = {
            switchRow ("power", 1.0f),   switchRow ("kill", 0.0f),
            knobRow ("sweep"),           knobRow ("gain"),         knobRow ("low"),         knobRow ("high"),
            knobRow ("depth"),           knobRow ("presence"),     knobRow ("master"),      knobRow ("bass"),
            knobRow ("mid"),             knobRow ("treble"),
            switchRow ("_F_kill", 0.0f),
            knobRow ("_F_gain"),         knobRow ("_F_low"),       knobRow ("_F_high"),     knobRow ("_F_depth"),
            knobRow ("_F_presence"),     knobRow ("_F_master"),    knobRow ("_F_bass"),     knobRow ("_F_mid"),
            knobRow ("_F_treble"),
            switchRow ("_C_kill", 0.0f),
            knobRow ("_C_gain"),         knobRow ("_C_low"),       knobRow ("_C_high"),     knobRow ("_C_depth"),
            knobRow ("_C_presence"),     knobRow ("_C_master"),    knobRow ("_C_bass"),     knobRow ("_C_mid"),
            knobRow ("_C_treble"),
            switchRow ("RD", 1.0f),      switchRow ("FT", 0.0f),   switchRow ("CL", 0.0f),
        };

        constexpr const char* prefixes[] = { "", "_F_", "_C_" };
        // Each id here has a row under all three prefixes, 30 rows in the parameter table, while
        // power, sweep, RD, FT and CL stand once without a prefix. A new id here goes with three
        // new rows there.
        constexpr const char* prefixedIds[] = { "gain", "low", "high", "bass", "mid", "treble", "depth", "presence", "master", "kill" };

        // Input gain g1 (index 10), drive (4) and stage 1's g2 (11) are set again in every block.
        constexpr IndexedValue<TubeParam> tubes[] = {
            { TubeParam::shiftDepth, 0.13f }, { TubeParam::bias, 1.25f }, { TubeParam::ceiling, 8.0f }, { TubeParam::drive, 0.7f }, { TubeParam::gridFrequency, 5.0f }, { TubeParam::dryGain, 0.06f }, { TubeParam::outputDcTimeFactor, 3.0f }, { TubeParam::inputGainA, 1.5f },
        };
        constexpr StageValue secondStage[] = { { 1, TubeParam::inputGainB, 5.14f }, { 1, TubeParam::bias, 0.4f }, { 1, TubeParam::shiftDepth, 0.1f } };

        // gd (index 0) keeps the block's 0.3; gc (2) is "sweep" at 5.
        constexpr IndexedValue<ToneStackParam> toneStack[] = {
            { ToneStackParam::trebleWeight, 0.68f }, { ToneStackParam::midWeight, 0.39f }, { ToneStackParam::trebleFrequency, 2582.0f }, { ToneStackParam::bassFrequency, 8.0f }, { ToneStackParam::midFrequency, 281.256f }, { ToneStackParam::lowFrequency, 192.559f }, { ToneStackParam::toneQ, 0.4f }, { ToneStackParam::bassQ, 0.6f },
        };
        // Presence a high shelf and depth a low shelf (mode 2); the master tilts the input and output shelves at
        // 300 Hz by up to 5 dB and 3.5 dB.
        constexpr IndexedValue<PowerAmpParam> powerAmp[] = {
            { PowerAmpParam::positiveExtra, 0.0f },  { PowerAmpParam::presenceDepthMode, 2.0f },  { PowerAmpParam::presenceQ, 0.45f }, { PowerAmpParam::presenceFrequency, 1820.0f }, { PowerAmpParam::presence, 0.0f },    { PowerAmpParam::depthQ, 0.45f },
            { PowerAmpParam::depthFrequency, 275.46f }, { PowerAmpParam::depth, 0.0f }, { PowerAmpParam::shelfUse, 2.0f }, { PowerAmpParam::maximumCut, 5.0f }, { PowerAmpParam::shelfFrequency, 300.0f }, { PowerAmpParam::shelfBRatio, 0.7f },
        };

        // The kill boosts (type 6 peak, Hz, q, dB, enabled): kinds 0 and 1, and kind 2.
        constexpr float killBands[] = { 6, 550.0f, 0.5f, 6.66f, 1 };
        constexpr float cleanKillBands[] = { 6, 5550.0f, 0.5f, 9.66f, 1 };

        // table and kill refer to arrays held elsewhere. The results are constexpr, so those
        // arrays need static storage.
        constexpr StandardChannelData voicing (const float* table, int irALength, std::span<const float> kill)
        {
            // Named fields have to keep the order in which StandardChannelData declares them, or
            // this does not compile.
            return {
                .table = table,
                .irALength = irALength,
                .stageCount = 8,
                // Input gain 0.01394759 .. 25 with 1.1887789 at knob 5 (kinds 0 and 1).
                .gainRange = { 0.01394759f, 25.0f, 0.22672665f },
                .tubeConstants = tubes,
                .stageTubeConstants = secondStage,
                .toneStackConstants = toneStack,
                .powerAmpConstants = powerAmp,
                .presenceRange = { -5.33f, 5.33f, 1.0f },
                .depthRange = { -5.33f, 5.33f, 1.0f },
                .driveRange = { 0.0f, 0.075f, 0.28341627f },
                .levelThreshold = 0.5f,
                .levelBoostDb = 6.8f,
                .tiltPairs = true,
                .lowPairSplits = { 200.0f, 1000.0f },
                .highPairSplits = { 5200.0f, 800.0f },
                .tightBands = kill,
                .openingKnobs = {},
            };
        }
    } // namespace

    // The position in this array is the kind. constexpr alone would give the array internal
    // linkage; the extern declaration in Klakni.h, which comes first, keeps it visible to other
    // sources.
    constexpr StandardChannelData kinds[3] = {
        voicing (vandrel::impulse_tables::KlakniKind0, 1024, killBands),
        voicing (vandrel::impulse_tables::KlakniKind1, 1024, killBands),
        voicing (vandrel::impulse_tables::KlakniKind2, 512, cleanKillBands),
    };

    constexpr FixedChainModel model {
        .unit = { .catalogueName = "Klakni",
                  .displayName = "Klakni",
                  .packName = "KLAKNI",
                  .stateFlag = false,
                  .parameters = parameters,
                  .layouts = &FixedChainLayouts::texts },
        .defaultChannel = 0,
        .prefixes = prefixes,
        .prefixedIds = prefixedIds,
        .outputLevel = 4.16f,
    };

    constexpr const char* channelToggles[] = { "RD", "FT", "CL" };
} // namespace klakni

// The kind is clamped twice because the base class is built before the member exists: -1 becomes 0
// and 7 becomes 2. The calls in the body run this class's own parameterChanged, so the gain knob
// goes through setGain and the other three reach the base class.
KlakniChannel::KlakniChannel (int channelKind)
    : StandardChannel (klakni::kinds[juce::jlimit (0, 2, channelKind)]),
      kind (juce::jlimit (0, 2, channelKind)),
      cleanGainRange (0.42364338f, 2.3523395f),
      sweepRange (0.2f, 0.85f, 0.0f, 0.5635579f)
{
    scratcher.setParameter (ScratcherParam::frequency, 12640.0f);
    scratcher.setParameter (ScratcherParam::amount, 2.9f);
    scratcher.setParameter (ScratcherParam::highPassMode, 0.0f); // low-pass mode: the band below the cutoff
    postBias.setParameter (PostBiasParam::gain, 1.3281f);

    // The other knobs rest where their blocks start: gc 0.39, bass, mid and treble 0.5, the tilt gains 1.
    for (const char* id : { "gain", "master", "depth", "presence" })
        parameterChanged (id, 5.0f);
}

// Works out the stage gains for both sorts of channel on every move; applyTubeSettings later picks
// the one that its kind needs.
void KlakniChannel::setGain (float p) noexcept
{
    const float q = juce::jlimit (0.5f, 1.0f, p);
    // Up to knob 5, q stays at 0.5 and r at about 0.6; at knob 10 both are 1.
    const float r = std::pow (q, 1.0f / 1.3569156f);

    // The clean kind's gain rises from 0 over the lower half of the knob, then follows r.
    const float w = p >= 0.0f ? 2.0f * std::min (p, 0.5f) : 0.0f;
    // Knob 5 gives w = 1 and about 0.4236 + 0.6 x 1.9287 = 1.58, a target of about 171 after the
    // factor 108 below. Knob 10 gives 2.352 and about 254.
    const float cleanGain = w * cleanGainRange.convertFrom0to1 (r);

    // The slope is 3 up to u = 1.5 and about 0.457 beyond, so knob 10 lands on 2.186. The clamp
    // holds 1.5 below knob 5; knob 7.5 gives 2.25 first and then about 1.843.
    float u = p >= 0.0f ? 3.0f * std::min (p, 1.0f) : 0.0f;
    if (u > 1.5f)
        u = 1.5f + (u - 1.5f) * 0.6860001f / 1.5f;
    stageGain = juce::jlimit (1.5f, 2.186f, u);
    // With r at about 0.6 or more, this starts at 1.2 and reaches its ceiling of 1.45 near knob
    // 6.5.
    cleanStageGain = juce::jlimit (1.0f, 1.45f, 2.0f * r);

    // Only a target is set here; gainStage ramps towards it, while the tube gains change at once
    // with the next block.
    gainStage.setTarget (isClean() ? 108.0f * cleanGain : gainRange.convertFrom0to1 (p));
}

void KlakniChannel::parameterChanged (const juce::String& id, float value)
{
    // Knobs run from 0 to 10, so p runs from 0 to 1. The kill switch and the base class take the
    // unscaled value: for "kill", 0.9 truncates to off, 1 is on and NaN counts as off.
    const float p = value / 10.0f;

    if (id == "gain")
        setGain (p);
    else if (id == "sweep")
        toneStack.setParameter (ToneStackParam::midWeight, sweepRange.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p)));
    else if (id == "kill")
        tight = ! std::isnan (value) && std::trunc (value) != 0.0f;
    // Clamped by the tone stack to 0.06..1 and 0.14..1.
    else if (id == "bass")
        toneStack.setParameter (ToneStackParam::bassKnob, p);
    else if (id == "mid")
        toneStack.setParameter (ToneStackParam::midKnob, p);
    else
        StandardChannel::parameterChanged (id, value); // treble, low, high, depth, presence, master
}

void KlakniChannel::prepare (double sampleRate, int maximumBlockSize)
{
    // scratcher and gainStage belong to this class, so the base prepare cannot reach them.
    scratcher.prepare ((float) sampleRate);
    StandardChannel::prepare (sampleRate, maximumBlockSize);
    gainStage.prepare (sampleRate);
}

// Replaces inputGainA and drive on every built stage, and inputGainB on stage 1, so editing those
// values in the constant tables does not change what a block sounds like.
void KlakniChannel::applyTubeSettings() noexcept
{
    const bool clean = isClean();
    for (int i = 0; i < tubes.stages.size(); ++i)
    {
        auto& stage = *tubes.stages.getUnchecked (i);
        stage.setParameter (TubeParam::inputGainA, i == 1 ? (clean ? cleanStageGain : stageGain) : (clean ? 1.0f : 1.5f));
        stage.setParameter (TubeParam::drive, clean ? 0.5f : 0.7f);
        // Maps cleanStageGain from 1..1.45 onto 1..5.14. At knob 5, 1.2 gives 0.2 x 9.2 + 1 =
        // 2.84; at the 1.45 ceiling it meets the 5.14 of the other kinds.
        if (i == 1)
            stage.setParameter (TubeParam::inputGainB, clean ? (cleanStageGain - 1.0f) * 4.14f / 0.45000005f + 1.0f : 5.14f);
    }
}

void KlakniChannel::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    const auto& block = context.getOutputBlock();
    const bool clean = isClean();

    applyTubeSettings();

    if (! clean)
        scratcher.process (block);
    block.multiplyBy (0.2f);
    gainStage.process (block);
    // Has to be set before tubes.process below, which runs the cascade.
    tubes.stagesInUse = clean ? 3 : 8;
    if (kind == 1)
        block.multiplyBy (14.0f);
    // Together with the 0.2 above, the fixed gain into the first convolution is about 2.27 for
    // kinds 0 and 2, and about 31.7 for kind 1.
    block.multiplyBy (7.66f);
    block.multiplyBy (1.48f);

    // The pairs and the kill bank shape what drives the tubes. The cascade is not linear, so
    // moving them behind it would change the distortion and not just the tone.
    convolver.processIrA (context);
    lowPair->process (block);
    highPair->process (block);
    if (tight)
        tightBank->process (block);

    tubes.process (context);
    toneStack.process (block);
    block.multiplyBy (0.834f);
    applyPowerSection (block);
    block.multiplyBy (0.0028183833f);
    if (! clean)
        postBias.process (block);

    convolver.process (context);
    // With the trims below, the closing gain is 0.7 for kind 0, 0.56 for kind 1 and 1.288 for kind
    // 2.
    block.multiplyBy (0.7f);
    if (kind == 1)
        block.multiplyBy (0.8f);
    else if (clean)
        block.multiplyBy (1.84f);
}

KlakniProcessor::KlakniProcessor()
    : FixedChainUnit (klakni::model,
                      [] {
                          // The position in this list has to agree with kinds, prefixes and
                          // channelToggles. It is filled with push_back because a unique_ptr
                          // cannot be copied out of a braced list.
                          Channels channels;
                          for (int kind = 0; kind < 3; ++kind)
                              channels.push_back (std::make_unique<KlakniChannel> (kind));
                          return channels;
                      }())
{
}

juce::Array<ModuleSettings> KlakniProcessor::getModuleSettings()
{
    // The slider works in knob units; its default of 5 gives the same 0.39 that the tone-stack
    // table starts with.
    auto sweep = settingsItem ("Sweep", "Slider", "sweep");
    sweep.maximum = 10.0;
    sweep.defaultValue = 5.0f;
    return { settingsItem ("Tonestack Settings", "Label"), sweep };
}

void KlakniProcessor::routeParameter (const juce::String& id, float value)
{
    if (! requestChannelByToggle (klakni::channelToggles, id, value))
        FixedChainUnit::routeParameter (id, value);
}
} // namespace FixedChain
