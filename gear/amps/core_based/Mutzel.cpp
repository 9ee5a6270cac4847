/*
 * Runs the lead and rhythm channels of three amp units that share one signal path and differ only
 * in constant data. Knob changes arrive in parameterChanged, which writes them into the cores,
 * tone stack, power amp or level stage, and process then uses those values on the next block. The
 * master knob has two meanings, chosen by the data: the power amp's own master, or a level stage
 * wrapped around the power amp. The constexpr tables at the end describe the channels, and the
 * unit constructors pair them up, lead first.
 */
#include "gear/amps/core_based/Mutzel.h"

#include "gear/amps/core_based/CoreBasedLayouts.h"
#include "resources/ImpulseTables.h"

#include <cmath>

namespace CoreBased
{
using namespace ModellingDSP::BrastokDSP;

// The channel data is kept by reference, so it has to outlive the channel; the namespace constants
// below do. The ranges are built in the initialiser list because the knob defaults set in the body
// already convert through them.
MutzelChannel::MutzelChannel (const MutzelChannelData& channelData)
    : LambdaChannel (channelData.core),
      data (channelData),
      levelRange (channelData.levelTaper.toRange()),
      bassRange (Taper {}.toRange()),
      midRange (channelData.midTaper.toRange()),
      trebleRange (Taper {}.toRange()),
      convolver (channelData.table, 1024)
{
    jassert (data.table != nullptr);

    toneStack.setParameter (ToneStackParam::noSkew, 1.0f); // no treble and mid interaction

    powerAmp.setParameter (PowerAmpSingleParam::masterSplitFrequency, 22.0f);  // Hz: the band a master boost leaves alone
    powerAmp.setParameter (PowerAmpSingleParam::maximumMasterBoost, data.masterBoostDb);
    powerAmp.setParameter (PowerAmpSingleParam::master, 0.5f);   // master position, after its boost
    powerAmp.setParameter (PowerAmpSingleParam::depthMaximum, 6.0f);   // dB depth and presence maxima
    powerAmp.setParameter (PowerAmpSingleParam::presenceMaximum, 6.0f);
    powerAmp.setParameter (PowerAmpSingleParam::presenceFrequency, 6000.0f); // Hz presence and depth splits
    powerAmp.setParameter (PowerAmpSingleParam::depthFrequency, 300.0f);

    // Where the master moves the power amp, nothing sets the level again: it stays 0.5, a fixed
    // gain of 0.5^0.4, about 0.76, with a return of 1. On the other channels the loop below
    // replaces it with about 1, the centre of the level taper.
    setLevel (0.5f);

    for (const char* id : { "gain", "bass", "mid", "treble", "depth", "presence", "master" })
        parameterChanged (id, 5.0f);
}

void MutzelChannel::setLevel (float newLevel) noexcept
{
    // Both gains are derived here together so they can't drift apart, and both formulas meet at 1
    // when the level is 1. At level 4.5 the gain is 4.5 and the limited return 1/3, a net 1.5;
    // with the unlimited return the net is 1 at any level above 1.
    level = newLevel;
    // Up to 1 the stage only attenuates (level^0.4); above 1 it drives the power amp by the level and takes
    // it back afterwards (at most 1/3 unless the channel gives all of it back).
    levelGain = level <= 1.0f ? std::pow (level, 0.4f) : level;
    levelReturn = level <= 1.0f ? 1.0f : 1.0f / (data.unlimitedLevelReturn ? level : std::min (level, 3.0f));
}

void MutzelChannel::parameterChanged (const juce::String& id, float value)
{
    // Knobs run 0 to 10. The ranges clamp v to 0..1 as they convert it, while gain, presence and
    // depth pass it on as it is.
    const float v = value / 10.0f;

    if (id == "gain")
        cores.setGain (v);
    else if (id == "bass")
        toneStack.setParameter (ToneStackParam::bass, bassRange.convertFrom0to1 (v));
    else if (id == "mid")
        toneStack.setParameter (ToneStackParam::mid, midRange.convertFrom0to1 (v));
    else if (id == "treble")
        toneStack.setParameter (ToneStackParam::treble, trebleRange.convertFrom0to1 (v));
    else if (id == "presence")
        powerAmp.setParameter (PowerAmpSingleParam::presence, v);
    else if (id == "depth")
        powerAmp.setParameter (PowerAmpSingleParam::depth, v);
    else if (id == "master")
    {
        // Knob 7.5 gives 0.5 + 0.6 x 0.25 = 0.65 and knob 10 gives 0.8. The early return leaves
        // the level stage, the dry amount and the drive untouched.
        if (data.masterMovesPowerAmp)
        {
            // Half the knob reaches the power amp's unity point; the upper half only goes on to 0.8.
            powerAmp.setParameter (PowerAmpSingleParam::master, v <= 0.5f ? v : 0.5f + 2.0f * 0.3f * (v - 0.5f));
            return;
        }

        setLevel (levelRange.convertFrom0to1 (v));
        // Zero up to knob 5, then rising to 0.5 at knob 10, so the factor 2 below makes the
        // per-master constants the amounts reached at full master. With 0.12, knob 7.5 gives a dry
        // weight of 0.06.
        const float above = std::max (v - 0.5f, 0.0f);
        toneStack.setParameter (ToneStackParam::directWeight, 2.0f * data.dryPerMaster * above);
        // Only the Lutwen lead has a bias amount, which moves the drive from 0.1 at knob 5 to 0.12
        // at knob 10. On the other channels the drive is never written here.
        if (data.biasPerMaster > 0.0f)
            powerAmp.setParameter (PowerAmpSingleParam::drive, 0.1f + 2.0f * data.biasPerMaster * above);
    }
}

void MutzelChannel::prepare (double sampleRate, int maximumBlockSize)
{
    // Only the cores run oversampled; the tone stack, power amp and convolver work outside the
    // lambda processor and so take the host rate.
    prepareCores (sampleRate, maximumBlockSize);
    toneStack.prepare ((float) sampleRate);
    powerAmp.prepare ((float) sampleRate);
    convolver.prepare (sampleRate, { sampleRate, (juce::uint32) std::max (1, maximumBlockSize), 2 });
}

void MutzelChannel::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    const auto& block = context.getOutputBlock();

