#include "dsp/HalfBandOversampler.h"

#include <algorithm>
#include <cmath>

namespace ModellingDSP::BrastokDSP
{
namespace
{
// Elliptic half-band designs: {order, k, q}. k and q follow from the transition width t
// (0.01 for the first stage, 0.255 for the later ones).
struct HalfBandDesign
{
    int order;
    double k, q;
};

constexpr HalfBandDesign firstStageDesign { 27, 0.939091659066649, 0.13050084989019223 };
constexpr HalfBandDesign laterStageDesign { 9, 0.16405877880094122, 0.00170525167928152 };

double integerPower (double base, int exponent)
{
    double r = 1.0;
    for (int i = 0; i < exponent; ++i)
        r *= base;
    return r;
}

// Series terms stop after the first one of magnitude <= 1e-100; the bound only guards against a q >= 1.
constexpr int maxSeriesTerms = 10000;
} // namespace

template <int N>
void HalfBandOversampler::AllPassChain<N>::runPaths (float& pa, float& pb) noexcept
{
    // The two paths run side by side so the compiler can pair them in one vector register.
    for (int j = 0; j + 1 < N; j += 2)
    {
        const float ya = a[(size_t) j] * (pa - y1[(size_t) j]) + x1[(size_t) j];
        x1[(size_t) j] = pa;
        y1[(size_t) j] = ya;
        pa = ya;

        const float yb = a[(size_t) j + 1] * (pb - y1[(size_t) j + 1]) + x1[(size_t) j + 1];
        x1[(size_t) j + 1] = pb;
        y1[(size_t) j + 1] = yb;
        pb = yb;
    }

    if constexpr ((N & 1) != 0)
    {
        constexpr size_t j = N - 1;
        const float ya = a[j] * (pa - y1[j]) + x1[j];
        x1[j] = pa;
        y1[j] = ya;
        pa = ya;
    }
}

template <int N>
void HalfBandOversampler::AllPassChain<N>::up (float v, float& outA, float& outB) noexcept
{
    float pa = v, pb = v;
    runPaths (pa, pb);
    outA = pa;
    outB = pb;
}

template <int N>
float HalfBandOversampler::AllPassChain<N>::down (float s0, float s1) noexcept
{
    float pa = s1, pb = s0;
    runPaths (pa, pb);
    return 0.5f * (pa + pb);
}

double HalfBandOversampler::designCoefficient (int index, int order, double k, double q)
{
    const double c = index + 1;
    const double pi = juce::MathConstants<double>::pi;

    double num = 0.0;
    for (int m = 0; m < maxSeriesTerms; ++m)
    {
        const double term = (m % 2 == 0 ? 1.0 : -1.0) * integerPower (q, m * (m + 1))
                          * std::sin ((2 * m + 1) * c * pi / order);
        num += term;
        if (std::abs (term) <= 1e-100)
            break;
    }
    num *= std::pow (q, 0.25);

    double den = 0.5;
    for (int m = 1; m < maxSeriesTerms; ++m)
    {
        const double term = (m % 2 == 0 ? 1.0 : -1.0) * integerPower (q, m * m) * std::cos (2 * m * c * pi / order);
        den += term;
        if (std::abs (term) <= 1e-100)
            break;
    }

    const double w = num / den;
    const double w2 = w * w;
    const double x = std::sqrt ((1.0 - w2 * k) * (1.0 - w2 / k)) / (1.0 + w2);
    return (1.0 - x) / (1.0 + x);
}

double HalfBandOversampler::getLatencyInSamples() const noexcept
{
    if (stageCount <= 0)
        return 0.0;

    // A first-order all-pass in z^2 delays DC by 2 (1 - a) / (1 + a) samples of its stage's rate. At DC the
    // half-band sum 0.5 (A0(z^2) + z^-1 A1(z^2)) delays by the mean of its two paths. Up-sampling adds that
    // delay, down-sampling adds it less the one sample its odd-phase pick advances.
    auto stageDelay = [this] (int first, int count)
    {
        double even = 0.0, odd = 0.0;
        for (int i = 0; i < count; ++i)
        {
            const double a = coefficients[(size_t) (first + i)];
            ((i & 1) == 0 ? even : odd) += 2.0 * (1.0 - a) / (1.0 + a);
        }
        const double halfBand = 0.5 * (even + 1.0 + odd);
        return 2.0 * halfBand - 1.0; // samples at the stage's output rate
    };

    double latency = stageDelay (0, numFirstStageCoefficients) / 2.0;
    const double later = stageDelay (numFirstStageCoefficients, numLaterStageCoefficients);
    for (int s = 2; s <= stageCount; ++s)
        latency += later / (double) (1 << s);

    return latency;
}

void HalfBandOversampler::prepare (int newFactor, int newNumChannels, int maxBlockSize)
{
    if (! coefficientsDesigned)
    {
        for (int i = 0; i < numFirstStageCoefficients; ++i)
            coefficients[(size_t) i] = designCoefficient (i, firstStageDesign.order, firstStageDesign.k, firstStageDesign.q);

        for (int i = 0; i < numLaterStageCoefficients; ++i)
            coefficients[(size_t) (numFirstStageCoefficients + i)] =
                designCoefficient (i, laterStageDesign.order, laterStageDesign.k, laterStageDesign.q);

        coefficientsDesigned = true;
    }

    newNumChannels = std::max (1, newNumChannels);
    maxBlockSize = std::max (1, maxBlockSize);
    const int newStageCount = juce::jlimit (1, maxStages, (int) std::lround (std::log2 (std::max (2, newFactor))));
    newFactor = 1 << newStageCount;

    if (prepared && newNumChannels == numChannels && newFactor == factor && capacity >= maxBlockSize)
    {
        reset();
        return;
    }

    numChannels = newNumChannels;
    numActiveChannels = numChannels;
    factor = newFactor;
    stageCount = newStageCount;

    firstUp.assign ((size_t) numChannels, {});
    firstDown.assign ((size_t) numChannels, {});
    laterUp.assign ((size_t) (numChannels * (stageCount - 1)), {});
    laterDown.assign ((size_t) (numChannels * (stageCount - 1)), {});

    for (auto* list : { &firstUp, &firstDown })
        for (auto& rec : *list)
            for (int i = 0; i < numFirstStageCoefficients; ++i)
                rec.a[(size_t) i] = (float) coefficients[(size_t) i];

    for (auto* list : { &laterUp, &laterDown })
        for (auto& rec : *list)
            for (int i = 0; i < numLaterStageCoefficients; ++i)
                rec.a[(size_t) i] = (float) coefficients[(size_t) (numFirstStageCoefficients + i)];

    capacity = 0;
    currentLength = 0;
    buffers.clear();
    ensureCapacity (maxBlockSize);

    channelPointers.assign ((size_t) numChannels, nullptr);
    for (int c = 0; c < numChannels; ++c)
        channelPointers[(size_t) c] = buffer (c, stageCount - 1);

    prepared = true;
}

void HalfBandOversampler::ensureCapacity (int numSamples)
{
    if (numSamples > capacity && stageCount > 0)
    {
        capacity = numSamples;
        buffers.resize ((size_t) (numChannels * stageCount));

        for (int c = 0; c < numChannels; ++c)
            for (int s = 0; s < stageCount; ++s)
                buffers[(size_t) (c * stageCount + s)].assign ((size_t) capacity << (s + 1), 0.0f);

        for (int c = 0; c < (int) channelPointers.size(); ++c)
            channelPointers[(size_t) c] = buffer (c, stageCount - 1);
    }

    currentLength = std::clamp (numSamples, 0, capacity);
}

void HalfBandOversampler::reset() noexcept
{
    for (auto& r : firstUp) r.clear();
    for (auto& r : firstDown) r.clear();
    for (auto& r : laterUp) r.clear();
    for (auto& r : laterDown) r.clear();

    for (auto& b : buffers)
        std::fill (b.begin(), b.end(), 0.0f);

    numActiveChannels = numChannels;
    prepared = stageCount > 0;
}

void HalfBandOversampler::upsample (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (! prepared)
        return;

    // Channels beyond the prepared count have no buffers: they are not processed.
    numActiveChannels = std::min (numChannels, (int) block.getNumChannels());
    currentLength = std::min (currentLength, (int) block.getNumSamples());
    const int n = currentLength;

    for (int c = 0; c < numActiveChannels; ++c)
    {
        const float* in = block.getChannelPointer ((size_t) c);
        float* out = buffer (c, 0);
        auto& first = firstUp[(size_t) c];

        for (int i = 0; i < n; ++i)
            first.up (in[i], out[2 * i], out[2 * i + 1]);

        for (int s = 1; s < stageCount; ++s)
        {
            const float* src = buffer (c, s - 1);
            float* dst = buffer (c, s);
            auto& later = laterUp[(size_t) (c * (stageCount - 1) + s - 1)];
            const int len = n << s;

            for (int i = 0; i < len; ++i)
                later.up (src[i], dst[2 * i], dst[2 * i + 1]);
        }
    }
}

void HalfBandOversampler::downsample (int channel, float* destination) noexcept
{
    if (! prepared || channel < 0 || channel >= numActiveChannels || destination == nullptr)
        return;

    for (int s = stageCount - 1; s >= 1; --s)
    {
        const float* src = buffer (channel, s);
        float* dst = buffer (channel, s - 1);
        auto& later = laterDown[(size_t) (channel * (stageCount - 1) + s - 1)];
        const int len = currentLength << s; // output samples of this stage

        for (int i = 0; i < len; ++i)
            dst[i] = later.down (src[2 * i], src[2 * i + 1]);
    }

    const float* src = buffer (channel, 0);
    auto& first = firstDown[(size_t) channel];

    for (int i = 0; i < currentLength; ++i)
        destination[i] = first.down (src[2 * i], src[2 * i + 1]);
}
} // namespace ModellingDSP::BrastokDSP
