#pragma once

// The general-purpose filter block, the cookbook biquad designer and the matched biquad.
// Every realisation keeps its coefficients in fixed storage and redesigns without allocating, so a filter
// may be redesigned on the audio thread (also per sample during a gain glide).

#include "dsp/SingleSampleProcess.h"
#include "dsp/BiquadStep.h"

#include <array>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
 #include "dsp/RecursionsAhead.h"
 #include <emmintrin.h>
#endif

namespace ModellingDSP::BrastokDSP
{
// Highest frequency (as a fraction of the rate) any designer here uses: requests above it are limited, so
// a design at a low host rate stays a valid filter instead of folding past Nyquist.
inline constexpr double maxDesignFrequencyRatio = 0.45;
// Lowest frequency (Hz) and Q the designers use; zero or negative values would divide by zero.
inline constexpr double minDesignFrequency = 0.01;
inline constexpr double minDesignQ = 0.001;

// Frequency (Hz) limited to minDesignFrequency .. 0.45 x rate.
double limitDesignFrequency (double frequency, double sampleRate) noexcept;

// Direct-form I biquad section in double: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2, coefficients divided
// by a0. A new section is the identity.
struct BiquadSection
{
    bool operator== (const BiquadSection&) const = default;

    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double y1 = 0.0, y2 = 0.0, x1 = 0.0, x2 = 0.0;

    float processSample (float sample) noexcept { return (float) process ((double) sample); }

    // The same step with the sample in double, for owners that chain sections without rounding to float.
    double process (double x) noexcept { return directFormStep (*this, x); }

    void setCoefficients (double nb0, double nb1, double nb2, double na0, double na1, double na2) noexcept;
    void reset() noexcept { y1 = y2 = x1 = x2 = 0.0; }
};

// The second-order section of juce::dsp::IIR::Filter<double> (transposed direct form II, the same
// arithmetic), with its coefficients in place of the framework's reference-counted coefficient object.
// A new section is the framework's unity pass-through.
struct TransposedBiquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    double processSample (double x) noexcept
    {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    // Coefficients as {b0, b1, b2, a0, a1, a2}, divided by a0 (a zero a0 gives zeros, as the framework).
    void setCoefficients (const std::array<double, 6>& c) noexcept;
    void reset() noexcept { s1 = s2 = 0.0; }
};

// Trapezoidal state-variable section (types 9, 10, 11 of Filter).
struct StateVariableSection
{
    bool operator== (const StateVariableSection&) const = default;

    double sampleRate = 44100.0;
    double cutoff = 3.0; // stored at construction only; nothing updates it
    double Q = 0.7;
    double pi = (double) juce::MathConstants<float>::pi;
    double g = 0.0, k = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0, m0 = 0.0, m1 = 0.0, m2 = 1.0;
    double ic1eq = 0.0, ic2eq = 0.0;

    // The low, high and band outputs of the same section.
    enum Mode { lowPass, highPass, bandPass };

    StateVariableSection() { design (lowPass, cutoff, Q, sampleRate); }

    // g = tan (pi f / fs) with the float value of pi, k = 1 / q; the state is kept.
    void design (Mode mode, double frequency, double q, double rate) noexcept;

    double processSample (double x) noexcept
    {
        const double h = x - ic2eq;
        const double band = a1 * ic1eq + a2 * h;
        const double low = ic2eq + a2 * ic1eq + a3 * h;
        ic1eq = 2.0 * band - ic1eq;
        ic2eq = 2.0 * low - ic2eq;
        return m0 * x + m1 * band + m2 * low;
    }

    void reset() noexcept { ic1eq = ic2eq = 0.0; }
};

// Writes the cookbook coefficients (divided by a0) of the type into the section, leaving its state alone.
// Types: 0 low-pass, 1 high-pass, 2 band-pass (peak gain q), 3 band-pass (0 dB peak), 4 notch, 5 all-pass,
// 6 peak, 7 low shelf, 8 high shelf. Any other type writes the identity. Frequency in Hz (limited to
// 0.45 x rate), gain in dB.
void designBiquad (BiquadSection& section, int type, double frequency, double sampleRate, double q, double gainDb) noexcept;

// Biquad with prewarped bandwidth, matched peaking (Vicanek) and an optional gain-dependent Q. Plain record;
// owners set the proportional-Q fields directly and store the sample rate after a design.
struct MatchedBiquad : BiquadSection
{
    double frequency = 1000.0;
    double q = 0.7;
    int type = 0;
    double gain = 0.0; // dB
    double sampleRate = 44100.0;
    double qScale = 1.0;
    double gainForFullQ = 12.0; // dB
    double qMaximum = 0.7;
    double qCentre = 0.6;
    double qMinimum = 0.5;
    bool proportional = false;

