/*
 * Adds a spring reverb, and in some voicings a chorus, to the shared tone and power chain, with
 * the channel's constant data deciding where the reverb sits and whether a chorus exists. Knob
 * values are turned into gains when they arrive, and each block skips an effect whose level is
 * zero. The constructor sets the knobs to their middle, and prepare must run before audio.
 */
#include "gear/amps/core_based/SpringChannel.h"
#include "dsp/PairRuns.h"

#include <cmath>

namespace CoreBased
{
using namespace ModellingDSP::BrastokDSP;

SpringStage::SpringStage (const SpringVoicing& springVoicing)
    : voicing (springVoicing),
      reverb (springVoicing.settings)
{
    // The engine starts at dry 1 and wet 0: the level of knob 0, so the stage starts off.
}

// With both voicing values at 1, knob 5 gives q = 0.5, a wet gain of 0.1 and a dry gain of 1 -
// 0.5^(4/3) = 0.603. Values must not be negative, since a fractional exponent would then give NaN.
void SpringStage::setLevel (float value) noexcept
{
    const float q = std::pow (value / 10.0f, voicing.levelExponent);
    reverb.wetGain = 0.2f * q;
    reverb.dryGain = 1.0f - voicing.dryDepth * std::pow (q, 1.3333334f);
}

void SpringStage::prepare (double sampleRate)
{
    reverb.prepare (sampleRate, 2);
}

void SpringStage::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (! isRunning())
        return;

    // The two gains cancel for the dry path, since 0.2 x 5 = 1, so only the reverb's own dry gain
    // changes its level.
    block.multiplyBy (0.2f);
    reverb.process (block);
    block.multiplyBy (5.0f);
}

//==============================================================================
SpringChannel::SpringChannel (const SpringChannelData& channelData)
    : ToneAndPowerChannel (channelData.voicing),
      data (channelData),
      preList (biquadList (data.pre)),
      postList (biquadList (data.post)),
      spring (data.spring)
{
    if (data.chorus)
    {
        auto& pair = chorus.emplace();
        pair.setParameter (ChorusParam::mix, 0.0f);     // mix
        pair.setParameter (ChorusParam::tone, 0.5f);     // neutral tone
        pair.setParameter (ChorusParam::rate, 3.672f);   // Hz
        pair.setParameter (ChorusParam::depth, 1.4f);     // depth
        pair.setParameter (ChorusParam::baseDelay, 22.0f);    // ms
        pair.setParameter (ChorusParam::width, 24.0f);    // samples of sweep
        pair[1].setParameter (ChorusParam::lfoOffset, 0.4f);  // the right sweep 0.4 cycles behind
        pair.setParameter (ChorusParam::lfoShape, 1.0f);     // sine
    }

    // Virtual calls made in a constructor stop at this class, so an override in a derived channel
    // is not reached here.
    for (const char* id : { "gain", "bass", "mid", "treble", "depth", "presence", "master" })
        parameterChanged (id, 5.0f);
}

void SpringChannel::parameterChanged (const juce::String& id, float value)
{
    if (id == "gain")
        cores.setGain (value / 10.0f);
    else if (id == "reverb")
        spring.setLevel (value);
    else if (id == "chorus")
    {
        if (chorus)
        {
            // The knob's full travel covers only half the mix: 4 gives 0.2 and 10 gives 0.5. The
            // raw value is kept as well because process uses it to decide whether the chorus runs.
            chorus->setParameter (ChorusParam::mix, value * 0.5f / 10.0f);
            chorusAmount = value;
        }
    }
    else
        setToneOrPowerKnob (id, value);
}

void SpringChannel::prepare (double sampleRate, int maximumBlockSize)
{
    if (chorus)
        chorus->prepare ((float) sampleRate);
    prepareToneAndPower (sampleRate, maximumBlockSize);
    prepareBiquadList (preList, (float) sampleRate);
    prepareBiquadList (postList, (float) sampleRate);
    spring.prepare (sampleRate);
}

void SpringChannel::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    const auto& block = context.getOutputBlock();

    // This test and its opposite after the tone stack make the reverb run at one place per block,
    // never both.
    if (data.reverbInFront)
        spring.process (block);

    processBiquadList (preList, context);
    processCores (context);
    toneStack.process (block);

    if (! data.reverbInFront)
        spring.process (block);

    powerAmp.process (block);
    processBiquadList (postList, context);

    if (chorus && chorusAmount > 0.0f)
        chorus->process (block);

    // The levels multiply up, and an empty list leaves the block unchanged.
    for (float level : data.outputLevels)
        block.multiplyBy (level);
}
} // namespace CoreBased
