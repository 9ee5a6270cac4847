/*
 * Implements a unit of two identical channels whose three voice modes swap filter lists and core
 * gain. Ids holding a "2" go to the second channel under their plain names, the rest to the first,
 * and "nochannel" decides which channel processes the block. Within a channel, parameterChanged
 * updates the state that process reads for the following block. Mode, watts and bold are plain
 * members without locking, since parameter changes and processing share the audio thread.
 */
#include "gear/amps/core_based/Vildar.h"

#include "gear/amps/core_based/CoreBasedLayouts.h"

namespace CoreBased
{
using namespace ModellingDSP::BrastokDSP;

namespace vildar
{
    namespace
    {
        using GearTexts::knobRow;
        using GearTexts::pointed;
        using GearTexts::switchRow;

        constexpr GearTexts::ParameterRow parameters[] = {
            switchRow ("bold", 0.0f), switchRow ("nochannel", 0.0f), switchRow ("watts", 1.0f), switchRow ("power", 1.0f),
            pointed (knobRow ("gain")), knobRow ("bass"), knobRow ("mid"), knobRow ("treble"),
            knobRow ("presence"), knobRow ("depth"), knobRow ("master"), switchRow ("channelc", 2.0f, 2.0f),
            pointed (knobRow ("gain2")), knobRow ("bass2"), knobRow ("mid2"), knobRow ("treble2"),
            knobRow ("presence2"), knobRow ("depth2"), knobRow ("master2"), switchRow ("channelc2", 2.0f, 2.0f),
        };

        constexpr BiquadBand preMode0[] = { { 3, 16478.5, 0.44, 0.0 }, { 6, 110.85, 0.5, 8.28 }, { 0, 15890.74, 0.34, 0.0 } };
        constexpr BiquadBand preMode1[] = { { 3, 1210.99, 0.5, 0.0 }, { 6, 53.14, 0.5, -9.04 }, { 0, 17917.92, 0.1, 0.0 } };
        constexpr BiquadBand preMode2[] = { { 3, 1000.0, 0.5, 0.0 }, { 6, 30.15, 0.44, -24.56 }, { 0, 11822.86, 2.54, 0.0 } };
        constexpr BiquadBand postMode01[] = { { 8, 16225.88, 0.72, -11.16 } };
        constexpr BiquadBand postMode2[] = { { 8, 16225.88, 0.83, -11.16 } };
        constexpr BiquadBand boldBands[] = { { 7, 500.0, 0.1, 2.4 } };
        constexpr BiquadBand outputBands[] = { { 6, 6000.0, 0.7, -1.6 }, { 6, 273.0, 0.7, -1.0 }, { 6, 74.0, 0.7, 2.0 },
                                               { 6, 509.0, 0.7, 0.8 }, { 8, 12000.0, 0.7, 1.0486676 } };

        // Core gain at full gain per voice mode; the bright cap and the trim are the same in every mode.
        constexpr float maxGainOf (int mode) { return mode == 0 ? 16.0f : mode == 1 ? 33.0f : 52.0f; }

        // The core starts with the gain of mode 2, matching the mode member's initial value, so a
        // new channel is consistent before setMode has run. A master knob at 10 gives 0.5 + 0.5 x
        // 0.5 = 0.75 and a dry amount of 0.2 x 0.5 = 0.1.
        constexpr ToneAndPowerVoicing voicing {
            .core = { { .maxGain = maxGainOf (2), .capEnabled = true, .capFreq = 4935.0f, .inputTrimDB = 0.7f },
                      { 0.0922f, 0.0495f, 4.01f, -1.61f } },
            .toneStack = { 0.647653f, 0.366058f, 0.411327f, 1428.12f, 35.4026f, 289.373f, 233.144f, 0.5f, 0.5f },
            .knobs = { .dryAtHalf = 0.0f, .dryPerMaster = 0.2f },
        };
    } // namespace