    // The proportional-Q range: start, end and skew (the mapping p^(1 / skew)).
    struct QRange
    {
        double start = 0.0, end = 1.0, skew = 1.0;
    } qRange;

    // alpha, a0, a1, a2, b0, b1, b2 (unnormalised), then the six intermediates of the matched peaking design.
    std::array<double, 13> scratch { 0.0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 };

    // The Q the last design used (after the proportional mapping).
    double designedQ = 0.7;
};

// Designs the record for the type (0 to 8 as designBiquad; 6 is the matched peaking design); other types
// leave its coefficients as they were. Frequency in Hz (limited to 0.45 x rate), gain in dB.
void designMatchedBiquad (MatchedBiquad& record, int type, double frequency, double sampleRate, double q, double gainDb) noexcept;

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

    // Inline: owners run it inside their own sample loops.
    float processSample (float x) override
    {
        if (gainRamp.isRamping())
            advanceGainRamp();

        switch (getRealisation())
        {
            case 0: return directForm.processSample (x);
            case 1: return (float) svf.processSample (x);
            default: return (float) iir.processSample (x);
        }
    }

    // processSample over n samples from in to out (which may be in): the realisation is chosen once and its
    // state kept in registers; a running gain ramp still steps (and redesigns) sample by sample.
    // [audio thread]
    void process (const float* in, float* out, int n) noexcept
    {
        int i = 0;
        for (; i < n && gainRamp.isRamping(); ++i)
            out[i] = processSample (in[i]);

        switch (getRealisation())
        {
            case 0: runSection (directForm, in, out, i, n); break;
            case 1: runSection (svf, in, out, i, n); break;
            default: runSection (iir, in, out, i, n); break;
        }
    }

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
    static void processPair (Filter& a, Filter& b, const float* inA, float* outA, const float* inB, float* outB, int n) noexcept
    {
        const int realisation = a.getRealisation();
        if (a.gainRamp.isRamping() || b.gainRamp.isRamping() || realisation != b.getRealisation())
        {
            a.process (inA, outA, n);
            b.process (inB, outB, n);
            return;
        }

        withSections (a, b, realisation, [&] (auto& first, auto& second) { runSections (first, second, inA, outA, inB, outB, n); });
    }

    // processPair with each realisation's recursion run four samples ahead (RecursionsAhead.h): the outputs
    // agree with processPair's to within rounding, not to the bit. A filter that ramps runs its plain step.
    // [audio thread]
    static void processPairAhead (Filter& a, Filter& b, const float* inA, float* outA, const float* inB, float* outB, int n) noexcept
    {
#if defined(__SSE2__)
        const int realisation = a.getRealisation();
        const bool together = realisation == b.getRealisation() && ! a.gainRamp.isRamping() && ! b.gainRamp.isRamping();
 #if defined(__x86_64__)
        if (ahead::avx2Available)
        {
            if (! together)
            {
                processAhead (a, inA, outA, n);
                processAhead (b, inB, outB, n);
                return;
            }
            Filter* filters[] = { &a, &b };
            const float* in[] = { inA, inB };
            float* out[] = { outA, outB };
            runAheadAvx2 (filters, in, out, 2, n);
            return;
        }
 #endif
        if (together)
        {
            if (realisation == 0)
                ahead::runDirectFormPair (directFormOf (a.directForm), inA, outA, directFormOf (b.directForm), inB, outB, n);
            else if (realisation == 1)
                ahead::runStateSpacePair (stateSpaceOf (a.svf), a.svf.ic1eq, a.svf.ic2eq, inA, outA,
                                          stateSpaceOf (b.svf), b.svf.ic1eq, b.svf.ic2eq, inB, outB, n);
            else
                ahead::runStateSpacePair (stateSpaceOf (a.iir), a.iir.s1, a.iir.s2, inA, outA,
                                          stateSpaceOf (b.iir), b.iir.s1, b.iir.s2, inB, outB, n);
            return;
        }
#endif
        processPair (a, b, inA, outA, inB, outB, n);
    }

