// libFuzzer target: the bytes of an audio file, as the render tools, the sibling import and the response
// loaders get them. Whatever they hold, the checked readers either refuse them with a reason or give a
// reader whose stated frames fit in the file and can be read whole; the response reader ends, its result
// within its limits.

#include "core/AudioFileReading.h"
#include "dsp/IRConvolver.h"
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

    juce::AudioBuffer<float> response;
    double rate = 0.0;
    if (IRConvolver::readAudio (std::make_unique<juce::MemoryInputStream> (data, size, false), 0, 200.0f, response, rate)
        && (response.getNumChannels() < 1 || response.getNumChannels() > IRConvolver::maxFileChannels
            || response.getNumSamples() > IRConvolver::maxFileSamples || rate < IRConvolver::minFileRate || rate > IRConvolver::maxFileRate))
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
