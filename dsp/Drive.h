#pragma once

#include "dsp/Filter.h"
#include "dsp/OnePoleSection.h"
#include "dsp/OversamplingHost.h"
#include "dsp/SingleSampleProcess.h"
#include "dsp/Tube.h"

namespace ModellingDSP::BrastokDSP
{
// LowHigh's parameters (its setParameter and getParameter take only these names).
enum class LowHighParam : int
{
    lowAmount = 0, highAmount = 1, lowSplitFrequency = 2, highSplitFrequency = 3
};

// Two-knob low/high balance around a one-pole crossover. Knob values 0..1 map to gains 0..8 (1 at the
// middle); while either gain is below 0.1 the crossover moves to the high split frequency.
// Parameters: 0 low amount (knob), 1 high amount (knob), 2 low split Hz, 3 high split Hz.
class LowHigh final : public NamedParameters<LowHighParam>, public ZeroFilledStorage
{
public:
    LowHigh();

    void prepare (float sampleRate) override;
    float processSample (float x) override;
    void setNumberedParameter (int index, float value) override;
    // 0 and 1 read back the mapped gains.
    float getNumberedParameter (int index) const override;

    // Knob 0..1 to gain: 2v up to the middle, then 7 (2v - 1) + 1.
    static float mapAmount (float v) noexcept { return 2.0f * v <= 1.0f ? 2.0f * v : (2.0f * v - 1.0f) * 7.0f + 1.0f; }

    float getCrossover() const noexcept { return (lowAmount < 0.1 || highAmount < 0.1) ? highSplit.cutoff : lowSplit.cutoff; }

private:
    float lowSplitFrequency = 600.0f, highSplitFrequency = 600.0f; // Hz
    float lowAmount = 1.0f, highAmount = 1.0f;
    OnePoleSection lowSplit, highSplit;
    float sampleRate = 44100.0f;
};

template <>
inline constexpr bool holdsOnlyValues<LowHigh> = valuesOnly<float, OnePoleSection>;

// Scratcher's parameters (its setParameter and getParameter take only these names).
enum class ScratcherParam : int
{
    frequency = 0, amount = 1, highPassMode = 2
};

// Adds a rectified, one-pole filtered copy of the signal (upper harmonics), scaled by sqrt(44100 / fs) so
// the added level does not depend on the rate. Parameters: 0 frequency Hz, 1 amount, 2 high-pass mode
// (on when the value is exactly 1; off: the low band).
class Scratcher final : public NamedParameters<ScratcherParam>, public ZeroFilledStorage
{
public:
    Scratcher();

    void prepare (float sampleRate) override;
    float processSample (float x) override;
    void setNumberedParameter (int index, float value) override;
    float getNumberedParameter (int index) const override;

    double getRateFactor() const noexcept { return rateFactor; }

private:
    double rateFactor = 1.0;
    bool highPassMode = true;
    float sampleRate = 44100.0f;
    float amount = 0.0f;
    OnePoleHP highPass;
    OnePoleLP lowPass;
};

template <>
inline constexpr bool holdsOnlyValues<Scratcher> = valuesOnly<double, bool, float, OnePoleHP, OnePoleLP>;

// ScreamerDistortion's parameters (its setParameter and getParameter take only these names).
enum class ScreamerParam : int
{
    driveA = 0, driveB = 1, offset = 2, positiveFactor = 3, cleanMix = 4, level = 5, gridFrequency = 6,
    shiftDepth = 7, compressionKnee = 8, mode = 9, toneFrequency = 10
};

// Drive stage of the overdrive pedals and bass amps, run oversampled through
// StereoProcessorOversampled<ScreamerDistortion>. Parameters: 0 drive A, 1 drive B (drive = 1 + A B),
// 2 offset (x 0.1), 3 positive factor, 4 clean mix (of 10 x input), 5 level, 6 grid filter Hz,
// 7 shift depth, 8 compression knee (none at 0 or below), 9 mode (0 cubic, 1 atan, 2 knees, other linear),
// 10 tone Hz (no low-pass at 22000 or above).
class ScreamerDistortion final : public NamedParameters<ScreamerParam>, public ZeroFilledStorage
{
public:
    ScreamerDistortion();

    void prepare (float sampleRate) override;
    float processSample (float x) override;
    void setNumberedParameter (int index, float value) override;
    float getNumberedParameter (int index) const override;

    float shape (float w) noexcept;

    // [audio thread] processSample over n samples in place: the same steps as passes over chunks, each
    // filter's recurrence in a tight loop and the shaper vectorised (the atan modes within two float steps
    // of the library's atan).
    void process (float* data, int n) noexcept;
    // process on two blocks in one pass (a stereo pair): their recurrences overlap. [audio thread]
    static void processPair (ScreamerDistortion& first, float* a, ScreamerDistortion& second, float* b, int n) noexcept;
    // A stereo block: processPair, or one block and a copy where the two are in step (runInStep); b null
    // for a mono block (first alone). [audio thread]
    static void processStereo (ScreamerDistortion& first, float* a, ScreamerDistortion& second, float* b, int n) noexcept;

private:
    template <int N>
    static void runChunks (ScreamerDistortion* const* blocks, float* const* data, int n) noexcept;

    float driveA = 0.0f, driveB = 1.0f;
    float offset = 0.0f;
    float positiveFactor = 0.0f;
    float cleanMix = 1.0f;
    float level = 1.0f;
    float gridFrequency = 5.0f;
    Filter gridFilter;
    float shiftDepth = 0.0f;
    float compressionKnee = 0.0f;
    int mode = 0;
    float toneFrequency = 22000.0f; // Hz
    OnePoleLP toneOnePole;
    KneeShaper kneeShaper;
    DCBlocker outputDcBlocker;
    float sampleRate = 44100.0f;
};

template <>
inline constexpr bool holdsOnlyValues<ScreamerDistortion> =
    valuesOnly<float, Filter, int, OnePoleLP, KneeShaper, DCBlocker>;

// Both blocks of a StereoProcessor<Scratcher> start at 1985 Hz.
template <>
StereoProcessor<Scratcher>::StereoProcessor();

// The pairs' sample loops with the step inlined; one signal through blocks in step runs one (runInStep).
template <>
void StereoProcessor<LowHigh>::processChannels (float* left, float* right, size_t numSamples) noexcept;
template <>
void StereoProcessor<Scratcher>::processChannels (float* left, float* right, size_t numSamples) noexcept;

// The pair through ScreamerDistortion::processStereo.
template <>
void StereoProcessor<ScreamerDistortion>::processChannels (float* left, float* right, size_t numSamples) noexcept;
template <>
void StereoProcessorOversampled<ScreamerDistortion>::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

using ScreamerOversampled = StereoProcessorOversampled<ScreamerDistortion>;
} // namespace ModellingDSP::BrastokDSP