    // processPairAhead on one filter. [audio thread]
    static void processAhead (Filter& a, const float* in, float* out, int n) noexcept
    {
        if (a.gainRamp.isRamping())
            return a.process (in, out, n);
#if defined(__x86_64__)
        if (ahead::avx2Available)
        {
            Filter* filters[] = { &a };
            runAheadAvx2 (filters, &in, &out, 1, n);
            return;
        }
#endif
        runBesideCopy (a, in, out, n, [] (Filter& f, Filter& copy, const float* x, float* y, float* spare, int m)
        {
            processPairAhead (f, copy, x, y, x, spare, m);
        });
    }

    // Two pairs in series (a then c on the first channel, b then d on the second) in one loop where both pairs
    // run packed, so that their recursions overlap. Between the two the signal is rounded to float, as it is
    // between two passes: every output is that of processPair on a and b, then on c and d, to the bit.
    static void processPairsInSeries (Filter& a, Filter& b, Filter& c, Filter& d, const float* inA, const float* inB,
                                      float* outA, float* outB, int n) noexcept
    {
#if defined(__SSE2__)
        if (withFourSections (a, b, c, d, [&] (auto& sa, auto& sb, auto& sc, auto& sd) {
                runSeriesPacked (sa, sb, sc, sd, inA, inB, outA, outB, n);
            }))
            return;
#endif
        processPair (a, b, inA, outA, inB, outB, n);
        processPair (c, d, outA, outA, outB, outB, n);
    }

    // Two pairs on the same two inputs (a and c read the left, b and d the right), in one loop where both
    // pairs run packed, so that their recursions overlap; every output is processPair's to the bit.
    static void processTwoPairs (Filter& a, Filter& b, Filter& c, Filter& d, const float* inLeft, const float* inRight,
                                 float* outA, float* outB, float* outC, float* outD, int n) noexcept
    {
#if defined(__SSE2__)
        if (withFourSections (a, b, c, d, [&] (auto& sa, auto& sb, auto& sc, auto& sd) {
                runTwoPacked (sa, sb, sc, sd, inLeft, inRight, outA, outB, outC, outD, n);
            }))
            return;
#endif
        processPair (a, b, inLeft, outA, inRight, outB, n);
        processPair (c, d, inLeft, outC, inRight, outD, n);
    }

    // Five pairs in one loop where all of them run packed in one realisation: pairs 0, 1 and 2 on the two
    // inputs, pairs 3 and 4 on pair 2's outputs (rounded to float on the way, as between two passes), so that
    // all five recursions overlap. a[k] runs the left input into outLeft[k], b[k] the right into outRight[k];
    // the outputs must not be the inputs. Every output is processPair's to the bit (where the pairs cannot run
    // together, that is what runs). [audio thread]
    static void processThreePairsThenTwo (Filter* const* a, Filter* const* b, const float* inLeft, const float* inRight,
                                          float* const* outLeft, float* const* outRight, int n) noexcept
    {
#if defined(__SSE2__)
        const int realisation = a[0]->getRealisation();
        bool together = true;
        for (int k = 0; k < 5 && together; ++k)
            together = a[k]->getRealisation() == realisation && b[k]->getRealisation() == realisation
                    && ! a[k]->gainRamp.isRamping() && ! b[k]->gainRamp.isRamping();
        if (together)
        {
            switch (realisation)
            {
                case 0: runThreeThenTwo<BiquadSection> (a, b, inLeft, inRight, outLeft, outRight, n); return;
                case 1: runThreeThenTwo<StateVariableSection> (a, b, inLeft, inRight, outLeft, outRight, n); return;
                default: runThreeThenTwo<TransposedBiquad> (a, b, inLeft, inRight, outLeft, outRight, n); return;
            }
        }
#endif
        for (int k = 0; k < 3; ++k)
            processPair (*a[k], *b[k], inLeft, outLeft[k], inRight, outRight[k], n);
        for (int k = 3; k < 5; ++k)
            processPair (*a[k], *b[k], outLeft[2], outLeft[k], outRight[2], outRight[k], n);
    }

