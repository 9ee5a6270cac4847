#include "dsp/ReverbTank.h"
#include "dsp/Filter.h"

#include <cmath>
#include <tuple>
#include <utility>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

namespace ModellingDSP::BrastokDSP
{
namespace
{
constexpr int numLines = 15;
}

void ReverbTank::StateVariable::design() noexcept
{
    // Limited like every filter design to 0.45 x the host rate: with q = 2 the four-times-oversampled
    // section is stable only while c stays below 2 sqrt 2 - 2 (about 0.83); 0.45 x rate gives c = 0.69
    // at any rate, where 19 kHz at 22.05 kHz (c = 1.25) or 32 kHz (0.90) diverges.
    const auto limited = (float) limitDesignFrequency (frequency, rate4 / 4.0f);
    c = 2.0f * std::sin (juce::MathConstants<float>::pi * limited / rate4);
}

int ReverbTank::lengthOf (float samples) noexcept
{
    if (! (samples >= 1.0f)) // below one sample, or NaN
        return 0;
    return samples >= (float) maxLength ? maxLength : (int) samples;
}

ReverbTank::ReverbTank()
    : storage ((size_t) numLines * (size_t) maxLength, 0.0f)
{
    Line* lines[numLines] = { &early1, &early2, &predelayLine, &diffuser1, &diffuser2, &diffuser3, &diffuser4,
                              &leftAllpass1, &leftDelay1, &leftAllpass2, &leftDelay2,
                              &rightAllpass1, &rightDelay1, &rightAllpass2, &rightDelay2 };
    for (int i = 0; i < numLines; ++i)
        lines[i]->buffer = storage.data() + (size_t) i * (size_t) maxLength;

    for (auto* f : { &inputFilter1, &inputFilter2, &leftDamping, &rightDamping })
    {
        f->frequency = 1000.0f;
        f->rate4 = 4.0f * 44100.0f;
        f->design();
    }

    updateBlocks();
}

void ReverbTank::setLine (Line& line, float lengthSamples, std::initializer_list<float> tapSamples) noexcept
{
    line.length = lengthOf (lengthSamples);
    line.index = 0;
    line.taps.fill (0);

    const int lastIndex = std::max (line.length - 1, 0);
    size_t k = 0;
    for (float t : tapSamples)
        line.taps[k++] = std::min (lengthOf (t), lastIndex);
}

void ReverbTank::updateBlocks()
{
    clearLines (0, storage.size());
    restartBlocks();
}

size_t ReverbTank::clearLines (size_t from, size_t count) noexcept
{
    const size_t end = from + std::min (count, storage.size() - std::min (from, storage.size()));
    if (from < end)
        std::fill (storage.begin() + (std::ptrdiff_t) from, storage.begin() + (std::ptrdiff_t) end, 0.0f);
    return std::max (from, end);
}

void ReverbTank::clearOutputFilters() noexcept
{
    for (auto* f : lowPass.processors)
        f->clear();
    for (auto& f : highPass)
        f.clear();
    for (auto& f : tone)
        f.clear();
}

void ReverbTank::restartBlocks() noexcept
{
    lowPass.prepare (sampleRate);
    for (auto& f : highPass)
        f.prepare (sampleRate);
    for (auto& f : tone)
        f.prepare (sampleRate);

    for (auto* f : { &inputFilter1, &inputFilter2, &leftDamping, &rightDamping })
    {
        f->rate4 = 4.0f * sampleRate;
        f->design();
        f->clear();
    }

    const float fs = sampleRate, e = earlySize * sampleRate, s = sizeFactor * sampleRate;

    setLine (early1, 0.089f * e, { 0.0219f * e, 0.0354f * e, 0.0389f * e, 0.0414f * e, 0.0692f * e, 0.0f });
    setLine (early2, 0.069f * e, { 0.0033f * e, 0.0182f * e, 0.0189f * e, 0.0213f * e, 0.0431f * e, 0.0f });
    setLine (predelayLine, predelay * fs, {});
    setLine (diffuser1, 0.0048f * fs, {});
    setLine (diffuser2, 0.0036f * fs, {});
    setLine (diffuser3, 0.0127f * fs, {});
    setLine (diffuser4, 0.0093f * fs, {});
    diffuser1.gain = diffuser2.gain = 0.75f;
    diffuser3.gain = diffuser4.gain = 0.625f;

    setLine (leftAllpass1, 0.02f * 0.3f * s, {});
    setLine (leftDelay1, 0.15f * s, { 0.067f * s, 0.011f * s, 0.121f * s });
    setLine (leftAllpass2, 0.06f * s, { 0.006f * s, 0.041f * s });
    setLine (leftDelay2, 0.12f * s, { 0.036f * s, 0.089f * s });
    setLine (rightAllpass1, 0.03f * s, {});
    setLine (rightDelay1, 0.14f * s, { 0.0089f * s, 0.099f * s, 0.0f });
    setLine (rightAllpass2, 0.089f * s, { 0.031f * s, 0.011f * s });
    setLine (rightDelay2, 0.11f * s, { 0.067f * s, 0.0041f * s });

    leftAllpass1.gain = rightAllpass1.gain = decayDiffusion1;
    leftAllpass2.gain = rightAllpass2.gain = decayDiffusion2;

    leftFeedback = rightFeedback = 0.0f;
    lastWetLeft = lastWetRight = 0.0f;
}

void ReverbTank::resizeTank (float size) noexcept
{
    sizeFactor = size;
    const float s = size * sampleRate;

    // Allpass 1 keeps its running index; the others and their taps restart from the new offsets.
    leftAllpass1.length = lengthOf (0.02f * s);
    rightAllpass1.length = lengthOf (0.03f * s);

    auto restart = [] (Line& line, float lengthSamples, std::initializer_list<float> tapSamples)
    {
        line.length = lengthOf (lengthSamples);
        line.index = 0;
        const int lastIndex = std::max (line.length - 1, 0);
        size_t k = 0;
        for (float t : tapSamples)
            line.taps[k++] = std::min (lengthOf (t), lastIndex);
    };

    restart (leftDelay1, 0.15f * s, { 0.067f * s, 0.011f * s, 0.121f * s });
    restart (leftAllpass2, 0.06f * s, { 0.006f * s, 0.041f * s, 0.0f });
    restart (leftDelay2, 0.12f * s, { 0.036f * s, 0.089f * s, 0.0f });
    restart (rightDelay1, 0.14f * s, { 0.0089f * s, 0.099f * s, 0.0f });
    restart (rightAllpass2, 0.089f * s, { 0.031f * s, 0.011f * s, 0.0f });
    restart (rightDelay2, 0.11f * s, { 0.067f * s, 0.0041f * s, 0.0f });
}

void ReverbTank::applySize (float size) noexcept
{
    resizeTank (size);
    // The tank's own size changes restart every third tap at 0.
    leftDelay1.taps[2] = 0;
}

void ReverbTank::setSmoothedParameter (float sizeSetting)
{
    sizeRamp.setTarget (sizeSetting);

    inputFilter1.frequency = inputFilter2.frequency = inputFilterFrequency;
    leftDamping.frequency = rightDamping.frequency = tankFilterFrequency;
    for (auto* f : { &inputFilter1, &inputFilter2, &leftDamping, &rightDamping })
        f->design();
}

void ReverbTank::setSize (float percent)
{
    const float setting = juce::jlimit (0.1f, 1.0f, percent / 100.0f * 0.98f);
    setSmoothedParameter (setting);
    applySize (setting * 0.95f + 0.05f);
}

void ReverbTank::setLowPassCutoff (float hz) { lowPass.setParameter (OnePoleParam::cutoff, hz); }

void ReverbTank::setHighPassCutoff (float hz)
{
    for (auto& f : highPass)
        f.setParameter (OnePoleParam::cutoff, hz);
}

void ReverbTank::setTone (float tone0to1)
{
    for (auto& f : tone)
        f.setParameter (ToneControlParam::tone, tone0to1);
}

float ReverbTank::processSample (float x, float* right) noexcept
{
    const float xr = right != nullptr ? *right : x;

    applyDiffusionGains();

    const float o1 = inputFilter1.process (x);
    const float o2 = inputFilter2.process (xr);

    const float m1 = early1.delay (0.3f * o2 + 0.5f * o1);
    const float m2 = early2.delay (0.5f * o2 + 0.3f * o1);

    runHalves (diffuse (0.5f * (o1 + o2)));

    auto earlyTaps = [] (const Line& line)
    {
        return 0.6f * line.tap (0) + 0.4f * line.tap (1) + 0.3f * line.tap (2) + 0.3f * line.tap (3)
             + 0.1f * line.tap (4) + 0.1f * line.tap (5);
    };

    // Without early reflections their share is a zero: only the plate sums count.
    const bool early = earlyLevel != 0.0f;
    const float leftSum = early ? earlyLevel * (m1 + 2.0f * earlyTaps (early1) + 0.5f * (0.2f * o2 + 0.4f * o1)) + plateLeft() : plateLeft();
    const float rightSum = early ? earlyLevel * (m2 + 2.0f * earlyTaps (early2) + 0.5f * (0.4f * o2 + 0.2f * o1)) + plateRight() : plateRight();

    const float wetLeft = tone[0].processSample (highPass[0].processSample (lowPass[0].processSample (leftSum)));
    const float wetRight = tone[1].processSample (highPass[1].processSample (lowPass[1].processSample (rightSum)));
    lastWetLeft = wetLeft;
    lastWetRight = wetRight;

    const float yl = outputGain * (mix * wetLeft + (1.0f - mix) * x);
    const float yr = outputGain * (mix * wetRight + (1.0f - mix) * xr);
    const float c = 1.0f - separation;

    if (right != nullptr)
        *right = yr + c * yl;

    if (sizeRampEnabled && sizeRamp.isRamping())
    {
        if (sizeRamp.getRemainingSteps() == 1)
            sizeRamp.next();
        else
            applySize (0.05f + 0.95f * sizeRamp.next());
    }

    return yl + c * yr;
}
bool ReverbTank::twinInputFilters() const noexcept
{
    // In mono both input filters hear the same samples: while their designs and states match, the second
    // gives the first's values and takes its state after the chunk.
    return inputFilter1.c == inputFilter2.c && inputFilter1.q == inputFilter2.q && inputFilter1.low == inputFilter2.low
        && inputFilter1.band == inputFilter2.band;
}

void ReverbTank::prefetchMono (int m) const noexcept
{
    const int earlyTapCount = earlyLevel == 0.0f ? 0 : 6;
    early1.prefetch (m, earlyTapCount);
    early2.prefetch (m, earlyTapCount);
    for (const auto* line : { &predelayLine, &diffuser1, &diffuser2, &diffuser3, &diffuser4, &leftAllpass1, &rightAllpass1 })
        line->prefetch (m, 0);
    leftDelay1.prefetch (m, 3);
    leftAllpass2.prefetch (m, 2);
    leftDelay2.prefetch (m, 2);
    rightDelay1.prefetch (m, 3);
    rightAllpass2.prefetch (m, 2);
    rightDelay2.prefetch (m, 2);
}

inline void ReverbTank::networkMono (float x, float xr, bool twin, float& leftSum, float& rightSum) noexcept
{
    const float o1 = inputFilter1.process (x);
    const float o2 = twin ? o1 : inputFilter2.process (xr);

    const float m1 = early1.delay (0.3f * o2 + 0.5f * o1);
    const float m2 = early2.delay (0.5f * o2 + 0.3f * o1);

    runHalves (diffuse (0.5f * (o1 + o2)));

    if (earlyLevel == 0.0f)
    {
        leftSum = plateLeft();
        rightSum = plateRight();
        return;
    }

    auto earlyTaps = [] (const Line& line)
    {
        return 0.6f * line.tap (0) + 0.4f * line.tap (1) + 0.3f * line.tap (2) + 0.3f * line.tap (3)
             + 0.1f * line.tap (4) + 0.1f * line.tap (5);
    };
    leftSum = earlyLevel * (m1 + 2.0f * earlyTaps (early1) + 0.5f * (0.2f * o2 + 0.4f * o1)) + plateLeft();
    rightSum = earlyLevel * (m2 + 2.0f * earlyTaps (early2) + 0.5f * (0.4f * o2 + 0.2f * o1)) + plateRight();
}

void ReverbTank::finishMono (bool twin, const float* dry, float* leftSum, float* rightSum, float* out, int m) noexcept
{
    finishChunk (twin, dry, dry, leftSum, rightSum, out, nullptr, m);
}

void ReverbTank::finishChunk (bool twin, const float* dryLeft, const float* dryRight, float* leftSum, float* rightSum,
                              float* outLeft, float* outRight, int m) noexcept
{
    if (twin)
    {
        inputFilter2.low = inputFilter1.low;
        inputFilter2.high = inputFilter1.high;
        inputFilter2.band = inputFilter1.band;
        inputFilter2.notch = inputFilter1.notch;
    }

    // The output filters, each side's chain in its own pass.
    auto& lowLeft = lowPass[0];
    auto& lowRight = lowPass[1];
    for (int i = 0; i < m; ++i)
        leftSum[i] = highPass[0].processSample (lowLeft.OnePoleLP::processSample (leftSum[i]));
    for (int i = 0; i < m; ++i)
        rightSum[i] = highPass[1].processSample (lowRight.OnePoleLP::processSample (rightSum[i]));
    tone[0].process (leftSum, m);
    tone[1].process (rightSum, m);
    lastWetLeft = leftSum[m - 1];
    lastWetRight = rightSum[m - 1];

    const float c = 1.0f - separation;
    for (int i = 0; i < m; ++i)
    {
        const float yl = outputGain * (mix * leftSum[i] + (1.0f - mix) * dryLeft[i]);
        const float yr = outputGain * (mix * rightSum[i] + (1.0f - mix) * dryRight[i]);
        outLeft[i] = yl + c * yr;
        if (outRight != nullptr)
            outRight[i] = yr + c * yl;
    }
}

void ReverbTank::processLeftInputPair (ReverbTank& a, const float* inA, float* leftA, float* rightA, ReverbTank& b,
                                       const float* inB, float* leftB, float* rightB, int n) noexcept
{
    if ((a.sizeRampEnabled && a.sizeRamp.isRamping()) || (b.sizeRampEnabled && b.sizeRamp.isRamping()))
    {
        for (int i = 0; i < n; ++i)
        {
            rightA[i] = 0.0f;
            leftA[i] = a.processSample (inA[i], rightA + i);
            rightB[i] = 0.0f;
            leftB[i] = b.processSample (inB[i], rightB + i);
        }
        return;
    }

    a.applyDiffusionGains();
    b.applyDiffusionGains();

    const float zeros[monoChunk] {};
    float dryA[monoChunk], sumLeftA[monoChunk], sumRightA[monoChunk];
    float dryB[monoChunk], sumLeftB[monoChunk], sumRightB[monoChunk];
    for (int start = 0; start < n; start += monoChunk)
    {
        const int m = std::min (monoChunk, n - start);
        std::copy (inA + start, inA + start + m, dryA);
        std::copy (inB + start, inB + start + m, dryB);

        a.prefetchMono (m);
        b.prefetchMono (m);
        for (int i = 0; i < m; ++i)
        {
            a.networkMono (dryA[i], 0.0f, false, sumLeftA[i], sumRightA[i]);
            b.networkMono (dryB[i], 0.0f, false, sumLeftB[i], sumRightB[i]);
        }

        a.finishChunk (false, dryA, zeros, sumLeftA, sumRightA, leftA + start, rightA + start, m);
        b.finishChunk (false, dryB, zeros, sumLeftB, sumRightB, leftB + start, rightB + start, m);
    }
}

void ReverbTank::processMonoPair (ReverbTank& a, const float* inA, float* outA, ReverbTank& b, const float* inB, float* outB,
                                  int n) noexcept
{
    // The size ramp moves the lines between samples: sample by sample while it runs.
    if ((a.sizeRampEnabled && a.sizeRamp.isRamping()) || (b.sizeRampEnabled && b.sizeRamp.isRamping()))
    {
        for (int i = 0; i < n; ++i)
            outA[i] = a.processSample (inA[i], nullptr);
        for (int i = 0; i < n; ++i)
            outB[i] = b.processSample (inB[i], nullptr);
        return;
    }

    // Both gains depend on the decay alone, which holds through the block.
    a.applyDiffusionGains();
    b.applyDiffusionGains();

    float dryA[monoChunk], leftA[monoChunk], rightA[monoChunk];
    float dryB[monoChunk], leftB[monoChunk], rightB[monoChunk];

    for (int start = 0; start < n; start += monoChunk)
    {
        const int m = std::min (monoChunk, n - start);
        std::copy (inA + start, inA + start + m, dryA);
        std::copy (inB + start, inB + start + m, dryB);

        a.prefetchMono (m);
        b.prefetchMono (m);
        const bool twinA = a.twinInputFilters(), twinB = b.twinInputFilters();
        for (int i = 0; i < m; ++i)
        {
            a.networkMono (dryA[i], dryA[i], twinA, leftA[i], rightA[i]);
            b.networkMono (dryB[i], dryB[i], twinB, leftB[i], rightB[i]);
        }

        a.finishMono (twinA, dryA, leftA, rightA, outA + start, m);
        b.finishMono (twinB, dryB, leftB, rightB, outB + start, m);
    }
}

namespace
{
    // Every line of a tank, in one fixed order.
    template <typename Tank>
    auto linesOf (Tank& t) noexcept
    {
        return std::array { &t.early1, &t.early2, &t.predelayLine, &t.diffuser1, &t.diffuser2, &t.diffuser3, &t.diffuser4,
                            &t.leftAllpass1, &t.leftDelay1, &t.leftAllpass2, &t.leftDelay2, &t.rightAllpass1, &t.rightDelay1,
                            &t.rightAllpass2, &t.rightDelay2 };
    }
} // namespace

bool ReverbTank::runsInStepWith (const ReverbTank& other) const noexcept
{
    const auto mine = linesOf (*this), theirs = linesOf (other);
    for (size_t i = 0; i < mine.size(); ++i)
        if (mine[i]->length != theirs[i]->length || mine[i]->index != theirs[i]->index || mine[i]->taps != theirs[i]->taps)
            return false;
    return true;
}

#if defined(__SSE2__)
namespace
{
    // One line of N (4 or 2) tanks whose lines run in step: one index, a buffer per lane. With two tanks the
    // upper lanes repeat the lower ones, so that every lane holds one of the tanks' values.
    template <int N>
    struct LaneLine
    {
        std::array<float*, 4> buffer {};
        int length = 0, index = 0;
        std::array<int, 7> taps {};
        __m128 gain {};

