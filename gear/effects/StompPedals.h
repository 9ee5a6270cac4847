#pragma once

#include "dsp/Chorus.h"
#include "dsp/Compressors.h"
#include "dsp/Tremolo.h"
#include "gear/effects/BlockPairPedal.h"

#include <array>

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
    extern const BlockPairModel<ModellingDSP::BrastokDSP::TremoloParam> tremolo;
    extern const BlockPairModel<ModellingDSP::BrastokDSP::ChorusParam> chorus;
    extern const BlockPairModel<ModellingDSP::BrastokDSP::CompressorParam> pruksor;

    // The output stages of Pruksor and the Stimlex compressor, in processing order.
    enum PruksorRamp { makeUp, output };

    // The limiter voicing of Pruksor and the Stimlex compressor, in the order the blocks take it: threshold
    // 0 dB (until "sensitivity" arrives), ratio 100, no hold, a 3.11 dB knee, the envelope follower with
    // exp (-1 / (time x rate)) time constants on an absolute-value detector, `attackMs`, a 23.61 ms release,
    // and the detector's +24 dB shelf below 80 Hz.
    constexpr std::array<BlockSetting<ModellingDSP::BrastokDSP::CompressorParam>, 10> limiterSettings (float attackMs)
    {
        using P = ModellingDSP::BrastokDSP::CompressorParam;
        return { { { P::threshold, 0.0f }, { P::ratio, 100.0f }, { P::hold, 0.0f }, { P::kneeWidth, 3.11f },
                   { P::mode, 0.0f }, { P::timeShape, 1.0f }, { P::detector, 0.0f }, { P::attack, attackMs },
                   { P::release, 23.61f }, { P::sideChain, 24.0f } } };
    }

    // "sensitivity" 0..10: the threshold, 0 to -27.75 dB, and the linear make-up gain, 0 to +15 dB.
    float sensitivityThreshold (float knob) noexcept;
    float sensitivityMakeUp (float knob) noexcept;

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
