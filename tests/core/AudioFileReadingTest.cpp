/*
 * Builds AIFF and AIFC files in memory as byte strings and checks how openAudioFile takes them:
 * sound with overstated metadata must open and play unchanged, while damaged files must give no
 * reader and a reason. Both tests go through open, which hands back a null reader and fills the
 * problem text on refusal. readAll flattens an opened reader into one vector, so whole files
 * compare with a single equality. Table rows carry a name that appears in the failure message.
 */
#include "core/AudioFileReading.h"
#include "tests/support/AudioFileBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using vandrel::test::bigEndian;
using vandrel::test::aiffChunk;
using vandrel::test::aiffForm;
using vandrel::test::aiffCommon;
using vandrel::test::aiffSound;

std::unique_ptr<juce::AudioFormatReader> open (const std::string& bytes, juce::String& problem)
{
    return vandrel::audio::openAudioFile (juce::MemoryBlock (bytes.data(), bytes.size()), problem);
}

// Samples come out channel after channel, so in a stereo file of 100 frames index 1 is the left
// channel's second sample and index 101 the right's.
std::vector<float> readAll (juce::AudioFormatReader& reader)
{
    juce::AudioBuffer<float> buffer ((int) reader.numChannels, (int) reader.lengthInSamples);
    // A failed read is only recorded, because gtest's ASSERT macros return without a value and
    // cannot stand in a function that returns one.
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
    const auto plain = aiffForm ("AIFF", aiffChunk ("COMM", aiffCommon (frames)) + aiffChunk ("SSND", aiffSound (frames, false)));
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
    const auto metadata = aiffChunk ("COMT", manyNotes) + aiffChunk ("MARK", manyCues);
    // The chunk holds 20 bytes but declares 0x7ffffff0, so whatever followed it would lie inside
    // its claimed span; it therefore goes last.
    const auto hugeInstrument = aiffChunk ("INST", std::string (20, '\0'), 0x7ffffff0u);
    const struct
    {
        const char* name;
        std::string bytes;
    } files[] = {
        { "notes and cues first, a huge instrument chunk last",
          aiffForm ("AIFF", metadata + aiffChunk ("COMM", aiffCommon (frames)) + aiffChunk ("SSND", aiffSound (frames, false)) + hugeInstrument) },
        { "AIFC, little-endian, notes between the chunks",
          aiffForm ("AIFC", aiffChunk ("COMM", aiffCommon (frames, "sowt")) + metadata + aiffChunk ("SSND", aiffSound (frames, true))) },
        { "the sound before its common chunk", aiffForm ("AIFF", aiffChunk ("SSND", aiffSound (frames, false)) + aiffChunk ("COMM", aiffCommon (frames))) },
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
    // Offset 1000 and block size 0, 4 bytes each: the chunk is 8 bytes long, so the samples would
    // start far beyond its end.
    std::string farOffset;
    bigEndian (farOffset, 1000, 4);
    bigEndian (farOffset, 0, 4);
    // In the last row the sizes agree with each other: 1000 frames of 4 bytes plus the 8 bytes of
    // offset and block size make the declared 4008. Only the bytes really present, for 10 frames,
    // give it away.
    const struct
    {
        const char* name;
        std::string bytes;
        const char* message;
    } files[] = {
        { "only comments, 63,488 declared", aiffForm ("AIFF", aiffChunk ("COMT", notes)), "no common or no sound data chunk" },
        { "no sound data", aiffForm ("AIFF", aiffChunk ("COMM", aiffCommon (10))), "no common or no sound data chunk" },
        { "a common chunk of 10 bytes", aiffForm ("AIFF", aiffChunk ("COMM", aiffCommon (10).substr (0, 10)) + aiffChunk ("SSND", aiffSound (10, false))),
          "common chunk is damaged" },
        { "a common chunk past the end", aiffForm ("AIFF", aiffChunk ("COMM", aiffCommon (10), 200)), "common chunk is damaged" },
        { "sound data offset past its chunk", aiffForm ("AIFF", aiffChunk ("COMM", aiffCommon (10)) + aiffChunk ("SSND", farOffset)),
          "sound data chunk is damaged" },
        { "a compression it cannot read", aiffForm ("AIFC", aiffChunk ("COMM", aiffCommon (10, "ima4")) + aiffChunk ("SSND", aiffSound (10, false))),
          "compression type" },
        { "sound data claiming more than the file holds",
          aiffForm ("AIFF", aiffChunk ("COMM", aiffCommon (1000)) + aiffChunk ("SSND", aiffSound (10, false), 8 + 4000)), "claims more audio" },
    };
    for (const auto& f : files)
    {
        // A fresh text for each row, so a reason left by the previous file cannot satisfy the
        // check.
        juce::String problem;
        EXPECT_EQ (open (f.bytes, problem), nullptr) << f.name;
        EXPECT_TRUE (problem.contains (f.message)) << f.name << ": " << problem;
    }
}