        __m128 load (int i) const noexcept
        {
            if constexpr (N == 2)
                return _mm_setr_ps (buffer[0][i], buffer[1][i], buffer[0][i], buffer[1][i]);
            else
                return _mm_setr_ps (buffer[0][i], buffer[1][i], buffer[2][i], buffer[3][i]);
        }

        void store (int i, __m128 v) const noexcept
        {
            alignas (16) float lanes[4];
            _mm_store_ps (lanes, v);
            for (size_t k = 0; k < (size_t) N; ++k)
                buffer[k][i] = lanes[k];
        }

        void advance() noexcept
        {
            if (++index >= length)
                index = 0;
        }

        __m128 delay (__m128 u) noexcept
        {
            const __m128 out = load (index);
            store (index, u);
            advance();
            return out;
        }

        __m128 allpass (__m128 u) noexcept
        {
            const __m128 v = _mm_sub_ps (load (index), _mm_mul_ps (gain, u));
            store (index, _mm_add_ps (u, _mm_mul_ps (gain, v)));
            advance();
            return v;
        }

        __m128 tap (int k) const noexcept
        {
            const int t = index + taps[(size_t) k];
            return load (t >= length ? t - length : t);
        }
    };

    // A state-variable filter per lane (ReverbTank::StateVariable's steps).
    struct LaneFilter
    {
        __m128 c, q, low, high, band, notch;