    // A gain of exactly 1 changes nothing, so the multiply is skipped. The exact comparison works
    // because these are stored constants, and setLevel stores a literal 1 as the return up to
    // level 1.
    if (data.inputLevel != 1.0f)
        block.multiplyBy (data.inputLevel);

    convolver.processIrA (context);
    processCores (context);
    toneStack.process (block);

    if (data.postToneLevel != 1.0f)
        block.multiplyBy (data.postToneLevel);

    // The gain has to come before the power amp and the return after it: together they change how
    // hard the power amp is driven while holding back the rise in loudness.
    block.multiplyBy (levelGain);
    powerAmp.process (block);

    if (levelReturn != 1.0f)
        block.multiplyBy (levelReturn);

    convolver.process (context);
}

//==============================================================================
namespace mutzel
{
    namespace
    {
        using GearTexts::knobRow;
        using GearTexts::switchRow;

        // A gain knob: its bounds and default are written with trailing points ("0.", "10.", "5.").
        constexpr GearTexts::ParameterRow gainRow (const char* id) { return GearTexts::pointed (knobRow (id)); }

        // One list for all three units.
        constexpr GearTexts::ParameterRow parameters[] = {
            switchRow ("channel", 0.0f), switchRow ("power", 1.0f),
            gainRow ("leadgain"), knobRow ("leadbass"), knobRow ("leadmid"), knobRow ("leadtreble"),
            knobRow ("leadpresence"), knobRow ("leaddepth"), knobRow ("leadmaster"),
            gainRow ("rhythmgain"), knobRow ("rhythmbass"), knobRow ("rhythmmid"), knobRow ("rhythmtreble"),
            knobRow ("rhythmpresence"), knobRow ("rhythmdepth"), knobRow ("rhythmmaster"),
        };

        constexpr const char* prefixes[] = { "lead", "rhythm" };
        // A prefix joined to one of these ids names a parameter row, "lead" + "gain" being
        // "leadgain". The bare ids must match the strings compared in parameterChanged, which
        // ignores others.
        constexpr const char* prefixedIds[] = { "gain", "bass", "mid", "treble", "presence", "depth", "master" };

        // Shared by the rhythm channels of all three units, so a change here revoices all of them.
        // Order: grid amount, bias point, saturation, cutoff.
        constexpr TriodeVoicing rhythmTriodes { 0.2225f, 1.2453f, 9.77f, -6.37f };
        // The skew keeps the middle in place: knob 5 gives 0.02 + 0.98 x 0.5^(1 / 0.971), about
        // 0.5.
        constexpr Taper lutwenMid { 0.02f, 1.0f, 0.97111195f };

        // Takes trim, gain, then frequency, which is not the field order. All three are floats, so
        // swapped arguments would still compile.
        constexpr AmpCoreSettings bright (float inputTrimDB, float maxGain, float capFreq)
        {
            return { .maxGain = maxGain, .capEnabled = true, .capFreq = capFreq, .inputTrimDB = inputTrimDB };
        }

