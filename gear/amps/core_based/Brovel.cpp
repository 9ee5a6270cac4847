/*
 * Models two three-channel amps with one channel class and one unit class; the amps differ only in
 * constant data. The unit gates the input, runs the chosen channel and applies a fixed gain. It
 * uses no selector, so a channel change takes effect at the next block without a fade. In a
 * channel the signal passes pre-filters, cores, tone stack, volume, power amp and post-filters.
 * Each parameter goes to all three channels, which pick out their own by the prefix in their ids,
 * while presence, depth and master are shared. All channels are prepared together, so switching
 * needs no setup.
 */
#include "gear/amps/core_based/Brovel.h"

#include "dsp/PairRuns.h"
#include "gear/amps/core_based/CoreBasedLayouts.h"

#include <cmath>

namespace CoreBased
{
using namespace ModellingDSP::BrastokDSP;

BrovelChannel::BrovelChannel (const BrovelChannelData& channelData)
    : ToneAndPowerChannel (channelData.voicing),
      data (channelData),
      gainId (juce::String (data.prefix) + "gain"),
      volumeId (juce::String (data.prefix) + "volume"),
      bassId (juce::String (data.prefix) + "bass"),
      midId (juce::String (data.prefix) + "mid"),
      trebleId (juce::String (data.prefix) + "treble"),
      fatId (juce::String (data.prefix) + "fat"),
      preList (biquadList (data.pre)),
      fatPreList (biquadList (data.fatPre)),
      postList (biquadList (data.post))
{
    // Starts the knobs at their middle through the same path that later changes take. The
    // parameter list has no "cleangain", so the Clean channel keeps the gain of 0.5 set here.
    for (const auto* id : { &gainId, &bassId, &midId, &trebleId })
        parameterChanged (*id, 5.0f);
    for (const char* id : { "depth", "presence", "master" })
        parameterChanged (id, 5.0f);
}

// Tests the channel's own ids first and hands the rest to setPowerKnob. That includes the other
// channels' knobs as well as "channel", "gate" and "power", since the unit forwards every id.
void BrovelChannel::parameterChanged (const juce::String& id, float value)
{
    if (id == gainId)
        cores.setGain (value / 10.0f);
    else if (id == volumeId)
    {
        // Up to knob 5 the factor runs 0..1; above it spreads to 1 + spread at knob 10, and the power amp's
        // output gives part of it back.
        float f = 2.0f * value / 10.0f;
        // Both parts meet at 1 on knob 5, so the curve has no jump there. For Clean, with a spread
        // of 95, knob 7.5 gives 0.5 * 95 + 1 = 48.5 and knob 10 gives 96.
        if (f > 1.0f)
            f = (f - 1.0f) * data.volumeSpread + 1.0f;
        volume = f;
        // The return is f^(-2/3), so the two gains around the power amp multiply to f^(1/3): at f
        // = 96 the return is about 0.048 and the product about 4.6. More volume therefore goes
        // mainly into driving the power amp, and less into loudness.
        volumeReturn = f > 1.0f ? 1.0f / std::pow (f, 2.0f / 3.0f) : 1.0f;
    }
    else if (id == bassId)
        setBass (value);
    else if (id == midId)
        setMid (value);
    else if (id == trebleId)
        setTreble (value);
    else if (id == fatId)
        fat = value == 1.0f;
    else
        setPowerKnob (id, value);
}

void BrovelChannel::prepare (double sampleRate, int maximumBlockSize)
{
    prepareToneAndPower (sampleRate, maximumBlockSize);
    // Both pre-filter lists are prepared although one plays at a time, so the fat switch can flip
    // between blocks without computing coefficients.
    for (auto* list : { &preList, &fatPreList, &postList })
        prepareBiquadList (*list, (float) sampleRate);
}

void BrovelChannel::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    const auto& block = context.getOutputBlock();

    if (data.inputLevel != 1.0f)
        block.multiplyBy (data.inputLevel);

    processBiquadList (fat ? fatPreList : preList, context);
    processCores (context);
    toneStack.process (block);

    if (volume != 1.0f)
        block.multiplyBy (volume);

    powerAmp.process (block);

