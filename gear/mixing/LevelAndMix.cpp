/*
 * Scales a processed signal and mixes it with a copy of the input taken earlier. Each piece needs
 * keepDry, then the owner's processing in place, then finish, and prepare must come before all of
 * them because it sizes the copy.
 */
#include "gear/mixing/LevelAndMix.h"

#include "dsp/BlockRamps.h"
#include "dsp/Compressors.h"

namespace Mixing
{
LevelAndMix::LevelAndMix()
{
    level.setCurrentAndTarget (1.0f);
    mixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);
    mixer.setWetMixProportion (1.0f);
}

void LevelAndMix::prepare (const juce::dsp::ProcessSpec& spec)
{
    // floor (rate x 0.02f widened to double): 881 samples at 44.1 kHz.
    level.reset (spec.sampleRate, (double) 0.02f);

    const auto channels = std::max (2, (int) spec.numChannels);
    maximumBlock = std::max (1, (int) spec.maximumBlockSize);
    // The buffer is resized only when its shape changes; clearing it drops audio from before the
    // prepare.
    if (dry.getNumChannels() != channels || dry.getNumSamples() != maximumBlock)
        dry.setSize (channels, maximumBlock);
    dry.clear();
    mixer.prepare ({ spec.sampleRate, (juce::uint32) maximumBlock, (juce::uint32) channels });
}

void LevelAndMix::setLevelDb (float dB) noexcept
{
    level.setTarget (ModellingDSP::BrastokDSP::dbToGain (dB));
}

void LevelAndMix::setMixPercent (float percent) noexcept
{
    mixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, percent / 100.0f));
}

// Returns a view onto the piece's own memory, so finish writes through it in place. Channels or
// samples beyond the copy's size are left out and get neither level nor mix.
juce::dsp::AudioBlock<float> LevelAndMix::held (const juce::dsp::AudioBlock<float>& piece) const noexcept
{
    const auto channels = std::min (piece.getNumChannels(), (size_t) dry.getNumChannels());
    const auto length = std::min (piece.getNumSamples(), (size_t) maximumBlock);
    return piece.getSubsetChannelBlock (0, channels).getSubBlock (0, length);
}

void LevelAndMix::keepDry (const juce::dsp::AudioBlock<const float>& piece) noexcept
{
    const auto channels = std::min (piece.getNumChannels(), (size_t) dry.getNumChannels());
    const auto length = std::min (piece.getNumSamples(), (size_t) maximumBlock);
    for (size_t ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::copy (dry.getWritePointer ((int) ch), piece.getChannelPointer (ch), (int) length);
}

void LevelAndMix::finish (const juce::dsp::AudioBlock<float>& piece) noexcept
{
    const auto wet = held (piece);
    // The level comes before the mix so that it leaves the dry part alone: with dry and wet both
    // 1, a gain of 0.5 and a settled mix of 50 %, the output is 0.75.
    ModellingDSP::BrastokDSP::applyRamp (level, wet);

    const auto dryPiece = juce::dsp::AudioBlock<float> (dry).getSubsetChannelBlock (0, wet.getNumChannels())
                                                            .getSubBlock (0, wet.getNumSamples());
    // The mixer needs the dry samples first, since mixWetSamples combines them with the wet block.
    mixer.pushDrySamples (dryPiece);
    mixer.mixWetSamples (wet);
}
} // namespace Mixing
