/*
 * Runs up to two channels through a reverb in chunks of at most maxChunk samples and mixes the
 * result with the input. Each chunk is compressed, then inputStep takes it through two band-passes
 * steered by the side signal and two delays. That result and the compressed input feed the
 * channel's two tanks, and outputStep sums the tank outputs with two more delays before shape
 * softens the peaks. SpringReverbChannel::prepare derives filters, feedbacks and tank settings
 * from p, so p has to be set first. While secondFollowsFirst holds and inputs and settings match,
 * channel 0's stages serve both channels.
 */
#include "dsp/SpringReverb.h"
#include "dsp/BiquadStep.h"
#include "dsp/LinearRampStep.h"
#include "dsp/OnePoleSectionStep.h"
#include "dsp/simd/VectorTanh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ModellingDSP::BrastokDSP
{
//==============================================================================
void EnvelopeBandPass::prepare (float fs, float base, float depthToUse)
{
    sampleRate = fs;
    expFactor = -juce::MathConstants<float>::twoPi * 1000.0f / fs;
    // The follower runs once per update, so its times are divided by the update period.
    attackCoefficient = std::exp (expFactor / (attackMs / updatePeriod));
    releaseCoefficient = std::exp (expFactor / (releaseMs / updatePeriod));
    envelope = 0.0f;
    // A counter of 0 makes the first process call run update, which designs the filter; prepare
    // itself designs none.
    counter = 0;

    baseFrequency = base;
    depth = depthToUse;
    q = 151.91f;
    // The ramp is stepped once per update: 11.61 ms is about 512 samples at 44100 Hz, and dividing
    // by updatePeriod turns that into a number of updates.
    centre.reset ((int) (fs * (11.61f / updatePeriod) / 1000.0f));
    centre.setCurrentAndTarget (base);
}

void EnvelopeBandPass::update (float side) noexcept
{
    const float input = std::abs (side);
    // The coefficient is the share of the old distance to the input that is kept, so a larger one
    // moves more slowly; attack serves a rising input, release a falling one.
    envelope = input + (input > envelope ? attackCoefficient : releaseCoefficient) * (envelope - input);

    const float levelDb = envelope > 0.0f ? std::max (20.0f * std::log10 (envelope), -100.0f) : -100.0f;
    const float level = juce::jlimit (threshold, 0.0f, levelDb);
    // Maps dB linearly to Hz: a level at threshold gives baseFrequency, 0 dB gives depth x 24020.
    const float target = baseFrequency + (level - threshold) * (depth * 24020.0f - baseFrequency) / (0.0f - threshold);

    // The ramp is read before it gets the new target, so a level change reaches the filter one
    // update later at the earliest.
    const float f = centre.next();
    centre.setTarget (target);

    // Above Nyquist the band-pass turns unstable: the centre is limited before the filter is designed.
    const float limited = juce::jlimit (1.0f, 0.45f * sampleRate, f);
    designBiquad (section, 3, limited, sampleRate, q, 0.0);
}

inline auto EnvelopeBandPass::process (float x, float side) noexcept
{
    // Only the side sample that falls on an update reaches the follower; the ones between are not
    // looked at.
    if (counter == 0)
        update (side);

    if (++counter >= (int) updatePeriod)
        counter = 0;

    return section.processSample (x);
}

//==============================================================================
void SpringDelay::prepare (float hostRate)
{
    juce::ignoreUnused (hostRate);
    // The delays keep their 44.1 kHz sample counts at every host rate.
    delaySamples = (int) (delayMs * ownSampleRate / 1000.0f);
    // A power of two lets process wrap with a mask. The + 1 keeps the read slot apart from the
    // write slot: in a line of 1024, a delay of 1024 would return the sample just written, so it
    // gets 2048.
    line.assign ((size_t) juce::nextPowerOfTwo (delaySamples + 1), 0.0f);
    writeIndex = 0;
    designBiquad (section, filterType, filterFrequency, ownSampleRate, filterQ, filterGainDb);
    section.reset();
    lastOutput = 0.0f;
}

inline auto SpringDelay::process (float u) noexcept
{
    const int mask = (int) line.size() - 1;
    line[(size_t) writeIndex] = u;
    // A negative difference wraps through the mask: with 1024 slots, writeIndex 10 and a delay of
    // 100 read slot -90 & 1023 = 934.
    float out = line[(size_t) ((writeIndex - delaySamples) & mask)];
    writeIndex = (writeIndex + 1) & mask;
    if (filterEnabled)
        out = section.processSample (out);
    // Feedback and wet gain are applied by the caller: before process it finds the previous output
    // here, after it the current one.
    lastOutput = out;
    return out;
}

//==============================================================================
SpringReverbChannel::SpringReverbChannel()
{
    prepare (44100.0f, false); // the tanks start with empty lines
}

void SpringReverbChannel::prepare (float fs, bool emptyLines)
{
    sampleRate = fs;

    bandPass1.prepare (fs, p[9], p[11]);
    bandPass2.prepare (fs, p[8], p[10]);

    for (auto* tank : { &tankA, &tankB })
    {
        tank->sampleRate = fs;
        if (emptyLines)
            tank->updateBlocks();
        else
            tank->restartBlocks();
        // p[16] is a percentage: 50 gives a decay of 0.45, and 100 gives 0.9.
        tank->decay = p[16] / 100.0f * 0.9f;
        tank->predelay = 0.0f;
        tank->setTone (p[18] / 100.0f);
        tank->setSize (p[17]);
        tank->setHighPassCutoff (22.0f);
        tank->setLowPassCutoff (22000.0f);
    }
    tankA.mix = p[7];
    tankB.mix = 1.0f;

    const float factors[4] = { 0.0724436f, 0.39810717f, 0.64565426f, 0.60255957f };
    SpringDelay* delays[4] = { &d1, &d2, &d3, &d4 };
    for (int i = 0; i < 4; ++i)
    {
        delays[i]->prepare (fs);
        delays[i]->feedback = p[0] * factors[i];
    }
    d1.wet = 0.19498f;

    d3.filterType = 0;
    d3.filterFrequency = 2436.0f;
    d3.filterQ = 0.67f;
    d3.filterGainDb = 0.0f;
    d3.filterEnabled = true;
    // Prepared a second time because SpringDelay::prepare designs the filter from the fields set
    // just above, after the loop's call. It leaves feedback as the loop set it.
    d3.prepare (fs);

    designBiquad (b1, 4, 2772.0, fs, 1.7, 0.0);
    designBiquad (b2, 0, 2857.6, fs, 1.26, 0.0);
    designBiquad (b3, 4, 651.7, fs, 0.67, 0.0);
    designBiquad (b4, 6, 2366.2, fs, 0.66, 13.9);
    designBiquad (b5, 6, 4753.9, fs, 0.66, -8.4);
    for (auto* b : { &b1, &b2, &b3, &b4, &b5 })
        b->reset();
}

inline void SpringReverbChannel::inputStep (float x, float s, float& t, float& m2) noexcept
{
    const float e1 = bandPass1.process (x, s);
    const float e2 = bandPass2.process (x, s);

    // The argument uses the output of the previous sample; after the call d1.lastOutput is the
    // delayed value for this one, which the next line mixes in.
    d1.process (8.2f * e1 + d1.feedback * d1.lastOutput);
    const float a = 8.2f * e1 * d1.dry + d1.wet * d1.lastOutput;

    const float bb2 = b2.processSample (b1.processSample (a));
    const float bb3 = b3.processSample (8.2f * e2);

    t = p[13] * (-0.48f * bb2) + p[12] * (-0.18f * bb3);

    d2.process (t + d2.feedback * d2.lastOutput);
    m2 = t * d2.dry + d2.wet * d2.lastOutput;
}

inline float SpringReverbChannel::outputStep (float x, float t, float tankOut, float v) noexcept
{
    const float bb4 = b4.processSample (tankOut);
    const float w = x + p[14] * t;
    d3.process (w + d3.feedback * d3.lastOutput);
    d4.process (x + d4.feedback * d4.lastOutput);

    const float sum = p[1] * 1.176f * (w * d3.dry + d3.wet * d3.lastOutput) + 0.936f * p[2] * v
                    + p[4] * 6.2f * bb4 + p[3] * (x * d4.dry + d4.wet * d4.lastOutput);
    return b5.processSample (sum);
}

void SpringReverbChannel::shape (float* z, int n) const noexcept
{
    // The fast tanh (tanhFloatBlock) is within 1.5 float steps of the library's; the shaped share is at most 0.4 of a
    // wet path that the mix scales down: far below what can be heard or the renders' -100 dB.
    if (n <= 0)
        return;
    // n must not exceed maxChunk, the room in t; process keeps to this by cutting the block into
    // chunks.
    float t[maxChunk];
    for (int i = 0; i < n; ++i)
        t[i] = p[6] * z[i];
    // With p[5] = 0.4 and p[6] = 1, z = 0.1 stays at about 0.0999 and z = 1 becomes 0.6 + 0.4 x
    // 0.7616 = 0.905. Dividing by p[6] keeps the slope around zero at 1, so quiet signals pass
    // unchanged; p[6] must not be 0.
    tanhFloatBlock (t, t, n);
    for (int i = 0; i < n; ++i)
        z[i] = (1.0f - p[5]) * z[i] + p[5] * t[i] / p[6];
}

SpringReverbChannel::OwnerSettings SpringReverbChannel::ownerSettings() const noexcept
{
    OwnerSettings settings { p, {} };
    const SpringDelay* const delays[] = { &d1, &d2, &d3, &d4 };
    for (size_t i = 0; i < 4; ++i)
        settings.delayGains[i] = { delays[i]->feedback, delays[i]->wet, delays[i]->dry };
    return settings;
}

void SpringReverbChannel::setOwnerSettings (const OwnerSettings& settings) noexcept
{
    // Copies values only: what prepare derived from p, such as the band-pass bases and the tank
    // settings, stays as it was.
    p = settings.p;
    SpringDelay* const delays[] = { &d1, &d2, &d3, &d4 };
    for (size_t i = 0; i < 4; ++i)
    {
        delays[i]->feedback = settings.delayGains[i][0];
        delays[i]->wet = settings.delayGains[i][1];
        delays[i]->dry = settings.delayGains[i][2];
    }
}

void SpringReverbChannel::takeStateOf (const SpringReverbChannel& other) noexcept
{
    // Lines of one length: the vectors copy into the storage they have.
    jassert (d1.line.size() == other.d1.line.size() && d2.line.size() == other.d2.line.size()
             && d3.line.size() == other.d3.line.size() && d4.line.size() == other.d4.line.size());
    // Saved before the assignment and put back after it, so this channel takes over the other's
    // memories but keeps its own p and delay gains.
    const auto settings = ownerSettings();
    static_cast<SpringChannelState&> (*this) = static_cast<const SpringChannelState&> (other);
    setOwnerSettings (settings);
}

//==============================================================================
SpringReverb::SpringReverb (const std::array<float, 15>& s)
{
    for (auto& channel : channels)
    {
        auto& p = channel.p;
        // The 15 values are spread over 19 entries, not in order: s[5] lands in p[8] and s[10] in
        // p[7]. Entries 5, 6, 9 and 12 are fixed numbers.
        p = { s[0], s[1], s[2], s[3], s[4], 0.4f, 1.0f, s[10], s[5], 2755.2f,
              s[6], s[7], 1.0f, s[8], s[9], s[11], s[12], s[13], s[14] };
    }

    compressor.setThreshold (-6.0f);
    compressor.setRatio (12.0f);
    compressor.setAttack (2.0f);
    compressor.setRelease (1000.0f);
    // Envelopes for both channels whatever the channel count: a stereo block must never reach a channel
    // the compressor has no state for.
    compressor.prepare ({ 44100.0, 512, 2 });

    for (auto& channel : channels)
        channel.prepare (44100.0f, false); // nothing has played yet
    secondFollowsFirst = channels[1].sameStateAs (channels[0]);
}

void SpringReverb::prepare (double newSampleRate, int numChannels)
{
    juce::ignoreUnused (numChannels);
    compressor.prepare ({ newSampleRate, 512, 2 });
    compressor.setAttack (2.0f);
    compressor.setRelease (1000.0f);
    sampleRate = (float) newSampleRate;

    for (auto& channel : channels)
        channel.prepare (sampleRate);
    // process clears this flag when the channels part and does not set it again, so after a
    // parting they can share stages only from a fresh prepare.
    secondFollowsFirst = channels[1].sameStateAs (channels[0]);
}

bool SpringReverb::sameInputs (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<const float>* side) noexcept
{
    const size_t n = block.getNumSamples();
    if (std::memcmp (block.getChannelPointer (0), block.getChannelPointer (1), n * sizeof (float)) != 0)
        return false;
    if (side == nullptr || side->getNumChannels() == 0)
        return true;
    if (side->getNumChannels() < 2) // channel 1 follows its own input, channel 0 the side
        return false;
    // Past the end of the side both channels fall back on their own input, already found equal, so
    // only the common length has to match.
    const size_t m = std::min (n, side->getNumSamples());
    return std::memcmp (side->getChannelPointer (0), side->getChannelPointer (1), m * sizeof (float)) == 0;
}

void SpringReverb::process (const juce::dsp::AudioBlock<float>& block,
                            const juce::dsp::AudioBlock<const float>* side) noexcept
{
    const int numSamples = (int) block.getNumSamples();
    const size_t numChannels = std::min<size_t> (block.getNumChannels(), 2);
    constexpr int chunk = SpringReverbChannel::maxChunk;

    struct Lane
    {
        float* data;
        const float* side;
        int sideLength;
        float c[chunk], s[chunk], t[chunk], m2[chunk], tankOutA[chunk], tankOutB[chunk], y[chunk];
    };
    std::array<Lane, 2> lanes;

    // One signal through channels in step runs channel 0's own stages (its tanks and channel 1's, and both
    // compressor envelopes, run as ever); where they part, channel 1 takes up channel 0's state.
    if (numChannels == 0)
        return;

    bool inStep = false;
    if (secondFollowsFirst)
    {
        // The channel count is tested first, because sameInputs reads channel 1 of the block.
        inStep = numChannels == 2 && sameInputs (block, side) && channels[1].sameSettingsAs (channels[0]);
        if (! inStep) // also before a block of channel 0 alone, which channel 1 sits out
        {
            // Has to happen before channel 1 runs its own stages: its filters and delays stood
            // still while channel 0's served both.
            channels[1].takeStateOf (channels[0]);
            secondFollowsFirst = false;
        }
    }
    const size_t ownChannels = inStep ? 1 : numChannels;

    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        const bool hasSide = side != nullptr && ch < side->getNumChannels();
        lanes[ch].data = block.getChannelPointer (ch);
        lanes[ch].side = hasSide ? side->getChannelPointer (ch) : nullptr;
        lanes[ch].sideLength = hasSide ? (int) side->getNumSamples() : 0;
    }

    // The channels share no state: their stages run one after the other, the four tanks of a stereo block
    // together.
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int m = std::min (chunk, numSamples - start);
        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            auto& lane = lanes[ch];
            const float* x = lane.data + start;
            for (int i = 0; i < m; ++i)
            {
                lane.s[i] = start + i < lane.sideLength ? lane.side[start + i] : x[i];
                // Runs for channel 1 even in step, so its envelope is up to date when the channels
                // part.
                lane.c[i] = compressor.processSample ((int) ch, x[i]);
            }
        }

        // Both channels' steps in one loop, so that their chains overlap.
        if (ownChannels == 2)
            for (int i = 0; i < m; ++i)
            {
                channels[0].inputStep (lanes[0].c[i], lanes[0].s[i], lanes[0].t[i], lanes[0].m2[i]);
                channels[1].inputStep (lanes[1].c[i], lanes[1].s[i], lanes[1].t[i], lanes[1].m2[i]);
            }
        else
            for (int i = 0; i < m; ++i)
                channels[0].inputStep (lanes[0].c[i], lanes[0].s[i], lanes[0].t[i], lanes[0].m2[i]);

        // In step inputStep runs for channel 0 alone and leaves lanes[1].m2 unfilled. Channel 1's
        // tanks run all the same, since takeStateOf is not relied on to bring them up to date.
        const auto& second = lanes[ownChannels - 1]; // channel 1's tanks take channel 0's input in step
        if (numChannels == 2)
            ReverbTank::processMonoQuad ({ &channels[0].tankA, &channels[0].tankB, &channels[1].tankA, &channels[1].tankB },
                                         { lanes[0].m2, lanes[0].c, second.m2, second.c },
                                         { lanes[0].tankOutA, lanes[0].tankOutB, lanes[1].tankOutA, lanes[1].tankOutB }, m);
        else
            for (size_t ch = 0; ch < numChannels; ++ch)
                ReverbTank::processMonoPair (channels[ch].tankA, lanes[ch].m2, lanes[ch].tankOutA,
                                             channels[ch].tankB, lanes[ch].c, lanes[ch].tankOutB, m);

        auto outputStep = [&] (size_t ch, int i)
        {
            auto& lane = lanes[ch];
            lane.y[i] = channels[ch].outputStep (lane.c[i], lane.t[i], lane.tankOutA[i], lane.tankOutB[i]);
        };
        if (ownChannels == 2)
            for (int i = 0; i < m; ++i)
            {
                outputStep (0, i);
                outputStep (1, i);
            }
        else
            for (int i = 0; i < m; ++i)
                outputStep (0, i);

        for (size_t ch = 0; ch < ownChannels; ++ch)
        {
            auto& lane = lanes[ch];
            channels[ch].shape (lane.y, m);
            // data holds the uncompressed input until the loop below overwrites it, so the dry
            // part bypasses the compressor.
            float* data = lane.data + start;
            for (int i = 0; i < m; ++i)
                data[i] = data[i] * dryGain + lane.y[i] * wetGain;
        }
        // Copied after the mix; channel 1's input for this chunk has already been read and
        // equalled channel 0's, so the result fits both.
        if (inStep)
            std::copy_n (lanes[0].data + start, m, lanes[1].data + start);
    }
}
} // namespace ModellingDSP::BrastokDSP
