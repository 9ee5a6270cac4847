/*
 * Runs the amp's two channels through one chain of stages, with a data block per channel setting
 * the levels, the order of the first two stages and which knobs act. parameterChanged stores
 * switch states and passes knob values on to the stages, and process reads those states block by
 * block while it works in place on the context's output block. prepare has to come before process,
 * because the filter banks and convolvers learn the sample rate there. The unit at the end builds
 * both channels in the order the channel index counts them.
 */
#include "gear/amps/core_based/Bumfen.h"

#include "gear/amps/core_based/CoreBasedLayouts.h"
#include "resources/ImpulseTables.h"

#include <cmath>

namespace CoreBased
{
using namespace ModellingDSP::BrastokDSP;

// The channel data is kept by reference and must outlive the channel, which the namespace-scope
// constants do. The member order matters too: data is declared ahead of the ids, convolvers and
// banks that are built from it.
BumfenChannel::BumfenChannel (const BumfenChannelData& channelData)
    : ToneAndPowerChannel (channelData.voicing),
      data (channelData),
      gainId (juce::String (data.prefix) + "gain"),
      bassId (juce::String (data.prefix) + "bass"),
      midId (juce::String (data.prefix) + "mid"),
      trebleId (juce::String (data.prefix) + "treble"),
      masterId (juce::String (data.prefix) + "master"),
      presenceId (juce::String (data.prefix) + "presence"),
      resonanceId (juce::String (data.prefix) + "resonance"),
      convolver (data.table, 1024),
      capConvolver (data.capTable, 1024),
      aggrBank (data.aggrBank.data(), (int) data.aggrBank.size()),
      reactBank (data.reactBank.data(), (int) data.reactBank.size())
{
    // The master is not primed: the power amp is built at its position 0.5, which knob 5 gives.
    for (const auto* id : { &gainId, &bassId, &midId, &trebleId, &resonanceId, &presenceId })
        parameterChanged (*id, 5.0f);
}

// The switch ids carry no prefix, so one change reaches both channels, while knob ids match just
// the channel whose prefix they start with. Gain and master are scaled from 0..10 to 0..1; the
// tone, presence and resonance knobs are passed on unscaled.
void BumfenChannel::parameterChanged (const juce::String& id, float value)
{
    // Exact comparison: a switch value such as 0.5 counts as off.
    const bool on = value == 1.0f;

    if (id == "aggr")
        aggr = on;
    else if (id == "react")
        react = on;
    else if (id == "cap")
        cap = on;
    else if (id == gainId)
        cores.setGain (value / 10.0f);
    else if (id == bassId)
        setBass (value);
    else if (id == midId)
        setMid (value);
    else if (id == trebleId)
    {
        // The treble corner sits lowest at the middle of the knob and 2300 Hz higher at either end.
        if (data.trebleMovesCorner)
            toneStack.setParameter (ToneStackParam::trebleFrequency, std::abs (4600.0f * value / 10.0f - 2300.0f) + 1375.22f);
        // The treble level is set whether or not the corner moved. Where it moves, knob 5 gives
        // |2300 - 2300| + 1375.22 = 1375.22 Hz, the corner VNTG's tone stack starts with; knob 7
        // gives 920 + 1375.22 = 2295.22 Hz, and 0 or 10 gives 3675.22 Hz.
        setTreble (value);
    }
    else if (id == masterId)
        setSaggingMaster (value / 10.0f);
    else if (data.presenceAndResonance && id == presenceId)
        setPresence (value);
    else if (data.presenceAndResonance && id == resonanceId)
        setDepth (value);
}

// Both banks and both convolvers are prepared whatever the switches say, so "aggr", "react" or
// "cap" can be turned on between blocks with no setup left to do.
void BumfenChannel::prepare (double sampleRate, int maximumBlockSize)
{
    prepareToneAndPower (sampleRate, maximumBlockSize);

    for (auto* bank : { &aggrBank, &reactBank })
    {
        bank->reset();
        bank->prepare ((float) sampleRate);
    }

    // The block size is raised to at least 1 before the cast, as a negative size would become a
    // huge unsigned one.
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) std::max (1, maximumBlockSize), 2 };
    convolver.prepare (sampleRate, spec);
    capConvolver.prepare (sampleRate, spec);
}