    if (volumeReturn != 1.0f)
        block.multiplyBy (volumeReturn);

    processBiquadList (postList, context);

    if (data.postLevel != 1.0f)
        block.multiplyBy (data.postLevel);

    // About -28 dB for every channel; with the unit's 3.8 * 1.77 the fixed gain from here on is
    // about 0.27.
    block.multiplyBy (0.04f);
}

//==============================================================================
BrovelUnit::BrovelUnit (const Amps::AmpModel& model, const BrovelChannelData& ultra, const BrovelChannelData& crunch,
                        const BrovelChannelData& cleanChannel)
    : AmpUnit (model, [&]
               {
                   // The order matters: Ultra, Crunch, Clean become indices 0, 1, 2, and the
                   // lookups by 2 - choice rely on it.
                   Channels list;
                   for (const auto* d : { &ultra, &crunch, &cleanChannel })
                       list.push_back (std::make_unique<BrovelChannel> (*d));
                   return list;
               }())
{
    gate.setParameter (OneKnobGateParam::threshold, -100.0f); // dB: the parameter's default
}

const BrovelChannel& BrovelUnit::getBrovelChannel (int choiceValue) const
{
    // Takes a "channel" value, not an index: 2 is Ultra, 1 Crunch, 0 Clean. A value outside 0..2
    // becomes an index that at() in getChannel rejects by throwing.
    return dynamic_cast<const BrovelChannel&> (getChannel (2 - choiceValue));
}

void BrovelUnit::processChannels (const Context& context) noexcept
{
    const auto& block = context.getOutputBlock();
    // The gate sees the input before any channel gain, so its threshold means the same level on
    // each channel.
    gate.process (block);

    // Held as Ultra, Crunch, Clean: "channel" 2 is the first.
    if (choice >= 0 && choice <= 2)
        channels[(size_t) (2 - choice)]->process (context);

    block.multiplyBy (3.8f);
    block.multiplyBy (1.77f);
}

void BrovelUnit::routeParameter (const juce::String& id, float value)
{
    if (id == "channel")
        choice = (int) value;
    else if (id == "gate")
        gate.setParameter (OneKnobGateParam::threshold, value);

    // Each channel gets every id, chosen or not, so idle channels hold the current knob values and
    // need no update when chosen.
    for (const auto& channel : channels)
        channel->parameterChanged (id, value);
}

void BrovelUnit::prepareChannels (const juce::dsp::ProcessSpec& spec)
{
    for (const auto& channel : channels)
        channel->prepare (spec.sampleRate, (int) spec.maximumBlockSize);
    gate.prepare ((float) spec.sampleRate);
}

// Both amps share the clean data, so an edit to it changes the two together.
BrovelProcessor::BrovelProcessor() : BrovelUnit (brovel::brovel, brovel::brovelUltra, brovel::brovelCrunch, brovel::clean) {}
HetlundProcessor::HetlundProcessor() : BrovelUnit (brovel::hetlund, brovel::hetlundUltra, brovel::hetlundCrunch, brovel::clean) {}

//==============================================================================
namespace brovel
{
    namespace
    {
        using GearTexts::knobRow;
        using GearTexts::pointed;
        using GearTexts::switchRow;

        // One list for both units: 22 parameters.
        constexpr GearTexts::ParameterRow parameters[] = {
            switchRow ("channel", 2.0f, 2.0f), switchRow ("power", 1.0f),
            switchRow ("ultrafat", 0.0f), switchRow ("crunchfat", 0.0f),
            pointed (knobRow ("ultragain")), knobRow ("ultrabass"), knobRow ("ultramid"), knobRow ("ultratreble"),
            pointed (knobRow ("crunchgain")), knobRow ("crunchbass"), knobRow ("crunchmid"), knobRow ("crunchtreble"),
            pointed (knobRow ("cleanvolume")), knobRow ("cleanbass"), knobRow ("cleanmid"), knobRow ("cleantreble"),
            knobRow ("presence"), knobRow ("depth"), knobRow ("master"),
            knobRow ("ultravolume"), knobRow ("crunchvolume"),
            pointed ({ "gate", -100.0f, 0.0f, -100.0f, false, GearTexts::commonLabel }),
        };

