#pragma once

// The single-sample block interface, the stereo wrapper and the simple blocks that many others
// reuse (one-pole low-pass and high-pass, DC blocker, half-wave gain, tilt tone control): declarations and
// state. The sample steps are in dsp/SimpleBlockSteps.h and the stereo loops in dsp/PairRuns.h, included by
// the sources that run them, so that changing a step rebuilds those sources only.

#include "dsp/JuceIncludes.h"
#include "dsp/LinearRamp.h"
#include "dsp/OnePoleCoefficients.h"
#include "dsp/OnePoleSection.h"
#include "dsp/ValueState.h"

#include <concepts>
#include <cstring>
#include <new>
#include <type_traits>

namespace ModellingDSP::BrastokDSP
{
// A block prepared for a sample rate that takes one float sample and returns one, tuned through numbered
// parameters. A freshly constructed block carries its 44100 Hz values, so it is usable before `prepare`.
// [audio thread] for prepare/processSample/setParameter: blocks take no locks; owners call them in turn.
class SingleSampleProcess
{
public:
    virtual ~SingleSampleProcess() = default;

    // Stores the rate (Hz) and recomputes the coefficients; whether state is cleared is each block's rule.
    virtual void prepare (float sampleRate) = 0;

    virtual float processSample (float sample) = 0;

    // A parameter by its number: for callers that hold a number rather than a name (tables of numbers, loops
    // over a block's parameters). Code that names a parameter calls the block's own setParameter, which takes
    // only that block's names (TubeParam for Tube, ...).
    virtual void setNumberedParameter (int index, float value) = 0;

    // Parameter by name; blocks that answer to no name keep this version, which does nothing.
    virtual void setParameter (const juce::String& name, float value) { juce::ignoreUnused (name, value); }

    // A bare number is refused (0 would otherwise pass as a null name): name the parameter through the
    // block's own setParameter, or call setNumberedParameter.
    void setParameter (int index, float value) = delete;

    // The stored value of a numbered parameter (0 for an index the block does not store), so that owners and
    // tests can read a setting back. NamedParameters adds getParameter by a block's own names.
    virtual float getNumberedParameter (int index) const { juce::ignoreUnused (index); return 0.0f; }

    // No values of its own: blocks that compare as values compare their own fields.
    bool operator== (const SingleSampleProcess&) const noexcept { return true; }
};

// The base of a block whose parameters are the scoped enum Name (TubeParam for Tube, ...): its setParameter
// and getParameter take only those names, and reach the block's numbered ones.
template <typename Name>
class NamedParameters : public SingleSampleProcess
{
public:
    using Parameter = Name;
    using SingleSampleProcess::setParameter;
    void setParameter (Name index, float value) { setNumberedParameter (static_cast<int> (index), value); }
    float getParameter (Name index) const { return getNumberedParameter (static_cast<int> (index)); }
};

// Two blocks of one type run over a stereo block: element 0 serves channel 0, the last element channel 1.
// The array is public: owners prepare the blocks and set their parameters by walking it.
// A block type may specialise the constructor (Filter and OneKnobGate do, in their own headers).
template <typename T>
class StereoProcessor
{
public:
    StereoProcessor()
    {
        processors.add (new T());
        processors.add (new T());
    }

    ~StereoProcessor()
    {
        for (int i = processors.size(); --i >= 0;)
            processors.remove (i);
    }

    StereoProcessor (const StereoProcessor&) = delete;
    StereoProcessor& operator= (const StereoProcessor&) = delete;

    // Prepares both blocks with the rate (Hz). [audio thread or while not processing]
    void prepare (float sampleRate)
    {
        for (auto* p : processors)
            p->prepare (sampleRate);
    }

    // Sets a parameter on both blocks, by the block type's name for it (TubeParam for Tube, ...).
    template <typename Index>
    void setParameter (Index index, float value)
    {
        for (auto* p : processors)
            p->setParameter (index, value);
    }

    // Sets a parameter on both blocks by its number (SingleSampleProcess::setNumberedParameter).
    void setNumberedParameter (int index, float value)
    {
        for (auto* p : processors)
            p->setNumberedParameter (index, value);
    }

    // Processes the block in place, the two channels interleaved sample by sample. A mono block runs only
    // element 0; channels from index 2 on are left untouched. [audio thread]
    void process (const juce::dsp::AudioBlock<float>& block) noexcept
    {
        const auto numSamples = block.getNumSamples();
        const auto numChannels = block.getNumChannels();

        if (processors.isEmpty() || numChannels == 0 || numSamples == 0)
            return;

        processChannels (block.getChannelPointer (0), numChannels >= 2 ? block.getChannelPointer (1) : nullptr, numSamples);
    }

    // The sample loop of process: left through element 0, right (when not null) through the last element.
    // Defined in dsp/PairRuns.h, which the sources that run it include. Block types whose processSample lives
    // in their own .cpp specialise this there (declared in their header), so that the loop inlines the step
    // instead of calling it twice per sample. [audio thread]
    inline void processChannels (float* left, float* right, size_t numSamples) noexcept;

    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
    {
        process (context.getOutputBlock());
    }

    T& operator[] (int index) const noexcept { return *processors.getUnchecked (index); }

    juce::OwnedArray<T> processors;
};

// OnePoleLP's parameters (its setParameter and getParameter take only these names).
enum class OnePoleParam : int
{
    cutoff = 0
};

// One-pole low-pass with the constant 3 x fs in place of the usual 2 x fs (its corner lies below the nominal
// cutoff; DC gain exactly 1). Parameter 0: cutoff in Hz, used up to 20000.
class OnePoleLP : public NamedParameters<OnePoleParam>
{
public:
    void prepare (float sampleRate) override;
    inline float processSample (float x) override;
    void setNumberedParameter (int index, float value) override;
    float getNumberedParameter (int index) const override;

