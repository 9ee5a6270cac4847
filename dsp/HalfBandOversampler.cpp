/*
 * Designs the half-band filters, sizes the stage buffers and drives the up and down passes over
 * pairs of channels. After prepare, a block goes through ensureCapacity for its length, upsample,
 * the caller's work on the last-stage buffers, then downsample. Both passes share one set of
 * buffers, the current length and the active channel count, so the length must not change between
 * them. Filter states are separate for each direction and carry over from block to block.
 */
#include "dsp/HalfBandOversampler.h"

#include <algorithm>
#include <array>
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

// An odd order n yields (n - 1) / 2 coefficients: 27 gives 13 and 9 gives 4. These have to agree
// with numFirstStageCoefficients and numLaterStageCoefficients.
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

// Deals the N values out alternately, even indices to path A and odd ones to path B, the same for
// both channels. With N = 13 the seventh pair has only c[12], for path A.
template <int N>
void HalfBandOversampler::PairChain<N>::setCoefficients (const double* c) noexcept
{
    for (int k = 0; k < numPairs; ++k)
    {
        // The odd last section's path B lanes take 0; their result is not used.
        const float pathA = (float) c[2 * k];
        const float pathB = 2 * k + 1 < N ? (float) c[2 * k + 1] : 0.0f;
        a[k][0] = a[k][2] = pathA;
        a[k][1] = a[k][3] = pathB;
    }
}

template <int N>
void HalfBandOversampler::PairChain<N>::clear() noexcept
{
    for (int k = 0; k < numPairs; ++k)
        for (int l = 0; l < 4; ++l)
            x1[k][l] = y1[k][l] = 0.0f;
}

template <int N>
void HalfBandOversampler::PairChain<N>::keepSecondChannel (const PairChain& earlier) noexcept
{
    for (int k = 0; k < numPairs; ++k)
        for (int l = 2; l < 4; ++l)
        {
            x1[k][l] = earlier.x1[k][l];
            y1[k][l] = earlier.y1[k][l];
        }
}

// Divides two rapidly converging series in q to get w, then maps w to the all-pass coefficient.
// For index 0 of the later-stage design w is about 0.139 and x about 0.920, which gives a
// coefficient of about 0.042.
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
        // With the first stage's q of 0.13 this is reached by m = 11, where q^132 is near 1e-117.
        // A sine that should vanish still leaves a rounding residue near 1e-16, so it does not end
        // the series early.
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
    // Stage s puts out 2^s samples per host sample, so its delay is divided by 2^s: with three
    // stages the later ones add later / 4 and later / 8.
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
    // Rounds on the logarithm, not on the factor itself: 5 has log2 2.32 and becomes 4, 6 has 2.58
    // and becomes 8. Anything below 2 becomes 2, and 100 is limited to 16.
    const int newStageCount = juce::jlimit (1, maxStages, (int) std::lround (std::log2 (std::max (2, newFactor))));
    newFactor = 1 << newStageCount;

    // A larger capacity than requested is good enough, so repeated calls with the same layout do
    // not allocate.
    if (prepared && newNumChannels == numChannels && newFactor == factor && capacity >= maxBlockSize)
    {
        reset();
        return;
    }

    numChannels = newNumChannels;
    numActiveChannels = numChannels;
    factor = newFactor;
    stageCount = newStageCount;

    firstUp.assign ((size_t) numPairs(), {});
    firstDown.assign ((size_t) numPairs(), {});
    laterUp.assign ((size_t) (numPairs() * (stageCount - 1)), {});
    laterDown.assign ((size_t) (numPairs() * (stageCount - 1)), {});

    for (auto* list : { &firstUp, &firstDown })
        for (auto& rec : *list)
            rec.setCoefficients (coefficients.data());

    for (auto* list : { &laterUp, &laterDown })
        for (auto& rec : *list)
            rec.setCoefficients (coefficients.data() + numFirstStageCoefficients);

    // A capacity of 0 makes ensureCapacity lay the buffers out anew, even when the new block size
    // is smaller than the old one.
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

        // Stage s holds 2^(s + 1) samples per host sample: a capacity of 512 gives 1024 for stage
        // 0 and 2048 for stage 1. Growing zeroes the audio in the buffers but leaves the filter
        // states alone.
        for (int c = 0; c < numChannels; ++c)
            for (int s = 0; s < stageCount; ++s)
                buffers[(size_t) (c * stageCount + s)].assign ((size_t) capacity << (s + 1), 0.0f);

        // As long as the last stage's buffer, so that the dropped output of any stage fits.
        spare.assign ((size_t) capacity << stageCount, 0.0f);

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