    // Up to maxSeries pairs in series over a stereo block in place: left through a[0], a[1], ..., right
    // through b[0], b[1], ... . Every stage's output is rounded to float before the next, as when the pairs
    // run one after the other, so the outputs are those of processPair in turn to the bit; with every stage
    // in the framework's form and none ramping the stages run in one loop, where their recursions overlap.
    // [audio thread]
    static constexpr int maxSeries = 4;
    static void processPairsInSeries (Filter* const* a, Filter* const* b, int count, float* left, float* right, int n) noexcept
    {
#if defined(__SSE2__)
        bool together = count > 0 && count <= maxSeries;
        for (int k = 0; k < count && together; ++k)
            together = a[k]->getRealisation() == 2 && b[k]->getRealisation() == 2 && ! a[k]->gainRamp.isRamping()
                    && ! b[k]->gainRamp.isRamping();
        if (together)
        {
            switch (count)
            {
                case 1: runSeries<1> (a, b, left, right, n); return;
                case 2: runSeries<2> (a, b, left, right, n); return;
                case 3: runSeries<3> (a, b, left, right, n); return;
                default: runSeries<4> (a, b, left, right, n); return;
            }
        }
#endif
        for (int k = 0; k < count; ++k)
            processPair (*a[k], *b[k], left, left, right, right, n);
    }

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

#if defined(__SSE2__)
    // The sections' steps as state-space forms over their own states (ic1eq, ic2eq and s1, s2).
    static ahead::StateSpace2 stateSpaceOf (const StateVariableSection& s) noexcept
    {
        return { 2.0 * s.a1 - 1.0, -2.0 * s.a2, 2.0 * s.a2, 1.0 - 2.0 * s.a3, 2.0 * s.a2, 2.0 * s.a3,
                 s.m1 * s.a1 + s.m2 * s.a2, s.m2 * (1.0 - s.a3) - s.m1 * s.a2, s.m0 + s.m1 * s.a2 + s.m2 * s.a3 };
    }

    static ahead::StateSpace2 stateSpaceOf (const TransposedBiquad& s) noexcept
    {
        return { -s.a1, 1.0, -s.a2, 0.0, s.b1 - s.a1 * s.b0, s.b2 - s.a2 * s.b0, 1.0, 0.0, s.b0 };
    }

    static ahead::DirectForm directFormOf (BiquadSection& s) noexcept
    {
        return { s.b0, s.b1, s.b2, s.a1, s.a2, s.x1, s.x2, s.y1, s.y2 };
    }

 #if defined(__x86_64__)
    // count (1 or 2) filters of one realisation, none ramping, on the AVX2 recursions.
    static void runAheadAvx2 (Filter* const* f, const float* const* in, float* const* out, int count, int n) noexcept
    {
        switch (f[0]->getRealisation())
        {
            case 0:
            {
                const ahead::DirectForm forms[] = { directFormOf (f[0]->directForm), directFormOf (f[count - 1]->directForm) };
                ahead::runDirectFormAvx2 (forms, in, out, count, n);
                return;
            }
            case 1:
            {
                const ahead::StateSpace2 sections[] = { stateSpaceOf (f[0]->svf), stateSpaceOf (f[count - 1]->svf) };
                double* s1[] = { &f[0]->svf.ic1eq, &f[count - 1]->svf.ic1eq };
                double* s2[] = { &f[0]->svf.ic2eq, &f[count - 1]->svf.ic2eq };
                ahead::runStateSpaceAvx2 (sections, s1, s2, in, out, count, n);
                return;
            }
            default:
            {
                const ahead::StateSpace2 sections[] = { stateSpaceOf (f[0]->iir), stateSpaceOf (f[count - 1]->iir) };
                double* s1[] = { &f[0]->iir.s1, &f[count - 1]->iir.s1 };
                double* s2[] = { &f[0]->iir.s2, &f[count - 1]->iir.s2 };
                ahead::runStateSpaceAvx2 (sections, s1, s2, in, out, count, n);
                return;
            }
        }
    }
 #endif
#endif

