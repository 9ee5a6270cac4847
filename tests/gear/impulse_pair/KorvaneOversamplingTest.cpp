#include "tests/gear/impulse_pair/KorvaneFixtures.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

using namespace korvane_test;

namespace
{
using CascadeOnly = ModelRuntime<Shape::cascadeOnly>;

// A cascade-only model whose output is the cascade's (scaled): no tone stack, no power section.
ModelDescriptor plainCascadeData (int stages)
{
    auto d = fixture (Shape::cascadeOnly, stages);
    d.toneStackEnabled = 0;
    d.powerAmpEnabled = 0;
    return d;
}

// Runs one block of fresh noise; returns it.
juce::AudioBuffer<float> runBlock (ModellingDSP::AmpChannelGenericProcessor& m, int samples)
{
    static unsigned seed = 100;
    Signal s (2, samples, seed++);
    runBlocks (m, s.buffer, samples);
    return s.buffer;
}

void runBlocksOf (ModellingDSP::AmpChannelGenericProcessor& m, int count, int samples = 256)
{
    for (int i = 0; i < count; ++i)
        runBlock (m, samples);
}

bool isSilent (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (b.getSample (ch, i) != 0.0f)
                return false;
    return true;
}

template <Shape S>
float stageRate (const ModelRuntime<S>& m)
{
    return m.getTubeCascade().stages.getFirst()->processors.getFirst()->getSampleRate();
}
} // namespace

TEST (KorvaneOversampling, EveryPrepareRedoesEverythingForTheNewRate)
{
    ModelRuntime<Shape::full> m (fixture (Shape::full, 2));
    for (auto [rate, fadeLength] : { std::pair { 44100.0, 2205 }, { 48000.0, 2400 }, { 96000.0, 4800 }, { 44100.0, 2205 } })
    {
        m.prepare (rate, 256);
        EXPECT_EQ (m.getTubeCascade().getFade().getStepsPerRamp(), fadeLength) << rate;
        EXPECT_EQ (m.getIrConvolver().getSampleRate(), (float) rate);
        EXPECT_EQ (stageRate (m), (float) rate);
    }

    // A prepare during a fall puts the fade at 0; the change completes on the next blocks.
    m.setIntMode (1);
    runBlocksOf (m, 2);
    m.prepare (44100.0, 256);
    EXPECT_EQ (m.getTubeCascade().getFade().getCurrent(), 0.0f);
    EXPECT_FALSE (m.getTubeCascade().getFade().isRamping());
    runBlocksOf (m, 2);
    EXPECT_EQ (m.getTubeCascade().getIndexInUse(), 1);
    EXPECT_EQ (stageRate (m), 88200.0f);
}

// 0 -> 2 at 48 kHz: a fall over 2,400 samples, then one block whose cascade input is silenced while the
// stages are prepared for 192 kHz, then a rise over 2,400 samples. With no stage the silenced block comes out
// as exact silence.
TEST (KorvaneOversampling, ANewChoiceFallsSwitchesOnASilencedBlockAndRises)
{
    for (int stages : { 0, 2 })
    {
        SCOPED_TRACE (stages);
        CascadeOnly m (plainCascadeData (stages));
        m.prepare (48000.0, 256);
        const auto& cascade = m.getTubeCascade();
        const auto& fade = cascade.getFade();

        runBlocksOf (m, 1);
        m.setIntMode (0);
        EXPECT_EQ (fade.getCurrent(), 1.0f);
        EXPECT_FALSE (fade.isRamping());

        m.setIntMode (2);
        EXPECT_EQ (fade.getTarget(), 0.0f);
        EXPECT_EQ (fade.getRemainingSteps(), 2400);
        EXPECT_FLOAT_EQ (fade.getStep(), -1.0f / 2400.0f);
        m.setIntMode (2); // the same choice again: nothing
        EXPECT_EQ (fade.getRemainingSteps(), 2400);

        runBlocksOf (m, 9);
        EXPECT_EQ (fade.getRemainingSteps(), 96);
        EXPECT_FALSE (cascade.isFadedOut());
        runBlocksOf (m, 1);
        EXPECT_TRUE (cascade.isFadedOut());
        EXPECT_EQ (cascade.getOversampledSpec().sampleRate, 48000.0) << "not switched yet";

        const auto switched = runBlock (m, 256);
        EXPECT_EQ (cascade.getIndexInUse(), 2);
        EXPECT_EQ (cascade.getOversampledSpec().sampleRate, 192000.0);
        if (stages > 0)
            EXPECT_EQ (stageRate (m), 192000.0f);
        else
            EXPECT_TRUE (isSilent (switched));
        EXPECT_EQ (fade.getTarget(), 1.0f);
        EXPECT_EQ (fade.getRemainingSteps(), 2400 - 256);

        runBlocksOf (m, 8);
        EXPECT_TRUE (fade.isRamping());
        runBlocksOf (m, 1);
        EXPECT_FALSE (fade.isRamping());
        EXPECT_EQ (fade.getCurrent(), 1.0f);
    }
}