// Picks the response ahead of the amp cores. With "cap" off it is IR A of the main table, whose IR
// B the same convolver applies at the end of process; "cap" replaces the input response alone.
void BumfenChannel::processInput (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (! cap)
        return convolver.processIrA (context);

    if (data.capLevel != 1.0f)
        context.getOutputBlock().multiplyBy (data.capLevel);

    // Both channels name the same cap table but take different halves of it: VNTG its IR B at
    // three times the level, MDRN its IR A at level 1.
    if (data.capUsesIrB)
        capConvolver.process (context);
    else
        capConvolver.processIrA (context);
}

// The block is a view of the samples, so the const reference still lets this method change the
// audio.
void BumfenChannel::processAggr (const juce::dsp::AudioBlock<float>& block)
{
    if (! aggr)
        return;

    // The factor 0.4 is about -8 dB and makes room for the boost: of VNTG's 16.78 dB band, some
    // 8.8 dB is left as net gain.
    block.multiplyBy (0.4f);
    aggrBank.process (block);
}

void BumfenChannel::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    const auto& block = context.getOutputBlock();
    // The context is a replacing one, so its output block already holds the input samples.
    block.multiplyBy (data.inputLevel);

    if (data.aggrBeforeInput)
    {
        processAggr (block);
        processInput (context);
    }
    else
    {
        processInput (context);
        processAggr (block);
    }

    processCores (context);
    toneStack.process (block);

    // This bank sits between tone stack and power amp, so its level and filters change what the
    // power amp is fed.
    if (react)
    {
        if (data.reactLevel != 1.0f)
            block.multiplyBy (data.reactLevel);
        reactBank.process (block);
    }

    if (data.powerAmpLevel != 1.0f)
        block.multiplyBy (data.powerAmpLevel);

    powerAmp.process (block);
    // The output response comes from the main table even when "cap" chose another table for the
    // input.
    convolver.process (context);
    block.multiplyBy (data.outputLevel);
}

//==============================================================================
namespace bumfen
{
    namespace
    {
        using GearTexts::knobRow;
        using GearTexts::switchRow;

        // The channel default of 1 has to agree with defaultChannel in the model below.
        constexpr GearTexts::ParameterRow parameters[] = {
            switchRow ("power", 1.0f), switchRow ("aggr", 0.0f), switchRow ("react", 0.0f), switchRow ("cap", 0.0f),
            switchRow ("channel", 1.0f),
            knobRow ("_LD_gain"), knobRow ("_LD_presence"), knobRow ("_LD_resonance"), knobRow ("_LD_master"),
            knobRow ("_LD_bass"), knobRow ("_LD_mid"), knobRow ("_LD_treble"),
            knobRow ("_CR_gain"), knobRow ("_CR_presence"), knobRow ("_CR_resonance"), knobRow ("_CR_master"),
            knobRow ("_CR_bass"), knobRow ("_CR_mid"), knobRow ("_CR_treble"),
            { "impedance", 0.0f, 200.0f, 100.0f, false, GearTexts::commonLabel },
        };

        // 5-value bands: type, Hz, q, dB, enabled.
        constexpr float vntgAggr[] = { 6.0f, 1120.81f, 0.28f, 16.7759f, 1.0f };
        constexpr float vntgReact[] = { 6.0f, 6381.17f, 0.334499f, 2.90581f, 1.0f,
                                        6.0f, 1036.68f, 0.374316f, -3.90361f, 1.0f };
        constexpr float mdrnAggr[] = { 6.0f, 1505.81f, 0.28f, 12.7759f, 1.0f };
        // The bank receives the number of floats, 25 here for five bands, so a list must stay a
        // multiple of five long.
        constexpr float mdrnReact[] = { 6.0f, 114.837f, 1.04199f, -5.35812f, 1.0f,
                                        6.0f, 17014.5f, 0.68f, 2.97283f, 1.0f,
                                        6.0f, 487.177f, 1.42775f, -2.44268f, 1.0f,
                                        7.0f, 26.428f, 0.584046f, -2.4168f, 1.0f,
                                        8.0f, 1557.09f, 0.587901f, -5.04137f, 1.0f };

