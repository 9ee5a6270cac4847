/*
 * Copies a constant voicing record into a live mono head, so that a head's constructor needs
 * little more than data. Plain members are written first, then the tone stack and power amp, which
 * design their filters again once their fields are set, then the filter lists and knob ranges.
 * Call it once per head: a second call would overwrite the members but append the filters a second
 * time.
 */
#include "gear/amps/heads/HeadVoicing.h"

namespace ModellingDSP::BrastokDSP
{
namespace
{
void applyPowerAmp (GuitarPowerAmpModel& p, const PowerAmpVoicing& v)
{
    p.mode = v.mode;
    p.masterRangeDb = v.masterRangeDb;
    p.biasShift = v.biasShift;
    p.masterKnee = v.masterKnee;
    p.dryScale = v.dryScale;
    p.dryCurve = v.dryCurve;
    p.negativeSlope = v.negativeSlope;
    p.positiveLinear = v.positiveLinear;
    p.compensationCeiling = v.compensationCeiling;
    p.noCompensation = v.noCompensation;
    p.boostSplit = v.boostSplit;
    p.boostSmooth = v.boostSmooth;
    p.boostHighMix = v.boostHighMix;
    p.boostSplitFrequency = v.boostSplitFrequency;
    p.boostSmoothFrequency = v.boostSmoothFrequency;
    p.inputLevel = v.inputLevel;
    p.outputLevel = v.outputLevel;
    p.pushPullDrive = v.pushPullDrive;
    p.presenceDepth = v.presenceDepth;
    p.presenceFrequency = v.presenceFrequency;
    p.depthFrequency = v.depthFrequency;
    p.presenceRangeDb = v.presenceRangeDb;
    p.depthRangeDb = v.depthRangeDb;
    // Has to stay last, since the bands are designed from the frequencies and ranges written
    // above.
    p.designPresenceAndDepth();
}

void applyToneStack (HeadToneStack& t, const ToneStackVoicing& v)
{
    t.threeBand = v.threeBand;
    t.lowMidWeight = v.lowMidWeight;
    t.trebleWeight = v.trebleWeight;
    t.midWeight = v.midWeight;
    t.trebleFrequency = v.trebleFrequency;
    t.bassFrequency = v.bassFrequency;
    t.midFrequency = v.midFrequency;
    t.lowFrequency = v.lowFrequency;
    t.q = v.q;
    t.bassQ = v.bassQ;
    // Passes the stack its own stored rate: the rate does not change, but the filters are designed
    // again from the new values.
    t.prepare (t.sampleRate);
}

void appendFilters (juce::OwnedArray<HeadBiquad>& list, std::span<const BiquadSpec> specs)
{
    // The list takes ownership of each new filter, and the order of the specs becomes the order in
    // the list.
    for (const auto& s : specs)
        list.add (new HeadBiquad (HeadBiquad::designed (s.type, s.frequency, s.q, s.gainDb)));
}

juce::NormalisableRange<float> rangeOf (const KnobLaw& law)
{
    // The third value is the range's interval; 0 means values are not snapped to steps.
    return { law.start, law.end, 0.0f, law.skew };
}
} // namespace

void applyVoicing (AmpHeadMono& head, const HeadVoicing& v)
{
    head.inputLevel = v.inputLevel;
    head.preampLevel = v.preampLevel;
    head.outputLevel = v.outputLevel;
    head.triodeBiasShift = v.triodeBiasShift;
    head.triodeBias = v.triodeBias;
    head.triodeCeiling = v.triodeCeiling;
    head.triodeFloor = v.triodeFloor;
    head.brightSplitDefault = v.brightSplitDefault;
    head.brightFrequencyDefault = v.brightFrequencyDefault;
    head.brightCut = v.brightCut;
    head.gainKnee = v.gainKnee;
    head.gainTopDb = v.gainTopDb;
    head.gainKneeDb = v.gainKneeDb;
    head.powerAmpFirst = v.powerAmpFirst;

    applyToneStack (head.toneStack, v.toneStack);
    applyPowerAmp (head.powerAmp, v.powerAmp);
    appendFilters (head.preFilters, v.preFilters);
    appendFilters (head.postFilters, v.postFilters);

    head.gainRange.range = rangeOf (v.gainLaw);
    head.masterRange.range = rangeOf (v.masterLaw);
}
} // namespace ModellingDSP::BrastokDSP