        constexpr BiquadBand brovelUltraPre[] = { { 3, 1650.81, 0.5, 0.0 }, { 6, 70.25, 0.5, -13.68 }, { 0, 9705.26, 0.5, 0.0 } };
        // The fat list eases the 70.25 Hz cut by 7 dB, from -13.68 to -6.68, and moves the last
        // band down by 2 kHz.
        constexpr BiquadBand brovelUltraFatPre[] = { { 3, 1650.81, 0.5, 0.0 }, { 6, 70.25, 0.5, -6.68 }, { 0, 7705.26, 0.5, 0.0 } };
        constexpr BiquadBand brovelUltraPost[] = { { 8, 187.56, 0.7, -9.21 },
                                                   { 6, 487.88, 0.0572925, -2.493244 },
                                                   { 6, 9459.248, 0.5990226, 3.469874 },
                                                   { 6, 142.432, 1.141237, 4.304032 },
                                                   { 7, 34.626, 0.7, 4.848231 } };
        constexpr BiquadBand brovelCrunchPre[] = { { 3, 1650.81, 0.5, 0.0 }, { 6, 55.13, 0.5, -8.97 } };
        constexpr BiquadBand brovelCrunchFatPre[] = { { 3, 1650.81, 0.5, 0.0 }, { 6, 55.13, 0.5, -2.97 } };
        // The last four bands are those of brovelUltraPost with half the dB gain, for example
        // 1.734937 against 3.469874 at 9459.248 Hz.
        constexpr BiquadBand brovelCrunchPost[] = { { 8, 168.98, 0.7, -9.89 },
                                                    { 0, 15373.948, 0.7, 0.0 },
                                                    { 6, 130.737, 0.7, 1.834667 },
                                                    { 6, 487.88, 0.0572925, -1.246622 },
                                                    { 6, 9459.248, 0.5990226, 1.734937 },
                                                    { 6, 142.432, 1.141237, 2.152016 },
                                                    { 7, 34.626, 0.7, 2.424116 } };
        constexpr BiquadBand cleanPre[] = { { 7, 96.624, 0.5, -4.144705 }, { 8, 3844.541, 0.5, 3.745686 }, { 6, 634.48, 0.5, -6.28 } };

        constexpr BiquadBand hetlundUltraPre[] = { { 3, 1650.81, 0.5, 0.0 }, { 6, 50.25, 0.5, -13.68 }, { 0, 9705.26, 0.5, 0.0 } };
        constexpr BiquadBand hetlundUltraFatPre[] = { { 3, 1650.81, 0.5, 0.0 }, { 0, 7705.26, 0.5, 0.0 } };
        constexpr BiquadBand hetlundUltraPost[] = { { 8, 187.56, 0.7, -9.21 } };
        constexpr BiquadBand hetlundCrunchPre[] = { { 6, 1180.0, 0.3, 6.920283 },
                                                    { 3, 1650.81, 0.5, 0.0 },
                                                    { 6, 45.13, 0.5, -8.97 },
                                                    { 0, 9705.26, 0.5, 0.0 } };
        constexpr BiquadBand hetlundCrunchFatPre[] = { { 6, 1180.0, 0.3, 6.920283 },
                                                       { 3, 1650.81, 0.5, 0.0 },
                                                       { 6, 45.13, 0.5, -1.97 },
                                                       { 0, 8705.26, 0.5, 0.0 } };
        constexpr BiquadBand hetlundCrunchPost[] = { { 8, 168.98, 0.7, -9.89 }, { 0, 10373.948, 0.7, 0.0 }, { 6, 130.737, 0.7, 1.834667 } };

