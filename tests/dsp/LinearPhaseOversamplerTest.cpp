/*
 * Runs buffers through the oversampler in place and checks delay, fades, block splitting and
 * filter output. The run helper cuts a buffer into blocks; for each the oversampler hands its
 * processCallback the signal at the raised rate, and Owner's callback leaves that signal alone
 * while noting what it was given. A stage count requested before the first prepare applies at
 * once. With the spec unchanged, a later request takes effect only as audio runs: the level ramps
 * to zero, the chain switches there, and the level ramps back up.
 */
#include "dsp/LinearPhaseOversampler.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace ModellingDSP::BrastokDSP;

namespace
{
constexpr double rate = 44100.0;
// Also the block size the tests prepare with, so longer blocks passed to run exceed the prepared
// size and have to be split inside the oversampler.
constexpr int hostBlock = 64;
constexpr int fadeSamples = 8820; // floor (0.2 x 44100)

// Runs the buffer through in place in blocks of `length` (the last one shorter).
void run (LinearPhaseOversampler& oversampler, juce::AudioBuffer<float>& buffer, int length = hostBlock, bool powerOff = false)
{
    juce::dsp::AudioBlock<float> whole (buffer);
    for (int start = 0; start < buffer.getNumSamples(); start += length)
    {
        auto block = whole.getSubBlock ((size_t) start, (size_t) std::min (length, buffer.getNumSamples() - start));
        if (powerOff)
            oversampler.processLatencyDelay (block);
        else
            oversampler.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
}

// An identity owner that remembers what its callbacks saw (fixed fields: nothing allocates).
struct Owner
{
    explicit Owner (LinearPhaseOversampler& o) : oversampler (o)
    {
        // Both callbacks capture this, so an Owner has to stay where it was built for as long as
        // the oversampler may call it; a copy would still report to the original.
        o.prepareCallback = [this] (const juce::dsp::ProcessSpec& s) { lastSpec = s; ++prepares; };
        o.processCallback = [this] (const juce::dsp::ProcessContextReplacing<float>& c)
        {
            lastData = c.getOutputBlock().getChannelPointer (0);
            lastLength = c.getOutputBlock().getNumSamples();
        };
    }

    void prepare (int count, int channels = 2)
    {
        // The request comes first so that prepare already builds the wanted chain; the other way
        // round it would start a fade.
        oversampler.setRequestedStageCount (count);
        oversampler.prepare ({ rate, (juce::uint32) hostBlock, (juce::uint32) channels });
    }

    // `n` samples of a constant through the oversampler in host blocks; returns channel 0.
    std::vector<float> runConstant (int n, float value = 1.0f)
    {
        // Fade and filter state live in the oversampler, so successive calls continue one another
        // and a test can stop at an exact sample of a ramp.
        juce::AudioBuffer<float> buffer (2, n);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, n);
        run (oversampler, buffer);
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + n };
    }

    LinearPhaseOversampler& oversampler;
    juce::dsp::ProcessSpec lastSpec {};
    int prepares = 0;
    // Kept to compare addresses, not to be read: it points into whichever buffer the callback was
    // last given.
    const float* lastData = nullptr;
    size_t lastLength = 0;
};

juce::AudioBuffer<float> impulse (int length, int at = 0)
{
    juce::AudioBuffer<float> buffer (2, length);
    buffer.clear();
    buffer.setSample (0, at, 1.0f);
    buffer.setSample (1, at, 1.0f);
    return buffer;
}

int peakIndex (const juce::AudioBuffer<float>& buffer)
{
    const float* x = buffer.getReadPointer (0);
    // Compares magnitudes, so a negative peak counts too; among equal ones the first wins.
    return (int) (std::max_element (x, x + buffer.getNumSamples(), [] (float a, float b) { return std::abs (a) < std::abs (b); }) - x);
}
} // namespace

TEST (LinearPhaseOversampler, NoStagesRunsTheHostBlockWithoutDelay)
{
    LinearPhaseOversampler oversampler;
    Owner owner (oversampler);
    EXPECT_EQ (oversampler.getLatencySamples(), 0); // before the first prepare
    owner.prepare (0);

    auto buffer = impulse (hostBlock, 5);
    run (oversampler, buffer);
    EXPECT_EQ (owner.lastData, buffer.getReadPointer (0)); // the callback saw the block itself
    EXPECT_EQ (owner.lastLength, (size_t) hostBlock);
    EXPECT_EQ (owner.lastSpec.sampleRate, rate);
    EXPECT_EQ (oversampler.getLatency(), 0.0f);

    const auto noise = vandrel::test::uniformNoise (300, 7);
    juce::AudioBuffer<float> off (2, 300);
    for (int ch = 0; ch < 2; ++ch)
        std::copy (noise.begin(), noise.end(), off.getWritePointer (ch));
    // With no stages the power-off delay is zero, so the noise must come back bit for bit,
    // including the final short block of 300 - 4 x 64 = 44 samples.
    run (oversampler, off, hostBlock, true);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ (off.getSample (1, i), noise[(size_t) i]) << i;
}

