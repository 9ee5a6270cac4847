#include "dsp/LinearPhaseOversampler.h"

#include "dsp/FactorFade.h"
#include "dsp/simd/HalfBandFirKernel.h"
#include "dsp/simd/SimdPath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ModellingDSP::BrastokDSP
{
// 2x stages of equiripple half-band FIRs (the designs of juce::dsp::FilterDesign, N = 4M - 1 taps with
// the centre at 2M - 1). Per stage and direction, the taps at even offsets from the start form one
// symmetric branch of M pairs and the centre tap the other; the zero taps are never read.
//   up:   out[2t] = sum_q h[2q] (2x[t - q] + 2x[t - 2M + 1 + q]),  out[2t + 1] = h[2M - 1] 2x[t - M + 1]
//   down: out[t]  = sum_q h[2q] (u[2t - 2q] + u[2t - 4M + 2 + 2q]) + h[2M - 1] u[2t - 2M + 1]
// Each channel keeps its inputs in a history buffer (the last 2M - 1 samples in front of the block's).
class LinearPhaseOversampler::Chain
{
public:
    Chain (int numStages, int numChannels, int maxBlock)
        : channels (numChannels), path (vandrel::simd::activePath())
    {
        for (int i = 0; i < numStages; ++i)
        {
            // The first stage works next to the audio band and needs half the transition width; each later
            // stage sees an already band-limited signal and may give up 11 dB of stop band.
            const double w = i == 0 ? 0.5 : 1.0;
            auto& stage = stages.emplace_back();
            stage.maxInput = maxBlock << i;
            const auto up = designBranch (stage.up, (float) ((double) 0.1f * w), -99.0f + 11.0f * (float) i);
            const auto down = designBranch (stage.down, (float) ((double) 0.12f * w), -85.0f + 11.0f * (float) i);
            factorProduct *= 2.0f;
            latency += (float) (up + down) * 0.5f / factorProduct;

            const int pad = vandrel::fir::halfBandTile;
            for (int c = 0; c < channels; ++c)
            {
                stage.upHistory.emplace_back ((size_t) (stage.up.span() + stage.maxInput + pad), 0.0f);
                stage.output.emplace_back ((size_t) (2 * stage.maxInput), 0.0f);
                stage.downEven.emplace_back ((size_t) (stage.down.span() + stage.maxInput + pad), 0.0f);
                stage.downOdd.emplace_back ((size_t) (stage.down.m + stage.maxInput + pad), 0.0f);
            }
            stage.scratch.assign ((size_t) (stage.maxInput + pad), 0.0f);
        }

        outputPointers.assign ((size_t) channels, nullptr);
        for (int c = 0; c < channels; ++c)
            outputPointers[(size_t) c] = stages.back().output[(size_t) c].data();
    }

    void reset() noexcept
    {
        for (auto& stage : stages)
            for (auto* list : { &stage.upHistory, &stage.output, &stage.downEven, &stage.downOdd })
                for (auto& b : *list)
                    std::fill (b.begin(), b.end(), 0.0f);
    }

    // Low-frequency delay in host samples: each stage's (up order + down order) / 2 at its output rate.
    float getLatencyInSamples() const noexcept { return latency; }

    // The block's channels (at most the prepared count, at most the prepared maximum of samples) raised
    // through every stage; returns the last stage's buffers.
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<float>& block) noexcept
    {
        const int numChannels = std::min (channels, (int) block.getNumChannels());
        int n = (int) block.getNumSamples();

        for (auto& stage : stages)
        {
            for (int c = 0; c < numChannels; ++c)
            {
                const float* in = &stage == &stages.front() ? block.getChannelPointer ((size_t) c)
                                                             : (&stage - 1)->output[(size_t) c].data();
                float* x = stage.upHistory[(size_t) c].data();
                const int span = stage.up.span();
                for (int t = 0; t < n; ++t)
                    x[span + t] = 2.0f * in[t];

                float* even = stage.scratch.data();
                vandrel::fir::runHalfBand (path, stage.up.taps.data(), stage.up.m, 0.0f, nullptr, x, even, n);

                float* out = stage.output[(size_t) c].data();
                const float centre = stage.up.centre;
                const float* odd = x + stage.up.m;
                for (int t = 0; t < n; ++t)
                {
                    out[2 * t] = even[t];
                    out[2 * t + 1] = odd[t] * centre;
                }

                std::copy (x + n, x + n + span, x);
            }
            n *= 2;
        }

        return { outputPointers.data(), (size_t) numChannels, 0, (size_t) n };
    }

    // Brings the last stage's buffers back down through every stage into the block's channels (as many
    // samples as the block holds, at most the prepared count of channels).
    void processSamplesDown (const juce::dsp::AudioBlock<float>& block) noexcept
    {
        const int numChannels = std::min (channels, (int) block.getNumChannels());
        const int hostLength = (int) block.getNumSamples();

        for (int s = (int) stages.size() - 1; s >= 0; --s)
        {
            auto& stage = stages[(size_t) s];
            const int n = hostLength << s; // output samples of this stage

            for (int c = 0; c < numChannels; ++c)
            {
                const float* in = stage.output[(size_t) c].data();
                float* e = stage.downEven[(size_t) c].data();
                float* o = stage.downOdd[(size_t) c].data();
                const int span = stage.down.span();
                const int m = stage.down.m;
                for (int t = 0; t < n; ++t)
                {
                    e[span + t] = in[2 * t];
                    o[m + t] = in[2 * t + 1];
                }

                float* result = stage.scratch.data();
                vandrel::fir::runHalfBand (path, stage.down.taps.data(), m, stage.down.centre, o, e, result, n);

                float* out = s > 0 ? stages[(size_t) s - 1].output[(size_t) c].data() : block.getChannelPointer ((size_t) c);
                std::copy (result, result + n, out);

                std::copy (e + n, e + n + span, e);
                std::copy (o + n, o + n + m, o);
            }
        }
    }

private:
    struct Branch
    {
        std::vector<float> taps; // h[0], h[2], ... h[2M - 2]
        int m = 0;
        float centre = 0.0f;     // h[2M - 1]

        int span() const noexcept { return 2 * m - 1; }
    };

    struct Stage
    {
        Branch up, down;
        int maxInput = 0; // host maximum << stage index
        std::vector<std::vector<float>> upHistory, output, downEven, downOdd; // per channel
        std::vector<float> scratch;
    };

    // Fills the branch from the design; returns the filter order.
    static int designBranch (Branch& branch, float transitionWidth, float stopBandDb)
    {
        const auto design = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transitionWidth, stopBandDb);
        const int numTaps = (int) design->getFilterOrder() + 1;
        const float* h = design->getRawCoefficients();
        jassert (numTaps % 4 == 3); // the centre at an odd index

        branch.m = (numTaps + 1) / 4;
        branch.taps.resize ((size_t) branch.m);
        for (int q = 0; q < branch.m; ++q)
            branch.taps[(size_t) q] = h[2 * q];
        branch.centre = h[2 * branch.m - 1];
        return numTaps - 1;
    }

    int channels;
    vandrel::simd::SimdPath path;
    float factorProduct = 1.0f;
    float latency = 0.0f;
    std::vector<Stage> stages;
    std::vector<float*> outputPointers;
};

