#include "dsp/IRConvolver.h"
#include "dsp/Resample.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/AudioFileBytes.h"
#include "tests/support/ConvolutionWait.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>

// Compiled in here until the shared test-support library carries it.

namespace
{
juce::AudioBuffer<float> makeBuffer (int channels, int samples, float (*fill) (int channel, int index))
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, fill (c, i));
    return buffer;
}

float ramp (int channel, int index) { return 0.001f * (float) (index + 1) + (float) channel; }

// A 32-bit float WAV image of the buffer.
juce::MemoryBlock makeWav (const juce::AudioBuffer<float>& buffer, double rate)
{
    juce::MemoryBlock data;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (data, false), rate,
                                 (unsigned int) buffer.getNumChannels(), 32, {}, 0));
        if (writer == nullptr)
            return {};
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }
    return data;
}

// Zero crossings (upward) with linear interpolation, first to last, over [from, to).
double measureFrequency (const float* x, int from, int to, double rate)
{
    double first = -1.0, last = -1.0;
    int count = 0;
    for (int i = from; i + 1 < to; ++i)
    {
        if (x[i] < 0.0f && x[i + 1] >= 0.0f)
        {
            const double t = i + (double) -x[i] / (double) (x[i + 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++count;
        }
    }
    return count > 1 ? rate * (count - 1) / (last - first) : 0.0;
}

// One block of an impulse (or silence) through the convolver; returns channel 0.
std::vector<float> runImpulse (IRConvolver& conv, int channels, int samples, float height = 1.0f)
{
    juce::AudioBuffer<float> block (channels, samples);
    block.clear();
    for (int c = 0; c < channels; ++c)
        block.setSample (c, 0, height);
    juce::dsp::AudioBlock<float> audio (block);
    conv.process (juce::dsp::ProcessContextReplacing<float> (audio));
    return { block.getReadPointer (0), block.getReadPointer (0) + samples };
}

void runSilentBlock (IRConvolver& conv, juce::AudioBuffer<float>& block)
{
    block.clear();
    juce::dsp::AudioBlock<float> audio (block);
    conv.process (juce::dsp::ProcessContextReplacing<float> (audio));
}

const juce::dsp::ProcessSpec spec48 { 48000.0, 256, 2 };
} // namespace

TEST (ResampleBuffer, LengthFollowsTheTruncatedFloatFormulaAndASineKeepsItsFrequency)
{
    auto in = makeBuffer (1, 1000, [] (int, int i) { return (float) std::sin (2.0 * M_PI * 1000.0 * i / 48000.0); });
    juce::AudioBuffer<float> out;
    resampleBuffer (out, in, 48000.0f, 44100.0f);

    ASSERT_EQ (out.getNumChannels(), 1);
    EXPECT_EQ (out.getNumSamples(), 918);

    const double f = measureFrequency (out.getReadPointer (0), 100, 818, 44100.0);
    EXPECT_NEAR (f, 1000.0, 1.0);

    // Amplitude scaled by sqrt (48000 / 44100) away from the edges.
    float peak = 0.0f;
    for (int i = 200; i < 700; ++i)
        peak = std::max (peak, std::abs (out.getSample (0, i)));
    EXPECT_NEAR (peak, std::sqrt (48000.0f / 44100.0f), 2e-3f);
}

TEST (ResampleBuffer, EdgeCases)
{
    const auto in = makeBuffer (2, 100, ramp);
    juce::AudioBuffer<float> out;

    // Equal rates: channel 0 unchanged, other channels dropped.
    resampleBuffer (out, in, 44100.0f, 44100.0f);
    ASSERT_EQ (out.getNumChannels(), 1);
    ASSERT_EQ (out.getNumSamples(), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (out.getSample (0, i), in.getSample (0, i));

    struct Case { float from, to; int inSamples; };
    for (const auto& c : { Case { 0.0f, 44100.0f, 100 }, Case { 44100.0f, 0.0f, 100 }, Case { -1.0f, 44100.0f, 100 },
                           Case { NAN, 44100.0f, 100 }, Case { 48000.0f, 44100.0f, 0 } })
    {
        juce::AudioBuffer<float> source (1, c.inSamples);
        source.clear();
        resampleBuffer (out, source, c.from, c.to);
        EXPECT_EQ (out.getNumChannels(), 1) << c.from << " -> " << c.to;
        EXPECT_EQ (out.getNumSamples(), 0) << c.from << " -> " << c.to;
    }
}

TEST (ResampleBuffer, ARepeatGivesTheFirstConversionsBitsAndAnyChangeConvertsAfresh)
{
    // Noise no other test converts, so the first call below runs the converter itself.
    juce::Random random (87);
    juce::AudioBuffer<float> in (1, 2000);
    for (int i = 0; i < in.getNumSamples(); ++i)
        in.setSample (0, i, random.nextFloat() - 0.5f);

    const auto sameBits = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        return a.getNumChannels() == 1 && b.getNumChannels() == 1 && a.getNumSamples() == b.getNumSamples()
               && std::memcmp (a.getReadPointer (0), b.getReadPointer (0), sizeof (float) * (size_t) a.getNumSamples()) == 0;
    };

    juce::AudioBuffer<float> first, again;
    resampleBuffer (first, in, 44100.0f, 48000.0f);
    ASSERT_EQ (first.getNumSamples(), 2176);
    const juce::AudioBuffer<float> kept (first);

    // What a caller does with its output does not reach the next caller's.
    first.applyGain (0.5f);
    resampleBuffer (again, in, 44100.0f, 48000.0f);
    EXPECT_TRUE (sameBits (again, kept));

    // Another target rate giving the same length, and the same buffer changed in place.
    resampleBuffer (again, in, 44100.0f, 47999.0f);
    ASSERT_EQ (again.getNumSamples(), 2176);
    EXPECT_FALSE (sameBits (again, kept));

    in.setSample (0, 1000, in.getSample (0, 1000) + 0.25f);
    resampleBuffer (again, in, 44100.0f, 48000.0f);
    ASSERT_EQ (again.getNumSamples(), 2176);
    EXPECT_FALSE (sameBits (again, kept));
    EXPECT_EQ (again.getSample (0, 100), kept.getSample (0, 100));  // far from the change: the same filter
}

TEST (IRConvolver, SilentUntilLoadedWithoutAllocating)
{
    IRConvolver conv;
    conv.prepare (spec48);

    juce::AudioBuffer<float> block (2, 256);
    for (int i = 0; i < 256; ++i)
        block.setSample (0, i, 0.5f), block.setSample (1, i, -0.25f);
    juce::dsp::AudioBlock<float> audio (block);
    EXPECT_NO_ALLOCATION (conv.process (juce::dsp::ProcessContextReplacing<float> (audio)));
    EXPECT_EQ (block.getMagnitude (0, 256), 0.0f);
}

TEST (IRConvolver, OutputScalingAndZeroLatency)
{
    struct Case { bool doubleOutput, normalise; float expected; };
    // A 0.5 impulse recorded at the host rate. The framework normalises it to 0.125 / sqrt (0.25) x 0.5.
    for (const auto& c : { Case { false, false, 0.5f }, Case { true, false, 1.0f },
                           Case { false, true, 0.125f }, Case { true, true, 0.25f } })
    {
        IRConvolver conv;
        conv.doubleOutput = c.doubleOutput;
        conv.normalise = c.normalise;
        conv.prepare (spec48);

        juce::AudioBuffer<float> ir (1, 64);
        ir.clear();
        ir.setSample (0, 0, 0.5f);
        const auto wav = makeWav (ir, 48000.0);
        conv.loadFromMemory (wav.getData(), wav.getSize(), 0);

        const auto out = runImpulse (conv, 2, 256);
        const auto name = ::testing::Message() << "double " << c.doubleOutput << " normalise " << c.normalise;
        EXPECT_NEAR (out[0], c.expected, 1e-5f) << name;
        EXPECT_NEAR (out[1], 0.0f, 1e-6f) << name;
        EXPECT_EQ (conv.getLatencySamples(), 0) << name;
    }
}

TEST (IRConvolver, NormalisedOutputIsTheSameWhetherTheResponseIsStoredOrNot)
{
    // A response handed over without being stored used to play silence: the normalised output was scaled
    // by the stored source's rate, 0 before anything was stored. At the host rate and converted from 96 kHz.
    for (const double irRate : { 48000.0, 96000.0 })
    {
        std::vector<float> outputs[2];
        for (const bool store : { true, false })
        {
            IRConvolver conv;
            conv.normalise = true;
            conv.prepare (spec48);
            auto ir = makeBuffer (1, 64, [] (int, int i) { return i == 0 ? 0.5f : 0.0f; });
            ASSERT_TRUE (store ? conv.setAndStoreImpulseResponse (ir, irRate) : conv.setImpulseResponse (ir, irRate));
            outputs[store ? 0 : 1] = runImpulse (conv, 2, 256);
        }
        const auto [low, high] = std::minmax_element (outputs[0].begin(), outputs[0].end());
        EXPECT_GT (std::max (-*low, *high), 0.05f) << irRate;
        for (size_t i = 0; i < outputs[0].size(); ++i)
            ASSERT_NEAR (outputs[1][i], outputs[0][i], 1e-7f) << irRate << " Hz, sample " << i;
    }
}

TEST (IRConvolver, EachSideSoundsAsItsOwnWhenAMonoSourceTurnsStereoAndBack)
{
    // The right side runs on right - left and is left out while the two are the same: each side must still
    // sound as a mono convolver fed that side alone, through a stretch of the same signal on both sides
    // (long enough for the right side's engine to fall silent and be left out), different signals, and the
    // same again. Uniform partitions (512), a head with tail partitions (16), and a long response (64).
    struct Case { int block; int irLength; };
    for (const auto& c : { Case { 512, 3000 }, Case { 16, 3000 }, Case { 64, 20000 } })
    {
        const auto ir = makeBuffer (1, c.irLength, [] (int, int i) { return std::exp (-0.002f * (float) i) * (i % 3 == 0 ? 0.5f : -0.3f); });
        const auto load = [&] (IRConvolver& conv, int channels) {
            conv.prepare ({ 48000.0, (juce::uint32) c.block, (juce::uint32) channels });
            auto copy = ir;
            ASSERT_TRUE (conv.setImpulseResponse (copy, 48000.0));
        };
        IRConvolver stereo, leftAlone, rightAlone;
        load (stereo, 2);
        load (leftAlone, 1);
        load (rightAlone, 1);

        // Same, different, same: each stretch longer than the response rings.
        const int stretch = c.irLength + 4096, length = 3 * stretch;
        juce::AudioBuffer<float> input (2, length);
        for (int i = 0; i < length; ++i)
        {
            const float l = 0.3f * std::sin (0.01f * (float) i) + 0.1f * std::sin (0.37f * (float) i);
            const bool different = i >= stretch && i < 2 * stretch;
            input.setSample (0, i, l);
            input.setSample (1, i, different ? 0.2f * std::sin (0.05f * (float) i) : l);
        }

        auto both = input;
        juce::AudioBuffer<float> left (1, length), right (1, length);
        left.copyFrom (0, 0, input, 0, 0, length);
        right.copyFrom (0, 0, input, 1, 0, length);
        for (int start = 0; start < length; start += c.block)
        {
            const auto n = (size_t) std::min (c.block, length - start);
            const auto run = [&] (IRConvolver& conv, juce::AudioBuffer<float>& buffer) {
                auto part = juce::dsp::AudioBlock<float> (buffer).getSubBlock ((size_t) start, n);
                conv.process (juce::dsp::ProcessContextReplacing<float> (part));
            };
            run (stereo, both);
            run (leftAlone, left);
            run (rightAlone, right);
        }

        const float peak = std::max (left.getMagnitude (0, length), right.getMagnitude (0, length));
        ASSERT_GT (peak, 0.1f);
        for (int i = 0; i < length; ++i)
        {
            ASSERT_NEAR (both.getSample (0, i), left.getSample (0, i), 1e-5f * peak) << "block " << c.block << ", left, " << i;
            ASSERT_NEAR (both.getSample (1, i), right.getSample (0, i), 1e-5f * peak) << "block " << c.block << ", right, " << i;
        }
    }
}

TEST (IRConvolver, LengthLimitCutsBeforeConversion)
{
    IRConvolver conv;
    conv.maxLengthMs = 200.0f;
    conv.prepare ({ 96000.0, 512, 1 });
    auto ir = makeBuffer (1, 30000, ramp);
    conv.setImpulseResponse (ir, 96000.0);
    EXPECT_EQ (conv.getCurrentIRSize(), 19200);

    IRConvolver converted;
    converted.maxLengthMs = 200.0f;
    converted.prepare ({ 44100.0, 512, 1 });
    auto ir2 = makeBuffer (1, 30000, ramp);
    converted.setImpulseResponse (ir2, 96000.0);
    EXPECT_EQ (converted.getCurrentIRSize(), (int) (float) (44100.0 / 96000.0 * 19200)); // 8820
}

TEST (IRConvolver, LoadFromMemorySetsTheLengthExactly)
{
    struct Case { int fileSamples, maxSamples, expectedSamples; };
    for (const auto& c : { Case { 1000, 2048, 2048 }, Case { 5000, 2048, 2048 }, Case { 1000, 0, 1000 } })
    {
        IRConvolver conv;
        conv.prepare ({ 44100.0, 512, 2 });
        const auto source = makeBuffer (2, c.fileSamples, ramp);
        const auto wav = makeWav (source, 44100.0);
        conv.loadFromMemory (wav.getData(), wav.getSize(), c.maxSamples);

        const auto name = ::testing::Message() << c.fileSamples << " samples, limit " << c.maxSamples;
        ASSERT_EQ (conv.storedImpulse.getNumChannels(), 2) << name;
        ASSERT_EQ (conv.storedImpulse.getNumSamples(), c.expectedSamples) << name;
        EXPECT_EQ (conv.storedSampleRate.load(), 44100.0f) << name;

        const int kept = std::min (c.fileSamples, c.expectedSamples);
        for (int i = 0; i < c.expectedSamples; ++i)
        {
            const float want = i < kept ? source.getSample (1, i) : 0.0f;
            ASSERT_EQ (conv.storedImpulse.getSample (1, i), want) << name << " at " << i;
        }
        EXPECT_EQ (conv.getCurrentIRSize(), c.expectedSamples) << name;
    }
}

TEST (IRConvolver, FileLoadMatchesMemoryLoad)
{
    const auto source = makeBuffer (1, 1000, ramp);
    const auto wav = makeWav (source, 48000.0);
    const auto file = juce::File::createTempFile (".wav");
    ASSERT_TRUE (file.replaceWithData (wav.getData(), wav.getSize()));

    IRConvolver conv;
    conv.prepare ({ 44100.0, 512, 1 });
    conv.loadImpulseResponseFile (file, 2048);
    file.deleteFile();

    EXPECT_EQ (conv.storedImpulse.getNumSamples(), 2048);
    EXPECT_EQ (conv.storedSampleRate.load(), 48000.0f);
    EXPECT_EQ (conv.getCurrentIRSize(), (int) (float) (44100.0 / 48000.0 * 2048));
}

TEST (IRConvolver, RefusedImagesAndResponsesKeepTheStoredAndTheRunningResponse)
{
    const char garbage[] = "certainly not an audio file";
    const auto nineChannels = makeWav (makeBuffer (9, 16, ramp), 48000.0);
    const auto zeroRate = makeWav (makeBuffer (1, 16, ramp), 0.0);
    const auto tooFast = makeWav (makeBuffer (1, 16, ramp), 768000.0);
    const auto tooSlow = makeWav (makeBuffer (1, 16, ramp), 4000.0);
    const auto noSamples = makeWav (juce::AudioBuffer<float> (1, 0), 48000.0);
    const auto whole = makeWav (makeBuffer (1, 1000, ramp), 48000.0);
    const juce::MemoryBlock cutInData (whole.getData(), whole.getSize() - 400);
    const juce::MemoryBlock cutInHeader (whole.getData(), 30);
    // One damaged sample in an otherwise good response.
    const auto damaged = [] (float value) {
        auto buffer = makeBuffer (1, 64, ramp);
        buffer.setSample (0, 40, value);
        return makeWav (buffer, 48000.0);
    };
    const auto withNaN = damaged (std::numeric_limits<float>::quiet_NaN()), withInf = damaged (INFINITY),
               withMinusInf = damaged (-INFINITY), withHuge = damaged (3e38f);

    struct Case { const char* name; const void* data; size_t size; };
    for (const auto& c : { Case { "garbage", garbage, sizeof (garbage) }, Case { "null", nullptr, 0 },
                           Case { "nine channels", nineChannels.getData(), nineChannels.getSize() },
                           Case { "rate 0", zeroRate.getData(), zeroRate.getSize() },
                           Case { "rate 768000", tooFast.getData(), tooFast.getSize() },
                           Case { "rate 4000", tooSlow.getData(), tooSlow.getSize() },
                           Case { "no samples", noSamples.getData(), noSamples.getSize() },
                           Case { "cut inside the samples", cutInData.getData(), cutInData.getSize() },
                           Case { "cut inside the header", cutInHeader.getData(), cutInHeader.getSize() },
                           Case { "a NaN sample", withNaN.getData(), withNaN.getSize() },
                           Case { "a +Inf sample", withInf.getData(), withInf.getSize() },
                           Case { "a -Inf sample", withMinusInf.getData(), withMinusInf.getSize() },
                           Case { "a 3e38 sample", withHuge.getData(), withHuge.getSize() } })
    {
        if (c.size == 0 && c.data != nullptr)
            continue; // the writer refused to make this image

        IRConvolver conv;
        conv.prepare ({ 48000.0, 256, 1 });

        // Before any response: refused, still silent and unloaded.
        EXPECT_FALSE (conv.loadFromMemory (c.data, c.size, 0)) << c.name;
        EXPECT_FALSE (conv.loaded.load()) << c.name;
        EXPECT_EQ (conv.storedSampleRate.load(), 0.0f) << c.name;

        // After a good response: refused, and both the stored source and the engine keep theirs.
        const auto good = makeWav (makeBuffer (1, 300, ramp), 44100.0);
        ASSERT_TRUE (conv.loadFromMemory (good.getData(), good.getSize(), 0)) << c.name;
        const auto before = conv.copyStoredImpulse();
        const int runningSize = conv.getCurrentIRSize();

        EXPECT_FALSE (conv.loadFromMemory (c.data, c.size, 0)) << c.name;
        EXPECT_FALSE (conv.hasPending) << c.name;
        EXPECT_EQ (conv.getCurrentIRSize(), runningSize) << c.name;
        EXPECT_EQ (conv.storedSampleRate.load(), 44100.0f) << c.name;
        const auto after = conv.copyStoredImpulse();
        ASSERT_EQ (after.getNumSamples(), before.getNumSamples()) << c.name;
        for (int i = 0; i < before.getNumSamples(); ++i)
            ASSERT_EQ (after.getSample (0, i), before.getSample (0, i)) << c.name;
    }

    // Direct hand-overs: no samples, no channels, a rate that is not positive, or one the length limit empties.
    IRConvolver conv;
    conv.maxLengthMs = 200.0f;
    conv.prepare ({ 48000.0, 256, 1 });
    auto first = makeBuffer (1, 100, ramp);
    ASSERT_TRUE (conv.setImpulseResponse (first, 48000.0));

    struct Direct { const char* name; int channels, samples; double rate; float sample = 0.0f; };
    for (const auto& d : { Direct { "empty", 1, 0, 48000.0 }, Direct { "no channels", 0, 0, 48000.0 },
                           Direct { "rate 0", 1, 64, 0.0 }, Direct { "rate -1", 1, 64, -1.0 },
                           Direct { "rate NaN", 1, 64, NAN }, Direct { "limit of 0 samples", 1, 64, 4.0 },
                           Direct { "a NaN sample", 1, 64, 48000.0, NAN }, Direct { "a -3e38 sample", 1, 64, 48000.0, -3e38f } })
    {
        juce::AudioBuffer<float> response (d.channels, d.samples);
        response.clear();
        if (d.samples > 0)
            response.setSample (0, d.samples / 2, d.sample);
        EXPECT_FALSE (conv.setImpulseResponse (response, d.rate)) << d.name;
        EXPECT_FALSE (conv.hasPending) << d.name;
        EXPECT_EQ (conv.getCurrentIRSize(), 100) << d.name;
    }
}

TEST (IRConvolver, PrepareReloadsFromTheStoredSourceOnlyAtANewRate)
{
    IRConvolver conv;
    conv.prepare ({ 44100.0, 256, 1 });
    const auto wav = makeWav (makeBuffer (1, 1000, ramp), 48000.0);
    conv.loadFromMemory (wav.getData(), wav.getSize(), 0);
    ASSERT_EQ (conv.getCurrentIRSize(), 918);

    // A response handed over directly (not stored) replaces the running one.
    auto direct = makeBuffer (1, 300, ramp);
    conv.setImpulseResponse (direct, 44100.0);
    juce::AudioBuffer<float> block (1, 256);
    ASSERT_TRUE (vandrel::test::waitForImpulseResponse ([&] { runSilentBlock (conv, block); },
                                                        [&] { return conv.getCurrentIRSize() == 300; }, 0));

    conv.prepare ({ 44100.0, 256, 1 });
    EXPECT_EQ (conv.getCurrentIRSize(), 300) << "same rate: no reload";

    conv.prepare ({ 96000.0, 256, 1 });
    EXPECT_EQ (conv.getCurrentIRSize(), 2000) << "new rate: converted again from the 48 kHz source";
    EXPECT_TRUE (conv.loaded.load());
}

// A response loaded before the first prepare waits for it: it then plays exactly as the same response loaded
// after prepare, at the rate the convolver starts with and at another, stereo differences included.
TEST (IRConvolver, AResponseLoadedBeforeTheFirstPreparePlaysAsOneLoadedAfter)
{
    juce::Random random (5);
    juce::AudioBuffer<float> response (1, 3000);
    for (int i = 0; i < response.getNumSamples(); ++i)
        response.setSample (0, i, (random.nextFloat() - 0.5f) * std::exp (-0.002f * (float) i));
    const auto wav = makeWav (response, 48000.0);

    for (const double rate : { 44100.0, 48000.0 })
    {
        IRConvolver early, late;
        for (auto* conv : { &early, &late })
            conv->maxLengthMs = 200.0f, conv->normalise = conv->doubleOutput = true;
        const juce::dsp::ProcessSpec spec { rate, 256, 2 };

        ASSERT_TRUE (early.loadFromMemory (wav.getData(), wav.getSize(), 0));
        early.prepare (spec);
        late.prepare (spec);
        ASSERT_TRUE (late.loadFromMemory (wav.getData(), wav.getSize(), 0));
        EXPECT_EQ (early.getCurrentIRSize(), late.getCurrentIRSize()) << rate;

        juce::AudioBuffer<float> a (2, 256), b (2, 256);
        for (int block = 0; block < 20; ++block)
        {
            for (int i = 0; i < 256; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    a.setSample (ch, i, random.nextFloat() - 0.5f);
            b.makeCopyOf (a);
            juce::dsp::AudioBlock<float> blockA (a), blockB (b);
            early.process (juce::dsp::ProcessContextReplacing<float> (blockA));
            late.process (juce::dsp::ProcessContextReplacing<float> (blockB));
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * 256), 0)
                    << rate << " Hz, block " << block << ", channel " << ch;
        }
        EXPECT_GT (a.getMagnitude (0, 256), 0.0f) << rate;
    }
}

