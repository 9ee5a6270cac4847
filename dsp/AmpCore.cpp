/*
 * Models an amp as a chain: input gain, preamp clipping with DC blocker and limiter, tone stage,
 * then power stage. The setters turn knob positions into gains, prepare tunes the filters to a
 * sample rate, and the process calls cut the audio into short chunks for processChunk. There
 * Stages copies a core's state into locals, runs the stages other than tone and writes the state
 * back, while tonePair works on the core directly. processSample follows the same chain one sample
 * at a time, so a changed formula or constant in one path has to be changed in the other as well.
 */
#include "dsp/AmpCore.h"

#include "dsp/LinearRampStep.h"
#include "dsp/OnePoleSectionStep.h"
#include "dsp/PairRuns.h"
#include "dsp/BiquadStep.h"
#include "dsp/Saturation.h"
#include "dsp/SingleSampleProcess.h"
#include "dsp/TriodeShaper.h"
#include "dsp/simd/VectorTanh.h"

#include <cmath>
#include <optional>

namespace ModellingDSP::BrastokDSP
{
namespace
{
// Sizes the stack buffers in processChunk and tonePair, so neither may be given more samples than
// this; process and processPair do the cutting.
constexpr int chunkLength = 64;

// Above this excess over the bias the grid compression is flat to the last bit of a double (its exponential
// term is below 1e-28 of it), so the drive takes the flat value and skips the exponential.
constexpr double flatCompressionExcess = 200.0;
const double flatCompression = gridCompressionFactor (flatCompressionExcess);

// The constants of a core's triode halves, read once per run.
struct TriodeConstants
{
    // Stages fills this struct by position, so the order of the fields matters. tanhOfDrive has to
    // belong to exactly the k beside it.
    float coupling, bias, ceiling, floor, k, tanhOfDrive;
    double flatCompression;
};

// One triode half in three steps: its input x 2.4 with grid compression above the bias (triodeDrive), the
// grid filter's negative excursions shifting it (triodeGrid, the only state), then the clip (triodeClip),
// before the half's inverting output gain of -0.38.
inline float triodeDrive (float x, const TriodeConstants& t) noexcept
{
    // An input of 1 becomes 2.4. Zero and negative values leave at that gain, while positive ones
    // are compressed, also below the bias, where the excess handed to the factor is negative.
    double v = (double) x * 1.6 * 1.5;

    if (v > 0.0)
    {
        const double excess = v - t.bias;
        v = v * (excess >= flatCompressionExcess ? t.flatCompression : gridCompressionFactor (excess));
    }

    return (float) v;
}

inline float triodeGrid (float vf, OnePoleSection& grid, const TriodeConstants& t) noexcept
{
    // The filter sees twice the signal, and only a negative output counts: with coupling 0.5 an
    // output of -0.4 shifts vf by -0.2, an output of 0.4 by nothing.
    const float g = grid.process (2.0f * vf);
    return vf + t.coupling * std::min (g, 0.0f);
}

inline float triodeClip (float vf, const TriodeConstants& t) noexcept
{
    return TriodeShaper { t.bias, t.ceiling, t.floor, t.k, t.tanhOfDrive } (vf);
}

// Chains the three steps for one sample and leaves the -0.38 to the caller. processChunk runs the
// same steps in separate loops.
inline float triodeClipped (float x, OnePoleSection& grid, const TriodeConstants& t) noexcept
{
    return triodeClip (triodeGrid (triodeDrive (x, t), grid, t), t);
}

// The limiter (tanh(1) = 0.7615942 keeps unity small-signal gain at drive 1).
inline float limit (float y, float k) noexcept
{
    // A drive of 0 would divide 0 by 0, so it takes the value that tanh(k * y) / k tends to, which
    // is y. At drive 1 an input of 1 comes out as 1.
    return (k == 0.0f ? y : tanhFloat (k * y) / k) / 0.7615942f;
}

// limit over n samples in place: the tanh a block at a time; the division by a drive of 1 is skipped, as it
// leaves every value as it is.
inline void limitBlock (float* y, int n, float k) noexcept
{
    if (k != 0.0f)
    {
        for (int i = 0; i < n; ++i)
            y[i] = k * y[i];
        tanhFloatBlock (y, y, n);
        if (k != 1.0f)
            for (int i = 0; i < n; ++i)
                y[i] = y[i] / k;
    }

    for (int i = 0; i < n; ++i)
        y[i] = y[i] / 0.7615942f;
}

// The tone mixes of the core's tone stage from the sections' outputs, for one sample.
inline float splitMix (float y, float lowCut, float high, float bass, float mid, float treble) noexcept
{
    // lo is what the low cut removed and the middle is what remains after lo and high, so the
    // three bands add up to y. With all knobs at 0.5 the factor 2 gives back y, but for rounding.
    const float lo = y - lowCut;
    const float mi = y - lo - high;
    return 2.0f * (bass * lo + mid * mi + treble * high);
}

inline float threeBandMix (float y, float lo, float hi, float bass, float mid, float treble) noexcept
{
    // The middle is again the remainder, so knobs all at 1 return y and all at 0.5 return half of
    // it.
    return treble * hi + bass * lo + mid * (y - lo - hi);
}

inline float tiltMix (float y, float high, float low, float tilt) noexcept
{
    // For a positive tilt this comes to y - tilt * high: at 0.5 half of that filter's output is
    // taken away. A tilt of -0.5 mixes half of low with half of y.
    if (tilt > 0.0f)
        return tilt * (y - high) + (1.0f - tilt) * y;
    if (tilt < 0.0f)
        return std::abs (tilt) * low + (1.0f - std::abs (tilt)) * y;
    return y;
}

// The passive stack's mix, its knob terms taken once per run.
struct PassiveMix
{
    float tr, trebleWeight, mid, midWeight, lowPathWeight, bass, directWeight;
    bool midUp, trebleUp;
    double midFactor, trebleFactor;

