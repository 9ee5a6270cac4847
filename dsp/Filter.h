#pragma once

// The general-purpose filter block (its sections and designers are in dsp/BiquadSections.h): its interface
// and state. The sample step is in dsp/FilterStep.h, the block loops in Filter.cpp.
// Every realisation keeps its coefficients in fixed storage and redesigns without allocating, so a filter
// may be redesigned on the audio thread (also per sample during a gain glide).

#include "dsp/BiquadSections.h"
#include "dsp/SingleSampleProcess.h"

#include <array>
#include <type_traits>
#include <utility>

namespace ModellingDSP::BrastokDSP
{
// Filter's parameter numbers (setParameter, getParameter).
namespace FilterParam
{
enum : int
{
    frequency = 0, q = 1, type = 2, gain = 3
};
}

// The general-purpose filter block of 14 types (parameter 2):
//  0 low-pass, 1 high-pass, 3 band-pass, 4 notch, 6 peak, 8 high shelf (the framework's IIR forms);
//  2 band-pass (peak gain q), 5 all-pass, 7 and 12 low shelf, 13 high shelf (cookbook direct form);
//  9 low-pass, 10 high-pass, 11 band-pass (state variable).
// Parameters: 0 frequency (Hz), 1 q, 2 type (truncated toward zero), 3 gain (dB). With smooth gain set,
// gain changes ramp over 8820 samples and the filter is redesigned on every ramp step.
class Filter final : public SingleSampleProcess
{
public:
    void prepare (float sampleRate) override;

    float processSample (float x) override;

    // processSample, inline for owners that run it inside their own sample loops: defined in
    // dsp/FilterStep.h, which only those owners' sources include.
    inline float step (float x) noexcept;

    // processSample over n samples from in to out (which may be in): the realisation is chosen once and its
    // state kept in registers; a running gain ramp still steps (and redesigns) sample by sample.
    // [audio thread]
    void process (const float* in, float* out, int n) noexcept;

    void setParameter (int index, float value) override;
    void setParameter (const juce::String& name, float value) override;
    float getParameter (int index) const override;

    // Designs the realisation of the type, in place, keeping every state. Frequency limited to 0.45 x rate.
    void updateCoefficients (int type, double frequency, double sampleRate, double q, double gainDb) noexcept;

    void setSmoothGain (bool shouldSmooth) noexcept { smoothGain = shouldSmooth; }
    bool getSmoothGain() const noexcept { return smoothGain; }
    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    bool isEnabled() const noexcept { return enabled; }

    // Clears every realisation's state (for owners that restart).
    void reset() noexcept;

    float getSampleRate() const noexcept { return sampleRate; }
    const LinearRamp& getGainRamp() const noexcept { return gainRamp; }
    const TransposedBiquad& getIIRSection() const noexcept { return iir; }
    const StateVariableSection& getStateVariableSection() const noexcept { return svf; }
    const BiquadSection& getDirectFormSection() const noexcept { return directForm; }

    // True while a step would give out its input to the bit and keep its state: the framework's form with
    // b0 = 1, b1 = a1, b2 = a2 (a peak or shelf at 0 dB) and an empty state (b1 x - a1 x = 0), not ramping.
    // Owners may then leave the filter out.
    bool passesUnchanged() const noexcept
    {
        return getRealisation() == 2 && ! gainRamp.isRamping() && iir.b0 == 1.0 && iir.b1 == iir.a1 && iir.b2 == iir.a2
            && iir.s1 == 0.0 && iir.s2 == 0.0;
    }

    // Read only by the filter bank.
    bool enabled = true;

    // process on two filters (a: inA to outA, b: inB to outB) in one loop, so that their recurrences overlap;
    // one after the other while either ramps or when their realisations differ. [audio thread]
    static void processPair (Filter& a, Filter& b, const float* inA, float* outA, const float* inB, float* outB, int n) noexcept;

    // processPair with each realisation's recursion run four samples ahead (RecursionsAhead.h): the outputs
    // agree with processPair's to within rounding, not to the bit. A filter that ramps runs its plain step.
    // [audio thread]
    static void processPairAhead (Filter& a, Filter& b, const float* inA, float* outA, const float* inB, float* outB, int n) noexcept;

    // processPairAhead on one filter. [audio thread]
    static void processAhead (Filter& a, const float* in, float* out, int n) noexcept;