        __m128 process (__m128 u) noexcept
        {
            const __m128 offset = _mm_set1_ps (1e-25f);
            for (int i = 0; i < 4; ++i)
            {
                low = _mm_add_ps (_mm_add_ps (low, _mm_mul_ps (c, band)), offset);
                high = _mm_sub_ps (_mm_sub_ps (u, low), _mm_mul_ps (q, band));
                band = _mm_add_ps (band, _mm_mul_ps (c, high));
            }
            notch = _mm_add_ps (high, low);
            return low;
        }
    };

    template <typename Get>
    __m128 lanes (const std::array<ReverbTank*, 4>& tanks, Get get) noexcept
    {
        return _mm_setr_ps (get (*tanks[0]), get (*tanks[1]), get (*tanks[2]), get (*tanks[3]));
    }

    template <typename Set>
    void scatter (const std::array<ReverbTank*, 4>& tanks, __m128 v, Set set) noexcept
    {
        alignas (16) float x[4];
        _mm_store_ps (x, v);
        for (size_t k = 0; k < 4; ++k)
            set (*tanks[k], x[k]);
    }

    LaneFilter gatherFilter (const std::array<ReverbTank*, 4>& tanks, ReverbTank::StateVariable ReverbTank::* member) noexcept
    {
        auto field = [&] (float ReverbTank::StateVariable::* f) { return lanes (tanks, [&] (ReverbTank& t) { return (t.*member).*f; }); };
        return { field (&ReverbTank::StateVariable::c), field (&ReverbTank::StateVariable::q), field (&ReverbTank::StateVariable::low),
                 field (&ReverbTank::StateVariable::high), field (&ReverbTank::StateVariable::band), field (&ReverbTank::StateVariable::notch) };
    }