        // Ultra and Crunch bass and mid go through the tone stack's limited inputs (bass at least 0.06, mid
        // 0.14..1), the mid from a -2..2 taper centred at knob 5; Clean uses the unlimited inputs.
        constexpr ToneAndPowerKnobs driveKnobs { .bassIndex = ToneStackParam::bassKnob, .midIndex = ToneStackParam::midKnob, .mid = { -2.0f, 2.0f, 1.4747698f },
                                                 .dryAtHalf = 0.05f, .dryPerMaster = 0.05f };
        // Both mid tapers reach 0.5 at knob 5: 0.2 + 0.8 * 0.375 here and -2 + 4 * 0.625 above.
        // The steep drive taper meets its limits of 0.14 and 1 near knobs 4 and 6.5, so beyond
        // those the mid no longer moves.
        constexpr ToneAndPowerKnobs cleanKnobs { .mid = { 0.2f, 1.0f, 0.706695f }, .dryAtHalf = 0.05f, .dryPerMaster = 0.05f };

        constexpr AmpCoreSettings settings (float maxGain, bool capEnabled)
        {
            return { .maxGain = maxGain, .capEnabled = capEnabled, .capFreq = 2935.0f, .inputTrimDB = 9.0f };
        }

        constexpr TriodeVoicing driveTriodes { 0.1237f, 1.476f, 5.0f, -1.5f };

        constexpr ToneAndPowerVoicing ultraVoicing {
            .core = { settings (52.0f, false), driveTriodes },
            .toneStack = { 0.3f, 0.7f, 0.4f, 1549.0f, 27.11f, 289.373f, 219.222f, 0.5f, 0.5f },
            .knobs = driveKnobs,
        };

        // Crunch keeps Ultra's triodes and knobs but has a lower gain limit, 38 against 52, and
        // two other tone-stack values.
        constexpr ToneAndPowerVoicing crunchVoicing {
            .core = { settings (38.0f, false), driveTriodes },
            .toneStack = { 0.3f, 0.7f, 0.4f, 1549.0f, 27.11f, 523.65f, 306.18f, 0.5f, 0.5f },
            .knobs = driveKnobs,
        };

        constexpr Amps::AmpModel model (const char* name, GearLayouts::Lookup layouts)
        {
            // Choice own keeps AmpUnit from building a selector, so the overrides in BrovelUnit do
            // the switching.
            return { .unit = { .catalogueName = name, .displayName = name, .packName = name, .parameters = parameters, .layouts = layouts },
                     .choice = Amps::ChannelChoice::own };
        }
    } // namespace

    constexpr BrovelChannelData brovelUltra {
        .prefix = "ultra", .pre = brovelUltraPre, .fatPre = brovelUltraFatPre, .post = brovelUltraPost, .voicing = ultraVoicing,
    };

    constexpr BrovelChannelData brovelCrunch {
        .prefix = "crunch", .inputLevel = 0.14f, .pre = brovelCrunchPre, .fatPre = brovelCrunchFatPre, .post = brovelCrunchPost,
        .voicing = crunchVoicing,
    };

    // Clean sets no fat or post filters. Its input drops by 60 dB, and the spread of 95 lets the
    // upper half of the volume knob win part of that back.
    constexpr BrovelChannelData clean {
        .prefix = "clean",
        .inputLevel = 0.001f,
        .pre = cleanPre,
        .postLevel = 2.0f,
        .volumeSpread = 95.0f,
        .voicing = { .core = { settings (52.0f, true), { 0.02f, 0.0f, 8.0f, -7.0f } },
                     .toneStack = { 0.3f, 0.7f, 0.4f, 936.891f, 8.0f, 76.6628f, 145.126f, 0.5f, 0.5f },
                     .knobs = cleanKnobs },
    };

    constexpr BrovelChannelData hetlundUltra {
        .prefix = "ultra", .pre = hetlundUltraPre, .fatPre = hetlundUltraFatPre, .post = hetlundUltraPost, .voicing = ultraVoicing,
    };

    constexpr BrovelChannelData hetlundCrunch {
        .prefix = "crunch", .inputLevel = 0.14f, .pre = hetlundCrunchPre, .fatPre = hetlundCrunchFatPre, .post = hetlundCrunchPost,
        .voicing = crunchVoicing,
    };

    // The two models differ only in name, which is also the key of the panel layout.
    constexpr Amps::AmpModel brovel = model ("Brovel", &CoreBasedLayouts::texts);
    constexpr Amps::AmpModel hetlund = model ("HETLUND", &CoreBasedLayouts::texts);
} // namespace brovel
} // namespace CoreBased
