#pragma once

#include "dsp/AmpChannel.h"
#include "dsp/AmpCore.h"
#include "dsp/OversampledLambdaProcessor.h"

#include <optional>

// The frame of the core-based amp channels. A core-based channel runs a pair of amp cores (one per audio
// channel) sample by sample inside a processing function that an OversampledLambdaProcessor calls at 1, 2,
// 4 or 8 times the host rate; around it the model runs its own stages at the host rate. A model's channel
// class derives from LambdaChannel, keeps its own blocks, and describes each voicing as constexpr data:
//
//   struct MyChannelData { const float* table; CoreVoicing core; ... };   // one constexpr value per channel
//   class MyChannel : public CoreBased::LambdaChannel
//   {
//       explicit MyChannel (const MyChannelData& d) : LambdaChannel (d.core), data (d) { ...constants...;
//                                                                                      knob defaults; }
//       void process (ctx) override   { ...host-rate stages...; processCores (ctx); ...host-rate stages...; }
//       void prepare (fs, n) override { prepareCores (fs, n); ...prepare own blocks at fs...; }
//       void parameterChanged (id, v) override { "gain" -> cores.setGain (v / 10), ...; unknown ids ignored }
//   };
//
// The unit (Amps::AmpUnit) owns the channels and hands them ids, blocks and the oversampling choice.
namespace CoreBased
{
// The four triode constants a channel writes into both of its cores (the cores' defaults as initial values).
struct TriodeVoicing
{
    float gridAmount = 0.02f;  // share of the grid envelope below 0 fed back (AmpCore::triodeCoupling)
    float biasPoint = 1.5f;    // knee of the upper half (AmpCore::triodeBias)
    float saturation = 8.0f;   // ceiling of the upper half (AmpCore::triodeCeiling)
    float cutoff = -1.5f;      // floor of the lower half (AmpCore::triodeFloor)
};

// A channel's amp-core constants: its settings block (the model's values over the block's defaults, written as
// a designated initialiser) and its triode constants.
struct CoreVoicing
{
    ModellingDSP::BrastokDSP::AmpCoreSettings settings {};
    TriodeVoicing triodes {};
};

// A knob taper: start + (end - start) x p^(1 / skew) for the knob position p (value / 10, clamped to 0..1).
// With a centre, the skew puts the centre at p = 0.5 (skew = -ln 2 / ln ((centre - start) / (end - start))).
struct Taper
{
    float start = 0.0f;
    float end = 1.0f;
    float skew = 1.0f;
    std::optional<float> centre {};

    // Interval 0.001 (the mapping never snaps to it).
    juce::NormalisableRange<float> toRange() const;
};

// Base of every channel that runs the amp-core pair through the lambda processor. It owns the channel's
// settings block, the core pair built on it and the lambda processor whose process and prepare functions
// run the pair. Construction leaves the cores voiced (settings, triode constants, gain at 0.5, bright section
// from the settings) and the factor at 1x.
//
// [audio thread] process, parameterChanged (delivered before the block) and setIntMode; prepare while the unit
// is not processing. A factor switch inside process only resets the oversampler and re-prepares the cores,
// which redesigns and clears without allocating: every engine is sized in prepare for 8x and the prepared
// block length.
class LambdaChannel : public ModellingDSP::AmpChannelGenericProcessor
{
public:
    // The slot's oversampling choice as the requested factor index: above 3 plays as 3 (8x), below 0 as 0.
    void setIntMode (int choice) override { lambda.setRequestedFactorIndex (choice); }

    const ModellingDSP::BrastokDSP::AmpCoreSettings& getSettings() const noexcept { return settings; }
    const ModellingDSP::BrastokDSP::AmpCoreStereo& getCores() const noexcept { return cores; }
    const ModellingDSP::BrastokDSP::OversampledLambdaProcessor& getLambda() const noexcept { return lambda; }
    // Delay of the cores' current factor at low frequencies, in host samples (0 at 1x).
    double getLatencyInSamples() const noexcept { return lambda.getLatencyInSamples(); }

protected:
    explicit LambdaChannel (const CoreVoicing& voicing);

    // The common part of a channel's prepare: both cores at the host rate, then the lambda processor for this
    // rate and block length (two audio channels). It resumes at 1x and fades over to the factor that was in
    // use, so the cores match the rate they run at from the first block.
    void prepareCores (double sampleRate, int maximumBlockSize);

    // [audio thread] The core pair over the block at the current factor, with the factor fade.
    void processCores (const juce::dsp::ProcessContextReplacing<float>& context) noexcept { lambda.process (context); }

    ModellingDSP::BrastokDSP::AmpCoreSettings settings;
    ModellingDSP::BrastokDSP::AmpCoreStereo cores;  // tone header bass, mid, treble at 0.5: the cores' split stays neutral
    ModellingDSP::BrastokDSP::OversampledLambdaProcessor lambda;
};
} // namespace CoreBased