    // The output filters of one side of each lane's tank: low-pass, high-pass, tone control.
    struct Chain
    {
        __m128 lowA, lowB, low, highA, highB, high, toneA, toneB, tone, toneTilt;
    };

    // Each lane's tank and side.
    using LaneSides = std::array<std::pair<ReverbTank*, size_t>, 4>;

    Chain gatherChain (const LaneSides& l) noexcept
    {
        auto field = [&] (auto get) { return _mm_setr_ps (get (l[0]), get (l[1]), get (l[2]), get (l[3])); };
        using P = const std::pair<ReverbTank*, size_t>&;
        return Chain { field ([] (P p) { return p.first->lowPass[(int) p.second].getA(); }),
                       field ([] (P p) { return p.first->lowPass[(int) p.second].getB(); }),
                       field ([] (P p) { return p.first->lowPass[(int) p.second].getState(); }),
                       field ([] (P p) { return p.first->highPass[p.second].getA(); }),
                       field ([] (P p) { return p.first->highPass[p.second].getB(); }),
                       field ([] (P p) { return p.first->highPass[p.second].getState(); }),
                       field ([] (P p) { return p.first->tone[p.second].getA(); }),
                       field ([] (P p) { return p.first->tone[p.second].getB(); }),
                       field ([] (P p) { return p.first->tone[p.second].getState(); }),
                       field ([] (P p) { return 2.0f * p.first->tone[p.second].getToneRamp().getTarget() - 1.0f; }) };
    }

    LaneSides sideOf (const std::array<ReverbTank*, 4>& tanks, size_t side) noexcept
    {
        return { { { tanks[0], side }, { tanks[1], side }, { tanks[2], side }, { tanks[3], side } } };
    }

    Chain gatherChain (const std::array<ReverbTank*, 4>& tanks, size_t side) noexcept { return gatherChain (sideOf (tanks, side)); }

