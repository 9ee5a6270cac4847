/*
 * Runs the Prarsor and Stimlex amps through one channel class built on a shared tone stack and
 * power amp. A block is scaled, filtered, sent through the cores, tone stack and power amp,
 * filtered again and scaled twice more, all in place. The gain knob goes to the cores and other
 * ids go to the base class. The constants at the end hold what sets the two amps apart, and each
 * processor builds its single channel from one of them. Prepare must run before process, and again
 * when the sample rate changes.
 */
#include "gear/amps/core_based/Prarsor.h"

#include "gear/amps/core_based/CoreBasedLayouts.h"

namespace CoreBased
{
using namespace ModellingDSP::BrastokDSP;

// Only a reference to channelData is stored, and process reads levels from it for each block, so
// the record has to live as long as the channel.
PrarsorChannel::PrarsorChannel (const PrarsorChannelData& channelData)
    : ToneAndPowerChannel (channelData.voicing),
      data (channelData),
      preList (biquadList (data.pre)),
      postList (biquadList (data.post))
{
    // A knob the unit does not list ("bass", "presence", "depth" on Prarsor) stays at 5.
    parameterChanged ("gain", data.initialGain);
    // With Prarsor's voicing the "mid" call also sets the treble input, because trebleId is "mid"
    // there.
    for (const char* id : { "bass", "mid", "treble", "depth", "presence" })
        parameterChanged (id, 5.0f);
    // The starting gain and master repeat the defaults in the parameter rows, 2 and 7 for Prarsor.
    // Change both places together, or the channel starts with a sound its knobs do not show.
    parameterChanged ("master", data.initialMaster);
}

void PrarsorChannel::parameterChanged (const juce::String& id, float value)
{
    // The gain is passed on as a plain tenth, so knob 2 gives 0.2; no limit is applied here, and
    // the caller has to keep the value within 0..10.
    if (id == "gain")
        cores.setGain (value / 10.0f);
    else
        setToneOrPowerKnob (id, value);
}

void PrarsorChannel::prepare (double sampleRate, int maximumBlockSize)
{
    // The base prepares the parts it shares; the two filter lists belong to this class and need
    // the sample rate separately, as their coefficients depend on it.
    prepareToneAndPower (sampleRate, maximumBlockSize);
    prepareBiquadList (preList, (float) sampleRate);
    prepareBiquadList (postList, (float) sampleRate);
}

void PrarsorChannel::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    const auto& block = context.getOutputBlock();

    // Placed ahead of the cores, so it sets how strongly they are driven and cannot simply be
    // merged into the output levels. Prarsor halves its input; Stimlex keeps 1 and skips the pass.
    if (data.inputLevel != 1.0f)
        block.multiplyBy (data.inputLevel);

    processBiquadList (preList, context);
    processCores (context);
    toneStack.process (block);
    powerAmp.process (block);
    processBiquadList (postList, context);

    // With nothing between them, the two factors act as their product: 0.1 x 1.456 = 0.1456 for
    // Prarsor and 0.04 x 2.14 = 0.0856 for Stimlex.
    for (float level : data.outputLevels)
        block.multiplyBy (level);
}

//==============================================================================
namespace prarsor
{
    namespace
    {
        using GearTexts::knobRow;
        using GearTexts::pointed;
        using GearTexts::switchRow;

        // Offers only gain, mid and master as knobs; the other tone and power settings keep the
        // values from the constructor.
        constexpr GearTexts::ParameterRow prarsorParameters[] = {
            switchRow ("channel", 1.0f), switchRow ("power", 1.0f),
            pointed ({ "gain", 0.0f, 10.0f, 2.0f, false, GearTexts::commonLabel }), knobRow ("mid"), { "master", 0.0f, 10.0f, 7.0f, false, GearTexts::commonLabel },
        };

        constexpr GearTexts::ParameterRow stimlexParameters[] = {
            switchRow ("channel", 1.0f), switchRow ("power", 1.0f),
            pointed (knobRow ("gain")), knobRow ("bass"), knobRow ("mid"), knobRow ("treble"),
            knobRow ("presence"), knobRow ("depth"), knobRow ("master"),
        };

        constexpr BiquadBand prarsorPre[] = { { 3, 305.4, 0.5, 0.0 }, { 6, 2189.94, 0.3, 11.75 } };
        constexpr BiquadBand prarsorPost[] = { { 8, 168.96, 0.7, -2.13 } };

