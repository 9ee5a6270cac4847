/*
 * Turns the signal down under the control of a filtered mono copy of itself, the key. Each block
 * is metered, copied to a key and a dry buffer, compressed in place with the key as side input,
 * metered again, scaled by "level" and blended with the dry copy. With "key" on, the filtered key
 * replaces the output and the later steps are skipped. prepareHostRate sizes the buffers that
 * bound how much of a block processHostRate handles.
 */
#include "gear/mixing/Deesser.h"

#include "dsp/BiquadStep.h"
#include "dsp/BlockRamps.h"
#include "gear/mixing/MixingLayouts.h"

namespace
{
namespace mixingRows = Mixing::mixingRows;
using CompressorV2Param = ModellingDSP::BrastokDSP::CompressorV2Param;
using Mixing::MixingMenu;
using Mixing::MixingUnitData;

constexpr GearTexts::ParameterRow deessParameters[] = {
    mixingRows::power,
    { "threshold", -100.0f, 0.0f, 0.0f, false, mixingRows::label, {}, -30.0f },
    { "ratio", 2.0f, 25.0f, 8.0f, false, mixingRows::label },
    { "hz", 22.0f, 22000.0f, 5000.0f, false, mixingRows::label, {}, 5000.0f },
    { "q", 0.1f, 4.0f, 0.7f, false, mixingRows::label, {}, 0.7f },
    { "key", 0.0f, 1.0f, 0.0f, true, mixingRows::label },
    { "level", -100.0f, 24.0f, 0.0f, false, mixingRows::label, {}, 0.0f },
    { "mix", 0.0f, 100.0f, 100.0f, false, mixingRows::label },
    mixingRows::dvvolume,
    mixingRows::dvrouting,
    mixingRows::dvsolo,
};

constexpr MixingUnitData deessor {
    .catalogueName = "Deessor",
    .displayName = "Deessor",
    .packName = "",
    .parameters = deessParameters,
    .layouts = &MixingLayouts::texts,
    .outputParameter = nullptr, // "level" sits between the output meter and the mix
    .hasMeter = false,          // the meters are the unit's own, around the compressor
    .menu = MixingMenu::none,
    .largestStageCount = -1,
};

constexpr float deessGainRampSeconds = 0.02f;
constexpr float attackMs = 2.0f;
} // namespace

DeessProcessor::DeessProcessor()
    : MixingUnit (deessor)
{
    band.type = 3;
    band.frequency = 5000.0f;
    band.q = 0.7f;
    band.gain = 0.0f;
    // Gives the filter a rate to be designed at until prepareHostRate brings the host's, since
    // "hz" and "q" changes reuse the band's stored rate.
    band.prepare (44100.0f);

    for (auto* c : compressor.compressors)
        c->setParameter (CompressorV2Param::ratio, 8.0f);

    level.setCurrentAndTarget (1.0f);
    dryWet.setMixingRule (juce::dsp::DryWetMixingRule::linear);
    dryWet.setWetMixProportion (1.0f);
}

void DeessProcessor::prepareHostRate (const juce::dsp::ProcessSpec& spec)
{
    const auto rate = (float) spec.sampleRate;
    inputMeter.prepare (rate);
    outputMeter.prepare (rate);
    // At 48 kHz a change of "level" is spread over 0.02 * 48000 = 960 samples.
    level.reset (spec.sampleRate, (double) deessGainRampSeconds);
    for (auto* c : compressor.compressors)
    {
        c->prepare (rate);
        c->setParameter (CompressorV2Param::attack, attackMs);
    }

    // The buffers are resized only when the channel count or block size differs, so preparing
    // again with the same spec keeps their memory.
    for (auto* buffer : { &keyBuffer, &dryBuffer })
        if (buffer->getNumChannels() != (int) spec.numChannels || buffer->getNumSamples() != (int) spec.maximumBlockSize)
            buffer->setSize ((int) spec.numChannels, (int) spec.maximumBlockSize);
    dryWet.prepare (spec);
    band.prepare (rate);
}

