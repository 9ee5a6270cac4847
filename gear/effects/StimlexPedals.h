#pragma once

#include "dsp/Compressors.h"
#include "dsp/Filter.h"
#include "dsp/StimlexDelayChannel.h"
#include "gear/effects/BlockPairPedal.h"

#include <array>

namespace Effects
{
// The three pedals of the "STIMLEX" series:
// - Stimlex Pemtis: Pruksor's limiter (ratio 100, detector hearing the bass 24 dB louder) with an "attack"
//   knob in ms; "sensitivity" lowers the threshold to -27.75 dB while the make-up gain rises to +15 dB, then
//   a linear "output" level (both glide 20 ms).
// - Stimlex Flurmar: a 12-bit digital delay per channel (StimlexDelayChannel); "delay" in ms at every rate,
//   "blend" from dry to wet, "feedback" up to 0.95.
// - Stimlex Spectrum: one peaking band of Q 0.24321, "balance" its gain in dB, "spectrum" its centre in Hz.
// The "channel" switch of the delay and the spectrum is kept with the unit's state and changes nothing.
namespace stimlex
{
    extern const BlockPairModel<ModellingDSP::BrastokDSP::CompressorParam> comp;
    extern const BlockPairModel<ModellingDSP::BrastokDSP::FilterParam> spectrum;
} // namespace stimlex

class StimlexCompProcessor final : public BlockPairPedal<ModellingDSP::BrastokDSP::AnalogCompressor>
{
public:
    StimlexCompProcessor() : BlockPairPedal (stimlex::comp) {}
};

class StimlexSpectrumProcessor final : public BlockPairPedal<ModellingDSP::BrastokDSP::Filter>
{
public:
    StimlexSpectrumProcessor() : BlockPairPedal (stimlex::spectrum) {}
};

class StimlexDelayProcessor final : public EffectUnit
{
public:
    StimlexDelayProcessor();

    // [host's prepare thread, or message thread for a unit being built] Every channel at the host rate.
    void prepare (juce::dsp::ProcessSpec spec) override;

    const ModellingDSP::BrastokDSP::StimlexDelayChannel& getChannel (int channel) const { return channels.at ((size_t) channel); }

protected:
    // Channel 0 through the first block, channel 1 (when there is one) through the second.
    void processChain (const Context& context) noexcept override;
    void applyParameter (const juce::String& id, float value) override;

private:
    std::array<ModellingDSP::BrastokDSP::StimlexDelayChannel, 2> channels;
};
} // namespace Effects
