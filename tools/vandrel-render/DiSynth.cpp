// vandrel-di-synth OUT.wav [--rate HZ]
// Writes a short guitar DI phrase (plucked strings, Karplus-Strong with a fixed seed) for demos and benchmarks.

#include "dsp/FileAccess.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>
#include <random>

namespace
{
struct Note
{
    double start;    // seconds
    double midi;     // note number
    double duration; // seconds
    float level;
};

// A low riff and an open chord: E2, G2, A2 palm-muted, then an E major strum.
const Note phrase[] = {
    { 0.00, 40, 0.30, 0.8f }, { 0.35, 40, 0.30, 0.8f }, { 0.70, 43, 0.30, 0.8f }, { 1.05, 45, 0.55, 0.8f },
    { 1.70, 40, 0.30, 0.8f }, { 2.05, 47, 0.25, 0.7f }, { 2.35, 45, 0.60, 0.8f },
    { 3.10, 40, 2.20, 0.6f }, { 3.12, 47, 2.20, 0.55f }, { 3.14, 52, 2.20, 0.5f },
    { 3.16, 56, 2.20, 0.45f }, { 3.18, 59, 2.20, 0.45f }, { 3.20, 64, 2.20, 0.4f },
};

void pluck (std::vector<float>& out, double rate, const Note& note, std::mt19937& random)
{
    const double hz = 440.0 * std::pow (2.0, (note.midi - 69.0) / 12.0);
    const int period = juce::jmax (2, (int) std::round (rate / hz));
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> line ((size_t) period);
    for (auto& s : line)
        s = noise (random) * note.level;

    const int start = (int) (note.start * rate);
    const int length = (int) (note.duration * rate);
    const float damping = 0.996f;
    int index = 0;
    for (int i = 0; i < length && start + i < (int) out.size(); ++i)
    {
        const int next = (index + 1) % period;
        const float value = line[(size_t) index];
        line[(size_t) index] = damping * 0.5f * (value + line[(size_t) next]);
        index = next;
        const float releaseGain = i > length - 441 ? (float) (length - i) / 441.0f : 1.0f;
        out[(size_t) (start + i)] += value * releaseGain * 0.25f;
    }
}
} // namespace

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
        rate = std::atof (argv[3]);
        if (std::string (argv[2]) != "--rate" || rate < 8000.0 || rate > 768000.0)
        {
            std::cerr << "vandrel-di-synth: --rate must be between 8000 and 768000 Hz" << std::endl;
            return 2;
        }
    }

    std::vector<float> mono ((size_t) (6.0 * rate), 0.0f);
    std::mt19937 random (1234);
    for (const auto& note : phrase)
        pluck (mono, rate, note, random);

    // Written in memory, then through the safe writer: a failed write keeps an earlier file.
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    file.getParentDirectory().createDirectory();
    juce::MemoryBlock bytes;
    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 32, {}, 0));
        if (writer == nullptr)
        {
            std::cerr << "vandrel-di-synth: cannot write " << file.getFullPathName() << std::endl;
            return 1;
        }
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