    // Reads bass and mid from the core, so build it after their floors have been applied. Above
    // mid 0.5 the treble knob's distance from its skew centre is scaled by 2 * (1 - 0.7 * mid),
    // which is 0.6 at mid 1. The two factors run from 1 at a knob of 0.5 down to 0.79 at 1.
    PassiveMix (const AmpCore& c) noexcept
        : tr (c.mid > 0.5f ? c.trebleSkewCentre + 2.0f * (c.treble - c.trebleSkewCentre) * (1.0f - 0.7f * c.mid) : c.treble),
          trebleWeight (c.trebleWeight), mid (c.mid), midWeight (c.midWeight), lowPathWeight (c.lowPathWeight),
          bass (c.bass), directWeight (c.directWeight), midUp (c.mid > 0.5f), trebleUp (c.treble > 0.5f),
          midFactor (1.0 - 0.21 * (2.0 * c.mid - 1.0)), trebleFactor (1.0 - 0.21 * (2.0 * c.treble - 1.0))
    {
    }

    // s1 is subtracted, unlike the others, and comes last in the argument list. With mid and
    // treble both at 1 the sum is scaled by 0.79 * 0.79 = 0.624; the direct signal joins after
    // that and escapes the reduction.
    float operator() (float y, float s0, float s2, float s3, float s1) const noexcept
    {
        float sum = s0 * tr * trebleWeight + s2 * mid * midWeight + s3 * lowPathWeight - s1 * bass;

        if (midUp)
            sum = (float) ((double) sum * midFactor);
        if (trebleUp)
            sum = (float) ((double) sum * trebleFactor);

        return 2.0f * (sum + directWeight * y);
    }
};

enum class ToneKind
{
    split,
    threeBand,
    tilt,
    passive
};

// A disabled tone stack wins over the other two choices, and every toneKind except 1 ends up as
// passive.
ToneKind toneKindOf (const AmpCore& c) noexcept
{
    if (! c.settings->tonestackEnabled)
        return ToneKind::split;
    if (c.toneThreeBand)
        return ToneKind::threeBand;
    return c.toneKind == 1 ? ToneKind::tilt : ToneKind::passive;
}
} // namespace

//==============================================================================
// A core's input, preamp and power stages with their state and settings copied out of the core for a run
// (kept in registers), and written back by store.
struct AmpCore::Stages
{
    // Still needed during the run, because the envelope follower is not copied: preamp advances it
    // in the core itself. Two Stages of one core must not both be stored, since the later store
    // would overwrite the filter state of the earlier one.
    AmpCore& core;

    // input
    bool capEnabled, capLowCut;
    float gain, highGain;
    OnePoleSection cap, lowCut;

    // preamp
    bool useTriodes, skipFirstTriode, limiterEnabled;
    TriodeConstants triode;
    OnePoleSection grid0, grid1;
    DcBlockerRecord preampDc;
    float limiterDrive, lastTriodeOutput;

    // power
    bool hasPoweramp, presenceAndDepth;
    float level, master, presenceGain, depthGain, outputGain, bias;
    OnePoleSection presence, depth, masterFilter;
    DcBlockerRecord powerDc;

    // For makeup up to 1, highGain is makeup * gain. With the values from setGain this stays at
    // the input trim once the knob is past its breakpoint: a trim of 0 dB and a gain of 20 dB give
    // 0.1 * 10 = 1.
    explicit Stages (AmpCore& c) noexcept
        : core (c),
          capEnabled (c.capEnabled), capLowCut (c.capLowCut), gain (c.gain),
          highGain (c.makeup <= 1.0f ? c.makeup * c.gain : 2.0f * std::min (c.gainPosition, 0.5f)),
          cap (c.capOnePole), lowCut (c.lowCutOnePole),
          useTriodes (c.useTriodes), skipFirstTriode (c.skipFirstTriode), limiterEnabled (c.limiterEnabled),
          triode { c.triodeCoupling, c.triodeBias, c.triodeCeiling, c.triodeFloor, c.settings->triodeNegativeDrive, c.tanhOfDriveFor,
                   flatCompression },
          grid0 (c.gridOnePoles[0]), grid1 (c.gridOnePoles[1]), preampDc (c.preampDcBlocker),
          limiterDrive (c.limiterDrive), lastTriodeOutput (c.lastTriodeOutput),
          hasPoweramp (c.settings->hasPoweramp), presenceAndDepth (c.settings->hasPresenceAndDepth),
          level (c.level), master (c.master), presenceGain (c.presenceGain), depthGain (c.depthGain),
          outputGain (c.outputGain), bias (c.settings->powerampBias),
          presence (c.presenceOnePole), depth (c.depthOnePole), masterFilter (c.masterOnePole), powerDc (c.powerDcBlocker)
    {
        // The tanh is kept in the core between runs, so it is not taken again for each chunk.
        // Building a Stages can therefore write to the core before store is called.
        if (triode.k != c.tanhOfDriveFor) // also NaN: taken again, as every value of a NaN drive
        {
            c.tanhOfDriveFor = triode.k;
            c.tanhOfDrive = std::tanh (triode.k);
        }
        triode.tanhOfDrive = c.tanhOfDrive;
    }