    float getCutoff() const noexcept { return section.cutoff; }
    // Empties the filter's memory (prepare keeps it).
    void clear() noexcept { section.clear(); }
    float getA() const noexcept { return section.a; }
    float getB() const noexcept { return section.b; }
    // The memory, for owners that run several filters' steps as lanes of one vector step.
    float getState() const noexcept { return section.state; }
    void setState (float s) noexcept { section.output = section.state = s; }

protected:
    inline auto lowPass (float x) noexcept;

    float frequency = 20.0f;
    // 44100 Hz defaults of an 81 Hz cutoff (the first prepare or parameter change designs the stored 20 Hz).
    OnePoleSection section { .cutoff = 81.0f,
                             .w = 508.938f,
                             .inv = onePoleCoefficients (508.938f, 44100.0f).inv,
                             .a = onePoleCoefficients (508.938f, 44100.0f).a,
                             .b = onePoleCoefficients (508.938f, 44100.0f).b,
                             .sampleRate = 44100.0f };
};

template <>
inline constexpr bool holdsOnlyValues<OnePoleLP> = valuesOnly<float, OnePoleSection>;

// The same low-pass step; returns the input minus the low band.
class OnePoleHP final : public OnePoleLP
{
public:
    ~OnePoleHP() override; // out of line: the class's virtual table lives in SingleSampleProcess.cpp
    inline float processSample (float x) override;
};

template <>
inline constexpr bool holdsOnlyValues<OnePoleHP> = valuesOnly<OnePoleLP>;

// DCBlocker's parameters (its setParameter and getParameter take only these names).
enum class DCBlockerParam : int
{
    timeFactor = 0
};

// DC blocker y = x - x1 + R y1 in double, R from a time factor (parameter 0): v = fs / 1000 x factor x
// 4.535147... samples (200 x factor at 44100 Hz), R = (v - 1) / v. prepare clears the state.
class DCBlocker final : public NamedParameters<DCBlockerParam>
{
public:
    void prepare (float sampleRate) override;
    inline float processSample (float x) override;

    // processSample over n samples in place, the state in registers. [audio thread]
    inline auto process (float* data, int n) noexcept;

    // process on two blockers in one loop, so that their recurrences overlap. [audio thread]
    static inline auto processPair (DCBlocker& first, float* a, DCBlocker& second, float* b, int n) noexcept;

    // processPair run four samples ahead (dsp/simd/RecursionsAhead.h): within rounding of it, not to the bit;
    // processPair itself on the plain path. [audio thread]
    static void processPairAhead (DCBlocker& first, float* a, DCBlocker& second, float* b, int n) noexcept;

    // processPairAhead on this blocker alone. [audio thread]
    void processAhead (float* data, int n) noexcept;
    void setNumberedParameter (int index, float value) override;
    float getNumberedParameter (int index) const override;

    double getR() const noexcept { return R; }

private:
    double sampleRate = 44100.0;
    double timeFactor = 3.0;
    double R = (double) 0.995f; // a time factor of 1 at 44100 Hz until the first prepare
    double x1 = 0.0, y1 = 0.0;
};

template <>
inline constexpr bool holdsOnlyValues<DCBlocker> = valuesOnly<double>;

// PostBias's parameters (its setParameter and getParameter take only these names).
enum class PostBiasParam : int
{
    gain = 0
};

// Half-wave gain: positive samples are multiplied by the gain (parameter 0, linear), others pass unchanged.
class PostBias : public NamedParameters<PostBiasParam>
{
public:
    void prepare (float) override;
    inline float processSample (float x) override;
    void setNumberedParameter (int index, float value) override;
    float getNumberedParameter (int index) const override { return index == static_cast<int> (PostBiasParam::gain) ? gain : 0.0f; }

private:
    float gain = 0.0f;
};

// SimpleToneControl's parameters (its setParameter and getParameter take only these names).
enum class ToneControlParam : int
{
    tone = 0
};

// Tilt tone control around a fixed 600 Hz one-pole: tone 0 gives twice the low band, 0.5 the input exactly,
// 1 twice the high band. Parameter 0 (tone, 0..1) ramps over floor(0.02 x fs) samples.
class SimpleToneControl : public NamedParameters<ToneControlParam>
{
public:
    SimpleToneControl();

    void prepare (float sampleRate) override;
    float processSample (float x) override;
    void setNumberedParameter (int index, float value) override;
    float getNumberedParameter (int index) const override;

    // processSample over n samples in place. [audio thread]
    void process (float* data, int n) noexcept;

    const LinearRamp& getToneRamp() const noexcept { return tone; }
    // Empties the filter's memory (prepare keeps it).
    void clear() noexcept { output = state = 0.0f; }
    // The coefficients and memory, for owners that run several controls' steps as lanes of one vector step.
    float getA() const noexcept { return a; }
    float getB() const noexcept { return b; }
    float getState() const noexcept { return state; }
    void setState (float s) noexcept { output = state = s; }

private:
    float frequency = 600.0f;
    float w = 3769.9114f;
    float inv = onePoleCoefficients (3769.9114f, 44100.0f).inv;
    float a = onePoleCoefficients (3769.9114f, 44100.0f).a;
    float b = onePoleCoefficients (3769.9114f, 44100.0f).b;
    float sampleRate = 44100.0f;
    float output = 0.0f, state = 0.0f;
    LinearRamp tone;
};
} // namespace ModellingDSP::BrastokDSP