    // The chain's states (and lastWet of the lane's side from wet) back into each lane's tank.
    void scatterChain (const LaneSides& l, const Chain& f, __m128 wet) noexcept
    {
        alignas (16) float low[4], high[4], tone[4], last[4];
        _mm_store_ps (low, f.low);
        _mm_store_ps (high, f.high);
        _mm_store_ps (tone, f.tone);
        _mm_store_ps (last, wet);
        for (size_t k = 0; k < 4; ++k)
        {
            auto& t = *l[k].first;
            const size_t side = l[k].second;
            t.lowPass[(int) side].setState (low[k]);
            t.highPass[side].setState (high[k]);
            t.tone[side].setState (tone[k]);
            (side == 0 ? t.lastWetLeft : t.lastWetRight) = last[k];
        }
    }

    // One sample of a side's chain while its tone control holds still (SingleSampleProcess.h's steps).
    inline __m128 chainStep (Chain& f, __m128 x) noexcept
    {
        const __m128 two = _mm_set1_ps (2.0f);
        f.low = _mm_add_ps (_mm_mul_ps (f.lowA, f.low), _mm_mul_ps (f.lowB, _mm_mul_ps (two, x)));
        x = f.low;
        f.high = _mm_add_ps (_mm_mul_ps (f.highA, f.high), _mm_mul_ps (f.highB, _mm_mul_ps (two, x)));
        x = _mm_sub_ps (x, f.high);
        f.tone = _mm_add_ps (_mm_mul_ps (f.toneA, f.tone), _mm_mul_ps (f.toneB, _mm_mul_ps (two, x)));
        return _mm_add_ps (x, _mm_mul_ps (f.toneTilt, _mm_sub_ps (x, _mm_mul_ps (two, f.tone))));
    }

    void scatterChains (const std::array<ReverbTank*, 4>& tanks, const Chain& left, const Chain& right, __m128 wetLeft,
                        __m128 wetRight) noexcept
    {
        scatterChain (sideOf (tanks, 0), left, wetLeft);
        scatterChain (sideOf (tanks, 1), right, wetRight);
    }

    // One line of both halves of two tanks in step: lanes a's and b's left line, then a's and b's right line,
    // an index per side.
    struct HalfLine
    {
        std::array<float*, 4> buffer {};
        std::array<int, 2> length {}, index {};
        std::array<std::array<int, 7>, 2> taps {};
        __m128 gain {};

        __m128 load() const noexcept
        {
            return _mm_setr_ps (buffer[0][index[0]], buffer[1][index[0]], buffer[2][index[1]], buffer[3][index[1]]);
        }

        void storeAndAdvance (__m128 v) noexcept
        {
            alignas (16) float x[4];
            _mm_store_ps (x, v);
            buffer[0][index[0]] = x[0];
            buffer[1][index[0]] = x[1];
            buffer[2][index[1]] = x[2];
            buffer[3][index[1]] = x[3];
            for (size_t side = 0; side < 2; ++side)
                if (++index[side] >= length[side])
                    index[side] = 0;
        }

        __m128 delay (__m128 u) noexcept
        {
            const __m128 out = load();
            storeAndAdvance (u);
            return out;
        }

        __m128 allpass (__m128 u) noexcept
        {
            const __m128 v = _mm_sub_ps (load(), _mm_mul_ps (gain, u));
            storeAndAdvance (_mm_add_ps (u, _mm_mul_ps (gain, v)));
            return v;
        }

        // Tap k of a side, in a's and b's buffers.
        std::pair<float, float> tap (size_t side, int k) const noexcept
        {
            int t = index[side] + taps[side][(size_t) k];
            t = t >= length[side] ? t - length[side] : t;
            return { buffer[2 * side][t], buffer[2 * side + 1][t] };
        }
    };

    // The left plate's term from one tap (lower lanes) beside the right plate's from another (upper lanes).
    inline __m128 tapPair (const HalfLine& forLeft, size_t leftSide, int leftTap, const HalfLine& forRight, size_t rightSide,
                           int rightTap) noexcept
    {
        const auto [la, lb] = forLeft.tap (leftSide, leftTap);
        const auto [ra, rb] = forRight.tap (rightSide, rightTap);
        return _mm_setr_ps (la, lb, ra, rb);
    }

    // The lines of the tanks in `tanks` (every line in step) as lanes, in linesOf's order.
    template <int N>
    std::array<LaneLine<N>, 15> gatherLines (const std::array<ReverbTank*, 4>& tanks) noexcept
    {
        std::array<std::array<ReverbTank::Line*, 15>, 4> own;
        for (size_t k = 0; k < 4; ++k)
            own[k] = linesOf (*tanks[k]);
        std::array<LaneLine<N>, 15> lines;
        for (size_t i = 0; i < lines.size(); ++i)
        {
            auto& l = lines[i];
            for (size_t k = 0; k < 4; ++k)
                l.buffer[k] = own[k][i]->buffer;
            l.length = own[0][i]->length;
            l.index = own[0][i]->index;
            l.taps = own[0][i]->taps;
            l.gain = _mm_setr_ps (own[0][i]->gain, own[1][i]->gain, own[2][i]->gain, own[3][i]->gain);
        }
        return lines;
    }

    template <int N>
    void scatterLineIndices (const std::array<ReverbTank*, 4>& tanks, const std::array<LaneLine<N>, 15>& lines) noexcept
    {
        for (auto* t : tanks)
        {
            const auto own = linesOf (*t);
            for (size_t i = 0; i < lines.size(); ++i)
                own[i]->index = lines[i].index;
        }
    }