        // Default channel 0 is the lead and agrees with the "channel" switch's default of 0;
        // change both together.
        constexpr Amps::AmpModel model (const char* name, GearLayouts::Lookup layouts, float outputLevel)
        {
            return { .unit = { .catalogueName = name,
                               .displayName = name,
                               .packName = "MUTZEL AMP",
                               .stateFlag = false,
                               .parameters = parameters,
                               .layouts = layouts },
                     .defaultChannel = 0,
                     .prefixes = prefixes,
                     .prefixedIds = prefixedIds,
                     .inputLevel = 0.315f,
                     .outputLevel = outputLevel };
        }
    } // namespace

    // With the master on the power amp, the level taper, dry amount and bias amount play no part
    // in either Strusnar channel.
    constexpr MutzelChannelData strusnarLead {
        .table = vandrel::impulse_tables::StrusnarA,
        .core = { bright (-19.0f, 3.0f, 1935.0f), { 0.1825f, 1.3889f, 3.02f, -6.14f } },
        .masterBoostDb = 100.5f,
        .masterMovesPowerAmp = true,
    };

    constexpr MutzelChannelData strusnarRhythm {
        .table = vandrel::impulse_tables::StrusnarB,
        .core = { bright (-24.0f, 8.0f, 1235.0f), rhythmTriodes },
        .masterBoostDb = 100.5f,
        .masterMovesPowerAmp = true,
    };

    // The centre of 1 overrides the taper's skew: knob 5 gives level 1, knob 7.5 about 4.8 and
    // knob 10 gives 14.5, which the unlimited return divides out in full.
    constexpr MutzelChannelData lutwenLead {
        .table = vandrel::impulse_tables::LutwenA,
        .core = { bright (17.0f, 53.0f, 1935.0f), { 0.0088f, 0.1392f, 1.97f, -1.2f } },
        .inputLevel = 0.63f,
        .postToneLevel = 0.0828f,
        .levelTaper = { 0.0f, 14.5f, 1.0f, 1.0f },
        .midTaper = lutwenMid,
        .dryPerMaster = 0.12f,
        .biasPerMaster = 0.019999996f,
        .unlimitedLevelReturn = true,
    };

    // Keeps the default level taper and the limited return, so full master is level 4.5 and a net
    // gain of 1.5 around the power amp.
    constexpr MutzelChannelData lutwenRhythm {
        .table = vandrel::impulse_tables::LutwenB,
        .core = { bright (17.0f, 53.0f, 1935.0f), rhythmTriodes },
        .postToneLevel = 0.75f,
        .midTaper = lutwenMid,
        .dryPerMaster = 0.32f,
    };

    constexpr MutzelChannelData slisperLead {
        .table = vandrel::impulse_tables::SlisperA,
        .core = { bright (17.0f, 53.0f, 1935.0f), { 0.0807f, 1.0275f, 3.13f, -2.66f } },
    };

    constexpr MutzelChannelData slisperRhythm {
        .table = vandrel::impulse_tables::SlisperB,
        .core = { bright (-11.0f, 26.0f, 2935.0f), rhythmTriodes },
        .postToneLevel = 0.255f,
    };

    // The layouts are passed as a function address, not called here, which lets the models be
    // compile-time constants.
    constexpr Amps::AmpModel strusnar = model ("Strusnar", &CoreBasedLayouts::texts, 0.85f);
    constexpr Amps::AmpModel lutwen = model ("Lutwen", &CoreBasedLayouts::texts, 5.15f);
    constexpr Amps::AmpModel slisper = model ("Slisper", &CoreBasedLayouts::texts, 1.0f);
} // namespace mutzel

namespace
{
    // Push order sets the channel index, so lead must stay first to match the prefixes.
    Amps::AmpUnit::Channels channelsOf (const MutzelChannelData& lead, const MutzelChannelData& rhythm)
    {
        Amps::AmpUnit::Channels channels;
        channels.push_back (std::make_unique<MutzelChannel> (lead));
        channels.push_back (std::make_unique<MutzelChannel> (rhythm));
        return channels;
    }
} // namespace

StrusnarProcessor::StrusnarProcessor() : AmpUnit (mutzel::strusnar, channelsOf (mutzel::strusnarLead, mutzel::strusnarRhythm)) {}
LutwenProcessor::LutwenProcessor() : AmpUnit (mutzel::lutwen, channelsOf (mutzel::lutwenLead, mutzel::lutwenRhythm)) {}
SlisperProcessor::SlisperProcessor() : AmpUnit (mutzel::slisper, channelsOf (mutzel::slisperLead, mutzel::slisperRhythm)) {}
} // namespace CoreBased
