/*
 * Runs one amp voicing as a chain of processing blocks whose constants, ranges and optional steps
 * come from a StandardChannelData. The constructor creates the optional blocks, writes the fixed
 * constants and then replays the opening knob calls through parameterChanged, the same path live
 * knobs take. Knob calls write to the blocks or to members such as drive and postToneGain, which
 * process reads on its next block. prepare must run before process, since it passes the sample
 * rate to the blocks.
 */
#include "gear/amps/fixed_chain/StandardChannel.h"

#include <cmath>

namespace FixedChain
{
using namespace ModellingDSP::BrastokDSP;

namespace
{
    // Calls setParameter in list order, so a later entry for the same index wins.
    template <typename Pair, typename Param>
    void applyConstants (Pair& pair, std::span<const IndexedValue<Param>> constants)
    {
        for (const auto& c : constants)
            pair.setParameter (c.index, c.value);
    }

    // Knob position 0..1 inside [t, 1], as a share of that span.
    float shareAbove (float p, float t) noexcept
    {
        // The negated test also catches a NaN threshold, and a threshold of 1 returns here before
        // it can divide by zero.
        if (! (t < 1.0f))
            return 0.0f;
        // With t = 0.5, a position of 0.75 gives 0.5; positions at or below t give 0.
        return (std::min (std::max (p, t), 1.0f) - t) / (1.0f - t);
    }
} // namespace

// Only a reference to the data is kept, so it must outlive the channel.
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
      trebleRange (channelData.trebleRange.toRange()),
      focusRange (channelData.focusRange.toRange()),
      masterCurve (0.0f, 1.0f, 0.0f, channelData.masterCurveSkew)
{
    jassert (data.table != nullptr);
    tubes.stagesInUse = tubes.getStageCount();
    postToneGain = data.postToneGain;

    // Both pairs are created together; process relies on this and tests only lowPair.
    if (data.tiltPairs)
    {
        lowPair.emplace();
        highPair.emplace();
        lowPair->setParameter (LowHighParam::lowSplitFrequency, data.lowPairSplits[0]);
        lowPair->setParameter (LowHighParam::highSplitFrequency, data.lowPairSplits[1]);
        highPair->setParameter (LowHighParam::lowSplitFrequency, data.highPairSplits[0]);
        highPair->setParameter (LowHighParam::highSplitFrequency, data.highPairSplits[1]);
    }
    if (! data.tightBands.empty())
        tightBank.emplace (data.tightBands.data(), (int) data.tightBands.size());
    if (data.knobBank.id != nullptr)
    {
        knobBank.emplace (data.knobBank.bands.data(), (int) data.knobBank.bands.size());
        // Factor 0 leaves the bank flat until its knob is first called, which the opening knobs
        // need not do.
        knobBank->applyFactor (0.0f);
    }

    for (auto* stage : tubes.stages)
        applyConstants (*stage, data.tubeConstants);
    // Must follow the loop over every stage, which would otherwise overwrite these values. An
    // entry naming a stage that was not built looks up null and is skipped.
    for (const auto& c : data.stageTubeConstants)
        if (auto* stage = tubes.stages[c.stage])
            stage->setParameter (c.index, c.value);
    applyConstants (toneStack, data.toneStackConstants);
    applyConstants (powerAmp, data.powerAmpConstants);
    applyConstants (inputCap, data.inputCapConstants);

    // Comes last because the knobs write to blocks set up above. During construction this calls
    // StandardChannel's own parameterChanged, even if a derived class overrides it.
    for (const auto& call : data.openingKnobs)
        parameterChanged (call.id, call.value);
}

// One master value feeds the boost, the drive, the power amp's master and the tone stack's dry
// weight. The new drive reaches the power amp only in applyPowerSection.
void StandardChannel::setMaster (float m)
{
    master = m;
    drive = driveRange.convertFrom0to1 (m);
    powerAmp.setParameter (PowerAmpParam::master, m);

    if (data.toneDryAmount > 0.0f)
        toneStack.setParameter (ToneStackParam::directWeight, data.toneDryAmount * shareAbove (m, data.levelThreshold));
}

void StandardChannel::setOnEveryStage (TubeParam index, float value)
{
    for (auto* stage : tubes.stages)
        stage->setParameter (index, value);
}

void StandardChannel::parameterChanged (const juce::String& id, float value)
{
    const float p = value / 10.0f;

    // Tested first, so a bank whose id equals one of the ids below takes the value and that knob's
    // usual action is skipped.
    if (knobBank && id == data.knobBank.id)
        knobBank->applyFactor (data.knobBank.scale * p + data.knobBank.offset);
    else if (id == "bass")
        toneStack.setParameter (ToneStackParam::bass, bassRange.convertFrom0to1 (p));
    else if (id == data.midId)
        toneStack.setParameter (ToneStackParam::mid, midRange.convertFrom0to1 (p));
    else if (id == "treble")
        toneStack.setParameter (ToneStackParam::treble, trebleRange.convertFrom0to1 (p));
    else if (id == data.gainId)
    {
        // With gainKnobTop 8, knob 7.5 becomes 5 + 2.5 x 3 / 5 = 6.5 and knob 10 becomes 8; up to
        // 5 nothing changes, so there is no jump.
        float knob = value;
        if (data.gainKnobTop != 10.0f && knob > 5.0f)
            knob = 5.0f + (knob - 5.0f) * (data.gainKnobTop - 5.0f) / 5.0f;
        const float position = knob / 10.0f;

        inputCap.setParameter (InputCapParam::gain, gainRange.convertFrom0to1 (position));

        // Uses the scaled position, so a lowered gainKnobTop limits this gain too. Up to the
        // threshold it stays at the start of its range.
        if (data.stageGainEnabled && data.stageGainIndex >= 0 && data.stageGainIndex < tubes.stages.size())
            tubes.stages.getUnchecked (data.stageGainIndex)
                ->setParameter (TubeParam::inputGainA, stageGainRange.convertFrom0to1 (shareAbove (position, data.stageGainThreshold)));
    }
    else if (id == data.depthId)
        powerAmp.setParameter (PowerAmpParam::depth, depthRange.convertFrom0to1 (p));
    else if (id == "presence")
        powerAmp.setParameter (PowerAmpParam::presence, presenceRange.convertFrom0to1 (p));
    else if (id == data.masterId)
    {
        switch (data.masterCurve)
        {
            case MasterCurve::linear: setMaster (p); break;
            // With skew 0.5, knob 2.5 gives 5 x 0.25 / 10 = 0.125. At knob 5 the curve would reach
            // 0.5, equal to p, so the two halves meet.
            case MasterCurve::lowerHalf:
                setMaster (value < 5.0f ? 5.0f * masterCurve.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, value / 5.0f)) / 10.0f : p);
                break;
            case MasterCurve::whole: setMaster (masterCurve.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p))); break;
        }
    }
    else if (data.wideCeilings[1] != 0.0f && id == "wide")
        setOnEveryStage (TubeParam::ceiling, data.wideCeilings[value > 0.0f ? 1 : 0]);
    else if (! data.aggressionGains.empty() && id == "agrr")
    {
        // Positions come from an int parameter; anything outside the list does nothing.
        const int n = std::isfinite (value) ? (int) juce::jlimit (-1.0f, 1.0e6f, value) : -1;
        // The value was limited before the cast because converting an out-of-range float to int is
        // undefined; a non-finite value arrives as -1 and fails here.
        if (n >= 0 && n < (int) data.aggressionGains.size() && tubes.stages.size() > 1)
            tubes.stages.getUnchecked (1)->setParameter (TubeParam::inputGainA, data.aggressionGains[(size_t) n]);
    }
    else if (lowPair && id == "low")
        lowPair->setParameter (LowHighParam::lowAmount, p);
    else if (highPair && id == "high")
        highPair->setParameter (LowHighParam::highAmount, p);
    else if (tightBank && id == "tight")
        tight = value == 1.0f;
    else if (data.toneStackSwitch && id == "prepost")
        toneStackAhead = value == 1.0f;
    else if (data.focusMid && id == "focus")
    {
        // Replaces any midWeight from the constants. With a focusTrim of 0.4, p = 1 gives a
        // post-tone gain of 0.8, and p up to 0.5 gives 1.
        toneStack.setParameter (ToneStackParam::midWeight, focusRange.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p)));

        // Computed in double, as the trim law is written.
        if (data.focusTrim > 0.0f)
            postToneGain = (float) (1.0 - (double) data.focusTrim * (juce::jlimit (0.5, 1.0, (double) p) - 0.5));
    }
}

