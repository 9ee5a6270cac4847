#pragma once

#include "dsp/AmpChannel.h"
#include "dsp/OversampledLambdaProcessor.h"
#include "dsp/PairRuns.h"
#include "dsp/SingleSampleProcess.h"
#include "dsp/heads/AmpHeadMono.h"

#include <type_traits>

namespace ModellingDSP::BrastokDSP
{
// A stereo amp channel from two mono heads (left, right) run sample by sample at 1, 2, 4 or 8 times the host
// rate. A change of factor fades the output out over 0.2 s, prepares the heads for the new rate and fades
// back in. T is AmpHeadMono or a model head derived from it; its processBlock, prepare and parameterChanged
// are called on the concrete type.
//
// [audio thread] process, parameterChanged, setIntMode and every factor switch: no allocation. prepare
// allocates (every half-band engine for the largest factor) and is called while not processing.
template <typename T>
class AmpModellerAmp : public AmpChannelGenericProcessor
{
public:
    AmpModellerAmp()
    {
        lambdaProcessor.setPrepareFunction ([this] (const juce::dsp::ProcessSpec& spec) { prepareHeads (spec); });
        lambdaProcessor.setProcessFunction ([this] (const juce::dsp::ProcessContextReplacing<float>& context)
                                            { runHeads (context); });
    }

    AmpModellerAmp (const AmpModellerAmp&) = delete;
    AmpModellerAmp& operator= (const AmpModellerAmp&) = delete;

    void process (const juce::dsp::ProcessContextReplacing<float>& context) override
    {
        lambdaProcessor.process (context);
    }

    // Every id reaches both heads; a head ignores the ids it does not know.
    void parameterChanged (const juce::String& id, float value) override
    {
        leftHead.parameterChanged (id, value);
        rightHead.parameterChanged (id, value);
    }

    // Heads prepared at the host rate and the fade set to floor(0.2 x fs) samples; the channel runs at 1x
    // until the next block fades over to the factor in use before.
    void prepare (const juce::dsp::ProcessSpec& spec) { lambdaProcessor.prepare (spec); }

    void prepare (double sampleRate, int maximumBlockSize) override
    {
        prepare ({ sampleRate, (juce::uint32) std::max (0, maximumBlockSize), 2 });
    }

    // The slot's oversampling choice, clamped to the table {1, 2, 4, 8}: 4 (16x) plays as 8x.
    void setIntMode (int mode) override { lambdaProcessor.setRequestedFactorIndex (mode); }

    const OversampledLambdaProcessor& getLambdaProcessor() const noexcept { return lambdaProcessor; }
    T& getLeftHead() noexcept { return leftHead; }
    T& getRightHead() noexcept { return rightHead; }

private:
    void prepareHeads (const juce::dsp::ProcessSpec& spec)
    {
        const auto rate = (float) spec.sampleRate;
        leftHead.prepare (rate);
        rightHead.prepare (rate);
    }

    // Channel 0 through the left head, channel 1 (if any) through the right one; further channels untouched.
    void runHeads (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
    {
        const auto& block = context.getOutputBlock();
        const size_t numSamples = block.getNumSamples();
        const size_t numChannels = block.getNumChannels();

        if constexpr (ComparesItsState<T>)
            if (numChannels >= 2
                && runInStep (leftHead, rightHead, block.getChannelPointer (0), block.getChannelPointer (1), numSamples,
                              [numSamples] (T& head, float* samples) { runHead (head, samples, numSamples); }))
                return;

        if (numChannels >= 1)
            runHead (leftHead, block.getChannelPointer (0), numSamples);
        if (numChannels >= 2)
            runHead (rightHead, block.getChannelPointer (1), numSamples);
    }

    // Heads that compare and copy their state (AmpHeadMono and the model heads) run in step on one signal
    // (runInStep): a mono source costs one head. Every value the heads hold must be in what they compare: a
    // model head with members of its own compares and copies them in an inStepWith and takeStateOf of its own.
    static constexpr bool comparesEveryValue()
    {
        if constexpr (std::is_base_of_v<AmpHeadMono, T>)
            return sizeof (T) == sizeof (AmpHeadMono)
                   || ! std::is_same_v<decltype (&T::inStepWith), decltype (&AmpHeadMono::inStepWith)>;
        return true;
    }
    static_assert (comparesEveryValue(), "a head with values of its own compares and copies them");

    static void runHead (T& head, float* samples, size_t numSamples) noexcept
    {
        head.T::processBlock (samples, (int) numSamples);
    }

    OversampledLambdaProcessor lambdaProcessor;
    T leftHead, rightHead;
};

extern template class AmpModellerAmp<AmpHeadMono>;
} // namespace ModellingDSP::BrastokDSP