    // A channel ends at x 0.04, so with this x 4 the fixed scale after the output list is 0.16.
    constexpr Amps::AmpModel vildar {
        .unit = { .catalogueName = "Vildar", .displayName = "Vildar", .packName = "VILDAR", .parameters = parameters,
                  .layouts = &CoreBasedLayouts::texts },
        .choice = Amps::ChannelChoice::own,
        .outputLevel = 4.0f,
    };
} // namespace vildar

Vildar::Vildar()
    : ToneAndPowerChannel (vildar::voicing),
      preLists { biquadList (vildar::preMode0), biquadList (vildar::preMode1), biquadList (vildar::preMode2) },
      postLists { biquadList (vildar::postMode01), biquadList (vildar::postMode01), biquadList (vildar::postMode2) },
      outputList (biquadList (vildar::outputBands)),
      boldList (biquadList (vildar::boldBands))
{
    // The base constructor leaves the knobs unset, so each is sent once through the same path as a
    // later change; 5 becomes a gain position of 0.5.
    for (const char* id : { "gain", "bass", "mid", "treble", "depth", "presence", "master" })
        parameterChanged (id, 5.0f);
}

void Vildar::setMode (int newMode)
{
    mode = newMode;
    settings.inputTrimDB = 0.7f;
    settings.maxGain = vildar::maxGainOf (mode);
    settings.capFreq = 4935.0f;
    settings.capEnabled = true;
    // The gain knob's position survives a mode change. It is sent again once the settings hold the
    // new maximum, because the same position now stands for another gain.
    cores.setGain (gainPosition);
    cores.applyCapSettings();
}

void Vildar::parameterChanged (const juce::String& id, float value)
{
    if (id == "channelc")
        setMode ((int) value);
    else if (id == "gain")
    {
        gainPosition = value / 10.0f;
        cores.setGain (gainPosition);
    }
    else if (id == "watts")
        watts = value == 1.0f;
    else if (id == "bold")
        bold = value == 1.0f;
    else
        setToneOrPowerKnob (id, value);
}

void Vildar::prepare (double sampleRate, int maximumBlockSize)
{
    prepareToneAndPower (sampleRate, maximumBlockSize);
    // The lists of all three modes are prepared, not just the current one's, so setMode can switch
    // on the audio thread without preparing anything.
    for (auto* list : { &preLists[0], &preLists[1], &preLists[2], &postLists[0], &postLists[1], &postLists[2], &outputList, &boldList })
        prepareBiquadList (*list, (float) sampleRate);
}

void Vildar::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    const auto& block = context.getOutputBlock();
    // setMode stores whatever number it gets. Outside 0 to 2 the pre and post lists are skipped,
    // which also keeps a negative mode from being cast to a huge array index.
    const bool knownMode = mode >= 0 && mode <= 2;

    if (knownMode)
        processBiquadList (preLists[(size_t) mode], context);
    if (mode == 1)
        block.multiplyBy (0.3f);

    processCores (context);
    toneStack.process (block);

    if (knownMode)
        processBiquadList (postLists[(size_t) mode], context);

    // The attenuator drives the power amp harder and takes the level back after it.
    if (! watts)
        block.multiplyBy (2.2f);
    if (bold)
        processBiquadList (boldList, context);

    powerAmp.process (block);

    // 2.2 x 0.45454544 is 1 to within float rounding, so what remains of the attenuator is the
    // power amp's response to the hotter signal.
    if (! watts)
        block.multiplyBy (0.45454544f);

    processBiquadList (outputList, context);
    block.multiplyBy (0.04f);
}

//==============================================================================
VildarProcessor::VildarProcessor()
    : AmpUnit (vildar::vildar, []
               {
                   Channels list;
                   list.push_back (std::make_unique<Vildar>());
                   list.push_back (std::make_unique<Vildar>());
                   return list;
               }())
{
    // The manager's own ids ("Automation2", "aux2", ...) go to the second channel too; none is a channel id.
    for (const auto& id : getDirtManager()->parameterIds)
        if (id.containsChar ('2'))
            secondIds.emplace_back (id, id.removeCharacters ("2"));
}

void VildarProcessor::processChannels (const Context& context) noexcept
{
    // The channel that is not playing does no processing but still receives its parameter changes,
    // so its knobs are current when it is switched in.
    channels[second ? 1 : 0]->process (context);
}

void VildarProcessor::routeParameter (const juce::String& id, float value)
{
    // There is no return here: the id carries on to the first channel, which ignores it.
    if (id == "nochannel")
        second = value == 1.0f;

    for (const auto& [full, local] : secondIds)
        if (id == full)
        {
            // "gain2" arrives at the second channel as "gain". The return matters, as the code
            // below would otherwise build a string and deliver the same value again.
            channels[1]->parameterChanged (local, value);
            return;
        }

    // An id outside the manager's list (a direct call, never the slot's delivery).
    if (id.containsChar ('2'))
        channels[1]->parameterChanged (id.removeCharacters ("2"), value);
    else
        channels[0]->parameterChanged (id, value);
}
} // namespace CoreBased