TEST (KorvaneOversampling, ChoicesDuringAChangeFollowTheFade)
{
    // 0 -> 2 -> 3 before the fall ends: one fall, then factor 8.
    {
        CascadeOnly m (plainCascadeData (2));
        m.prepare (48000.0, 256);
        m.setIntMode (2);
        runBlocksOf (m, 2);
        m.setIntMode (3);
        EXPECT_EQ (m.getTubeCascade().getFade().getRemainingSteps(), 2400 - 512);
        runBlocksOf (m, 8);
        EXPECT_TRUE (m.getTubeCascade().isFadedOut());
        runBlocksOf (m, 1);
        EXPECT_EQ (m.getTubeCascade().getIndexInUse(), 3);
        EXPECT_EQ (stageRate (m), 384000.0f);
    }

    // 0 -> 2 -> 0 before the fall ends: the fall and the silenced block still happen, back at 1x.
    {
        CascadeOnly m (plainCascadeData (0));
        m.prepare (48000.0, 256);
        m.setIntMode (2);
        runBlocksOf (m, 1);
        m.setIntMode (0);
        runBlocksOf (m, 9);
        EXPECT_TRUE (m.getTubeCascade().isFadedOut());
        EXPECT_TRUE (isSilent (runBlock (m, 256)));
        EXPECT_EQ (m.getTubeCascade().getIndexInUse(), 0);
        EXPECT_EQ (m.getTubeCascade().getOversampledSpec().sampleRate, 48000.0);
    }

    // A new choice while rising at 0.5: a fall from there over the full length.
    {
        CascadeOnly m (plainCascadeData (1));
        m.prepare (48000.0, 256);
        m.setIntMode (1);
        runBlocksOf (m, 11); // the fall, then the switch block (256 samples of the rise)
        runBlock (m, 944);   // longer than the prepared maximum: run in pieces
        const auto& fade = m.getTubeCascade().getFade();
        ASSERT_NEAR (fade.getCurrent(), 0.5f, 1e-4f);
        m.setIntMode (4);
        EXPECT_EQ (fade.getTarget(), 0.0f);
        EXPECT_EQ (fade.getRemainingSteps(), 2400);
        EXPECT_FLOAT_EQ (fade.getStep(), -fade.getCurrent() / 2400.0f);
    }

    // Before any prepare the fade has no length: the gain drops at once.
    {
        CascadeOnly m (plainCascadeData (1));
        m.setIntMode (2);
        EXPECT_EQ (m.getTubeCascade().getFade().getCurrent(), 0.0f);
        EXPECT_FALSE (m.getTubeCascade().getFade().isRamping());
    }

    // Choices outside 0..4 are clamped.
    {
        ModelRuntime<Shape::full> m (fixture (Shape::full, 1));
        m.prepare (44100.0, 256);
        m.setIntMode (7);
        EXPECT_EQ (m.getTubeCascade().getFactorIndex(), 4);
        runBlocksOf (m, 10);
        EXPECT_EQ (stageRate (m), 705600.0f);
        m.setIntMode (-1);
        EXPECT_EQ (m.getTubeCascade().getFactorIndex(), 0);
    }
}

TEST (KorvaneOversampling, ShapesWithoutACascadeIgnoreEveryChoice)
{
    auto check = [] (auto& steady, auto& switching)
    {
        for (auto* m : { &steady, &switching })
            m->prepare (48000.0, 256);

        int choice = 0;
        for (int block = 0; block < 20; ++block)
        {
            Signal a (2, 256, (unsigned) block), b (2, 256, (unsigned) block);
            steady.setIntMode (0);
            switching.setIntMode (choice = (choice + 3) % 9 - 1);
            runBlocks (steady, a.buffer, 256);
            runBlocks (switching, b.buffer, 256);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    ASSERT_EQ (a.buffer.getSample (ch, i), b.buffer.getSample (ch, i)) << block << " " << i;
        }
    };

    ModelRuntime<Shape::pairOnly> pairA (fixture (Shape::pairOnly)), pairB (fixture (Shape::pairOnly));
    check (pairA, pairB);
    ModelRuntime<Shape::bare> bareA (fixture (Shape::bare)), bareB (fixture (Shape::bare));
    check (bareA, bareB);
}

// process, every knob (the tone stack's redesign and the master's tone path included), setIntMode and a
// whole factor change run on the audio thread without touching the heap.
TEST (KorvaneRealtime, NothingOnTheAudioThreadAllocates)
{
    auto check = [] (ModellingDSP::AmpChannelGenericProcessor& m)
    {
        SCOPED_TRACE (m.getName());
        m.prepare (48000.0, 256);
        Signal signal (2, 256 * 24);
        juce::dsp::AudioBlock<float> audio (signal.buffer);

        const juce::StringArray ids { "gain", "bass", "mid", "treble", "depth", "presence", "master", "tone", "power" };
        EXPECT_NO_ALLOCATION ({
            for (const auto& id : ids)
                for (float value : { 0.0f, 7.5f, 10.0f })
                    m.parameterChanged (id, value);
        });

        EXPECT_NO_ALLOCATION ({
            m.setIntMode (3);
            for (size_t start = 0; start < audio.getNumSamples(); start += 256)
            {
                auto block = audio.getSubBlock (start, 256);
                m.process (juce::dsp::ProcessContextReplacing<float> (block));
                m.setIntMode (3);
            }
        });
    };

    auto toned = [] (Shape shape, int stages)
    {
        auto d = fixture (shape, stages);
        d.masterToneAmount = 0.2f;
        return d;
    };
    ModelRuntime<Shape::full> full (toned (Shape::full, 8));
    ModelRuntime<Shape::pairOnly> pairOnly (toned (Shape::pairOnly, 0));
    ModelRuntime<Shape::cascadeOnly> cascadeOnly (toned (Shape::cascadeOnly, 0));
    ModelRuntime<Shape::bare> bare (toned (Shape::bare, 0));
    check (full);
    check (pairOnly);
    check (cascadeOnly);
    check (bare);
    EXPECT_EQ (full.getTubeCascade().getIndexInUse(), 3);
}