    // Two pairs in series (a then c on the first channel, b then d on the second) in one loop where both pairs
    // run packed, so that their recursions overlap. Between the two the signal is rounded to float, as it is
    // between two passes: every output is that of processPair on a and b, then on c and d, to the bit.
    static void processPairsInSeries (Filter& a, Filter& b, Filter& c, Filter& d, const float* inA, const float* inB,
                                      float* outA, float* outB, int n) noexcept;

    // Two pairs on the same two inputs (a and c read the left, b and d the right), in one loop where both
    // pairs run packed, so that their recursions overlap; every output is processPair's to the bit.
    static void processTwoPairs (Filter& a, Filter& b, Filter& c, Filter& d, const float* inLeft, const float* inRight,
                                 float* outA, float* outB, float* outC, float* outD, int n) noexcept;

    // Five pairs in one loop where all of them run packed in one realisation: pairs 0, 1 and 2 on the two
    // inputs, pairs 3 and 4 on pair 2's outputs (rounded to float on the way, as between two passes), so that
    // all five recursions overlap. a[k] runs the left input into outLeft[k], b[k] the right into outRight[k];
    // the outputs must not be the inputs. Every output is processPair's to the bit (where the pairs cannot run
    // together, that is what runs). [audio thread]
    static void processThreePairsThenTwo (Filter* const* a, Filter* const* b, const float* inLeft, const float* inRight,
                                          float* const* outLeft, float* const* outRight, int n) noexcept;

    // Up to maxSeries pairs in series over a stereo block in place: left through a[0], a[1], ..., right
    // through b[0], b[1], ... . Every stage's output is rounded to float before the next, as when the pairs
    // run one after the other, so the outputs are those of processPair in turn to the bit; with every stage
    // in the framework's form and none ramping the stages run in one loop, where their recursions overlap.
    // [audio thread]
    static constexpr int maxSeries = 4;
    static void processPairsInSeries (Filter* const* a, Filter* const* b, int count, float* left, float* right, int n) noexcept;

private:
    // 0 the direct form, 1 the state-variable section, 2 the framework's form (as processSample chooses).
    int getRealisation() const noexcept
    {
        switch (type)
        {
            case 2: case 5: case 7: case 12: case 13: return 0;
            case 9: case 10: case 11: return 1;
            default: return 2;
        }
    }

    // count (1 or 2) filters of one realisation, none ramping, on the AVX2 recursions.
    static void runAheadAvx2 (Filter* const* f, const float* const* in, float* const* out, int count, int n) noexcept;

    // Calls f with the two filters' sections of one realisation.
    template <typename F>
    static void withSections (Filter& a, Filter& b, int realisation, F&& f) noexcept;

    // Calls f with the sections of a and b, then of c and d, when none ramps and each pair shares one
    // realisation (so both pairs can run packed); false when they cannot.
    template <typename F>
    static bool withFourSections (Filter& a, Filter& b, Filter& c, Filter& d, F&& f) noexcept;

    template <typename Section>
    static Section& sectionOf (Filter& f) noexcept;

    template <typename Section>
    static void runSection (Section& section, const float* in, float* out, int i, int n) noexcept;

    template <typename Section>
    static void runSections (Section& a, Section& b, const float* inA, float* outA, const float* inB, float* outB, int n) noexcept;

    // One step of the gain ramp; with smooth gain every step redesigns, the last one on the target itself.
    void advanceGainRamp() noexcept;

    LinearRamp gainRamp;
    bool smoothGain = false;
    float frequency = 20.0f;
    float q = 0.7f;
    int type = 0;
    float gain = 0.0f;
    float sampleRate = 44100.0f;
    TransposedBiquad iir;
    StateVariableSection svf;
    BiquadSection directForm { 0.0, 0.0, 0.0, 0.0, 0.0 }; // silent until designed
};

template <>
inline constexpr bool holdsOnlyValues<Filter> =
    valuesOnly<LinearRamp, bool, float, int, TransposedBiquad, StateVariableSection, BiquadSection>;


// StereoProcessor<Filter>: two filters with their defaults, each prepared at 44100 Hz.
template <>
StereoProcessor<Filter>::StereoProcessor();

// Its sample loop runs in Filter.cpp, where the filter's step inlines.
template <>
void StereoProcessor<Filter>::processChannels (float* left, float* right, size_t numSamples) noexcept;
} // namespace ModellingDSP::BrastokDSP
