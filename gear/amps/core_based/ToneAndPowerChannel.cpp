/*
 * Translates knob values of 0 to 10 into parameters of the stereo tone stack and power amp that
 * belong to a derived channel. The constructor writes the voicing's fixed constants and parks the
 * master at half; the setters later write knob positions. Ids enter through setToneOrPowerKnob,
 * which falls back on setPowerKnob and reports whether the id was known.
 */
#include "gear/amps/core_based/ToneAndPowerChannel.h"

using PowerAmpSingleParam = ModellingDSP::BrastokDSP::PowerAmpSingleParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;

namespace CoreBased
{
ToneAndPowerChannel::ToneAndPowerChannel (const ToneAndPowerVoicing& voicing)
    : LambdaChannel (voicing.core),
      knobs (voicing.knobs),
      bassRange (voicing.knobs.bass.toRange()),
      midRange (voicing.knobs.mid.toRange()),
      trebleRange (voicing.knobs.treble.toRange())
{
    for (int i = 0; i < (int) voicing.toneStack.size(); ++i)
        toneStack.setNumberedParameter (i, voicing.toneStack[(size_t) i]);
    if (voicing.toneInteractionOff)
        toneStack.setParameter (ToneStackParam::noSkew, 1.0f);

    powerAmp.setParameter (PowerAmpSingleParam::masterSplitFrequency, voicing.masterBreakHz);
    powerAmp.setParameter (PowerAmpSingleParam::maximumMasterBoost, voicing.masterBoostDb);
    powerAmp.setParameter (PowerAmpSingleParam::master, 0.5f);    // master at its break: no boost
    if (voicing.outputCompensation != 1.0f)
        powerAmp.setParameter (PowerAmpSingleParam::outputCompensation, voicing.outputCompensation);
    powerAmp.setParameter (PowerAmpSingleParam::depthMaximum, 6.0f);    // dB depth and presence maxima
    powerAmp.setParameter (PowerAmpSingleParam::presenceMaximum, 6.0f);
    powerAmp.setParameter (PowerAmpSingleParam::presenceFrequency, voicing.presenceHz);
    powerAmp.setParameter (PowerAmpSingleParam::depthFrequency, voicing.depthHz);
}

void ToneAndPowerChannel::setBass (float value) { toneStack.setParameter (knobs.bassIndex, bassRange.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, value / 10.0f))); }
void ToneAndPowerChannel::setMid (float value) { toneStack.setParameter (knobs.midIndex, midRange.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, value / 10.0f))); }
void ToneAndPowerChannel::setTreble (float value) { toneStack.setParameter (knobs.trebleIndex, trebleRange.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, value / 10.0f))); }
void ToneAndPowerChannel::setPresence (float value) { powerAmp.setParameter (PowerAmpSingleParam::presence, value / 10.0f); }
void ToneAndPowerChannel::setDepth (float value) { powerAmp.setParameter (PowerAmpSingleParam::depth, value / 10.0f); }

void ToneAndPowerChannel::setMaster (float value)
{
    // With the default slope of 0.5 and dryPerMaster of 0.2, a value of 8 gives m = 0.8, a master
    // of 0.5 + 0.5 x 0.3 = 0.65 and a dry amount of 0.2 x 0.3 = 0.06.
    const float m = value / 10.0f;
    const bool aboveHalf = m > 0.5f;
    powerAmp.setParameter (PowerAmpSingleParam::master, aboveHalf ? 0.5f + knobs.masterSlope * (m - 0.5f) : m);
    // Writing 0 in the lower half clears the dry amount again when the knob is turned back down.
    if (knobs.masterMovesDry)
        toneStack.setParameter (ToneStackParam::directWeight, aboveHalf ? knobs.dryAtHalf + knobs.dryPerMaster * (m - 0.5f) : 0.0f);
}

void ToneAndPowerChannel::setSaggingMaster (float position, float drive)
{
    // Position 1.0 gives above = 0.5, hence drive + 0.15 and a positive gain of 1 - 0.8 = 0.2. The
    // limit holds that floor for larger positions, and at 0.5 or less the gain stays 1.
    const float above = juce::jlimit (0.0f, 0.5f, position - 0.5f);
    powerAmp.setParameter (PowerAmpSingleParam::master, position);
    powerAmp.setParameter (PowerAmpSingleParam::drive, drive + 0.1f + 0.1f * above);
    powerAmp.setParameter (PowerAmpSingleParam::positiveGain, 1.0f - 1.6f * above);
}

bool ToneAndPowerChannel::setPowerKnob (const juce::String& id, float value)
{
    if (id == "presence")
        setPresence (value);
    else if (id == "depth")
        setDepth (value);
    else if (id == "master")
        setMaster (value);
    else
        return false;
    return true;
}

bool ToneAndPowerChannel::setToneOrPowerKnob (const juce::String& id, float value)
{
    bool known = true;
    if (id == "bass")
        setBass (value);
    else if (id == "mid")
        setMid (value);
    else
        known = setPowerKnob (id, value);

    // A separate if rather than another else, so that a trebleId of "mid" lets one knob drive both
    // inputs. With the default id, "treble" has already been refused by setPowerKnob, and known is
    // put back to true here.
    if (id == knobs.trebleId)
    {
        setTreble (value);
        known = true;
    }
    return known;
}

void ToneAndPowerChannel::prepareToneAndPower (double sampleRate, int maximumBlockSize)
{
    prepareCores (sampleRate, maximumBlockSize);
    toneStack.prepare ((float) sampleRate);
    powerAmp.prepare ((float) sampleRate);
}
} // namespace CoreBased
