// vandrel-di-synth OUT.wav [--rate HZ]
// Writes a short guitar DI phrase (plucked strings, Karplus-Strong with a fixed seed) for demos and benchmarks.

#include "dsp/FileAccess.h"
#include "tools/vandrel-render/DiPhrase.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

// Takes a rate from the arguments, makes the phrase at that rate, encodes it as a mono WAV in
// memory and only then replaces the output file, so an encoding failure leaves that file
// untouched. Returns 2 for bad arguments, 1 when encoding or writing fails and 0 on success.
int main (int argc, char** argv)
{
    if (argc != 2 && argc != 4)
    {
        std::cerr << "usage: vandrel-di-synth OUT.wav [--rate HZ]" << std::endl;
        return 2;
    }
    double rate = 48000.0;
    if (argc == 4)
    {
        // Text with no leading number, such as "abc", gives 0 here and so fails the range check
        // below.
        rate = std::atof (argv[3]);
        if (std::string (argv[2]) != "--rate" || rate < 8000.0 || rate > 768000.0)
        {
            std::cerr << "vandrel-di-synth: --rate must be between 8000 and 768000 Hz" << std::endl;
            return 2;
        }
    }

    const auto mono = vandrel::render::diPhrase (rate);

    // Written in memory, then through the safe writer: a failed write keeps an earlier file.
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    file.getParentDirectory().createDirectory();
    juce::MemoryBlock bytes;
    {
        // This scope must close before bytes is used: destroying the writer completes the header
        // and deletes the stream, which trims the block to the length written.
        auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 32, {}, 0));
        if (writer == nullptr)
        {
            std::cerr << "vandrel-di-synth: cannot write " << file.getFullPathName() << std::endl;
            return 1;
        }
        // The writer now owns the stream; keeping it here too would delete it twice.
        stream.release();
        const float* channels[] = { mono.data() };
        if (! writer->writeFromFloatArrays (channels, 1, (int) mono.size()))
        {
            std::cerr << "vandrel-di-synth: cannot write " << file.getFullPathName() << std::endl;
            return 1;
        }
    }
    if (const auto problem = vandrel::files::replaceFile (file.getFullPathName().toStdString(), bytes.getData(), bytes.getSize());
        ! problem.empty())
    {
        std::cerr << "vandrel-di-synth: " << problem << std::endl;
        return 1;
    }
    return 0;
}