LinearPhaseOversampler::LinearPhaseOversampler (int largest)
    : largestStageCount (juce::jlimit (0, maxStageCount, largest))
{
    fade.setCurrentAndTarget (1.0f);
}

LinearPhaseOversampler::~LinearPhaseOversampler() = default;

juce::dsp::ProcessSpec LinearPhaseOversampler::specForStageCount (int count) const noexcept
{
    const int factor = factorTable[(size_t) count];
    // The block length is computed in float, as the factor table's users expect.
    return { hostSpec.sampleRate * factor, (juce::uint32) ((float) factor * (float) hostSpec.maximumBlockSize),
             hostSpec.numChannels };
}

void LinearPhaseOversampler::buildChains()
{
    const auto numChannels = (size_t) std::max (1u, hostSpec.numChannels);
    const auto maxBlock = (size_t) std::max (1u, hostSpec.maximumBlockSize);

    for (int count = 1; count <= largestStageCount; ++count)
    {
        chains[(size_t) count] = std::make_unique<Chain> (count, (int) numChannels, (int) maxBlock);
    }
}

void LinearPhaseOversampler::prepare (const juce::dsp::ProcessSpec& spec)
{
    fade.reset (spec.sampleRate, fadeSeconds);

    juce::dsp::ProcessSpec delaySpec = spec;
    delaySpec.numChannels = std::max (1u, spec.numChannels);
    latencyDelay.prepare (delaySpec);
    latencyDelay.setDelay (std::clamp (latency, 0.0f, (float) maxDelaySamples));

    const bool changed = (float) spec.sampleRate != lastSampleRate || (int) spec.maximumBlockSize != lastBlockSize
                      || (int) spec.numChannels != lastNumChannels;
    hostSpec = spec;

    if (! changed)
        return;

    lastSampleRate = (float) spec.sampleRate;
    lastBlockSize = (int) spec.maximumBlockSize;
    lastNumChannels = (int) spec.numChannels;

    buildChains();

    // Once at the largest factor, so the owner sizes whatever depends on the rate before the audio thread
    // switches factor; then the requested count as if new.
    if (prepareCallback && largestStageCount > 0)
        prepareCallback (specForStageCount (largestStageCount));

    currentStageCount = -1;
    applyRequestedStageCount();
}