    // Writes back the filter memory and the last triode output, not the settings. A stateful
    // member added to the copies needs its line here, or it falls back to its old value at the
    // next run.
    void store() const noexcept
    {
        core.capOnePole = cap;
        core.lowCutOnePole = lowCut;
        core.gridOnePoles[0] = grid0;
        core.gridOnePoles[1] = grid1;
        core.preampDcBlocker = preampDc;
        core.lastTriodeOutput = lastTriodeOutput;
        core.presenceOnePole = presence;
        core.depthOnePole = depth;
        core.masterOnePole = masterFilter;
        core.powerDcBlocker = powerDc;
    }

    // 1. Input stage
    float input (float x) noexcept
    {
        // Without the cap both input filters stand still and keep their memory.
        if (! capEnabled)
            return gain * x;

        // x is split into the cap filter's output and the rest, each with its own gain; equal
        // gains give gain * x again. The low-cut filter runs even when its output is not used, so
        // its state is current if capLowCut turns on.
        const float L1 = cap.process (x);
        const float H = x - L1;
        const float L2 = lowCut.process (x);
        float v = gain * L1 + highGain * H;
        if (capLowCut)
            v -= gain * L2;
        return v;
    }

    // 2. Preamp, 3. DC blocker, 4. limiter (tanh(1) = 0.7615942 keeps unity small-signal gain at drive 1)
    float preamp (float v) noexcept
    {
        float y;

        if (! useTriodes)
        {
            v = v * 1000.0f * 1.25f;
            // The follower hears just the negative part of the signal, after a boost of 1250, so
            // the bias added to v depends on how hard that side is driven.
            const float n = std::min (v, 0.0f);
            const float env = core.envelope.processSample (0, n);
            v = v + core.envelopeBias * env;

            y = asymmetricTanhClip (v, core.clipKneePositive, core.clipKneeNegative, core.clipSlopePositive,
                                    core.clipSlopeNegative);
        }
        else
        {
            // Each half multiplies by -0.38: with both the signs cancel, with the first skipped
            // one inversion remains. Skipping also drops the gain of 1.2, so the second half then
            // gets v * 0.82 * 1000.
            v = v * 0.82f;
            if (! skipFirstTriode)
                v = -0.38f * triodeClipped (v * 1.2f, grid0, triode);
            const float t = triodeClipped (v * 1000.0f, grid1, triode);
            // Keeps the clip's value before the 0.38 with its sign flipped: t = 0.5 stores -0.5
            // while y is -0.19.
            lastTriodeOutput = -t;
            y = -0.38f * t;
        }

        // Clipping that treats the two polarities differently leaves an offset, which would push
        // the limiter's tanh off centre.
        y = preampDc.process (y);

        return limiterEnabled ? limit (y, limiterDrive) : y;
    }

    // 6. Output: the power stage in steps (the filters, which give the shaper's input pv; the shaper's tanh
    // argument and its sum; the DC blocker; the output tanh's argument and scale), so that the block pass
    // can take each tanh over the chunk at once.
    float power (float y) noexcept
    {
        // level is twice the master position, so a knob at 0.5 gives unity here. The power filters
        // and their DC blocker stand still.
        if (! hasPoweramp)
            return level * y;

        const float pv = powerFilters (y);
        const float s = powerDc.process (powerShape (pv, tanhFloat (powerShapeArgument (pv))));
        return powerOutput (tanhFloat (1.1f * s));
    }

    float powerFilters (float y) noexcept
    {
        float low = 0.0f, high = 0.0f, m = y;

        if (presenceAndDepth)
        {
            // y is taken apart so that low, m and high add up to y again; depthGain and
            // presenceGain then act on the outer two bands alone.
            const float P = presence.process (y);
            const float D = depth.process (y);
            high = y - P;
            low = D;
            m = y - (low + high);
        }

        // Runs at any master value, so its state is ready when master crosses 1. From 1 up, master
        // raises only what lies outside this filter's output: master 1.5 with M = 0.2 and m = 0.6
        // gives 0.2 + 1.5 * 0.4 = 0.8. Below 1 it scales the whole sum. At exactly 1 both formulas
        // agree, so the knob crosses without a step.
        const float M = masterFilter.process (m);
        const float boosted = M + master * (m - M);

        float u;
        if (master >= 1.0f)
            u = presenceAndDepth ? depthGain * low + boosted + presenceGain * high : boosted;
        else
            u = presenceAndDepth ? master * (depthGain * low + m + presenceGain * high) : master * m;

        return 0.1f * u;
    }

