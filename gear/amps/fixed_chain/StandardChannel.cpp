#include "gear/amps/fixed_chain/StandardChannel.h"

#include <cmath>

namespace FixedChain
{
using namespace ModellingDSP::BrastokDSP;

namespace
{
    template <typename Pair>
    void applyConstants (Pair& pair, std::span<const IndexedValue> constants)
    {
        for (const auto& c : constants)
            pair.setParameter (c.index, c.value);
    }

    // Knob position 0..1 inside [t, 1], as a share of that span.
    float shareAbove (float p, float t) noexcept
    {
        if (! (t < 1.0f))
            return 0.0f;
        return (std::min (std::max (p, t), 1.0f) - t) / (1.0f - t);
    }
} // namespace

StandardChannel::StandardChannel (const StandardChannelData& channelData)
    : data (channelData),
      tubes (channelData.stageCount),
      convolver (channelData.table, channelData.irALength),
      gainRange (channelData.gainRange.toRange()),
      stageGainRange (channelData.stageGainRange.toRange()),
      driveRange (channelData.driveRange.toRange()),
      presenceRange (channelData.presenceRange.toRange()),
      depthRange (channelData.depthRange.toRange()),
      bassRange (channelData.bassRange.toRange()),
      midRange (channelData.midRange.toRange()),
      trebleRange (channelData.trebleRange.toRange())
{
    jassert (data.table != nullptr);
    tubes.stagesInUse = tubes.getStageCount();

    for (auto* stage : tubes.stages)
        applyConstants (*stage, data.tubeConstants);
    applyConstants (toneStack, data.toneStackConstants);
    applyConstants (powerAmp, data.powerAmpConstants);
    applyConstants (inputCap, data.inputCapConstants);

    for (const char* id : { "gain", "bass", "mid", "treble", "presence", "master" })
        parameterChanged (id, 5.0f);
}

void StandardChannel::parameterChanged (const juce::String& id, float value)
{
    const float p = value / 10.0f;

    if (id == "bass")
        toneStack.setParameter (12, bassRange.convertFrom0to1 (p));
    else if (id == "mid")
        toneStack.setParameter (13, midRange.convertFrom0to1 (p));
    else if (id == "treble")
        toneStack.setParameter (11, trebleRange.convertFrom0to1 (p));
    else if (id == "gain")
    {
        inputCap.setParameter (4, gainRange.convertFrom0to1 (p));

        if (data.stageGainEnabled && data.stageGainIndex >= 0 && data.stageGainIndex < tubes.stages.size())
            tubes.stages.getUnchecked (data.stageGainIndex)
                ->setParameter (10, stageGainRange.convertFrom0to1 (shareAbove (p, data.stageGainThreshold)));
    }
    else if (id == "depth")
        powerAmp.setParameter (12, depthRange.convertFrom0to1 (p));
    else if (id == "presence")
        powerAmp.setParameter (9, presenceRange.convertFrom0to1 (p));
    else if (id == "master")
    {
        master = p;
        drive = driveRange.convertFrom0to1 (p);
        powerAmp.setParameter (13, p);

        if (data.toneDryAmount > 0.0f)
            toneStack.setParameter (14, data.toneDryAmount * shareAbove (p, data.levelThreshold));
    }
}

void StandardChannel::prepare (double sampleRate, int maximumBlockSize)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) std::max (1, maximumBlockSize), 2 };
    convolver.prepare (sampleRate, spec);
    tubes.prepare (spec);
    powerAmp.prepare ((float) sampleRate);
    toneStack.prepare ((float) sampleRate);
    inputCap.prepare ((float) sampleRate);
}

void StandardChannel::setIntMode (int choice)
{
    tubes.setFactorIndex (choice);
}

float StandardChannel::getLevelBoost() const noexcept
{
    if (! (master > data.levelThreshold))
        return 1.0f;

    const float boostDb = (master - data.levelThreshold) / (1.0f - data.levelThreshold) * data.levelBoostDb;
    return boostDb > -100.0f ? std::pow (10.0f, boostDb / 20.0f) : 0.0f;
}

float StandardChannel::getPowerAmpLevel() const noexcept
{
    const float low = driveRange.start + 0.001f;
    const float x = drive < low ? low : std::min (drive, driveRange.end);

    float dB = x > 0.0f ? 20.0f * std::log10 (x) : -100.0f;
    if (dB <= -100.0f)
        dB = -100.0f;

    return dB < 100.0f ? std::pow (10.0f, -dB / 20.0f) : 0.0f;
}

void StandardChannel::applyInputGain (const juce::dsp::AudioBlock<float>& block) noexcept
{
    block.multiplyBy (data.inputGainMagnitude ? std::abs (data.inputGain) : data.inputGain);
}

void StandardChannel::applyPowerSection (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // The drive moves the clipping point; the level takes the drive back out.
    powerAmp.setParameter (1, drive);
    powerAmp.setParameter (2, getPowerAmpLevel());
    powerAmp.process (block);
    block.multiplyBy (getLevelBoost());
}

void StandardChannel::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    const auto& block = context.getOutputBlock();

    applyInputGain (block);
    inputCap.process (block);
    convolver.processIrA (context);
    tubes.process (context);

    if (data.toneStackEnabled)
        toneStack.process (block);

    block.multiplyBy (data.postToneGain);

    if (data.powerAmpEnabled)
        applyPowerSection (block);

    convolver.process (context);
    block.multiplyBy (data.outputGain);
}
} // namespace FixedChain