        // Both channels share these core settings and differ in the grid amount alone: 0.075 for
        // VNTG, 0.045 for MDRN.
        constexpr CoreVoicing core (float gridAmount)
        {
            return { { .maxGain = 53.0f, .capEnabled = true, .capFreq = 8000.0f, .inputTrimDB = 17.0f }, { .gridAmount = gridAmount } };
        }
    } // namespace

    // VNTG's power amp keeps the block's presence and depth splits (12 kHz, 200 Hz).
    constexpr BumfenChannelData vntg {
        .prefix = "_LD_",
        .table = vandrel::impulse_tables::BumfenT1,
        .capTable = vandrel::impulse_tables::BumfenT2,
        .capUsesIrB = true,
        .capLevel = 3.0f,
        .inputLevel = 0.05f,
        .outputLevel = 0.75f,
        .trebleMovesCorner = true,
        .aggrBank = vntgAggr,
        .reactBank = vntgReact,
        .voicing = { .core = core (0.075f),
                     .toneStack = { 0.54f, 0.56f, 0.34f, 1375.22f, 8.2f, 708.778f, 198.809f, 0.53f, 0.85f },
                     .toneInteractionOff = false,
                     .masterBoostDb = 9.5f,
                     .masterBreakHz = 80.0f,
                     .presenceHz = 12000.0f,
                     .depthHz = 200.0f,
                     .knobs = { .mid = { .start = 0.12f, .end = 1.0f, .centre = 0.4f },
                                .treble = { .start = 0.0f, .end = 1.0f, .centre = 0.25f },
                                .masterMovesDry = false } },
    };

    // Fields left out keep the struct's defaults, here cap IR A at level 1 and a fixed treble
    // corner. The products come to 0.023 at the input and 11.89 at the output, which follows a
    // power amp fed at 0.018.
    constexpr BumfenChannelData mdrn {
        .prefix = "_CR_",
        .table = vandrel::impulse_tables::BumfenT3,
        .capTable = vandrel::impulse_tables::BumfenT2,
        .aggrBeforeInput = true,
        .inputLevel = 4.6f * 0.5f * 0.01f,
        .reactLevel = 1.6f,
        .powerAmpLevel = 0.018f,
        .outputLevel = 8.2f * 1.45f,
        .presenceAndResonance = true,
        .aggrBank = mdrnAggr,
        .reactBank = mdrnReact,
        .voicing = { .core = core (0.045f),
                     .toneStack = { 0.3f, 0.7f, 0.36f, 1821.65f, 8.0f, 484.363f, 219.22f, 0.5f, 0.5f },
                     .toneInteractionOff = false,
                     .masterBoostDb = 12.5f,
                     .masterBreakHz = 50.0f,
                     .presenceHz = 6000.0f,
                     .depthHz = 300.0f,
                     .knobs = { .mid = { .start = 0.12f, .end = 1.0f, .centre = 0.5f }, .masterMovesDry = false } },
    };

    constexpr Amps::AmpModel bumfen {
        .unit = { .catalogueName = "Bumfen", .displayName = "Bumfen", .packName = "BUMFEN", .parameters = parameters,
                  .layouts = &CoreBasedLayouts::texts },
        .defaultChannel = 1,
        .outputLevel = 0.6f,
    };
} // namespace bumfen

BumfenProcessor::BumfenProcessor()
    : AmpUnit (bumfen::bumfen, []
               {
                   // Filled step by step because a unique_ptr cannot be copied out of a braced
                   // list. The position is the channel number, 0 for VNTG and 1 for MDRN, and
                   // getBumfenChannel casts by reference, which throws if an entry is of another
                   // type.
                   Channels list;
                   list.push_back (std::make_unique<BumfenChannel> (bumfen::vntg));
                   list.push_back (std::make_unique<BumfenChannel> (bumfen::mdrn));
                   return list;
               }())
{
}
} // namespace CoreBased