    // Calls f with the two filters' sections of one realisation.
    template <typename F>
    static void withSections (Filter& a, Filter& b, int realisation, F&& f) noexcept
    {
        switch (realisation)
        {
            case 0: f (a.directForm, b.directForm); break;
            case 1: f (a.svf, b.svf); break;
            default: f (a.iir, b.iir); break;
        }
    }

    // Calls f with the sections of a and b, then of c and d, when none ramps and each pair shares one
    // realisation (so both pairs can run packed); false when they cannot.
    template <typename F>
    static bool withFourSections (Filter& a, Filter& b, Filter& c, Filter& d, F&& f) noexcept
    {
        const int first = a.getRealisation(), second = c.getRealisation();
        if (a.gainRamp.isRamping() || b.gainRamp.isRamping() || c.gainRamp.isRamping() || d.gainRamp.isRamping()
            || first != b.getRealisation() || second != d.getRealisation())
            return false;
        withSections (a, b, first, [&] (auto& sa, auto& sb) {
            withSections (c, d, second, [&] (auto& sc, auto& sd) { f (sa, sb, sc, sd); });
        });
        return true;
    }

    template <typename Section>
    static void runSection (Section& section, const float* in, float* out, int i, int n) noexcept
    {
        auto s = section;
        for (; i < n; ++i)
            out[i] = (float) s.processSample (in[i]);
        section = s;
    }

