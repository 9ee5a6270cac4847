#pragma once

#include "dsp/Filter.h"
#include "dsp/OnePoleSection.h"
#include "dsp/OversamplingHost.h"
#include "dsp/SingleSampleProcess.h"

#include <cstring>
#include <new>

namespace vandrel::simd
{
// dsp/simd/SimdPath.h, which only the sources that choose a path include.
enum class SimdPath;
}

namespace ModellingDSP::BrastokDSP
{
// Knee shaper with its own DC blocker: atan with straight-slope continuations past the knees, used by the
// tube's shaper mode 3 and the screamer's mode 2. Knees, slopes and mix are fixed.
struct KneeShaper
{
    static constexpr float kneeAbove = 0.5f, kneeBelow = 0.025f;
    float atanAbove = std::atan (kneeAbove), atanBelow = std::atan (kneeBelow); // kept: the knees are fixed
    float slopeAbove = 1.0f, slopeBelow = 1.0f; // not read by the shape: the knee terms use slope 1
    float mix = 0.0f;
    DCBlocker dcBlocker;

    // u through the knees with drive k, the DC blocker (advanced on every call), the mix and / k.
    // k = 0 passes u.
    float process (float u, float k) noexcept;

    // For i in 0 .. n-1: process (u[i], k) - process (o[i], k), in that order, as passes over the block (the
    // knees four samples at a time); the result is the sample step's to the bit. out may be o. [audio thread]
    void processDifferences (const float* u, const float* o, float* out, int n, float k) noexcept;
    // processDifferences on two shapers (a stereo pair) in one pass: their DC blockers' recurrences overlap.
    static void processDifferencesPair (KneeShaper& first, const float* u1, const float* o1, float* out1, float k1,
                                        KneeShaper& second, const float* u2, const float* o2, float* out2, float k2,
                                        int n) noexcept;

    // The knee curve before the DC blocker; its arctangent (atanKnee, in Tube.cpp) is the one the block
    // pass runs lane by lane.
    float curve (float z) const noexcept;

private:
    static constexpr int chunk = 64;
    // curve (k u[i]) and curve (k o[i]) side by side in pairs[2 i], pairs[2 i + 1], for m <= chunk samples.
    void curves (const float* u, const float* o, float* pairs, int m, float k) const noexcept;
    // The mix, / k and the difference of each pair after the DC blocker.
    void differences (const float* pairs, const float* u, const float* o, float* out, int m, float k) const noexcept;
};

template <>
inline constexpr bool holdsOnlyValues<KneeShaper> = valuesOnly<float, DCBlocker>;

// Tube's parameters (its setParameter and getParameter take only these names).
enum class TubeParam : int
{
    shiftDepth = 0, bias = 1, ceiling = 2, floor = 3, drive = 4, gridFrequency = 5, gridQ = 6, dryGain = 7,
    dryHighPassCutoff = 8, outputDcTimeFactor = 9, inputGainA = 10, inputGainB = 11, filterPlacement = 12,
    shelfFrequency = 13, lowPassFrequency = 14, biasOffset = 15, positiveGain = 16, shaperMode = 17
};

// One preamp triode stage: input gain, soft compression above the bias, a bias that follows a slow low-pass
// of the signal, one of four shapers, a DC blocker, optional fixed filters, asymmetric output gain and an
// inverting output with an optional dry path. Numbered parameters 0..17 (see setParameter).
// [audio thread] processSample and setParameter are allocation-free; setParameter never prepares.
class Tube final : public NamedParameters<TubeParam>, public ZeroFilledStorage
{
public:
    Tube();

    void prepare (float sampleRate) override;
    float processSample (float x) override;
    // [audio thread] processSample over n samples in place: the same steps, run as passes over chunks so that
    // each filter's recurrence runs in a tight loop and the shaper's calls overlap across samples.
    void process (float* data, int n) noexcept;
    // process on two tubes in one pass (a stereo pair): their recurrences overlap. [audio thread]
    static void processPair (Tube& first, float* a, Tube& second, float* b, int n) noexcept;
    // 0 shift depth, 1 bias, 2 ceiling, 3 floor, 4 drive, 5 grid filter Hz, 6 grid filter Q, 7 dry gain,
    // 8 dry high-pass Hz, 9 output DC blocker time factor (clears it), 10 input gain A, 11 input gain B,
    // 12 filter placement (0 none, 1 before the shaper, 2 after the DC blocker), 13 shelf Hz,
    // 14 low-pass Hz, 15 bias offset, 16 positive gain, 17 shaper mode (0 piecewise, 1 tanh, 2 atan, 3 knees).
    void setNumberedParameter (int index, float value) override;
    float getNumberedParameter (int index) const override;