void DeessProcessor::processHostRate (const juce::dsp::AudioBlock<float>& whole) noexcept
{
    // Channels beyond the prepared count pass untouched.
    const auto numChannels = std::min (whole.getNumChannels(), (size_t) keyBuffer.getNumChannels());
    // Samples past the prepared block size are left as they came, because the key and dry buffers
    // have no room for them.
    const auto numSamples = std::min (whole.getNumSamples(), (size_t) keyBuffer.getNumSamples());
    if (numChannels == 0 || numSamples == 0)
        return;
    const auto block = whole.getSubsetChannelBlock (0, numChannels).getSubBlock (0, numSamples);

    inputMeter.process (juce::dsp::AudioBlock<const float> (block), true, false);

    auto key = juce::dsp::AudioBlock<float> (keyBuffer).getSubsetChannelBlock (0, numChannels).getSubBlock (0, numSamples);
    auto dry = juce::dsp::AudioBlock<float> (dryBuffer).getSubsetChannelBlock (0, numChannels).getSubBlock (0, numSamples);
    key.copyFrom (block);
    // The dry copy has to be taken now, as the compressor and the level ramp below overwrite the
    // block.
    dry.copyFrom (block);

    auto* left = key.getChannelPointer (0);
    if (numChannels >= 2)
    {
        // Both key channels become the average of left and right, so 0.6 and 0.2 give 0.4 in each,
        // while equal signals of opposite sign cancel to nothing. The copy to the right comes
        // before any filtering; otherwise the right channel would be filtered twice. Each side
        // keeps its own filter state.
        auto* right = key.getChannelPointer (1);
        juce::FloatVectorOperations::add (left, right, (int) numSamples);
        juce::FloatVectorOperations::multiply (left, 0.5f, (int) numSamples);
        juce::FloatVectorOperations::copy (right, left, (int) numSamples);
        for (size_t i = 0; i < numSamples; ++i)
            right[i] = band.right.processSample (right[i]);
    }
    for (size_t i = 0; i < numSamples; ++i)
        left[i] = band.left.processSample (left[i]);

    if (keyListen)
    {
        // The listener hears the filter's output alone: "level" and "mix" do not act on it, and
        // the compressors and output meter do not run for this block.
        block.copyFrom (key);
        return;
    }

    const juce::dsp::AudioBlock<const float> keyView (key);
    compressor.process (block, &keyView);
    // Metered before the level ramp, so turning "level" or "mix" does not move the needle.
    outputMeter.process (juce::dsp::AudioBlock<const float> (block), true, false);
    applyRamp (level, block);
    // The mixer needs the block's dry samples before it can blend them with the wet ones.
    dryWet.pushDrySamples (dry);
    dryWet.mixWetSamples (block);
}

void DeessProcessor::unitParameterChanged (const juce::String& id, float value)
{
    if (id == "threshold")
    {
        // Every compressor gets the same value, so the channels react alike.
        for (auto* c : compressor.compressors)
            c->setParameter (CompressorV2Param::threshold, value);
    }
    else if (id == "ratio")
    {
        for (auto* c : compressor.compressors)
            c->setParameter (CompressorV2Param::ratio, value);
    }
    else if (id == "hz" || id == "q")
    {
        (id == "hz" ? band.frequency : band.q) = value;
        // The filter is designed from frequency and q together, so a change of either one repeats
        // the design.
        band.prepare (band.sampleRate); // designBiquad keeps the frequency below 0.45 x rate
    }
    else if (id == "key")
    {
        keyListen = value == 1.0f;
    }
    else if (id == "level")
    {
        // The knob is in dB and the ramp in linear gain: 0 dB is a target of 1, and 6 dB about 2.
        level.setTarget (ModellingDSP::BrastokDSP::dbToGain (value));
    }
    else if (id == "mix")
    {
        // A percentage becomes a proportion, so 25 gives 0.25 wet; values outside 0..100 are
        // clamped.
        dryWet.setWetMixProportion (juce::jlimit (0.0f, 1.0f, value / 100.0f));
    }
}

// Compares the first level of each meter, output over input, and rests at 0 while power is off.
float DeessProcessor::getMeterValue()
{
    if (! isPowered())
        return 0.0f;
    return Mixing::outputOverInputMeter (inputMeter.levels[0], outputMeter.levels[0]);
}
