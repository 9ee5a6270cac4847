/*
 * Runs the stages that follow a cabinet's sound: impact, level, high-pass, low-pass, balance and
 * polarity, in that order. parameterChanged stores or forwards each setting and prepare fits the
 * stages to the host rate. process does not look at `power`; that test is left to the caller.
 */
#include "cabinet/OutputStages.h"

#include "dsp/BlockRamps.h"

using ImpactParam = ModellingDSP::ImpactParam;

CabOutputStages::CabOutputStages (bool halfLevel) : impactAtHalfLevel (halfLevel)
{
    level.setGainLinear (1.0f);
    highpass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    lowpass.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    applyCutoffs();
    balance.setRule (juce::dsp::PannerRule::balanced);
    balance.setPan (0.0f);
}

void CabOutputStages::applyCutoffs() noexcept
{
    // At a low host rate a cutoff could lie past Nyquist, where the filter's gain term turns negative and the
    // filter unstable: cutoffs stay just below half the rate.
    const auto limit = (float) (0.499 * sampleRate);
    // The wished cutoffs stay in the members unclamped: at 32 kHz a low-pass of 20000 Hz runs at
    // 15968, and a later prepare at 48 kHz brings back 20000.
    lowpass.setCutoffFrequency (std::min (lowpassHz, limit));
    highpass.setCutoffFrequency (std::min (highpassHz, limit));
}

void CabOutputStages::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Must be stored before applyCutoffs runs below, which derives its limit from it.
    sampleRate = spec.sampleRate;
    const juce::dsp::ProcessSpec stereo { spec.sampleRate, spec.maximumBlockSize, std::max<juce::uint32> (2, spec.numChannels) };

    lowpass.prepare (stereo);
    highpass.prepare (stereo);
    applyCutoffs();
    balance.prepare (stereo);
    impact.prepare ((float) spec.sampleRate);
    level.prepare (spec);
    level.setRampDurationSeconds (0.05);
}

void CabOutputStages::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto block = context.getOutputBlock();

    // Impact is not linear, so level matters: at amount 1 an envelope of 0.8 asks for a share of
    // 1.92, clamped to 1, while the halved 0.4 gives 0.96. Doubling afterwards restores the level.
    if (impactAtHalfLevel)
        block.multiplyBy (0.5f);
    impact.process (context);
    if (impactAtHalfLevel)
        block.multiplyBy (2.0f);

    ModellingDSP::BrastokDSP::applyGain (level, context);

    // At the ends of their ranges the filters are skipped entirely, not run with a wide cutoff.
    if (highpassHz > 21.0f)
        highpass.process (context);
    if (lowpassHz < 21999.0f)
        lowpass.process (context);

    if (block.getNumChannels() == 2)
        balance.process (context);

    if (phase)
        block.negate();
}

bool CabOutputStages::parameterChanged (const juce::String& id, float v) noexcept
{
    // Level is in dB: 0 gives gain 1, and -100 or lower gives exact silence.
    if (id == "level")
        level.setGainLinear (v > -100.0f ? juce::Decibels::decibelsToGain (v, -1000.0f) : 0.0f);
    else if (id == "lowpass")
        lowpassHz = v, applyCutoffs();
    else if (id == "highpass")
        highpassHz = v, applyCutoffs();
    else if (id == "pan")
        balance.setPan (juce::jlimit (-1.0f, 1.0f, v / 100.0f));
    else if (id == "impact")
        impact.setParameter (ImpactParam::amount, v / 100.0f);
    else if (id == "impactalgo")
        impact.setParameter (ImpactParam::algorithm, (float) (int) v);
    else if (id == "power")
        power = (int) v == 1;
    else if (id == "phase")
        phase = (int) v == 1;
    else
        return false;
    return true;
}