        constexpr BiquadBand stimlexPre[] = { { 3, 1636.22, 0.5, 0.0 }, { 6, 57.79, 0.5, -19.22 }, { 0, 8494.93, 0.5, 0.0 },
                                              { 6, 214.17, 1.3, -2.0 } };
        constexpr BiquadBand stimlexPost[] = { { 8, 1388.5, 0.33, -4.85 },
                                               { 6, 9231.844, 0.7, 4.5260663 },
                                               { 6, 462.713, 0.85, 3.4564292 },
                                               { 6, 122.25, 1.1271086, 6.5714297 },
                                               { 6, 68.466, 0.7, 7.340673 } };
    } // namespace

    // "mid" drives both the mid input and, on a steep taper, the treble input; the master's upper half only
    // goes on to 0.65, and the power amp gives back 65 % of its boost.
    constexpr PrarsorChannelData prarsor {
        .inputLevel = 0.5f,
        .pre = prarsorPre,
        .post = prarsorPost,
        .outputLevels = { 0.1f, 1.456f },
        .initialGain = 2.0f,
        .initialMaster = 7.0f,
        .voicing = { .core = { { .maxGain = -6.0f, .capEnabled = false, .capFreq = 935.0f, .inputTrimDB = -33.45f },
                               { 1.4513f, 3.0992f, 3.25f, -0.98f } },
                     .toneStack = { 0.3f, 0.7f, 0.505612f, 1549.0f, 8.0f, 289.373f, 219.222f, 0.5f, 0.5f },
                     .masterBoostDb = 203.5f,
                     .outputCompensation = 0.65f,
                     .knobs = { .mid = { 0.0f, 0.75f, 1.7095115f },
                                .treble = { 0.3f, 3.0f, 0.26631957f },
                                .trebleId = "mid",
                                .masterSlope = 0.3f,
                                .masterMovesDry = false } },
    };

    // Fields not named keep the struct's defaults: an input level of 1, and 5 for both starting
    // gain and master. No trebleId is given, so the voicing's default id applies, unlike Prarsor's
    // shared "mid".
    constexpr PrarsorChannelData stimlexHeavy {
        .pre = stimlexPre,
        .post = stimlexPost,
        .outputLevels = { 0.04f, 2.14f },
        .voicing = { .core = { { .maxGain = 52.0f, .capEnabled = true, .capFreq = 2935.0f, .inputTrimDB = 9.0f },
                               { 0.169f, 1.0109f, 3.73f, -2.7f } },
                     .toneStack = { 0.877146f, 0.756516f, 0.384169f, 2363.85f, 25.5165f, 539.26f, 196.057f, 0.5f, 0.558722f },
                     .knobs = { .mid = { 0.2f, 1.0f, 0.706695f }, .masterMovesDry = false } },
    };

    constexpr Amps::AmpModel prarsorUnit {
        .unit = { .catalogueName = "Prarsor", .displayName = "Prarsor", .packName = "PRARSOR", .parameters = prarsorParameters,
                  .layouts = &CoreBasedLayouts::texts },
        .choice = Amps::ChannelChoice::single,
    };

    // The catalogue name and the display name differ here, so a lookup by one will not find the
    // other.
    constexpr Amps::AmpModel stimlexHeavyUnit {
        .unit = { .catalogueName = "StimlexHeavy", .displayName = "Stimlex Permun", .packName = "STIMLEX",
                  .parameters = stimlexParameters, .layouts = &CoreBasedLayouts::texts },
        .choice = Amps::ChannelChoice::single,
    };
} // namespace prarsor

namespace
{
    // Returns a list of one channel. The reference is passed through to the channel, so callers
    // must hand in a constant that outlives it, not a temporary.
    Amps::AmpUnit::Channels channelOf (const PrarsorChannelData& data)
    {
        Amps::AmpUnit::Channels channels;
        channels.push_back (std::make_unique<PrarsorChannel> (data));
        return channels;
    }
} // namespace

// Construction needs no run-time set-up of the constants: they are constexpr and so are ready
// before any dynamic initialisation.
PrarsorProcessor::PrarsorProcessor() : AmpUnit (prarsor::prarsorUnit, channelOf (prarsor::prarsor)) {}
StimlexHeavyProcessor::StimlexHeavyProcessor() : AmpUnit (prarsor::stimlexHeavyUnit, channelOf (prarsor::stimlexHeavy)) {}
} // namespace CoreBased