void StandardChannel::prepare (double sampleRate, int maximumBlockSize)
{
    // Two channels, and a block size of at least 1 even if the host reports 0.
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) std::max (1, maximumBlockSize), 2 };

    for (auto* pair : { &lowPair, &highPair })
        if (*pair)
            (*pair)->prepare ((float) sampleRate);
    for (auto* bank : { &tightBank, &knobBank })
        if (*bank)
        {
            (*bank)->reset();
            (*bank)->prepare ((float) sampleRate);
        }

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

float levelBoostFor (float master, float threshold, float boostDb) noexcept
{
    // Returning early at or below the threshold also avoids a division by zero for threshold 1 at
    // master 1. Master 0.75 with threshold 0.5 and 6 dB gives 3 dB, a factor of about 1.41.
    if (! (master > threshold))
        return 1.0f;

    const float dB = (master - threshold) / (1.0f - threshold) * boostDb;
    return dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f;
}

float powerAmpLevelFor (float drive, float start, float end) noexcept
{
    const float low = start + 0.001f;
    const float x = drive < low ? low : std::min (drive, end);

    // A drive of 0.01 is -40 dB and gives a level of 100. Anything at or below -100 dB ends as
    // level 0 instead of a huge gain.
    float dB = x > 0.0f ? 20.0f * std::log10 (x) : -100.0f;
    if (dB <= -100.0f)
        dB = -100.0f;

    return dB < 100.0f ? std::pow (10.0f, -dB / 20.0f) : 0.0f;
}