    // ReverbTank::processSample's early lines, predelay and diffusers (ReverbTank::diffuse) on every lane,
    // from the input filters' outputs o1 and o2.
    template <int N>
    inline __m128 diffuseLanes (std::array<LaneLine<N>, 15>& lines, __m128 o1, __m128 o2, __m128 crossTerm) noexcept
    {
        auto& [early1, early2, predelayLine, diffuser1, diffuser2, diffuser3, diffuser4, la1, ld1, la2, ld2, ra1, rd1, ra2, rd2] = lines;
        early1.delay (_mm_add_ps (_mm_mul_ps (_mm_set1_ps (0.3f), o2), _mm_mul_ps (_mm_set1_ps (0.5f), o1)));
        early2.delay (_mm_add_ps (_mm_mul_ps (_mm_set1_ps (0.5f), o2), _mm_mul_ps (_mm_set1_ps (0.3f), o1)));

        const __m128 p = predelayLine.delay (_mm_mul_ps (_mm_set1_ps (0.5f), _mm_add_ps (o1, o2)));
        const __m128 d1 = diffuser1.allpass (p);
        __m128 d2 = diffuser2.allpass (d1);
        d2 = _mm_add_ps (d2, _mm_mul_ps (_mm_mul_ps (crossTerm, d1), d2));
        return diffuser4.allpass (diffuser3.allpass (d2));
    }

    // The network of ReverbTank::processSample after its input filters (o1, o2), without early reflections,
    // on every lane: the diffusers, both tank halves, then the plate sums into leftSum and rightSum.
    template <int N>
    inline void networkLanes (std::array<LaneLine<N>, 15>& lines, __m128 o1, __m128 o2, __m128 crossTerm, __m128 decay,
                              LaneFilter& leftDamping, LaneFilter& rightDamping, __m128& leftFeedback,
                              __m128& rightFeedback, __m128& leftSum, __m128& rightSum) noexcept
    {
        auto& [early1, early2, predelayLine, diffuser1, diffuser2, diffuser3, diffuser4, leftAllpass1, leftDelay1,
               leftAllpass2, leftDelay2, rightAllpass1, rightDelay1, rightAllpass2, rightDelay2] = lines;

        const __m128 d = diffuseLanes (lines, o1, o2, crossTerm);

        const __m128 l = leftDelay2.delay (leftAllpass2.allpass (leftDamping.process (leftDelay1.delay (leftAllpass1.allpass (_mm_add_ps (d, rightFeedback))))));
        const __m128 r = rightDelay2.delay (rightAllpass2.allpass (rightDamping.process (rightDelay1.delay (rightAllpass1.allpass (_mm_add_ps (d, leftFeedback))))));
        leftFeedback = _mm_mul_ps (l, decay);
        rightFeedback = _mm_mul_ps (r, decay);

        // ReverbTank::plateLeft and plateRight: three taps added and four taken, left to right.
        auto plate = [] (const std::array<std::pair<const LaneLine<N>*, int>, 7>& taps)
        {
            auto tap = [&] (size_t k) { return taps[k].first->tap (taps[k].second); };
            __m128 sum = _mm_add_ps (_mm_add_ps (tap (0), tap (1)), tap (2));
            for (size_t k = 3; k < 7; ++k)
                sum = _mm_sub_ps (sum, tap (k));
            return _mm_mul_ps (_mm_set1_ps (0.6f), sum);
        };
        leftSum = plate ({ { { &rightDelay1, 1 }, { &rightDelay1, 0 }, { &rightDelay2, 0 }, { &rightAllpass2, 0 },
                             { &leftDelay1, 0 }, { &leftAllpass2, 0 }, { &leftDelay2, 0 } } });
        rightSum = plate ({ { { &leftDelay1, 2 }, { &leftDelay1, 1 }, { &leftDelay2, 1 }, { &leftAllpass2, 1 },
                              { &rightDelay1, 2 }, { &rightAllpass2, 1 }, { &rightDelay2, 1 } } });
    }

    // ReverbTank::finishMono (twin input filters) of four tanks whose tone controls hold still, each output
    // filter's step run on the four lanes at once.
    void finishLanes (const std::array<ReverbTank*, 4>& tanks, const std::array<const float*, 4>& dry, const __m128* leftSums,
                      const __m128* rightSums, const std::array<float*, 4>& out, int start, int m) noexcept
    {
        for (auto* t : tanks)
        {
            t->inputFilter2.low = t->inputFilter1.low;
            t->inputFilter2.high = t->inputFilter1.high;
            t->inputFilter2.band = t->inputFilter1.band;
            t->inputFilter2.notch = t->inputFilter1.notch;
        }

        Chain left = gatherChain (tanks, 0), right = gatherChain (tanks, 1);
        const __m128 gain = lanes (tanks, [] (ReverbTank& t) { return t.outputGain; });
        const __m128 wet = lanes (tanks, [] (ReverbTank& t) { return t.mix; });
        const __m128 dryShare = lanes (tanks, [] (ReverbTank& t) { return 1.0f - t.mix; });
        const __m128 cross = lanes (tanks, [] (ReverbTank& t) { return 1.0f - t.separation; });
        __m128 wetLeft {}, wetRight {};
        for (int i = 0; i < m; ++i)
        {
            wetLeft = chainStep (left, leftSums[i]);
            wetRight = chainStep (right, rightSums[i]);
            const __m128 x = _mm_setr_ps (dry[0][i], dry[1][i], dry[2][i], dry[3][i]);
            const __m128 yl = _mm_mul_ps (gain, _mm_add_ps (_mm_mul_ps (wet, wetLeft), _mm_mul_ps (dryShare, x)));
            const __m128 yr = _mm_mul_ps (gain, _mm_add_ps (_mm_mul_ps (wet, wetRight), _mm_mul_ps (dryShare, x)));
            alignas (16) float y[4];
            _mm_store_ps (y, _mm_add_ps (yl, _mm_mul_ps (cross, yr)));
            for (size_t k = 0; k < 4; ++k)
                out[k][start + i] = y[k];
        }

        scatterChains (tanks, left, right, wetLeft, wetRight);
    }