    template <typename Section>
    static void runSections (Section& a, Section& b, const float* inA, float* outA, const float* inB, float* outB, int n) noexcept
    {
#if defined(__SSE2__)
        runPacked (a, b, inA, outA, inB, outB, n);
#else
        auto s = a, t = b;
        for (int i = 0; i < n; ++i)
        {
            outA[i] = (float) s.processSample (inA[i]);
            outB[i] = (float) t.processSample (inB[i]);
        }
        a = s;
        b = t;
#endif
    }

#if defined(__SSE2__)
    // The two sections' steps in the two lanes of SSE2 registers: each lane runs its section's arithmetic in
    // the same order, so the outputs are those of processSample to the bit, with half the instructions.
    static __m128d pack (double a, double b) noexcept { return _mm_set_pd (b, a); }
    static double lane0 (__m128d v) noexcept { return _mm_cvtsd_f64 (v); }
    static double lane1 (__m128d v) noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }

    template <typename Step>
    static void runLanes (const float* inA, float* outA, const float* inB, float* outB, int n, Step&& step) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const __m128d x = _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (inA + i), _mm_load_ss (inB + i)));
            const __m128 y = _mm_cvtpd_ps (step (x));
            _mm_store_ss (outA + i, y);
            _mm_store_ss (outB + i, _mm_shuffle_ps (y, y, 1));
        }
    }

    // A pair of sections held in the two lanes: step runs each lane's own arithmetic in its order, store
    // writes the state back.
    struct IirLanes
    {
        IirLanes (const TransposedBiquad& a, const TransposedBiquad& b) noexcept
            : b0 (pack (a.b0, b.b0)), b1 (pack (a.b1, b.b1)), b2 (pack (a.b2, b.b2)), a1 (pack (a.a1, b.a1)),
              a2 (pack (a.a2, b.a2)), s1 (pack (a.s1, b.s1)), s2 (pack (a.s2, b.s2)) {}

        __m128d step (__m128d x) noexcept
        {
            const __m128d y = _mm_add_pd (_mm_mul_pd (b0, x), s1);
            s1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (b1, x), _mm_mul_pd (a1, y)), s2);
            s2 = _mm_sub_pd (_mm_mul_pd (b2, x), _mm_mul_pd (a2, y));
            return y;
        }

        void store (TransposedBiquad& a, TransposedBiquad& b) const noexcept
        {
            a.s1 = lane0 (s1), b.s1 = lane1 (s1);
            a.s2 = lane0 (s2), b.s2 = lane1 (s2);
        }

        __m128d b0, b1, b2, a1, a2, s1, s2;
    };

    struct SvfLanes
    {
        SvfLanes (const StateVariableSection& a, const StateVariableSection& b) noexcept
            : a1 (pack (a.a1, b.a1)), a2 (pack (a.a2, b.a2)), a3 (pack (a.a3, b.a3)), m0 (pack (a.m0, b.m0)),
              m1 (pack (a.m1, b.m1)), m2 (pack (a.m2, b.m2)), ic1 (pack (a.ic1eq, b.ic1eq)), ic2 (pack (a.ic2eq, b.ic2eq)) {}

        __m128d step (__m128d x) noexcept
        {
            const __m128d two = _mm_set1_pd (2.0);
            const __m128d h = _mm_sub_pd (x, ic2);
            const __m128d band = _mm_add_pd (_mm_mul_pd (a1, ic1), _mm_mul_pd (a2, h));
            const __m128d low = _mm_add_pd (_mm_add_pd (ic2, _mm_mul_pd (a2, ic1)), _mm_mul_pd (a3, h));
            ic1 = _mm_sub_pd (_mm_mul_pd (two, band), ic1);
            ic2 = _mm_sub_pd (_mm_mul_pd (two, low), ic2);
            return _mm_add_pd (_mm_add_pd (_mm_mul_pd (m0, x), _mm_mul_pd (m1, band)), _mm_mul_pd (m2, low));
        }

        void store (StateVariableSection& a, StateVariableSection& b) const noexcept
        {
            a.ic1eq = lane0 (ic1), b.ic1eq = lane1 (ic1);
            a.ic2eq = lane0 (ic2), b.ic2eq = lane1 (ic2);
        }

        __m128d a1, a2, a3, m0, m1, m2, ic1, ic2;
    };

    struct DirectLanes
    {
        DirectLanes (const BiquadSection& a, const BiquadSection& b) noexcept
            : b0 (pack (a.b0, b.b0)), b1 (pack (a.b1, b.b1)), b2 (pack (a.b2, b.b2)), a1 (pack (a.a1, b.a1)),
              a2 (pack (a.a2, b.a2)), x1 (pack (a.x1, b.x1)), x2 (pack (a.x2, b.x2)), y1 (pack (a.y1, b.y1)), y2 (pack (a.y2, b.y2)) {}

        __m128d step (__m128d x) noexcept
        {
            const __m128d y = _mm_sub_pd (_mm_sub_pd (_mm_add_pd (_mm_add_pd (_mm_mul_pd (b0, x), _mm_mul_pd (b1, x1)), _mm_mul_pd (b2, x2)),
                                                     _mm_mul_pd (a1, y1)), _mm_mul_pd (a2, y2));
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            return y;
        }

        void store (BiquadSection& a, BiquadSection& b) const noexcept
        {
            a.x1 = lane0 (x1), b.x1 = lane1 (x1), a.x2 = lane0 (x2), b.x2 = lane1 (x2);
            a.y1 = lane0 (y1), b.y1 = lane1 (y1), a.y2 = lane0 (y2), b.y2 = lane1 (y2);
        }

        __m128d b0, b1, b2, a1, a2, x1, x2, y1, y2;
    };

    static IirLanes lanesOf (TransposedBiquad*);
    static SvfLanes lanesOf (StateVariableSection*);
    static DirectLanes lanesOf (BiquadSection*);
    template <typename Section>
    using Lanes = decltype (lanesOf (static_cast<Section*> (nullptr)));

    template <typename Section>
    static void runPacked (Section& a, Section& b, const float* inA, float* outA, const float* inB, float* outB, int n) noexcept
    {
        Lanes<Section> lanes (a, b);
        runLanes (inA, outA, inB, outB, n, [&] (__m128d x) { return lanes.step (x); });
        lanes.store (a, b);
    }

    // Two pairs on the same two inputs in one loop: their recursions are independent, so they overlap.
    template <typename First, typename Second>
    static void runTwoPacked (First& a, First& b, Second& c, Second& d, const float* inA, const float* inB, float* outA,
                              float* outB, float* outC, float* outD, int n) noexcept
    {
        Lanes<First> first (a, b);
        Lanes<Second> second (c, d);
        for (int i = 0; i < n; ++i)
        {
            const __m128d x = _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (inA + i), _mm_load_ss (inB + i)));
            const __m128 y = _mm_cvtpd_ps (first.step (x));
            const __m128 z = _mm_cvtpd_ps (second.step (x));
            _mm_store_ss (outA + i, y);
            _mm_store_ss (outB + i, _mm_shuffle_ps (y, y, 1));
            _mm_store_ss (outC + i, z);
            _mm_store_ss (outD + i, _mm_shuffle_ps (z, z, 1));
        }
        first.store (a, b);
        second.store (c, d);
    }

    template <int N>
    static void runSeries (Filter* const* a, Filter* const* b, float* left, float* right, int n) noexcept
    {
        auto lanes = [&]<size_t... K> (std::index_sequence<K...>) {
            return std::array<IirLanes, N> { IirLanes (a[K]->iir, b[K]->iir)... };
        }(std::make_index_sequence<N> {});
        for (int i = 0; i < n; ++i)
        {
            __m128 x = _mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i));
            for (int k = 0; k < N; ++k)
                x = _mm_cvtpd_ps (lanes[k].step (_mm_cvtps_pd (x)));
            _mm_store_ss (left + i, x);
            _mm_store_ss (right + i, _mm_shuffle_ps (x, x, 1));
        }
        for (int k = 0; k < N; ++k)
            lanes[k].store (a[k]->iir, b[k]->iir);
    }

    template <typename Section>
    static Section& sectionOf (Filter& f) noexcept
    {
        if constexpr (std::is_same_v<Section, BiquadSection>)
            return f.directForm;
        else if constexpr (std::is_same_v<Section, StateVariableSection>)
            return f.svf;
        else
            return f.iir;
    }

    template <typename Section>
    static void runThreeThenTwo (Filter* const* a, Filter* const* b, const float* inLeft, const float* inRight,
                                 float* const* outLeft, float* const* outRight, int n) noexcept
    {
        const auto lanesAt = [&] (int k) { return Lanes<Section> (sectionOf<Section> (*a[k]), sectionOf<Section> (*b[k])); };
        Lanes<Section> l0 = lanesAt (0), l1 = lanesAt (1), l2 = lanesAt (2), l3 = lanesAt (3), l4 = lanesAt (4);
        float *out0 = outLeft[0], *out1 = outLeft[1], *out2 = outLeft[2], *out3 = outLeft[3], *out4 = outLeft[4];
        float *right0 = outRight[0], *right1 = outRight[1], *right2 = outRight[2], *right3 = outRight[3], *right4 = outRight[4];
        const auto store = [] (__m128 y, float* left, float* right) noexcept
        {
            _mm_store_ss (left, y);
            _mm_store_ss (right, _mm_shuffle_ps (y, y, 1));
        };
        for (int i = 0; i < n; ++i)
        {
            const __m128d x = _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (inLeft + i), _mm_load_ss (inRight + i)));
            const __m128 y2 = _mm_cvtpd_ps (l2.step (x));
            const __m128d z = _mm_cvtps_pd (y2);
            store (_mm_cvtpd_ps (l0.step (x)), out0 + i, right0 + i);
            store (_mm_cvtpd_ps (l1.step (x)), out1 + i, right1 + i);
            store (y2, out2 + i, right2 + i);
            store (_mm_cvtpd_ps (l3.step (z)), out3 + i, right3 + i);
            store (_mm_cvtpd_ps (l4.step (z)), out4 + i, right4 + i);
        }
        for (int k = 0; k < 5; ++k)
        {
            const Lanes<Section>* lanes[] = { &l0, &l1, &l2, &l3, &l4 };
            lanes[k]->store (sectionOf<Section> (*a[k]), sectionOf<Section> (*b[k]));
        }
    }

    // Two pairs in series in one loop, the first pair's output rounded to float on its way into the second.
    template <typename First, typename Second>
    static void runSeriesPacked (First& a, First& b, Second& c, Second& d, const float* inA, const float* inB, float* outA,
                                 float* outB, int n) noexcept
    {
        Lanes<First> first (a, b);
        Lanes<Second> second (c, d);
        runLanes (inA, outA, inB, outB, n, [&] (__m128d x) { return second.step (_mm_cvtps_pd (_mm_cvtpd_ps (first.step (x)))); });
        first.store (a, b);
        second.store (c, d);
    }
#endif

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


// StereoProcessor<Filter>: two filters with their defaults, each prepared at 44100 Hz.
template <>
StereoProcessor<Filter>::StereoProcessor();
} // namespace ModellingDSP::BrastokDSP
