#pragma once

#include "dsp/Chorus.h"
#include "dsp/Compressors.h"
#include "dsp/Tremolo.h"
#include "gear/effects/BlockPairPedal.h"

namespace Effects
{
// Three pedals that are one single-sample block per channel behind their knobs:
// - Tremolo Spemvak: the tremolo block, "wave", "rate" and "depth" as its controls 0..1;
// - Chorus Trolnor: the chorus block at 14 ms with 25 samples of sweep and 0.12 of feedback; "level" is the
//   block's wet/dry balance, "eq" its wet tone, "rate" 0..18 Hz, "depth" its depth;
// - Pruksor: the soft-knee compressor as a fast limiter whose detector hears bass 24 dB louder; "sensitivity"
//   lowers the threshold to -27.75 dB while a make-up gain rises to +15 dB, then a linear "output" level.
namespace stomp
{
    extern const BlockPairModel tremolo, chorus, pruksor;

    enum PruksorRamp { makeUp, output };

    // Chorus "rate" 0..10 to the LFO rate, 0..18 Hz.
    float chorusRate (float knob) noexcept;
} // namespace stomp

class TremoloProcessor final : public BlockPairPedal<ModellingDSP::BrastokDSP::Tremolo>
{
public:
    TremoloProcessor() : BlockPairPedal (stomp::tremolo) {}
};

class ChorusProcessor final : public BlockPairPedal<ModellingDSP::BrastokDSP::Chorus>
{
public:
    ChorusProcessor() : BlockPairPedal (stomp::chorus) {}
};

class PruksorProcessor final : public BlockPairPedal<ModellingDSP::BrastokDSP::AnalogCompressor>
{
public:
    PruksorProcessor() : BlockPairPedal (stomp::pruksor) {}
};
} // namespace Effects
