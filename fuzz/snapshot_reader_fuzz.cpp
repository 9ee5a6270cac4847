// Fuzz entry point for the snapshot readers: both readers and the header reader on any bytes, and a short
// snapshot at 44.1 kHz that the memory reader accepts loaded into a chain and played for one block.

#include "players/snapshot/ProfilePlayer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace ProfilingPlayer;

    for (auto source : { SnapshotSource::memory, SnapshotSource::file })
    {
        SnapshotHeader header;
        const bool headerRead = readSnapshotHeader (data, size, source, header);
        if (headerRead && (header.pictureOffset + header.pictureSize != header.endOffset || header.endOffset > size))
            __builtin_trap();

        auto content = readSnapshot (data, size, source);
        if (! content.has_value())
            continue;

        // Nothing is invented: both responses come from pairs inside the data.
        const auto samples = (size_t) content->input.getNumSamples();
        if (! headerRead || samples != (size_t) content->output.getNumSamples() || header.endOffset + 8 + samples * 8 > size)
            __builtin_trap();

        // Kept cheap: no rate conversion (the chain is unprepared, at 44.1 kHz) and short responses.
        if (source == SnapshotSource::memory && samples <= 64 && content->sampleRate == 44100)
        {
            ProfilePlayer chain;
            chain.load (*content, {}, true, nullptr);
            juce::AudioBuffer<float> buffer (2, 64);
            buffer.clear();
            buffer.setSample (0, 0, 1.0f);
            buffer.setSample (1, 3, -0.5f);
            juce::dsp::AudioBlock<float> block (buffer);
            chain.process (juce::dsp::ProcessContextReplacing<float> (block));
        }
    }

    return 0;
}