// A prepare for another block size that changes the partitioning (uniform, a head of 512, three stages) builds a
// new engine: it plays the newest response (a waiting hand-over included) from the next block, tail included.
TEST (IRConvolver, ANewPartitioningKeepsTheNewestResponse)
{
    const auto tone = [] (int, int i) { return std::cos (0.01f * (float) i) * std::exp (-(float) i / 1500.0f); };
    const auto other = [] (int, int i) { return 0.5f * std::sin (0.003f * (float) i + 0.2f) * std::exp (-(float) i / 2000.0f); };
    IRConvolver conv;
    conv.prepare ({ 48000.0, 512, 1 });
    auto first = makeBuffer (1, 5000, tone);
    ASSERT_TRUE (conv.setImpulseResponse (first, 48000.0));

    const auto expectResponse = [&] (float (*fill) (int, int), const char* when) {
        const auto out = runImpulse (conv, 1, 6000);
        for (int i = 0; i < 6000; ++i)
            ASSERT_NEAR (out[(size_t) i], i < 5000 ? fill (0, i) : 0.0f, 1e-4f) << when << ", sample " << i;
    };

    conv.prepare ({ 48000.0, 64, 1 });
    ASSERT_EQ (IRConvolver::partitioningFor (64)[0], 512);
    expectResponse (tone, "head of 512");

    auto second = makeBuffer (1, 5000, other);
    ASSERT_TRUE (conv.setImpulseResponse (second, 48000.0));
    ASSERT_TRUE (conv.hasPending);
    conv.prepare ({ 48000.0, 16, 1 });
    ASSERT_EQ (IRConvolver::partitioningFor (16), (IRConvolver::Engine::Partitioning { 128, 1024, 8192 }));
    EXPECT_FALSE (conv.hasPending);
    expectResponse (other, "the waiting response, stages of 16, 128 and 1024");

    conv.prepare ({ 48000.0, 4096, 1 });
    ASSERT_GE (IRConvolver::partitioningFor (4096)[0], 5000); // a head longer than the response: uniform
    expectResponse (other, "uniform");
}