TEST (LinearPhaseOversampler, LatencyOfEachStageCount)
{
    for (const int count : { 1, 2, 3, 5 })
    {
        SCOPED_TRACE (count);
        // The argument raises the largest stage count to 5; a default-built oversampler would
        // clamp that request to 3.
        LinearPhaseOversampler oversampler (5);
        Owner owner (oversampler);
        owner.prepare (count);

        const float latency = oversampler.getLatency();
        std::printf ("stage count %d: latency %.4f host samples\n", count, (double) latency);
        ASSERT_GT (latency, 1.0f);
        // A latency of 40.25, for example, splits into 40 whole samples and 0.25, so the power-off
        // impulse leaves 0.75 at index 40 and 0.25 at index 41.
        const int whole = (int) std::floor (latency);
        const float fraction = latency - (float) whole;
        EXPECT_EQ (oversampler.getLatencySamples(), whole);

        // Power off: the impulse splits between floor (L) and floor (L) + 1 by the fraction.
        auto off = impulse (512);
        run (oversampler, off, hostBlock, true);
        for (int i = 0; i < 512; ++i)
        {
            const float expected = i == whole ? 1.0f - fraction : (i == whole + 1 ? fraction : 0.0f);
            ASSERT_NEAR (off.getSample (0, i), expected, 1e-6f) << i;
        }

        // Power on, identity processing, one block of 1,024 (run in prepared-size chunks): the peak sits at L.
        auto on = impulse (1024);
        run (oversampler, on, 1024);
        EXPECT_LE (std::abs ((float) peakIndex (on) - latency), 1.0f);
        double dcGain = 0.0;
        // The sum of an impulse response is its gain at DC, which should be close to 1 for a chain
        // that only raises and lowers the rate.
        for (int i = 0; i < 1024; ++i)
            dcGain += on.getSample (0, i);
        EXPECT_NEAR (dcGain, 1.0, 1e-2); // within the stages' pass-band ripple
    }
}

TEST (LinearPhaseOversampler, LongBlocksMatchPreparedBlocks)
{
    const auto noise = vandrel::test::uniformNoise (1000, 3, 0.5f);
    std::vector<float> outputs[2];
    for (const int length : { hostBlock, 1000 })
    {
        // Each length gets a fresh oversampler, so both runs start from empty filter histories and
        // the outputs can be compared for exact equality.
        LinearPhaseOversampler oversampler;
        oversampler.processCallback = [] (const juce::dsp::ProcessContextReplacing<float>& c)
        { c.getOutputBlock().multiplyBy (0.5f); };
        oversampler.setRequestedStageCount (2);
        oversampler.prepare ({ rate, (juce::uint32) hostBlock, 2 });

        juce::AudioBuffer<float> buffer (2, 1000);
        std::copy (noise.begin(), noise.end(), buffer.getWritePointer (0));
        std::copy (noise.begin(), noise.end(), buffer.getWritePointer (1));
        run (oversampler, buffer, length);
        outputs[length == hostBlock ? 0 : 1].assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + 1000);
    }
    EXPECT_EQ (outputs[0], outputs[1]);
}