    void scatterFilter (const std::array<ReverbTank*, 4>& tanks, ReverbTank::StateVariable ReverbTank::* member, const LaneFilter& f) noexcept
    {
        scatter (tanks, f.low, [&] (ReverbTank& t, float x) { (t.*member).low = x; });
        scatter (tanks, f.high, [&] (ReverbTank& t, float x) { (t.*member).high = x; });
        scatter (tanks, f.band, [&] (ReverbTank& t, float x) { (t.*member).band = x; });
        scatter (tanks, f.notch, [&] (ReverbTank& t, float x) { (t.*member).notch = x; });
    }
} // namespace
#endif

void ReverbTank::processMonoQuad (const std::array<ReverbTank*, 4>& tanks, const std::array<const float*, 4>& in,
                                  const std::array<float*, 4>& out, int n) noexcept
{
    bool inStep = true;
    for (auto* t : tanks)
        inStep = inStep && t->runsInStepWith (*tanks[0]) && t->earlyLevel == 0.0f && t->twinInputFilters()
              && ! (t->sizeRampEnabled && t->sizeRamp.isRamping());

#if defined(__SSE2__)
    if (inStep)
    {
        for (auto* t : tanks)
            t->applyDiffusionGains();

        auto lines = gatherLines<4> (tanks);
        auto input = gatherFilter (tanks, &ReverbTank::inputFilter1);
        auto leftDamping = gatherFilter (tanks, &ReverbTank::leftDamping);
        auto rightDamping = gatherFilter (tanks, &ReverbTank::rightDamping);
        __m128 leftFeedback = lanes (tanks, [] (ReverbTank& t) { return t.leftFeedback; });
        __m128 rightFeedback = lanes (tanks, [] (ReverbTank& t) { return t.rightFeedback; });
        const __m128 decay = lanes (tanks, [] (ReverbTank& t) { return t.decay; });
        const __m128 crossTerm = lanes (tanks, [] (ReverbTank& t) { return t.crossTerm; });

        float dry[4][monoChunk], left[4][monoChunk], right[4][monoChunk];
        __m128 leftLanes[monoChunk], rightLanes[monoChunk];
        for (int start = 0; start < n; start += monoChunk)
        {
            const int m = std::min (monoChunk, n - start);
            for (size_t k = 0; k < 4; ++k)
            {
                std::copy (in[k] + start, in[k] + start + m, dry[k]);
                tanks[k]->prefetchMono (m);
            }

            for (int i = 0; i < m; ++i)
            {
                const __m128 o = input.process (_mm_setr_ps (dry[0][i], dry[1][i], dry[2][i], dry[3][i]));
                networkLanes (lines, o, o, crossTerm, decay, leftDamping, rightDamping, leftFeedback, rightFeedback,
                              leftLanes[i], rightLanes[i]);
            }

            // The lanes' states back into their tanks before each finishes its chunk.
            scatterFilter (tanks, &ReverbTank::inputFilter1, input);
            scatterFilter (tanks, &ReverbTank::leftDamping, leftDamping);
            scatterFilter (tanks, &ReverbTank::rightDamping, rightDamping);
            scatter (tanks, leftFeedback, [] (ReverbTank& t, float x) { t.leftFeedback = x; });
            scatter (tanks, rightFeedback, [] (ReverbTank& t, float x) { t.rightFeedback = x; });
            scatterLineIndices (tanks, lines);

            bool toneSteady = true;
            for (auto* t : tanks)
                toneSteady = toneSteady && ! t->tone[0].getToneRamp().isRamping() && ! t->tone[1].getToneRamp().isRamping();
            if (toneSteady)
            {
                finishLanes (tanks, { dry[0], dry[1], dry[2], dry[3] }, leftLanes, rightLanes, out, start, m);
                continue;
            }

            for (int i = 0; i < m; ++i)
            {
                alignas (16) float tl[4], tr[4];
                _mm_store_ps (tl, leftLanes[i]);
                _mm_store_ps (tr, rightLanes[i]);
                for (size_t k = 0; k < 4; ++k)
                {
                    left[k][i] = tl[k];
                    right[k][i] = tr[k];
                }
            }
            for (size_t k = 0; k < 4; ++k)
                tanks[k]->finishMono (true, dry[k], left[k], right[k], out[k] + start, m);
        }
        return;
    }
#endif

    processMonoPair (*tanks[0], in[0], out[0], *tanks[1], in[1], out[1], n);
    processMonoPair (*tanks[2], in[2], out[2], *tanks[3], in[3], out[3], n);
}

bool ReverbTank::processStereoPairInStep (ReverbTank& a, ReverbTank& b, int n, void* owner, PairInput input,
                                          PairOutput output) noexcept
{
#if defined(__SSE2__)
    for (auto* t : { &a, &b })
        if (! (t->runsInStepWith (a) && t->earlyLevel == 0.0f && ! (t->sizeRampEnabled && t->sizeRamp.isRamping())
               && ! t->tone[0].getToneRamp().isRamping() && ! t->tone[1].getToneRamp().isRamping()))
            return false;

    a.applyDiffusionGains();
    b.applyDiffusionGains();

    // Up to the diffusers the upper lanes repeat the lower ones (a, b, a, b); the tank halves and the output
    // chains run a's and b's left side in the lower lanes and their right side in the upper ones.
    const std::array<ReverbTank*, 4> tanks { &a, &b, &a, &b };
    auto lines = gatherLines<2> (tanks);
    auto& [early1, early2, predelayLine, diffuser1, diffuser2, diffuser3, diffuser4, la1, ld1, la2, ld2, ra1, rd1, ra2, rd2] = lines;
    auto half = [&] (const LaneLine<2>& left, const LaneLine<2>& right, Line ReverbTank::* leftLine, Line ReverbTank::* rightLine)
    {
        HalfLine h;
        h.buffer = { (a.*leftLine).buffer, (b.*leftLine).buffer, (a.*rightLine).buffer, (b.*rightLine).buffer };
        h.length = { left.length, right.length };
        h.index = { left.index, right.index };
        h.taps = { left.taps, right.taps };
        h.gain = _mm_setr_ps ((a.*leftLine).gain, (b.*leftLine).gain, (a.*rightLine).gain, (b.*rightLine).gain);
        return h;
    };
    HalfLine allpass1 = half (la1, ra1, &ReverbTank::leftAllpass1, &ReverbTank::rightAllpass1);
    HalfLine delay1 = half (ld1, rd1, &ReverbTank::leftDelay1, &ReverbTank::rightDelay1);
    HalfLine allpass2 = half (la2, ra2, &ReverbTank::leftAllpass2, &ReverbTank::rightAllpass2);
    HalfLine delay2 = half (ld2, rd2, &ReverbTank::leftDelay2, &ReverbTank::rightDelay2);

    using SV = ReverbTank::StateVariable;
    auto filterOf = [] (SV& f0, SV& f1, SV& f2, SV& f3)
    {
        auto field = [&] (float SV::* f) { return _mm_setr_ps (f0.*f, f1.*f, f2.*f, f3.*f); };
        return LaneFilter { field (&SV::c), field (&SV::q), field (&SV::low), field (&SV::high), field (&SV::band), field (&SV::notch) };
    };
    auto scatterFilterTo = [] (const LaneFilter& lf, SV& f0, SV& f1, SV& f2, SV& f3)
    {
        for (auto [v, f] : { std::pair { lf.low, &SV::low }, { lf.high, &SV::high }, { lf.band, &SV::band }, { lf.notch, &SV::notch } })
        {
            alignas (16) float x[4];
            _mm_store_ps (x, v);
            f0.*f = x[0];
            f1.*f = x[1];
            f2.*f = x[2];
            f3.*f = x[3];
        }
    };
    // Both input filters in one vector: the left inputs' in the lower lanes, the right (silent) inputs' above.
    LaneFilter inputs = filterOf (a.inputFilter1, b.inputFilter1, a.inputFilter2, b.inputFilter2);
    LaneFilter damping = filterOf (a.leftDamping, b.leftDamping, a.rightDamping, b.rightDamping);

    auto sides = [&] (auto get) { return _mm_setr_ps (get (a, 0), get (b, 0), get (a, 1), get (b, 1)); };
    __m128 feedback = sides ([] (ReverbTank& t, int side) { return side == 0 ? t.leftFeedback : t.rightFeedback; });
    const __m128 decay = lanes (tanks, [] (ReverbTank& t) { return t.decay; });
    const __m128 crossTerm = lanes (tanks, [] (ReverbTank& t) { return t.crossTerm; });
    const LaneSides chainSides { { { &a, 0 }, { &b, 0 }, { &a, 1 }, { &b, 1 } } };
    Chain chain = gatherChain (chainSides);
    const __m128 gain = lanes (tanks, [] (ReverbTank& t) { return t.outputGain; });
    const __m128 wet = lanes (tanks, [] (ReverbTank& t) { return t.mix; });
    const __m128 dryShare = lanes (tanks, [] (ReverbTank& t) { return 1.0f - t.mix; });
    const __m128 cross = lanes (tanks, [] (ReverbTank& t) { return 1.0f - t.separation; });
    auto swapSides = [] (__m128 v) { return _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 0, 3, 2)); };

    __m128 wetSides {};
    for (int i = 0; i < n; ++i)
    {
        float inA = 0.0f, inB = 0.0f;
        input (owner, i, inA, inB);
        const __m128 dry = _mm_setr_ps (inA, inB, 0.0f, 0.0f); // the right inputs are silent
        const __m128 o = inputs.process (dry);
        const __m128 o1 = _mm_movelh_ps (o, o);
        const __m128 o2 = _mm_movehl_ps (o, o);

        const __m128 d = diffuseLanes (lines, o1, o2, crossTerm);

        // Each half takes the other's feedback (ReverbTank::runHalves).
        const __m128 h = delay2.delay (allpass2.allpass (damping.process (delay1.delay (allpass1.allpass (_mm_add_ps (d, swapSides (feedback)))))));
        feedback = _mm_mul_ps (h, decay);

        // ReverbTank::plateLeft beside plateRight: three taps added and four taken, left to right.
        __m128 sum = _mm_add_ps (_mm_add_ps (tapPair (delay1, 1, 1, delay1, 0, 2), tapPair (delay1, 1, 0, delay1, 0, 1)),
                                 tapPair (delay2, 1, 0, delay2, 0, 1));
        sum = _mm_sub_ps (sum, tapPair (allpass2, 1, 0, allpass2, 0, 1));
        sum = _mm_sub_ps (sum, tapPair (delay1, 0, 0, delay1, 1, 2));
        sum = _mm_sub_ps (sum, tapPair (allpass2, 0, 0, allpass2, 1, 1));
        sum = _mm_sub_ps (sum, tapPair (delay2, 0, 0, delay2, 1, 1));
        sum = _mm_mul_ps (_mm_set1_ps (0.6f), sum);

        wetSides = chainStep (chain, sum);
        const __m128 y = _mm_mul_ps (gain, _mm_add_ps (_mm_mul_ps (wet, wetSides), _mm_mul_ps (dryShare, dry)));
        alignas (16) float out[4];
        _mm_store_ps (out, _mm_add_ps (y, _mm_mul_ps (cross, swapSides (y))));
        output (owner, i, out[0], out[2], out[1], out[3]);
    }

    scatterFilterTo (inputs, a.inputFilter1, b.inputFilter1, a.inputFilter2, b.inputFilter2);
    scatterFilterTo (damping, a.leftDamping, b.leftDamping, a.rightDamping, b.rightDamping);
    alignas (16) float f[4];
    _mm_store_ps (f, feedback);
    a.leftFeedback = f[0];
    b.leftFeedback = f[1];
    a.rightFeedback = f[2];
    b.rightFeedback = f[3];
    for (auto [h, left, right] : { std::tuple { &allpass1, &la1, &ra1 }, { &delay1, &ld1, &rd1 }, { &allpass2, &la2, &ra2 }, { &delay2, &ld2, &rd2 } })
    {
        left->index = h->index[0];
        right->index = h->index[1];
    }
    scatterLineIndices (tanks, lines);
    if (n > 0)
        scatterChain (chainSides, chain, wetSides);
    return true;
#else
    juce::ignoreUnused (a, b, n, owner, input, output);
    return false;
#endif
}
} // namespace ModellingDSP::BrastokDSP