TEST (IRConvolver, HandOverWaitsForTheLockWithoutBlockingAndWithoutAllocating)
{
    IRConvolver conv;
    conv.prepare (spec48);
    auto first = makeBuffer (1, 100, ramp);
    conv.setImpulseResponse (first, 48000.0);
    ASSERT_EQ (conv.getCurrentIRSize(), 100);

    auto second = makeBuffer (1, 700, ramp);
    conv.setImpulseResponse (second, 48000.0);
    ASSERT_TRUE (conv.hasPending);

    std::atomic<bool> held { false }, release { false };
    std::thread holder ([&] {
        const juce::SpinLock::ScopedLockType lock (conv.pendingLock);
        held = true;
        while (! release.load())
            std::this_thread::yield();
    });
    while (! held.load())
        std::this_thread::yield();

    juce::AudioBuffer<float> block (2, 256);
    runSilentBlock (conv, block); // returns although the lock is taken
    EXPECT_TRUE (conv.hasPending);
    EXPECT_EQ (conv.getCurrentIRSize(), 100);

    release = true;
    holder.join();

    EXPECT_NO_ALLOCATION (runSilentBlock (conv, block));
    EXPECT_FALSE (conv.hasPending);

    ASSERT_TRUE (vandrel::test::waitForImpulseResponse (
        [&] { EXPECT_NO_ALLOCATION (runSilentBlock (conv, block)); },
        [&] { return conv.getCurrentIRSize() == 700; },
        vandrel::test::convolutionCrossfadeBlocks (48000.0, 256)));

    // After the crossfade the new response alone sounds.
    const auto out = runImpulse (conv, 2, 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR (out[(size_t) i], ramp (0, i), 1e-4f) << i;
}

// Blocks longer than the engine's run in chunks: longer than the host's prepared maximum, and longer than
// the engine's own block, which stays at most 512 samples whatever a host prepares (8,192 in some).
TEST (IRConvolver, LongHostBlocksRunInChunks)
{
    for (const juce::uint32 prepared : { 64u, 8192u })
    {
        IRConvolver conv;
        conv.prepare ({ 48000.0, prepared, 1 });
        auto ir = makeBuffer (1, 200, ramp);
        conv.setImpulseResponse (ir, 48000.0);

        const auto out = runImpulse (conv, 1, 1000);
        for (int i = 0; i < 1000; ++i)
            ASSERT_NEAR (out[(size_t) i], i < 200 ? ramp (0, i) : 0.0f, 1e-4f) << prepared << ", " << i;
    }
}

TEST (IRConvolver, AStoredResponseIsConvertedAgainAndUnloadSilencesUntilTheNextLoadInstallsAtOnce)
{
    IRConvolver conv;
    conv.prepare ({ 44100.0, 256, 1 });
    auto first = makeBuffer (1, 480, ramp);
    ASSERT_TRUE (conv.setAndStoreImpulseResponse (first, 48000.0));
    EXPECT_EQ (conv.storedSampleRate.load(), 48000.0f);
    EXPECT_EQ (conv.copyStoredImpulse().getNumSamples(), 480);

    conv.prepare ({ 96000.0, 256, 1 });
    EXPECT_EQ (conv.getCurrentIRSize(), 960) << "converted again from the stored 48 kHz source";

    // A refused response keeps the stored one.
    juce::AudioBuffer<float> empty (1, 0);
    EXPECT_FALSE (conv.setAndStoreImpulseResponse (empty, 48000.0));
    EXPECT_EQ (conv.copyStoredImpulse().getNumSamples(), 480);

    conv.unload();
    juce::AudioBuffer<float> block (1, 256);
    block.clear();
    block.setSample (0, 0, 1.0f);
    juce::dsp::AudioBlock<float> audio (block);
    conv.process (juce::dsp::ProcessContextReplacing<float> (audio));
    EXPECT_EQ (block.getMagnitude (0, 256), 0.0f) << "silent after unload";

    // The next response plays from the next block: no hand-over through the audio thread.
    auto second = makeBuffer (1, 100, ramp);
    ASSERT_TRUE (conv.setAndStoreImpulseResponse (second, 96000.0));
    EXPECT_FALSE (conv.hasPending);
    const auto out = runImpulse (conv, 1, 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR (out[(size_t) i], i < 100 ? ramp (0, i) : 0.0f, 1e-4f) << i;
}

// A response file's metadata never reaches the framework's parsers, which trust what it declares: a WAV
// file whose cue list claims 4 GB after the samples (the parser looped forever on it) and an AIFF file
// declaring 65,535 comments in 2 bytes read as the same file without them.
TEST (IRConvolver, AResponseFileReadsTheSameWhateverMetadataItCarries)
{
    using namespace vandrel::test;
    const auto read = [] (const std::string& bytes, juce::AudioBuffer<float>& out, juce::String& refusal)
    {
        double rate = 0.0;
        return IRConvolver::readAudio (std::make_unique<juce::MemoryInputStream> (bytes.data(), bytes.size(), false), 0, 0.0f, out,
                                       rate, &refusal);
    };
    const auto same = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;
        return true;
    };

    const auto wavBlock = makeWav (makeBuffer (2, 100, ramp), 48000.0);
    const std::string wav (static_cast<const char*> (wavBlock.getData()), wavBlock.getSize());
    std::string manyNotes;
    bigEndian (manyNotes, 0xffff, 2);
    const auto aiff = aiffForm ("AIFF", aiffChunk ("COMM", aiffCommon (100)) + aiffChunk ("SSND", aiffSound (100, false)));
    const auto aiffWithNotes =
        aiffForm ("AIFF", aiffChunk ("COMT", manyNotes) + aiffChunk ("COMM", aiffCommon (100)) + aiffChunk ("SSND", aiffSound (100, false)));
    const struct
    {
        const char* name;
        std::string plain, withMetadata;
    } files[] = {
        { "WAV, a cue list claiming 4 GB", wav, withWavChunk (wav, "LIST", "adtl", 0xfffffff0u) },
        { "AIFF, 65,535 comments", aiff, aiffWithNotes },
    };
    for (const auto& f : files)
    {
        juce::AudioBuffer<float> expected, got;
        juce::String refusal;
        ASSERT_TRUE (read (f.plain, expected, refusal)) << f.name << ": " << refusal;
        ASSERT_TRUE (read (f.withMetadata, got, refusal)) << f.name << ": " << refusal;
        EXPECT_EQ (expected.getNumSamples(), 100) << f.name;
        EXPECT_TRUE (same (got, expected)) << f.name;
    }

    // Refused: samples a header claims and the file does not hold, an AIFF channel count of 0xfe01 (a signed
    // short to the framework: it once sized the sample buffer) and 12-bit samples, which no reader converts.
    // In WAV, 65,534 channels (the framework's reader built a channel layout past its last channel type) and a
    // rate of 2^32 - 1 beside INT_MIN bytes a second and 65,535 bits (it divided one by the other: a trap).
    auto manyChannels = aiff, twelveBits = aiff, manyWavChannels = wav, trappingRate = wav;
    manyChannels[20] = (char) 0xfe;
    manyChannels[21] = (char) 0x01;
    twelveBits[27] = 12;
    const auto format = wav.find ("fmt ") + 8; // the writer puts a "JUNK" chunk first
    manyWavChannels[format + 2] = (char) 0xfe;
    manyWavChannels[format + 3] = (char) 0xff;
    for (const auto& [at, value] : { std::pair { 4, 0xff }, { 5, 0xff }, { 6, 0xff }, { 7, 0xff }, { 8, 0 }, { 9, 0 }, { 10, 0 },
                                     { 11, 0x80 }, { 14, 0xff }, { 15, 0xff } })
        trappingRate[format + (size_t) at] = (char) value;
    const auto notAudio = "not an audio file of 1 to 8 channels at 8000 to 384000 Hz";
    for (const auto& [bytes, reason] : { std::pair { wav.substr (0, wav.size() - 40), "the audio data is cut short" },
                                         std::pair { manyChannels, notAudio }, std::pair { manyWavChannels, notAudio },
                                         std::pair { trappingRate, notAudio },
                                         std::pair { twelveBits, "its samples of 12 bits cannot be read" } })
    {
        juce::AudioBuffer<float> out;
        juce::String refusal;
        EXPECT_FALSE (read (bytes, out, refusal));
        EXPECT_EQ (refusal, reason);
    }
}

// The reader names why it refuses damaged samples.
TEST (IRConvolver, ReaderSaysWhyItRefusesDamagedSamples)
{
    auto buffer = makeBuffer (1, 64, ramp);
    buffer.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    const auto wav = makeWav (buffer, 48000.0);
    juce::AudioBuffer<float> out;
    double rate = 0.0;
    juce::String refusal;
    EXPECT_FALSE (IRConvolver::readAudio (std::make_unique<juce::MemoryInputStream> (wav, false), 0, 0.0f, out, rate, &refusal));
    EXPECT_EQ (refusal, "the impulse response holds a sample that is not a finite number or lies beyond +/-1000");
    EXPECT_EQ (out.getNumSamples(), 0);
}

// A response loaded while another plays: from the block after the load the output is the old response's
// sound faded linearly into the new one's over 50 ms (the new engine starting from that block's input),
// then the new one's alone; no sample of it is freed or allocated on the audio thread. Offline
// (installInLine) the new response plays alone from that block. Different sides (both engines run both
// channels) and the same on both sides (the right side's engine left out).
TEST (IRConvolver, ANewResponseFadesInOver50MsAndTheOldEngineIsNotFreedOnTheAudioThread)
{
    struct Case { int block; bool sameSides, inLine; };
    const auto responseA = [] (int, int i) { return std::exp (-0.002f * (float) i) * (i % 3 == 0 ? 0.5f : -0.3f); };
    const auto responseB = [] (int, int i) { return 0.7f * std::cos (0.05f * (float) i) * std::exp (-0.003f * (float) i); };
    constexpr double rate = 48000.0;
    constexpr int fadeSamples = 2400, switchAt = 4096, length = switchAt + 5120; // whole blocks of every size

    for (const auto& c : { Case { 16, false, false }, Case { 256, true, false }, Case { 64, false, true } })
    {
        const auto name = ::testing::Message() << "block " << c.block << (c.sameSides ? ", same sides" : "")
                                               << (c.inLine ? ", in line" : "");
        juce::AudioBuffer<float> input (2, length);
        for (int i = 0; i < length; ++i)
        {
            const float l = 0.3f * std::sin (0.01f * (float) i) + 0.1f * std::sin (0.37f * (float) i);
            input.setSample (0, i, l);
            input.setSample (1, i, c.sameSides ? l : 0.25f * std::sin (0.031f * (float) i));
        }

        const auto makeConvolver = [&] (IRConvolver& conv, float (*fill) (int, int), int irLength) {
            conv.prepare ({ rate, (juce::uint32) c.block, 2 });
            auto ir = makeBuffer (1, irLength, fill);
            ASSERT_TRUE (conv.setImpulseResponse (ir, rate));
        };
        const auto render = [&] (IRConvolver& conv, juce::AudioBuffer<float>& buffer, const std::function<void (int)>& beforeBlock) {
            for (int start = 0; start < length; start += c.block)
            {
                beforeBlock (start);
                auto part = juce::dsp::AudioBlock<float> (buffer).getSubBlock ((size_t) start, (size_t) c.block);
                EXPECT_NO_ALLOCATION (conv.process (juce::dsp::ProcessContextReplacing<float> (part)));
            }
        };

        // The old response all along, and the new one fed from the switch on.
        IRConvolver oldAlone, newAlone, conv;
        makeConvolver (oldAlone, responseA, 3000);
        makeConvolver (newAlone, responseB, 2000);
        auto oldOut = input, newOut = input;
        for (int ch = 0; ch < 2; ++ch)
            newOut.clear (ch, 0, switchAt);
        render (oldAlone, oldOut, [] (int) {});
        render (newAlone, newOut, [] (int) {});

        makeConvolver (conv, responseA, 3000);
        conv.installInLine = c.inLine;
        auto out = input;
        render (conv, out, [&] (int start) {
            if (start == switchAt)
            {
                auto ir = makeBuffer (1, 2000, responseB);
                ASSERT_TRUE (conv.setImpulseResponse (ir, rate));
            }
        });
        EXPECT_EQ (conv.getCurrentIRSize(), 2000) << name;

        const float peak = std::max (oldOut.getMagnitude (0, length), newOut.getMagnitude (0, length));
        ASSERT_GT (peak, 0.1f) << name;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
            {
                const int sinceSwitch = i - switchAt;
                const float oldWeight = sinceSwitch < 0 ? 1.0f
                                        : c.inLine     ? 0.0f
                                                       : std::max (0.0f, 1.0f - (float) (sinceSwitch + 1) / (float) fadeSamples);
                const float expected = oldWeight * oldOut.getSample (ch, i) + (1.0f - oldWeight) * newOut.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << name << ", channel " << ch << ", " << i;
                // The fade's weight is stepped in floats (up to ~1e-4 off by its end); a click is far larger.
                ASSERT_NEAR (out.getSample (ch, i), expected, 1e-4f * peak) << name << ", channel " << ch << ", " << i;
            }
    }
}

// A bypassed block fades to the dry input over 50 ms from the next block, and back when the bypass ends.
TEST (IRConvolver, BypassFadesToTheDryInputAndBack)
{
    IRConvolver conv;
    conv.prepare ({ 48000.0, 64, 2 });
    auto ir = makeBuffer (1, 10, [] (int, int i) { return i == 0 ? 0.5f : 0.0f; });
    ASSERT_TRUE (conv.setImpulseResponse (ir, 48000.0));

    constexpr int block = 64, fade = 2400, bypassFrom = 640, bypassTo = 640 + 6400, length = bypassTo + 6400;
    juce::AudioBuffer<float> out (2, length);
    for (int i = 0; i < length; ++i)
        out.setSample (0, i, std::sin (0.02f * (float) i)), out.setSample (1, i, 0.5f * std::sin (0.03f * (float) i));
    const auto input = out;
    for (int start = 0; start < length; start += block)
    {
        auto part = juce::dsp::AudioBlock<float> (out).getSubBlock ((size_t) start, (size_t) block);
        juce::dsp::ProcessContextReplacing<float> context (part);
        context.isBypassed = start >= bypassFrom && start < bypassTo;
        EXPECT_NO_ALLOCATION (conv.process (context));
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
        {
            // The fade starts with the block after the first one that changes the bypass.
            const auto ramp = [&] (int from) { return std::clamp ((float) (i - from - block + 1) / (float) fade, 0.0f, 1.0f); };
            const float dry = i < bypassTo ? ramp (bypassFrom) : 1.0f - ramp (bypassTo);
            const float expected = input.getSample (ch, i) * (dry + 0.5f * (1.0f - dry));
            ASSERT_NEAR (out.getSample (ch, i), expected, 1e-4f) << "channel " << ch << ", " << i;
        }
}