float StandardChannel::getLevelBoost() const noexcept
{
    return levelBoostFor (master, data.levelThreshold, data.levelBoostDb);
}

float StandardChannel::getPowerAmpLevel() const noexcept
{
    return powerAmpLevelFor (drive, driveRange.start, driveRange.end);
}

void StandardChannel::applyInputGain (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // Taking the magnitude keeps a negative stored gain from inverting the signal.
    block.multiplyBy (data.inputGainMagnitude ? std::abs (data.inputGain) : data.inputGain);
}

void StandardChannel::applyPowerSection (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // The drive moves the clipping point; the level takes the drive back out.
    powerAmp.setParameter (PowerAmpParam::inputGain, drive);
    // Both values are refreshed for each block, so drive and level change together.
    powerAmp.setParameter (PowerAmpParam::outputGain, getPowerAmpLevel());
    powerAmp.process (block);
    // Applied behind the amp, so the boost raises the level without driving it harder.
    block.multiplyBy (getLevelBoost());
}

void StandardChannel::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    // The context replaces in place, so block and context name the same samples and the steps can
    // use either.
    const auto& block = context.getOutputBlock();

    applyInputGain (block);
    inputCap.process (block);
    convolver.processIrA (context);

    if (lowPair)
    {
        lowPair->process (block);
        highPair->process (block);
    }

    // Read once into a local, so both places below agree and the tone stack runs at most once per
    // block.
    const bool ahead = data.toneStackSwitch && toneStackAhead;
    if (ahead && data.toneStackEnabled)
    {
        block.multiplyBy (data.toneAheadGain);
        toneStack.process (block);
    }

    if (tightBank && tight)
        tightBank->process (block);

    // A voicing without stages has no cascade in its chain: nothing resamples, whatever the choice.
    if (tubes.getStageCount() > 0)
        tubes.process (context);

    // The else branch is reached when the stack already ran ahead, and also when it is disabled in
    // a voicing that has the switch.
    if (data.toneStackEnabled && ! ahead)
        toneStack.process (block);
    else if (data.toneStackSwitch)
        block.multiplyBy (data.toneAwayGain);

    if (knobBank)
        knobBank->process (block);

    // Sits before the power amp, so it also changes how hard that amp is driven.
    block.multiplyBy (postToneGain);

    if (data.powerAmpEnabled)
        applyPowerSection (block);

    convolver.process (context);
    block.multiplyBy (data.outputGain);
}
} // namespace FixedChain
