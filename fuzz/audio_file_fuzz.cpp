// libFuzzer target: the bytes of an audio file, as the render tools and the sibling import get them.
// Whatever they hold, the checked readers either refuse them with a reason or give a reader whose
// stated frames fit in the file and can be read whole.

#include "core/AudioFileReading.h"
#include "nam/wav.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const juce::MemoryBlock bytes (data, size);

    juce::String problem;
    if (const auto reader = vandrel::audio::openAudioFile (bytes, problem))
    {
        if (problem.isNotEmpty() || reader->lengthInSamples * reader->numChannels * reader->bitsPerSample / 8 > (juce::int64) size)
            __builtin_trap();
        const int frames = (int) juce::jmin ((juce::int64) 4096, reader->lengthInSamples);
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, frames);
        reader->read (&buffer, 0, frames, 0, true, true);
    }
    else if (problem.isEmpty())
    {
        __builtin_trap();
    }

    vandrel::audio::WavImage head;
    if (vandrel::audio::makeWavImage (data, size, 200, head, problem) && head.frames > (juce::int64) head.sampleRate / 5)
        __builtin_trap();

    try
    {
        const auto wav = nam::parse_wav (std::string_view (reinterpret_cast<const char*> (data), size), "fuzz");
        if (wav.channels < 1 || wav.channels > nam::kMaxWavChannels || wav.samples.size() > size)
            __builtin_trap();
    }
    catch (const nam::WavError&)
    {
    }
    return 0;
}
