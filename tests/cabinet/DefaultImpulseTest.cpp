/*
 * Follows the default impulse response from its generator to the sound it makes. The first test
 * expects generator output, compiled-in bytes and the samples read back from the WAV data to agree
 * exactly, then looks at the shape of the response. The second sends a one-sample pulse through a
 * new loader unit and a separately set up convolver and expects equal output.
 */
#include "cabinet/IRLoaderProcessor.h"
#include "resources/DefaultImpulse.h"
#include "resources/generators/DefaultImpulse.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstring>

namespace gen = vandrel::defaultimpulse;

TEST (DefaultImpulse, GeneratedFileIsTheCompiledInOneAndReadsBackAsMonoFloat)
{
    const auto first = gen::makeWavFile();
    const auto second = gen::makeWavFile();
    // 132301 samples of 4 bytes make 529204 bytes; the other 76 hold the rest of the WAV file.
    ASSERT_EQ (first.size(), 529280u);
    EXPECT_TRUE (first == second) << "two runs of the generator differ";

    ASSERT_EQ (vandrel::resources::defaultImpulseWavSize, first.size());
    EXPECT_EQ (std::memcmp (vandrel::resources::defaultImpulseWav, first.data(), first.size()), 0);

    juce::WavAudioFormat wav;
    // The stream refers to the bytes of `first` without copying them, so `first` has to outlive
    // the reader, which owns the stream.
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (first.data(), first.size(), false), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    ASSERT_EQ (reader->lengthInSamples, 132301);

    juce::AudioBuffer<float> read (1, 132301);
    ASSERT_TRUE (reader->read (&read, 0, 132301, 0, true, false));
    const auto samples = gen::makeSamples();
    for (int i = 0; i < 132301; ++i)
        ASSERT_EQ (read.getSample (0, i), samples[(size_t) i]) << i;

    // A cabinet-like shape: the peak near the start, nearly all energy in the first 50 ms, a silent end.
    EXPECT_NEAR (read.getMagnitude (0, 132301), 0.9f, 1e-6f);
    EXPECT_NEAR (read.getMagnitude (0, 441), 0.9f, 1e-6f);
    // 2205 samples are 50 ms. An RMS ratio above 100 means over 10000 times the energy per sample,
    // so even against 130096 late samples the early part holds more than 169 times the total
    // energy.
    const double early = read.getRMSLevel (0, 0, 2205), late = read.getRMSLevel (0, 2205, 132301 - 2205);
    EXPECT_GT (early, 100.0 * late);
    EXPECT_EQ (read.getSample (0, 132300), 0.0f);
}

TEST (DefaultImpulse, AFreshIRLoaderPlaysIt)
{
    const juce::ScopedJuceInitialiser_GUI juce; // the unit's parameter state runs a timer
    IRLoaderProcessor unit;
    EXPECT_EQ (unit.internal.getFilename(), "Default");
    const auto data = unit.internal.getData();
    ASSERT_EQ (data.getSize(), vandrel::resources::defaultImpulseWavSize);
    EXPECT_EQ (std::memcmp (data.getData(), vandrel::resources::defaultImpulseWav, data.getSize()), 0);

    // The same image through a bare convolver of the unit's settings sounds the same, sample for sample.
    IRConvolver reference;
    reference.maxLengthMs = 200.0f;
    reference.normalise = reference.doubleOutput = true;
    ASSERT_TRUE (reference.loadFromMemory (vandrel::resources::defaultImpulseWav, vandrel::resources::defaultImpulseWavSize, 0));

    const juce::dsp::ProcessSpec spec { 44100.0, 256, 2 };
    unit.prepare (spec);
    reference.prepare (spec);
    // The file's 132301 samples last about 3 s; a limit of 200 ms cuts them to 8820.
    EXPECT_EQ (unit.internal.convolver.getCurrentIRSize(), 8820);

    juce::AudioBuffer<float> a (2, 256), b (2, 256);
    // 40 blocks of 256 are 10240 samples, enough to play out all 8820 of the response after the
    // pulse in the first block.
    for (int block = 0; block < 40; ++block)
    {
        a.clear();
        if (block == 0)
            a.setSample (0, 0, 1.0f), a.setSample (1, 0, 1.0f);
        b.makeCopyOf (a);
        juce::dsp::AudioBlock<float> ab (a), bb (b);
        unit.process (juce::dsp::ProcessContextReplacing<float> (ab));
        reference.process (juce::dsp::ProcessContextReplacing<float> (bb));
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "block " << block << " channel " << c << " at " << i;
        // Two silent outputs would also be equal, so the first block has to carry a signal.
        if (block == 0)
        {
            EXPECT_GT (a.getMagnitude (0, 256), 0.01f); // it sounds
        }
    }
}
