#pragma once

#include "dsp/JuceIncludes.h"
#include "dsp/LinearRamp.h"

namespace Mixing
{
// The end of the wet path of the gate and the filter unit: an output level (dB; -100 or below is silence;
// 0.02 s linear ramp) on the processed signal only, then the framework's dry/wet mixer (linear rule, its
// own 0.05 s ramps) against a copy of the block taken before processing.
//
// The dry copy holds the prepared maximum block: an owner cuts longer blocks into pieces of at most
// getMaximumBlock() samples and runs keepDry, its processing and finish on each piece.
class LevelAndMix
{
public:
    LevelAndMix();

    // [host's prepare thread] Sizes the dry copy and the mixer (at least two channels); the level lands on
    // its target.
    void prepare (const juce::dsp::ProcessSpec& spec);

    int getMaximumBlock() const noexcept { return maximumBlock; }

    // [audio thread]
    void setLevelDb (float dB) noexcept;
    // [audio thread] Wet proportion value / 100, limited to 0..1.
    void setMixPercent (float percent) noexcept;

    // [audio thread] Copies the piece (at most getMaximumBlock() samples) before it is processed.
    void keepDry (const juce::dsp::AudioBlock<const float>& piece) noexcept;
    // [audio thread] The level on the processed piece, then the mix with its dry copy.
    void finish (const juce::dsp::AudioBlock<float>& piece) noexcept;

    const ModellingDSP::BrastokDSP::LinearRamp& getLevel() const noexcept { return level; }

    // Runs `process` on consecutive pieces of the block of at most `maximum` samples (all of it at once when
    // `maximum` is not positive).
    template <typename Process>
    static void inPieces (const juce::dsp::AudioBlock<float>& block, int maximum, Process&& process)
    {
        const auto length = block.getNumSamples();
        const auto step = maximum > 0 ? (size_t) maximum : length;
        for (size_t start = 0; start < length; start += step)
            process (block.getSubBlock (start, std::min (step, length - start)), start);
    }

private:
    // The channels of the piece that the copy and the mixer hold.
    juce::dsp::AudioBlock<float> held (const juce::dsp::AudioBlock<float>& piece) const noexcept;

    ModellingDSP::BrastokDSP::LinearRamp level;
    juce::AudioBuffer<float> dry;
    juce::dsp::DryWetMixer<float> mixer;
    int maximumBlock = 0;
};
} // namespace Mixing