TEST (LinearPhaseOversampler, FactorChangeFadesOutSwitchesAtSilenceAndFadesIn)
{
    LinearPhaseOversampler oversampler;
    Owner owner (oversampler);
    owner.prepare (0);

    // Coming after prepare, this request only starts the fade-out; the chain stays at 1x until the
    // ramp reaches zero.
    oversampler.setRequestedStageCount (3);
    // At 1x the identity path is exact, so a constant input shows the fade itself.
    const auto out = owner.runConstant (fadeSamples);
    // The ramp already moves on the first sample: index 0 is 1 - 1/8820 and index 8818 is 1/8820,
    // about 0.000113. The last index is left to the exact check for zero below.
    for (int i = 0; i < fadeSamples - 1; ++i)
    {
        ASSERT_NEAR (out[(size_t) i], 1.0f - (float) (i + 1) / fadeSamples, 1e-4f) << i;
        // The sample-to-sample step has a tighter tolerance than the level, so a small jump or a
        // stalled step at a block border shows.
        ASSERT_NEAR (out[(size_t) i] - (i > 0 ? out[(size_t) i - 1] : 1.0f), -1.0f / fadeSamples, 1e-6f) << i;
    }
    EXPECT_GT (out[fadeSamples - 2], 0.0f);
    EXPECT_EQ (out.back(), 0.0f);
    // The switch belongs to the block in which the ramp ends, so the new chain is in place when
    // the call returns. Three stages give 8 x 44100 = 352800 Hz and blocks of up to 8 x 64 = 512
    // samples.
    EXPECT_EQ (oversampler.getCurrentStageCount(), 3);
    EXPECT_EQ (owner.lastSpec.sampleRate, 352800.0);
    EXPECT_EQ (owner.lastSpec.maximumBlockSize, 8u * hostBlock);
    EXPECT_EQ (owner.lastSpec.numChannels, 2u);

    // One sample short of the full ramp, so the fade-in must still be running here and finish with
    // the next sample.
    owner.runConstant (fadeSamples - 1);
    EXPECT_TRUE (oversampler.getFade().isRamping());
    owner.runConstant (1);
    EXPECT_FALSE (oversampler.getFade().isRamping());
    EXPECT_EQ (oversampler.getFade().getCurrent(), 1.0f);
    EXPECT_EQ (owner.lastLength, 8u); // the last one-sample block ran at 8x

    // A request during the fade-in turns the fade down from where it stands.
    oversampler.setRequestedStageCount (1);
    owner.runConstant (fadeSamples);
    EXPECT_EQ (oversampler.getCurrentStageCount(), 1);
    // 2000 samples into the fade-in the level is 2000 / 8820, about 0.227.
    owner.runConstant (2000);
    const float reached = oversampler.getFade().getCurrent();
    ASSERT_NEAR (reached, 2000.0f / fadeSamples, 1e-4f);
    oversampler.setRequestedStageCount (2);
    owner.runConstant (1);
    // The new ramp takes the full 8820 samples from the level reached, not the 2000 it took to
    // climb, so each step is only 0.227 / 8820, about 0.000026.
    EXPECT_NEAR (oversampler.getFade().getCurrent(), reached - reached / fadeSamples, 1e-6f);
    // 1 + 8818 samples leave the ramp one short of its end, so the old chain must still be
    // current; the next sample completes 8820 and brings the switch.
    owner.runConstant (fadeSamples - 2);
    EXPECT_EQ (oversampler.getCurrentStageCount(), 1);
    owner.runConstant (1);
    EXPECT_EQ (oversampler.getCurrentStageCount(), 2);
    EXPECT_EQ (oversampler.getFade().getCurrent(), 0.0f);
}

TEST (LinearPhaseOversampler, RangeAndRatesOfTheLargestChain)
{
    LinearPhaseOversampler oversampler (5);
    Owner owner (oversampler);
    owner.prepare (0);
    oversampler.setRequestedStageCount (9); // clamped to the owner's range
    EXPECT_EQ (oversampler.getRequestedStageCount(), 5);
    owner.runConstant (fadeSamples);
    // Five stages double the rate five times: 32 x 64 = 2048 samples per block at 32 x 44100 =
    // 1411200 Hz.
    EXPECT_EQ (owner.lastSpec.maximumBlockSize, 32u * hostBlock);
    EXPECT_EQ (owner.lastSpec.sampleRate, 32.0 * rate);

    LinearPhaseOversampler menuRange;
    // Clamping happens as the request is stored, so it can be read back without any prepare.
    menuRange.setRequestedStageCount (5);
    EXPECT_EQ (menuRange.getRequestedStageCount(), 3);
    menuRange.setRequestedStageCount (-2);
    EXPECT_EQ (menuRange.getRequestedStageCount(), 0);
}

TEST (LinearPhaseOversampler, OnlyTheFirstTwoChannelsFade)
{
    LinearPhaseOversampler oversampler;
    Owner owner (oversampler);
    owner.prepare (0);
    oversampler.setRequestedStageCount (1);

    juce::AudioBuffer<float> three (3, 100), mono (1, 100);
    for (auto* buffer : { &three, &mono })
        for (int ch = 0; ch < buffer->getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer->getWritePointer (ch), 1.0f, 100);

    // The fade is shared between calls: 100 samples here bring it to about 0.9887, and the mono
    // run carries on from there to 1 - 200 / 8820, about 0.9773.
    run (oversampler, three, 100);
    run (oversampler, mono, 100);
    EXPECT_NEAR (three.getSample (0, 99), 1.0f - 100.0f / fadeSamples, 1e-5f);
    EXPECT_EQ (three.getSample (1, 99), three.getSample (0, 99));
    // The third channel passes at full level even while the fade is under way.
    EXPECT_EQ (three.getSample (2, 99), 1.0f);
    EXPECT_NEAR (mono.getSample (0, 99), 1.0f - 200.0f / fadeSamples, 1e-5f);
}

