#include "tools/vandrel-render/RenderSession.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

using namespace vandrel::render;

namespace
{
juce::File writeSine (const juce::File& file, double rate, int length, int channels)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate));
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned) channels, 32, {}, 0));
    stream.release();
    writer->writeFromAudioSampleBuffer (buffer, 0, length);
    return file;
}

std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}
} // namespace

TEST (RenderArguments, ParsesAndRefuses)
{
    juce::String error;
    auto ok = parseArguments ({ "in.wav", "out.wav", "--block", "64", "--rate", "96000", "--state", "s.zqpreset" }, error);
    ASSERT_TRUE (ok.has_value()) << error;
    EXPECT_EQ (ok->blockSize, 64);
    EXPECT_EQ (ok->rate.value_or (0.0), 96000.0);
    EXPECT_EQ (ok->state->getFileName(), "s.zqpreset");

    struct Case { juce::StringArray args; const char* message; };
    const Case refused[] = {
        { { "in.wav" }, "usage" },
        { { "in.wav", "out.wav", "--block" }, "--block needs a value" },
        { { "in.wav", "out.wav", "--block", "0" }, "--block must be" },
        { { "in.wav", "out.wav", "--block", "12x" }, "--block must be" },
        { { "in.wav", "out.wav", "--rate", "100" }, "--rate must be" },
        { { "in.wav", "out.wav", "--colour", "red" }, "unknown option" },
    };
    for (const auto& c : refused)
    {
        error.clear();
        EXPECT_FALSE (parseArguments (c.args, error).has_value()) << c.args.joinIntoString (" ");
        EXPECT_TRUE (error.contains (c.message)) << error;
    }
}

TEST (Render, KeepsLengthAndRateAndRefusesBadPaths)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders xdg;
    const auto folder = xdg.dataHome();
    const auto in = writeSine (folder.getChildFile ("in.wav"), 44100.0, 10000, 1);

    Options options;
    options.input = in;
    options.output = folder.getChildFile ("out.wav");
    options.blockSize = 333;
    float peak = 0.0f;
    ASSERT_EQ (renderFile (options, peak), "");
    auto reader = readerFor (options.output);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 10000);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (std::isfinite (peak));
    EXPECT_GT (peak, 0.0f);

    // A host at another rate still gives a file of the input's length and rate.
    options.rate = 96000.0;
    ASSERT_EQ (renderFile (options, peak), "");
    reader = readerFor (options.output);
    EXPECT_EQ (reader->lengthInSamples, 10000);

    Options bad = options;
    bad.input = folder.getChildFile ("missing.wav");
    EXPECT_TRUE (renderFile (bad, peak).startsWith ("cannot read input"));

    bad = options;
    bad.input = folder.getChildFile ("text.wav");
    bad.input.replaceWithText ("not audio");
    EXPECT_TRUE (renderFile (bad, peak).startsWith ("cannot read input"));

    bad = options;
    bad.state = folder.getChildFile ("missing.zqpreset");
    EXPECT_TRUE (renderFile (bad, peak).startsWith ("cannot read state"));

    bad = options;
    bad.output = folder.getChildFile ("no/such/folder/out.wav");
    EXPECT_TRUE (renderFile (bad, peak).startsWith ("cannot write output"));
}