    // The shaper of the selected mode (mode 3 advances its DC blocker). Inline for the piecewise shaper's
    // straight part (0 < u <= bias), where most offsets fall.
    float shape (float u) noexcept { return shaperMode == 0 && u > 0.0f && u <= bias ? u : shapeCurve (u); }

    // The block path's passes of the input stage and of the piecewise shaper (mode 0), over n samples: the input
    // gain and grid compression of x into v; shape (v + offset) - shape (offset) into g, its offsets from the
    // grid filter's output in g. On the AVX2 path in its lanes (within float rounding of the sample step), on
    // SSE2 in its lanes (the sample step's arithmetic to the bit), on plain sample by sample; the samples past
    // the last group of four one by one, as the sample step. [audio thread]
    void compressInputs (const float* x, float* v, int n, vandrel::simd::SimdPath path) const noexcept;
    void piecewiseDifferences (const float* v, float* g, int n, vandrel::simd::SimdPath path) const noexcept;

    float getSampleRate() const noexcept { return sampleRate; }
    const OnePoleSection& getDryOnePole() const noexcept { return dryOnePole; }
    const Filter& getGridFilter() const noexcept { return gridFilter; }

private:
    float shapeCurve (float u) noexcept;
    void updateDriveNormalisation() noexcept;
    template <int N>
    static void runChunks (Tube* const* tubes, float* const* data, int n) noexcept;

    float sampleRate = 44100.0f;
    float dryGain = 0.0f;
    float inputGainA = 1.5f, inputGainB = 1.0f;
    int shaperMode = 0;
    float positiveGain = 1.0f;
    float biasOffset = 0.0f;
    int filterPlacement = 0;
    KneeShaper kneeShaper;
    float dryHighPassCutoff = 22000.0f; // Hz
    float shiftDepth = 1.0f;
    float bias = 1.5f;
    float ceiling = 4.0f;
    float floor = -1.5f;
    float drive = 1.0f;
    float tanhOfDrive = 0.0f, atanOfDrive = 0.0f; // of drive, kept with it
    float outputDcTimeFactor = 3.0f;
    float gridFrequency = 5.0f, gridQ = 0.7f;
    float lowPassFrequency = 10000.0f, shelfFrequency = 80.0f;
    DCBlocker outputDcBlocker;
    Filter gridFilter, lowPassFilter, shelfFilter;
    OnePoleSection dryOnePole;
};

template <>
inline constexpr bool holdsOnlyValues<Tube> = valuesOnly<float, int, KneeShaper, DCBlocker, Filter, OnePoleSection>;

// The stereo loop with the step inlined (defined with processSample).
template <>
void StereoProcessor<Tube>::processChannels (float* left, float* right, size_t numSamples) noexcept;

// Runs stages 0 .. stagesInUse - 1 in order on the block; none when the count is below 1 or above the
// stages built.
template <typename StageType>
void runStages (const juce::OwnedArray<StageType>& stages, int stagesInUse, const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (stagesInUse < 1 || stagesInUse > stages.size())
        return;

    for (int i = 0; i < stagesInUse; ++i)
        stages.getUnchecked (i)->process (block);
}

// N stereo tube stages run in order at the oversampled rate of the host (N >= 0: with no stage the cascade only
// resamples and fades). Owners walk `stages` to set parameters on both tubes of each stage, choose how many run
// through `stagesInUse` (all of them at first) and pick the factor through the host.
template <typename StageType>
class StereoProcessorCascadeOversampled : public OversamplingHost
{
public:
    explicit StereoProcessorCascadeOversampled (int stageCount);

    // [audio thread] Replaces the block with its processed version (channels 0 and 1).
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    int getStageCount() const noexcept { return stageCount; }

    const int stageCount;
    int stagesInUse;
    juce::OwnedArray<StageType> stages;
};

// N stereo tube stages at the owner's rate, without oversampling: an owner that oversamples a whole chain
// runs them inside it. Eight stages by default, all in use.
template <typename StageType>
class StereoProcessorCascade
{
public:
    explicit StereoProcessorCascade (int stageCount = 8);

    // Prepares both blocks of every stage, in use or not. [audio thread or while not processing]
    void prepare (float sampleRate);

    // [audio thread] Stages 0 .. stagesInUse - 1 in order, in place.
    void process (const juce::dsp::AudioBlock<float>& block) noexcept { runStages (stages, stagesInUse, block); }

    int stagesInUse;
    juce::OwnedArray<StageType> stages;
};

extern template class StereoProcessorCascadeOversampled<StereoProcessor<Tube>>;
extern template class StereoProcessorCascade<StereoProcessor<Tube>>;
using TubeCascade = StereoProcessorCascadeOversampled<StereoProcessor<Tube>>;
using PlainTubeCascade = StereoProcessorCascade<StereoProcessor<Tube>>;
} // namespace ModellingDSP::BrastokDSP