TEST (LinearPhaseOversampler, NewRateAtPrepareSwitchesWithoutFade)
{
    LinearPhaseOversampler oversampler;
    Owner owner (oversampler);
    owner.prepare (0);
    const float latencyAt1x = oversampler.getLatency();

    oversampler.setRequestedStageCount (2);
    // The changed rate makes prepare rebuild the chain, which takes up the waiting request
    // directly with the fade at 1. The new spec has four times 96000 Hz.
    oversampler.prepare ({ 96000.0, (juce::uint32) hostBlock, 2 });
    EXPECT_EQ (oversampler.getCurrentStageCount(), 2);
    EXPECT_EQ (owner.lastSpec.sampleRate, 4 * 96000.0);
    EXPECT_FALSE (oversampler.getFade().isRamping());
    EXPECT_EQ (oversampler.getFade().getCurrent(), 1.0f);
    EXPECT_EQ (latencyAt1x, 0.0f);
    EXPECT_GT (oversampler.getLatency(), 0.0f);

    // The same spec again changes nothing of the chain and calls no one.
    const int prepares = owner.prepares;
    oversampler.prepare ({ 96000.0, (juce::uint32) hostBlock, 2 });
    EXPECT_EQ (owner.prepares, prepares);
}

TEST (LinearPhaseOversampler, AudioThreadWorkDoesNotAllocate)
{
    // A build that cannot count allocations reports the test as skipped instead of passed.
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";

    LinearPhaseOversampler oversampler;
    Owner owner (oversampler);
    owner.prepare (1);
    // Three fade lengths let one pass cover the fade-out, the switch, the whole fade-in and a
    // steady stretch after it.
    juce::AudioBuffer<float> buffer (2, 3 * fadeSamples);
    buffer.clear();

    // Steady blocks, a request, the fade, the switch at silence, the fade-in, and the power-off path.
    EXPECT_NO_ALLOCATION (run (oversampler, buffer, hostBlock));
    EXPECT_NO_ALLOCATION (oversampler.setRequestedStageCount (3); run (oversampler, buffer, hostBlock));
    EXPECT_EQ (oversampler.getCurrentStageCount(), 3);
    EXPECT_NO_ALLOCATION (run (oversampler, buffer, hostBlock, true); oversampler.resetCurrentStages());
}

// The polyphase stages against juce::dsp::Oversampling built from the same designs (the plain filters that
// read every tap): sample for sample, every stage count, with the raised rate doubling each sample so that
// any misaligned branch or history shows.
TEST (LinearPhaseOversampler, StagesMatchThePlainFilters)
{
    constexpr int length = 3000;
    for (int count = 1; count <= LinearPhaseOversampler::maxStageCount; ++count)
    {
        SCOPED_TRACE (count);
        juce::dsp::Oversampling<float> plain (2, 0, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false);
        // A factor of 0 makes the JUCE constructor add a pass-through stage; clearing it leaves
        // just the stages added below.
        plain.clearOversamplingStages();
        for (int i = 0; i < count; ++i)
        {
            // The first stage, next to the host rate, gets half the transition width (0.05 up,
            // 0.06 down) and later ones 0.1 and 0.12. Stop-band levels ease by 11 dB per stage:
            // the third has -77 dB up and -63 dB down.
            const double w = i == 0 ? 0.5 : 1.0;
            plain.addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, (float) ((double) 0.1f * w),
                                        -99.0f + 11.0f * (float) i, (float) ((double) 0.12f * w), -85.0f + 11.0f * (float) i);
        }
        plain.initProcessing (hostBlock);

        LinearPhaseOversampler fast (count);
        fast.processCallback = [] (const juce::dsp::ProcessContextReplacing<float>& c) { c.getOutputBlock().multiplyBy (2.0f); };
        fast.setRequestedStageCount (count);
        fast.prepare ({ rate, (juce::uint32) hostBlock, 2 });
        EXPECT_FLOAT_EQ (fast.getLatency(), plain.getLatencyInSamples());

        juce::AudioBuffer<float> input (2, length);
        for (int c = 0; c < 2; ++c)
        {
            const auto noise = vandrel::test::uniformNoise (length, 40u + (unsigned) c, 0.5f);
            input.copyFrom (c, 0, noise.data(), length);
        }
        // Copied before either chain runs, because both overwrite their input.
        auto expected = input;
        juce::dsp::AudioBlock<float> whole (expected);
        for (int start = 0; start < length; start += hostBlock)
        {
            auto block = whole.getSubBlock ((size_t) start, (size_t) std::min (hostBlock, length - start));
            // The block returned here is the plain oversampler's own raised-rate buffer, so the
            // doubling has to come between going up and going down, which reads the same buffer
            // and writes the result over the host block.
            plain.processSamplesUp (block).multiplyBy (2.0f);
            plain.processSamplesDown (block);
        }
        run (fast, input, 37); // other block lengths than the plain run: the histories carry across blocks

        // A small tolerance instead of equality, since the same products summed in another order
        // can round differently.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                ASSERT_NEAR (input.getSample (c, i), expected.getSample (c, i), 2e-6f) << "channel " << c << " sample " << i;
    }
}
