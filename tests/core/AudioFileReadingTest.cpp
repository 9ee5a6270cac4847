#include "core/AudioFileReading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
void bigEndian (std::string& s, juce::uint64 v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        s.push_back ((char) ((v >> (8 * i)) & 0xff));
}

std::string chunk (const char* id, const std::string& body, juce::uint32 declaredSize)
{
    std::string s (id, 4);
    bigEndian (s, declaredSize, 4);
    s += body;
    if (body.size() % 2 != 0)
        s.push_back ('\0');
    return s;
}

std::string chunk (const char* id, const std::string& body) { return chunk (id, body, (juce::uint32) body.size()); }

std::string form (const char* type, const std::string& chunks)
{
    std::string s = "FORM";
    bigEndian (s, 4 + chunks.size(), 4);
    return s + type + chunks;
}

// Two channels of 16-bit frames at 44.1 kHz; an AIFC compression type when `compression` is set.
std::string common (juce::uint32 frames, const char* compression = nullptr)
{
    std::string s;
    bigEndian (s, 2, 2);
    bigEndian (s, frames, 4);
    bigEndian (s, 16, 2);
    bigEndian (s, 16383 + 15, 2);
    bigEndian (s, (juce::uint64) 44100 << 48, 8);
    if (compression != nullptr)
        s += std::string (compression, 4) + std::string (1, '\0') + std::string (1, '\0');
    return s;
}

// Frame i holds (i, -i) x 100, big- or little-endian.
std::string sound (int frames, bool littleEndian)
{
    std::string s;
    bigEndian (s, 0, 8); // offset and block size
    for (int i = 0; i < frames; ++i)
        for (const int v : { i * 100, -i * 100 })
        {
            const auto u = (juce::uint16) (juce::int16) v;
            s.push_back ((char) (littleEndian ? u & 0xff : u >> 8));
            s.push_back ((char) (littleEndian ? u >> 8 : u & 0xff));
        }
    return s;
}

std::unique_ptr<juce::AudioFormatReader> open (const std::string& bytes, juce::String& problem)
{
    return vandrel::audio::openAudioFile (juce::MemoryBlock (bytes.data(), bytes.size()), problem);
}

std::vector<float> readAll (juce::AudioFormatReader& reader)
{
    juce::AudioBuffer<float> buffer ((int) reader.numChannels, (int) reader.lengthInSamples);
    EXPECT_TRUE (reader.read (&buffer, 0, buffer.getNumSamples(), 0, true, true));
    std::vector<float> all;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        all.insert (all.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + buffer.getNumSamples());
    return all;
}
} // namespace

// Comments, markers and instrument data never reach the framework's parser, which trusts their counts
// (65,535 notes declared in a 2-byte chunk) and sizes (an instrument chunk claiming 2 GB): the sound reads
// the same as without them, in AIFF and in little-endian AIFC.
TEST (AudioFileReading, AnAiffPlaysItsSoundWhateverMetadataItCarries)
{
    constexpr int frames = 100;
    const auto plain = form ("AIFF", chunk ("COMM", common (frames)) + chunk ("SSND", sound (frames, false)));
    juce::String problem;
    const auto reference = open (plain, problem);
    ASSERT_NE (reference, nullptr) << problem;
    ASSERT_EQ (reference->lengthInSamples, frames);
    const auto expected = readAll (*reference);
    EXPECT_FLOAT_EQ (expected[1], 100.0f / 32768.0f);
    EXPECT_FLOAT_EQ (expected[frames + 1], -100.0f / 32768.0f);

    std::string manyNotes, manyCues;
    bigEndian (manyNotes, 0xffff, 2);
    bigEndian (manyCues, 0xffff, 2);
    const auto metadata = chunk ("COMT", manyNotes) + chunk ("MARK", manyCues);
    const auto hugeInstrument = chunk ("INST", std::string (20, '\0'), 0x7ffffff0u);
    const struct
    {
        const char* name;
        std::string bytes;
    } files[] = {
        { "notes and cues first, a huge instrument chunk last",
          form ("AIFF", metadata + chunk ("COMM", common (frames)) + chunk ("SSND", sound (frames, false)) + hugeInstrument) },
        { "AIFC, little-endian, notes between the chunks",
          form ("AIFC", chunk ("COMM", common (frames, "sowt")) + metadata + chunk ("SSND", sound (frames, true))) },
        { "the sound before its common chunk", form ("AIFF", chunk ("SSND", sound (frames, false)) + chunk ("COMM", common (frames))) },
    };
    for (const auto& f : files)
    {
        const auto reader = open (f.bytes, problem);
        ASSERT_NE (reader, nullptr) << f.name << ": " << problem;
        EXPECT_EQ (reader->metadataValues.size(), 0) << f.name;
        EXPECT_EQ (reader->lengthInSamples, frames) << f.name;
        EXPECT_EQ (readAll (*reader), expected) << f.name;
    }
}

TEST (AudioFileReading, DamagedAiffFilesAreRefusedWithTheReason)
{
    std::string notes;
    bigEndian (notes, 0xf800, 2);
    std::string farOffset;
    bigEndian (farOffset, 1000, 4);
    bigEndian (farOffset, 0, 4);
    const struct
    {
        const char* name;
        std::string bytes;
        const char* message;
    } files[] = {
        { "only comments, 63,488 declared", form ("AIFF", chunk ("COMT", notes)), "no common or no sound data chunk" },
        { "no sound data", form ("AIFF", chunk ("COMM", common (10))), "no common or no sound data chunk" },
        { "a common chunk of 10 bytes", form ("AIFF", chunk ("COMM", common (10).substr (0, 10)) + chunk ("SSND", sound (10, false))),
          "common chunk is damaged" },
        { "a common chunk past the end", form ("AIFF", chunk ("COMM", common (10), 200)), "common chunk is damaged" },
        { "sound data offset past its chunk", form ("AIFF", chunk ("COMM", common (10)) + chunk ("SSND", farOffset)),
          "sound data chunk is damaged" },
        { "a compression it cannot read", form ("AIFC", chunk ("COMM", common (10, "ima4")) + chunk ("SSND", sound (10, false))),
          "compression type" },
        { "sound data claiming more than the file holds",
          form ("AIFF", chunk ("COMM", common (1000)) + chunk ("SSND", sound (10, false), 8 + 4000)), "claims more audio" },
    };
    for (const auto& f : files)
    {
        juce::String problem;
        EXPECT_EQ (open (f.bytes, problem), nullptr) << f.name;
        EXPECT_TRUE (problem.contains (f.message)) << f.name << ": " << problem;
    }
}
