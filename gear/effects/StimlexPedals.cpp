/*
 * Describes two pedals purely as tables for a shared block-pair pedal and implements the third, a
 * delay, by hand. In the tables a row gives a knob's range, and a binding carries its value
 * through a conversion function to a block parameter or an output stage. The delay instead
 * converts values in applyParameter and runs one delay channel per audio channel in processChain.
 * It must be prepared before audio, since that gives its channels the sample rate.
 */
#include "gear/effects/StimlexPedals.h"

#include "gear/effects/EffectPedalLayouts.h"
#include "gear/effects/StompPedals.h"

namespace Effects
{
using ModellingDSP::BrastokDSP::CompressorParam;
using ModellingDSP::BrastokDSP::FilterParam;

namespace
{
    using GearTexts::knobRow;
    using GearTexts::ParameterRow;
    using GearTexts::commonLabel;

    // Shared by the delay and the spectrum; no binding or applyParameter branch takes it.
    constexpr ParameterRow channelSwitch = GearTexts::switchRow ("channel", 1.0f);

    // Stimlex Pemtis.
    constexpr ParameterRow compParameters[] = {
        { "output", 0.0f, 10.0f, 10.0f, false, commonLabel },
        knobRow ("sensitivity"),
        { "attack", 1.0f, 1000.0f, 10.0f, false, commonLabel, {}, 100.0f },
        powerParameter,
    };
    // The 10 ms equals the default of the "attack" knob, so block and knob agree from the start.
    constexpr auto compSettings = stomp::limiterSettings (10.0f);
    // One knob may feed several targets: "sensitivity" 5 sets the threshold to -13.875 dB and the
    // make-up to 7.5 dB, a factor of about 2.37.
    constexpr PairBinding<CompressorParam> compBindings[] = {
        { "attack", CompressorParam::attack, plainValue },
        { "sensitivity", CompressorParam::threshold, stomp::sensitivityThreshold },
        { "sensitivity", OutputStage { stomp::makeUp }, stomp::sensitivityMakeUp },
        { "output", OutputStage { stomp::output }, knobPosition },
    };
    constexpr StartValue compStart[] = { { "attack", 10.0f }, { "sensitivity", 5.0f }, { "output", 10.0f } };
    // The order must follow the PruksorRamp enum, whose values name the output stages in the
    // bindings above.
    constexpr double compRamps[] = { 0.02, 0.02 }; // make-up, then output

    // Stimlex Flurmar.
    constexpr ParameterRow delayParameters[] = {
        channelSwitch,
        powerParameter,
        knobRow ("blend"),
        { "delay", 0.0f, 1000.0f, 0.0f, false, commonLabel, {}, 100.0f },
        { "feedback", 0.0f, 10.0f, 0.0f, false, commonLabel },
    };
    constexpr GearModel delayModel { "StimlexDelay", "Stimlex Flurmar", "STIMLEX", true, delayParameters, &EffectPedalLayouts::texts };

    // Stimlex Spectrum: a peaking band (type 6) at 1 kHz, flat until "balance" moves.
    constexpr ParameterRow spectrumParameters[] = {
        channelSwitch,
        powerParameter,
        { "balance", -24.0f, 24.0f, 0.0f, false, commonLabel },
        { "spectrum", 40.0f, 14000.0f, 1000.0f, false, commonLabel, {}, 1000.0f },
    };
    // Frequency and gain repeat the rows' defaults, 1000 Hz and 0 dB, so the model needs no start
    // values. If a default in the rows changes, change it here too.
    constexpr BlockSetting<FilterParam> spectrumSettings[] = { { FilterParam::type, 6.0f },
                                                               { FilterParam::frequency, 1000.0f },
                                                               { FilterParam::q, 0.24321f },
                                                               { FilterParam::gain, 0.0f } };
    constexpr PairBinding<FilterParam> spectrumBindings[] = {
        { "balance", FilterParam::gain, plainValue }, // dB
        { "spectrum", FilterParam::frequency, plainValue }, // Hz
    };
} // namespace

namespace stimlex
{
    constexpr BlockPairModel<CompressorParam> comp {
        .unit = { "StimlexComp", "Stimlex Pemtis", "STIMLEX", true, compParameters, &EffectPedalLayouts::texts },
        .settings = compSettings,
        .bindings = compBindings,
        .startValues = compStart,
        .rampSeconds = compRamps,
    };

    // No binding targets an output stage, so no ramp times are given.
    constexpr BlockPairModel<FilterParam> spectrum {
        .unit = { "StimlexSpectrum", "Stimlex Spectrum", "STIMLEX", true, spectrumParameters, &EffectPedalLayouts::texts },
        .settings = spectrumSettings,
        .bindings = spectrumBindings,
    };
} // namespace stimlex

StimlexDelayProcessor::StimlexDelayProcessor()
    : EffectUnit (delayModel)
{
    // The channels start at the parameters' defaults: blend 5, no feedback, no delay.
}

void StimlexDelayProcessor::prepare (juce::dsp::ProcessSpec spec)
{
    // Both channels are prepared whatever spec.numChannels says, so the second is ready even if
    // only mono was announced.
    for (auto& channel : channels)
        channel.prepare (spec.sampleRate);
}

void StimlexDelayProcessor::processChain (const Context& context) noexcept
{
    const auto& block = context.getOutputBlock();
    const auto numSamples = block.getNumSamples();
    // A mono block uses the first delay channel only, and block channels beyond the second are
    // left untouched.
    const auto numChannels = std::min (block.getNumChannels(), channels.size());
    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = block.getChannelPointer (ch);
        // Each delay channel keeps its own history, so its samples must pass through once each and
        // in order.
        for (size_t i = 0; i < numSamples; ++i)
            samples[i] = channels[ch].processSample (samples[i]);
    }
}

void StimlexDelayProcessor::applyParameter (const juce::String& id, float value)
{
    // Both channels get the value even while the block is mono, which keeps the two sides on the
    // same settings.
    for (auto& channel : channels)
    {
        // "delay" goes through in ms, while the 0..10 knobs are scaled first: "feedback" 5 gives
        // half of maximumFeedback. An id without a branch is ignored.
        if (id == "delay")
            channel.setDelayMs (value);
        else if (id == "blend")
            channel.setBlend (knobPosition (value));
        else if (id == "feedback")
            channel.setFeedback (knobPosition (value) * ModellingDSP::BrastokDSP::StimlexDelayChannel::maximumFeedback);
    }
}
} // namespace Effects