// The chains always compute all four lanes, so a run without the second channel would overwrite
// that channel's state. It is copied beforehand, on the stack to avoid allocation, and put back
// afterwards.
template <typename Run>
void HalfBandOversampler::runPair (FirstStage& first, LaterStage* later, bool pair, Run&& run) noexcept
{
    if (pair)
    {
        run();
        return;
    }

    const FirstStage firstBefore = first;
    std::array<LaterStage, maxStages> laterBefore;
    std::copy (later, later + (stageCount - 1), laterBefore.begin());
    run();
    first.keepSecondChannel (firstBefore);
    for (int s = 1; s < stageCount; ++s)
        later[s - 1].keepSecondChannel (laterBefore[(size_t) s - 1]);
}

void HalfBandOversampler::upsample (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (! prepared)
        return;

    // Channels beyond the prepared count have no buffers: they are not processed.
    numActiveChannels = std::min (numChannels, (int) block.getNumChannels());
    // This can only shorten the length: after a short block, a longer one is cut to the old length
    // unless ensureCapacity is called first.
    currentLength = std::min (currentLength, (int) block.getNumSamples());
    const int n = currentLength;

    for (int p = 0; 2 * p < numActiveChannels; ++p)
    {
        // A lone last channel runs its second lanes on its own input, into the spare buffer; the prepared
        // second channel's state is put back afterwards.
        const int left = 2 * p, right = 2 * p + 1;
        const bool pair = right < numActiveChannels;
        const float* inL = block.getChannelPointer ((size_t) left);
        const float* inR = pair ? block.getChannelPointer ((size_t) right) : inL;
        auto* later = laterUp.data() + p * (stageCount - 1);

        runPair (firstUp[(size_t) p], later, pair, [&]
        {
            firstUp[(size_t) p].up (inL, inR, buffer (left, 0), pair ? buffer (right, 0) : spare.data(), n);

            // Stage s reads the n << s samples that stage s - 1 wrote and produces twice as many,
            // so the stages have to run in ascending order.
            for (int s = 1; s < stageCount; ++s)
            {
                const float* srcL = buffer (left, s - 1);
                later[s - 1].up (srcL, pair ? buffer (right, s - 1) : srcL, buffer (left, s), pair ? buffer (right, s) : spare.data(),
                                 n << s);
            }
        });
    }
}

void HalfBandOversampler::downsample (float* const* destinations, int numDestinations) noexcept
{
    if (! prepared || destinations == nullptr)
        return;

    const int count = std::min (numDestinations, numActiveChannels);

    for (int p = 0; 2 * p < count; ++p)
    {
        const int left = 2 * p, right = 2 * p + 1;
        const bool pair = right < count;
        auto* later = laterDown.data() + p * (stageCount - 1);

        runPair (firstDown[(size_t) p], later, pair, [&]
        {
            // Runs from the highest rate down and overwrites the lower stages' buffers with the
            // decimated signal. Stage 0 is left for the steep first-stage filter, which writes to
            // the destinations.
            for (int s = stageCount - 1; s >= 1; --s)
            {
                const float* srcL = buffer (left, s);
                later[s - 1].down (srcL, pair ? buffer (right, s) : srcL, buffer (left, s - 1),
                                   pair ? buffer (right, s - 1) : spare.data(), currentLength << s);
            }

            // Both sides may end up in the spare buffer at once; that is harmless because its
            // contents are never read.
            float* dstL = destinations[left] != nullptr ? destinations[left] : spare.data();
            float* dstR = pair && destinations[right] != nullptr ? destinations[right] : spare.data();
            const float* srcL = buffer (left, 0);
            firstDown[(size_t) p].down (srcL, pair ? buffer (right, 0) : srcL, dstL, dstR, currentLength);
        });
    }
}
} // namespace ModellingDSP::BrastokDSP