    // The bias sets the slope of the positive half alone; at a bias of 0.1 both halves have slope
    // 2. Both arguments reach 0 at pv = 0, so the curve has no jump there.
    float powerShapeArgument (float pv) const noexcept { return pv > 0.0f ? 20.0f * bias * pv : 2.0f * pv; }
    // The linear part keeps the curve moving after the tanh has flattened: pv = -10 gives about -1
    // - 3 = -4.
    static float powerShape (float pv, float tanhOfArgument) noexcept
    {
        return pv > 0.0f ? tanhOfArgument + 0.3f * pv : 0.3f * pv + tanhOfArgument;
    }
    // The tanh bounds the output at 0.5 / 0.11, about 4.55 times outputGain. For a small shaper
    // sum the gain is 1.1 * 0.5 / 0.11 = 5 times outputGain.
    float powerOutput (float tanhOfArgument) const noexcept { return outputGain * 0.5f * tanhOfArgument / 0.11f; }
};

float ampCoreToGain (float dB) noexcept
{
    // 20 dB gives 10. At -100 dB and below the result is exactly 0, and NaN lands there too
    // because its comparison fails.
    return dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f;
}

//==============================================================================
SmoothedBiquad::SmoothedBiquad (int filterType) : type (filterType)
{
    frequency.setCurrentAndTarget (1000.0f);
    q.setCurrentAndTarget (0.7f);
    gain.setCurrentAndTarget (0.0f);
}

// The return type is deduced, so this body and the one of processSample have to stand before the
// code that calls them.
inline auto SmoothedBiquad::Section::step (float x) noexcept
{
    return directFormStep (*this, x);
}

inline auto SmoothedBiquad::processSample (float x) noexcept
{
    update();
    return section.step (x);
}

// Moves the three ramps on by one step with each call, also when no new design follows, so it must
// run once per sample while a ramp is active. A redesign replaces the coefficients alone; the
// filter memory carries on through a sweep.
void SmoothedBiquad::update() noexcept
{
    const float f = frequency.next();
    const float qq = q.next();
    const float g = gain.next();

    if (f == lastFrequency && qq == lastQ && g == lastGain && type == lastType && sampleRate == lastSampleRate)
        return;

    lastFrequency = f;
    lastQ = qq;
    lastGain = g;
    lastType = type;
    lastSampleRate = sampleRate;

    // Designed in double because 1 - cos(w0) nearly cancels at low frequencies: 20 Hz at 48000
    // gives about 3.4e-6, of which float arithmetic would keep few digits.
    const double w0 = 2.0 * juce::MathConstants<double>::pi * (double) f / (double) sampleRate;
    const double cw = std::cos (w0);
    const double sw = std::sin (w0);
    const double alpha = sw / (2.0 * (double) qq);
    // Divided by 40, not 20, as the gain enters the formulas twice: 12 dB gives A = 1.995, and A *
    // A = 3.98 is the full gain. Types 0 to 5 do not use it.
    const double A = std::pow (10.0, (double) g / 40.0);
    const double sqA2alpha = 2.0 * std::sqrt (A) * alpha;

    double nb0 = 1, nb1 = 0, nb2 = 0, na0 = 1, na1 = 0, na2 = 0;

    // In order: low-pass, high-pass, band-pass with peak gain q, band-pass with peak gain 1,
    // notch, all-pass, bell, low shelf, high shelf. At 0 dB the last three have equal numerator
    // and denominator, so they pass the signal unchanged.
    switch (type)
    {
        case 0: nb0 = (1 - cw) / 2; nb1 = 1 - cw; nb2 = (1 - cw) / 2; na0 = 1 + alpha; na1 = -2 * cw; na2 = 1 - alpha; break;
        case 1: nb0 = (1 + cw) / 2; nb1 = -(1 + cw); nb2 = (1 + cw) / 2; na0 = 1 + alpha; na1 = -2 * cw; na2 = 1 - alpha; break;
        case 2: nb0 = sw / 2; nb1 = 0; nb2 = -sw / 2; na0 = 1 + alpha; na1 = -2 * cw; na2 = 1 - alpha; break;
        case 3: nb0 = alpha; nb1 = 0; nb2 = -alpha; na0 = 1 + alpha; na1 = -2 * cw; na2 = 1 - alpha; break;
        case 4: nb0 = 1; nb1 = -2 * cw; nb2 = 1; na0 = 1 + alpha; na1 = -2 * cw; na2 = 1 - alpha; break;
        case 5: nb0 = 1 - alpha; nb1 = -2 * cw; nb2 = 1 + alpha; na0 = 1 + alpha; na1 = -2 * cw; na2 = 1 - alpha; break;
        case 6:
            nb0 = 1 + alpha * A; nb1 = -2 * cw; nb2 = 1 - alpha * A;
            na0 = 1 + alpha / A; na1 = -2 * cw; na2 = 1 - alpha / A;
            break;
        case 7:
            nb0 = A * ((A + 1) - (A - 1) * cw + sqA2alpha);
            nb1 = 2 * A * ((A - 1) - (A + 1) * cw);
            nb2 = A * ((A + 1) - (A - 1) * cw - sqA2alpha);
            na0 = (A + 1) + (A - 1) * cw + sqA2alpha;
            na1 = -2 * ((A - 1) + (A + 1) * cw);
            na2 = (A + 1) + (A - 1) * cw - sqA2alpha;
            break;
        case 8:
            nb0 = A * ((A + 1) + (A - 1) * cw + sqA2alpha);
            nb1 = -2 * A * ((A - 1) + (A + 1) * cw);
            nb2 = A * ((A + 1) + (A - 1) * cw - sqA2alpha);
            na0 = (A + 1) - (A - 1) * cw + sqA2alpha;
            na1 = 2 * ((A - 1) - (A + 1) * cw);
            na2 = (A + 1) - (A - 1) * cw - sqA2alpha;
            break;
        default: return; // unknown type: keep the previous design
    }

    section.b0 = (float) (nb0 / na0);
    section.b1 = (float) (nb1 / na0);
    section.b2 = (float) (nb2 / na0);
    section.a1 = (float) (na1 / na0);
    section.a2 = (float) (na2 / na0);
}

// Filters one buffer, or two side by side; with a null b, inB and outB are not touched. An output
// may be the same buffer as its own input, since each sample is read before it is written, and
// tonePair relies on this.
void SmoothedBiquad::processPair (SmoothedBiquad& a, SmoothedBiquad* b, const float* inA, float* outA, const float* inB,
                                  float* outB, int n) noexcept
{
    // Sample by sample while a ramp runs (a re-design per step).
    int i = 0;
    // Both filters go this way while either one ramps, so they stay at the same sample index.
    for (; i < n && (a.isRamping() || (b != nullptr && b->isRamping())); ++i)
    {
        outA[i] = a.processSample (inA[i]);
        if (b != nullptr)
            outB[i] = b->processSample (inB[i]);
    }

    // Has to leave before the update below: a ramp may still be running at the end of the buffer,
    // and another step would put it one sample ahead.
    if (i == n)
        return;

    // No ramp runs: this update takes any change of type or rate, the ones of the following samples would
    // find nothing changed.
    a.update();
    // The loops run on a local copy of the section, which must be written back afterwards or the
    // filter memory of this buffer is lost.
    auto s = a.section;

    if (b == nullptr)
    {
        for (; i < n; ++i)
            outA[i] = s.step (inA[i]);
        a.section = s;
        return;
    }

    b->update();
    auto t = b->section;
    for (; i < n; ++i)
    {
        outA[i] = s.step (inA[i]);
        outB[i] = t.step (inB[i]);
    }
    a.section = s;
    b->section = t;
}

//==============================================================================
AmpCore::AmpCore (const AmpCoreSettings* s) : settings (s)
{
    // The settings are kept by pointer and read again by later calls, so they have to outlive the
    // core.
    jassert (settings != nullptr);

    // Sizes the follower's one-channel state here, so prepare on the audio thread does not allocate.
    envelope.prepare ({ 44100.0, 1, 1 });
    envelope.setAttackTime (0.1f);
    envelope.setReleaseTime (22.5f);

    prepareToneSections (44100.0f);
    setGain (0.5f);
}

void AmpCore::setGain (float p) noexcept
{
    // Kept within 0.1 to 0.9 so that neither division below, by t or by 1 - t, meets zero.
    const float t = juce::jlimit (0.1f, 0.9f, settings->initialGainPosition);

    if (p >= t)
    {
        const float dB = settings->inputTrimDB + (p - t) * (settings->maxGain - settings->inputTrimDB) / (1.0f - t);
        gain = ampCoreToGain (dB);
        makeup = ampCoreToGain (settings->inputTrimDB - dB);
    }
    else
    {
        const float dB = (settings->inputTrimDB + 60.0f) * p / t - 60.0f;
        gain = ampCoreToGain (dB);
        makeup = 1.0f;
    }

    gainPosition = p;
}

// Below the breakpoint master falls in a straight line to 0. Above it master rises while
// outputGain drops by half as many decibels at the top: with powerampMax at 12 dB and p = 1,
// master is 3.98 and outputGain 0.50. In between, both are interpolated as plain factors, not in
// decibels.
void AmpCore::setMaster (float p) noexcept
{
    const float t = juce::jlimit (0.1f, 0.9f, settings->powerampInit);

    if (p >= t)
    {
        const float r = (p - t) / (1.0f - t);
        master = 1.0f + (ampCoreToGain (settings->powerampMax) - 1.0f) * r;
        outputGain = 1.0f + (ampCoreToGain (-settings->powerampMax / 2.0f) - 1.0f) * r;
    }
    else
    {
        master = p / t;
        outputGain = 1.0f;
    }

    level = 2.0f * p;
    masterPosition = p;
}

// Copies the cap settings into the core and retunes its filters at the stored rate. prepare uses
// the copied capFreq, not the setting, so a changed setting has to come through here.
void AmpCore::applyCapSettings() noexcept
{
    capLowCut = false;
    capEnabled = settings->capEnabled;
    capFreq = settings->capFreq;
    capOnePole.setup (capFreq, sampleRate);
    lowCutOnePole.setup (capLowCutFreq, sampleRate);
}

// The order matters: the ramps get their length first, update then designs at their present values
// for the new rate, and the targets come last so that they are approached over the new length, 96
// samples at 48000. Sections 2 and 3 share a frequency but sit in different paths of the passive
// stack, one on the direct signal and one on the low path.
void AmpCore::prepareToneSections (float fs) noexcept
{
    const int N = (int) ((double) fs * 0.002); // 2 ms ramps

    for (auto& s : toneSections)
    {
        s.frequency.reset (N);
        s.q.reset (N);
        s.gain.reset (N);
        s.sampleRate = fs;
        s.update();
    }

    toneSections[0].frequency.setTarget (trebleFreq);
    toneSections[1].frequency.setTarget (bassFreq);
    toneSections[2].frequency.setTarget (midFreq);
    toneSections[3].frequency.setTarget (midFreq);
    toneSections[4].frequency.setTarget (lowFreq);

    toneSections[0].q.setTarget (toneQ);
    toneSections[1].q.setTarget (bassQ);
    toneSections[2].q.setTarget (toneQ);
    toneSections[3].q.setTarget (toneQ);
    toneSections[4].q.setTarget (toneQ);
}

// Has to run again when the sample rate changes, as the filters are tuned for one rate. Presence
// and depth frequencies are read from the settings here, so a change to them waits for the next
// call.
void AmpCore::prepare (float fs) noexcept
{
    gridOnePoles[0].setup (10.0f, fs);
    gridOnePoles[1].setup (5.0f, fs);

    sampleRate = fs;

    presenceOnePole.setup (settings->presFreq, fs);
    depthOnePole.setup (settings->depthFreq, fs);

    preampDcBlocker.setup (fs);
    powerDcBlocker.setup (fs);

    capOnePole.setup (capFreq, fs);
    lowCutOnePole.setup (capLowCutFreq, fs);
    masterOnePole.setup (powerampCap, fs);

    prepareToneSections (fs);

    // The tilt follows `mid` as it is now; later changes of `mid` reach it at the next prepare.
    tilt = juce::jlimit (-1.0f, 1.0f, 2.0f * mid - 1.0f);
    // Both tilt filters first get an extreme corner; the branch below then retunes the one that
    // belongs to the sign of the tilt.
    tiltHigh.setup (22.0f, fs);
    tiltLow.setup (22000.0f, fs);

    if (tilt <= 0.0f)
    {
        // The exponent bends the scale: tilt 0 gives 22000 Hz, -0.5 about 600 Hz and -1 gives 234
        // Hz.
        float u = std::min (std::abs (1.0f - std::abs (tilt)), 1.0f);
        if (u > 0.0f)
            u = std::pow (u, 1.0f / 0.1696615f);
        tiltLow.setup (234.0f + 21766.0f * u, fs);
    }
    else
    {
        // The other filter moves up from 22 Hz: tilt 0.5 gives about 200 Hz and 1 gives 1064 Hz.
        float u = std::min (std::abs (tilt), 1.0f);
        if (u > 0.0f)
            u = std::pow (u, 1.0f / 0.3922482f);
        tiltHigh.setup (22.0f + 1042.0f * u, fs);
    }

    envelope.prepare ({ (double) fs, 1, 1 }); // one channel, already sized: no allocation
    envelope.setAttackTime (0.1f);
    envelope.setReleaseTime (22.5f);
}

float AmpCore::triodeStage (float x, int stage) noexcept
{
    // Built for its triode constants alone. store must not follow: the grid filter is advanced in
    // the core itself, and store would put the older copy back.
    Stages stages (*this);
    const float y = triodeClipped (x, gridOnePoles[(size_t) (stage & 1)], stages.triode);
    lastTriodeOutput = -y;
    return -0.38f * y;
}

// The floors for bass and mid are written into the core, not just into this mix, so the members
// read back raised afterwards; the split kind leaves them as set. Sections that the chosen kind
// does not use stand still.
float AmpCore::toneSample (float y) noexcept
{
    // 5. Tone stage
    switch (toneKindOf (*this))
    {
        case ToneKind::split:
        {
            const float lowCut = toneSections[2].processSample (y);
            return splitMix (y, lowCut, toneSections[0].processSample (y), bass, mid, treble);
        }
        case ToneKind::threeBand:
        {
            bass = std::max (bass, 0.06f);
            mid = std::max (mid, 0.14f);
            const float lo = toneSections[4].processSample (y);
            return threeBandMix (y, lo, toneSections[0].processSample (y), bass, mid, treble);
        }
        case ToneKind::tilt:
        {
            bass = std::max (bass, 0.06f);
            mid = std::max (mid, 0.14f);
            const float A = tiltHigh.process (y);
            return tiltMix (y, A, tiltLow.process (y), tilt);
        }
        case ToneKind::passive:
        default:
        {
            bass = std::max (bass, 0.06f);
            mid = std::max (mid, 0.14f);
            const float s0 = toneSections[0].processSample (y);
            const float s2 = toneSections[2].processSample (y);
            // Sections 3 and 1 both take the output of section 4, while 0 and 2 take y itself.
            const float l = toneSections[4].processSample (y);
            const float s3 = toneSections[3].processSample (l);
            const float s1 = toneSections[1].processSample (l);
            return PassiveMix (*this) (y, s0, s2, s3, s1);
        }
    }
}

float AmpCore::processSample (float x) noexcept
{
    // May stay alive across toneSample, because that works on the tone sections, the tilt filters
    // and the knobs, none of which Stages copies back.
    Stages stages (*this);
    const float y = stages.preamp (stages.input (x));
    const float out = stages.power (toneSample (y));
    stages.store();
    return out;
}

// Works in place on at most chunkLength samples; the cores must be distinct. The order is: copy
// the state, run up to the limiter, store, tone stage, copy again, power stage, store. The tone
// step handles one or two cores, so a larger count would need its own branch there.
template <size_t numCores>
void AmpCore::processChunk (AmpCore* const (&cores)[numCores], float* const (&samples)[numCores], int n) noexcept
{
    // Input to limiter, sample by sample through every core.
    {
        std::array<std::optional<Stages>, numCores> stages;
        // Stages holds a reference and has no default constructor, so the array holds optionals
        // that are filled in place.
        for (size_t c = 0; c < numCores; ++c)
            stages[c].emplace (*cores[c]);

        // One core without triodes sends both down the sample loop, as the passes below have no
        // step for the other clipper.
        bool allTriodes = true;
        for (auto& s : stages)
            allTriodes = allTriodes && s->useTriodes;

        if (! allTriodes)
        {
            for (int i = 0; i < n; ++i)
                for (size_t c = 0; c < numCores; ++c)
                    samples[c][i] = stages[c]->preamp (stages[c]->input (samples[c][i]));
        }
        else
        {
            // The triode preamp in passes of one step each (many samples in flight): the steps with state
            // (the input cap, the grid filters, the DC blocker) run the cores side by side.
            auto eachSample = [&] (auto&& step)
            {
                for (int i = 0; i < n; ++i)
                    for (size_t c = 0; c < numCores; ++c)
                        samples[c][i] = step (*stages[c], samples[c][i]);
            };

            eachSample ([] (Stages& s, float x) { return s.input (x) * 0.82f; });

            for (const bool first : { true, false })
            {
                // When every core skips the first half the pass is left out, and the samples reach
                // the second half with just the input stage and the 0.82 applied.
                bool any = false;
                for (auto& s : stages)
                    any = any || ! first || ! s->skipFirstTriode;
                if (! any)
                    continue;

                for (size_t c = 0; c < numCores; ++c)
                {
                    if (first && stages[c]->skipFirstTriode)
                        continue;
                    const float gain = first ? 1.2f : 1000.0f;
                    const auto& t = stages[c]->triode;
                    float* x = samples[c];
                    for (int i = 0; i < n; ++i)
                        x[i] = triodeDrive (x[i] * gain, t);
                }

                // The grid filter and the clip in one loop (the filter's recurrence overlaps the clip's
                // arithmetic), after the second half also the DC blocker. A core that skips this half
                // runs a spare filter on zeros, then drops it.
                std::array<OnePoleSection, numCores> grids;
                std::array<DcBlockerRecord, numCores> blockers;
                std::array<TriodeConstants, numCores> constants;
                std::array<float*, numCores> through;
                std::array<float, numCores> last;
                std::array<std::array<float, chunkLength>, numCores> dropped;
                for (size_t c = 0; c < numCores; ++c)
                {
                    const bool runs = ! (first && stages[c]->skipFirstTriode);
                    grids[c] = first ? stages[c]->grid0 : stages[c]->grid1;
                    blockers[c] = stages[c]->preampDc;
                    constants[c] = stages[c]->triode;
                    through[c] = runs ? samples[c] : dropped[c].data();
                    // Negated because lastTriodeOutput holds the clip with its sign flipped;
                    // writing it back flips it again.
                    last[c] = -stages[c]->lastTriodeOutput;
                    if (! runs)
                        std::fill_n (dropped[c].data(), n, 0.0f);
                }

                for (int i = 0; i < n; ++i)
                    for (size_t c = 0; c < numCores; ++c)
                    {
                        last[c] = triodeClip (triodeGrid (through[c][i], grids[c], constants[c]), constants[c]);
                        const float y = -0.38f * last[c];
                        through[c][i] = first ? y : blockers[c].process (y);
                    }

                for (size_t c = 0; c < numCores; ++c)
                {
                    // The grid filter of a skipping core keeps its old state, just as when preamp
                    // bypasses that half.
                    if (first && stages[c]->skipFirstTriode)
                        continue;
                    (first ? stages[c]->grid0 : stages[c]->grid1) = grids[c];
                    if (! first)
                    {
                        stages[c]->preampDc = blockers[c];
                        stages[c]->lastTriodeOutput = -last[c];
                    }
                }
            }

            for (size_t c = 0; c < numCores; ++c)
                if (stages[c]->limiterEnabled)
                    limitBlock (samples[c], n, stages[c]->limiterDrive);
        }

        // Needed before the power block below: that copies the cores afresh, and its own store
        // would otherwise write back the preamp filters as they were before this chunk.
        for (auto& s : stages)
            s->store();
    }

    if constexpr (numCores == 2)
        tonePair (*cores[0], *cores[1], samples[0], samples[1], n);
    else
        cores[0]->toneChunk (samples[0], n);

    {
        std::array<std::optional<Stages>, numCores> stages;
        for (size_t c = 0; c < numCores; ++c)
            stages[c].emplace (*cores[c]);

        // Cores without a power stage need just the level. The loops below pass them over, so
        // their rows of pv and tanhs stay unset and must not be read.
        for (size_t c = 0; c < numCores; ++c)
            if (! stages[c]->hasPoweramp)
                for (int i = 0; i < n; ++i)
                    samples[c][i] = stages[c]->power (samples[c][i]);

        // The power stages' filters side by side, each tanh over the chunk at once.
        float pv[numCores][chunkLength], tanhs[numCores][chunkLength];
        for (int i = 0; i < n; ++i)
            for (size_t c = 0; c < numCores; ++c)
                if (stages[c]->hasPoweramp)
                {
                    pv[c][i] = stages[c]->powerFilters (samples[c][i]);
                    tanhs[c][i] = stages[c]->powerShapeArgument (pv[c][i]);
                }
        for (size_t c = 0; c < numCores; ++c)
            if (stages[c]->hasPoweramp)
                tanhFloatBlock (tanhs[c], tanhs[c], n);
        // The DC blocker has state and needs the finished shaper sums in time order, hence a loop
        // of its own between the two tanh passes.
        for (int i = 0; i < n; ++i)
            for (size_t c = 0; c < numCores; ++c)
                if (stages[c]->hasPoweramp)
                    tanhs[c][i] = 1.1f * stages[c]->powerDc.process (Stages::powerShape (pv[c][i], tanhs[c][i]));
        for (size_t c = 0; c < numCores; ++c)
            if (stages[c]->hasPoweramp)
            {
                tanhFloatBlock (tanhs[c], tanhs[c], n);
                for (int i = 0; i < n; ++i)
                    samples[c][i] = stages[c]->powerOutput (tanhs[c][i]);
            }

        for (auto& s : stages)
            s->store();
    }
}

void AmpCore::toneChunk (float* y, int n) noexcept
{
    // The null second buffer marks a single core; the second reference is not used then.
    tonePair (*this, *this, y, nullptr, n);
}

// The tone stage over a chunk: each section in a pass of its own (a and b in one loop when both cores run
// the same kind), then the mix. b is used only with samplesB.
void AmpCore::tonePair (AmpCore& a, AmpCore& b, float* ya, float* yb, int n) noexcept
{
    // Different kinds need different passes. toneChunk comes back here with a null second buffer,
    // so the recursion ends after one level.
    const auto kind = toneKindOf (a);
    if (yb != nullptr && toneKindOf (b) != kind)
    {
        a.toneChunk (ya, n);
        b.toneChunk (yb, n);
        return;
    }

    AmpCore* const cores[] = { &a, yb != nullptr ? &b : nullptr };
    float* const y[] = { ya, yb };
    const int numCores = yb != nullptr ? 2 : 1;

    if (kind != ToneKind::split)
        for (int c = 0; c < numCores; ++c)
        {
            cores[c]->bass = std::max (cores[c]->bass, 0.06f);
            cores[c]->mid = std::max (cores[c]->mid, 0.14f);
        }

    // Section `index` of every core from `in` (per core) to `out`.
    float buffers[2][4][chunkLength];
    // A negative input reads the chunk in y, any other an earlier output slot. The results go to
    // slots because the mix still needs the unfiltered y.
    auto run = [&] (size_t index, int input, int output)
    {
        auto source = [&] (int c) -> const float* { return input < 0 ? y[c] : buffers[c][input]; };
        SmoothedBiquad::processPair (a.toneSections[index], numCores == 2 ? &b.toneSections[index] : nullptr, source (0),
                                     buffers[0][output], numCores == 2 ? source (1) : nullptr, buffers[1][output], n);
    };

    switch (kind)
    {
        case ToneKind::split:
        case ToneKind::threeBand:
        {
            // The split's low cut (a high-pass) or the three bands' low band, then the treble section.
            run (kind == ToneKind::split ? 2 : 4, -1, 0);
            run (0, -1, 1);
            // The mix overwrites y, so it may start only after both sections have read the chunk.
            auto mixAll = [&] (auto mix)
            {
                for (int c = 0; c < numCores; ++c)
                {
                    const auto& core = *cores[c];
                    for (int i = 0; i < n; ++i)
                        y[c][i] = mix (y[c][i], buffers[c][0][i], buffers[c][1][i], core.bass, core.mid, core.treble);
                }
            };
            if (kind == ToneKind::split)
                mixAll ([] (auto... v) { return splitMix (v...); });
            else
                mixAll ([] (auto... v) { return threeBandMix (v...); });
            break;
        }

        case ToneKind::tilt:
            for (int c = 0; c < numCores; ++c)
            {
                auto& core = *cores[c];
                auto high = core.tiltHigh, low = core.tiltLow;
                const float tilt = core.tilt;
                for (int i = 0; i < n; ++i)
                {
                    // Both filters have to read the sample before the mix replaces it.
                    const float A = high.process (y[c][i]);
                    y[c][i] = tiltMix (y[c][i], A, low.process (y[c][i]), tilt);
                }
                core.tiltHigh = high;
                core.tiltLow = low;
            }
            break;

        case ToneKind::passive:
            run (0, -1, 0);
            run (2, -1, 1);
            run (4, -1, 2);
            run (3, 2, 3);
            run (1, 2, 2); // the low path's input is not needed after this
            for (int c = 0; c < numCores; ++c)
            {
                // Slot 3 goes in ahead of slot 2, because the mix takes section 3's output before
                // section 1's.
                const PassiveMix mix (*cores[c]);
                for (int i = 0; i < n; ++i)
                    y[c][i] = mix (y[c][i], buffers[c][0][i], buffers[c][1][i], buffers[c][3][i], buffers[c][2][i]);
            }
            break;
    }
}

void AmpCore::process (float* samples, int n) noexcept
{
    // 150 samples run as 64, 64 and 22; a count of 0 does nothing.
    for (int start = 0; start < n; start += chunkLength)
    {
        AmpCore* const cores[] = { this };
        float* const chunk[] = { samples + start };
        processChunk (cores, chunk, std::min (chunkLength, n - start));
    }
}

// Both buffers have to hold n samples, and a and b must be two different cores, as each gets its
// own copy of the state.
void AmpCore::processPair (AmpCore& a, AmpCore& b, float* samplesA, float* samplesB, int n) noexcept
{
    for (int start = 0; start < n; start += chunkLength)
    {
        AmpCore* const cores[] = { &a, &b };
        float* const chunks[] = { samplesA + start, samplesB + start };
        processChunk (cores, chunks, std::min (chunkLength, n - start));
    }
}

//==============================================================================
void AmpCoreStereo::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // Set again on each call, which also undoes the floors that the tone stage wrote into the
    // cores.
    left.bass = right.bass = bass;
    left.mid = right.mid = mid;
    left.treble = right.treble = treble;

    const size_t numChannels = block.getNumChannels();
    if (numChannels == 0)
        return;

    float* l = block.getChannelPointer (0);
    const int n = (int) block.getNumSamples();

    // On mono the right core stands still, so its filter memory stays that of the last stereo
    // block.
    if (numChannels < 2)
    {
        left.process (l, n);
        return;
    }

    // Channels past the second are left as they are. When runInStep returns false, the two sides
    // go through processPair, each with its own state.
    float* r = block.getChannelPointer (1);
    if (! runInStep (left, right, l, r, (size_t) n, [n] (AmpCore& core, float* samples) { core.process (samples, n); }))
        AmpCore::processPair (left, right, l, r, n);
}
} // namespace ModellingDSP::BrastokDSP