void LinearPhaseOversampler::setRequestedStageCount (int count) noexcept
{
    requestedStageCount = juce::jlimit (0, largestStageCount, count);
}

void LinearPhaseOversampler::applyRequestedStageCount() noexcept
{
    const int count = requestedStageCount;

    if (count != currentStageCount)
    {
        if (count > 0)
            chains[(size_t) count]->reset();

        latency = count > 0 ? chains[(size_t) count]->getLatencyInSamples() : 0.0f;
        latencyDelay.setDelay (std::clamp (latency, 0.0f, (float) maxDelaySamples));

        if (latencyCallback)
            latencyCallback (latency);
    }

    if (prepareCallback)
        prepareCallback (specForStageCount (count));

    currentStageCount = count;
}

void LinearPhaseOversampler::resetCurrentStages() noexcept
{
    if (currentStageCount > 0)
        chains[(size_t) currentStageCount]->reset();
}

void LinearPhaseOversampler::processChunk (const juce::dsp::AudioBlock<float>& chunk) noexcept
{
    if (currentStageCount == 0)
    {
        oversampledBlock = {};
        auto hostBlock = chunk;
        processCallback (juce::dsp::ProcessContextReplacing<float> (hostBlock));
        return;
    }

    auto& chain = *chains[(size_t) currentStageCount];
    auto channels = chunk.getSubsetChannelBlock (0, std::min (chunk.getNumChannels(), (size_t) std::max (1u, hostSpec.numChannels)));
    oversampledBlock = chain.processSamplesUp (channels);
    processCallback (juce::dsp::ProcessContextReplacing<float> (oversampledBlock));
    chain.processSamplesDown (channels);
}

void LinearPhaseOversampler::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    // Unusable until prepared; without a process function the block passes unchanged.
    if (! processCallback || currentStageCount < 0)
        return;

    if (requestedStageCount != currentStageCount)
        fade.setTarget (0.0f);

    const auto& block = context.getOutputBlock();
    const size_t total = block.getNumSamples();
    const size_t chunkLength = std::max<size_t> (1, hostSpec.maximumBlockSize);

    for (size_t start = 0; start < total; start += chunkLength)
    {
        auto chunk = block.getSubBlock (start, std::min (chunkLength, total - start));
        processChunk (chunk);
        // A switch in this chunk leaves its remaining samples as processed, under the rising gain.
        applyFactorFade (fade, chunk, [this]
        {
            applyRequestedStageCount();
            fade.setTarget (1.0f);
        });
    }
}

void LinearPhaseOversampler::processLatencyDelay (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (currentStageCount < 0) // no delay line before the first prepare
        return;

    const auto numChannels = std::min (block.getNumChannels(), (size_t) std::max (1u, hostSpec.numChannels));

    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = block.getChannelPointer (ch);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            latencyDelay.pushSample ((int) ch, samples[i]);
            samples[i] = latencyDelay.popSample ((int) ch);
        }
    }
}

void LinearPhaseOversampler::feedLatencyDelay (const juce::dsp::AudioBlock<const float>& block) noexcept
{
    if (currentStageCount < 0) // no delay line before the first prepare
        return;

    const auto numChannels = std::min (block.getNumChannels(), (size_t) std::max (1u, hostSpec.numChannels));

    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        const auto* samples = block.getChannelPointer (ch);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            latencyDelay.pushSample ((int) ch, samples[i]);
            latencyDelay.popSample ((int) ch); // moves the read position along
        }
    }
}
} // namespace ModellingDSP::BrastokDSP
