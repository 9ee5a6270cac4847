#pragma once

#include "dsp/heads/AmpHeadMono.h"

#include <span>

namespace ModellingDSP::BrastokDSP
{
// One record of a head's fixed filter lists, or one filter hook: a designHeadBiquad type, Hz, q, dB.
struct BiquadSpec
{
    int type;
    float frequency, q, gainDb;
};

// A knob law: the range the knob value / 10 is mapped through.
struct KnobLaw
{
    float start, end, skew;
};

// The power-amp constants of a modelled head, every one named by the model. The rational and tanh pairs keep
// the model's defaults.
struct PowerAmpVoicing
{
    int mode;
    float masterRangeDb, biasShift, masterKnee;
    float dryScale, dryCurve;
    float negativeSlope, positiveLinear;
    float compensationCeiling;
    bool noCompensation;
    bool boostSplit, boostSmooth;
    float boostHighMix, boostSplitFrequency, boostSmoothFrequency; // Hz
    float inputLevel, outputLevel, pushPullDrive;
    bool presenceDepth;
    float presenceFrequency, depthFrequency, presenceRangeDb, depthRangeDb; // Hz, Hz, dB, dB
};

// The tone-stack constants of a modelled head.
struct ToneStackVoicing
{
    bool threeBand;
    float lowMidWeight, trebleWeight, midWeight;
    float trebleFrequency, bassFrequency, midFrequency, lowFrequency; // Hz
    float q, bassQ;
};

// Everything a modelled head's constructor writes over the mono head's defaults, as constant data.
struct HeadVoicing
{
    float inputLevel, preampLevel, outputLevel;
    float triodeBiasShift, triodeBias, triodeCeiling, triodeFloor;
    bool brightSplitDefault;
    float brightFrequencyDefault; // Hz
    bool brightCut;
    float gainKnee, gainTopDb, gainKneeDb;
    bool powerAmpFirst;
    ToneStackVoicing toneStack;
    PowerAmpVoicing powerAmp;
    std::span<const BiquadSpec> preFilters, postFilters;
    KnobLaw gainLaw, masterLaw; // bass, mid, treble, depth and presence stay 0..1, skew 1
};

// [message thread, a head's constructor] Writes the voicing into the head: members, power amp, tone stack,
// appended filter records (designed at 44100 Hz) and knob ranges; the tone stack and the power amp's
// presence and depth bands are designed again at their stored rates. Hooks and the knob defaults
// (AmpHeadMono::applyDefaults) are the caller's.
void applyVoicing (AmpHeadMono& head, const HeadVoicing& voicing);
} // namespace ModellingDSP::BrastokDSP
