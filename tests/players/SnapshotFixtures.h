/*
 * Builds small snapshot files in memory from fixed seeds, so repeated runs see the same data, and
 * sets up audio and a player to compare against. A test adjusts the fields of a Fixture, calls its
 * write method and may then overwrite single integers at offsets the writer reports through a
 * Layout. The bytes go straight to a reader, into a memory block or file, or through
 * referenceChain into a prepared player, which run can feed block by block.
 */
#pragma once

#include "players/snapshot/ProfilePlayer.h"
#include "tests/support/AudioCompare.h"
#include "resources/generators/SnapshotWriter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

// Small snapshot images written by the snapshot writer, and helpers to damage them on purpose.
namespace vandrel::test::snapshots
{
using snapshotwriter::Attribute;

// A decaying noise response from a fixed seed, first sample 1.
inline std::vector<float> response (int length, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> r ((size_t) length);
    // Sample 0 draws no random number. By sample 12 the decay has fallen to 1/e, so values there
    // stay within about 0.18 either way (0.5 * 0.37).
    for (int i = 0; i < length; ++i)
        r[(size_t) i] = i == 0 ? 1.0f : 0.5f * dist (rng) * std::exp (-(float) i / 12.0f);
    return r;
}

// A 4 x 4 PNG picture.
inline std::vector<unsigned char> picture()
{
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    image.setPixelAt (1, 2, juce::Colours::orange);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    const auto* data = static_cast<const unsigned char*> (out.getData());
    return { data, data + out.getDataSize() };
}

struct Fixture
{
    std::vector<Attribute> info { { "name", "Test" }, { "author", "Bench" }, { "kind", "Full Rig" } };
    std::vector<Attribute> settings;
    // Different seeds keep the two responses distinct, so a comparison shows it if they are
    // swapped.
    std::vector<float> input = response (64, 1), output = response (64, 2);
    int rate = 44100;
    bool withPicture = true;
    std::vector<unsigned char> pictureBytes {};  // empty: the 4 x 4 PNG
    std::size_t totalBytes = 0;
    std::string magic = "ZQSnapshotv2";

    std::vector<unsigned char> write (snapshotwriter::Layout* layout = nullptr) const
    {
        snapshotwriter::Snapshot s;
        s.magic = magic;
        s.info = snapshotwriter::elementText ("Info", info);
        s.settings = snapshotwriter::elementText ("SnapshotSettings", settings);
        if (withPicture)
            s.picture = pictureBytes.empty() ? picture() : pictureBytes;
        s.sampleRate = rate;
        s.input = input;
        s.output = output;
        s.totalBytes = totalBytes;
        std::vector<unsigned char> bytes;
        std::string problem;
        snapshotwriter::write (s, bytes, problem, layout);
        return bytes;
    }
};

// Overwrites four bytes in place, lowest byte first, whatever the host's byte order: 2049 (0x801)
// becomes 01 08 00 00, and -1 becomes four bytes of 0xFF. The caller must keep offset + 4 within
// the vector, since the indexing is unchecked.
inline void patchInt (std::vector<unsigned char>& bytes, std::size_t offset, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + (size_t) i] = (unsigned char) ((std::uint32_t) value >> (8 * i));
}

// Stereo noise in [-0.3, 0.3] from a fixed seed.
inline juce::AudioBuffer<float> noise (int channels, int samples, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.3f, 0.3f);
    juce::AudioBuffer<float> b (channels, samples);
    // Filling one channel after the other makes the first channel the same for a given seed and
    // length, however many channels follow.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, dist (rng));
    return b;
}

using vandrel::test::sameSamples;

inline juce::MemoryBlock block (const std::vector<unsigned char>& bytes) { return { bytes.data(), bytes.size() }; }

// Runs the buffer through `p` in blocks of `blockSize` samples.
template <typename Processor>
void run (Processor& p, juce::AudioBuffer<float>& audio, int blockSize = 64)
{
    juce::dsp::AudioBlock<float> all (audio);
    // The last block holds what is left: 100 samples in blocks of 64 run as 64 and then 36.
    // blockSize must be positive, as 0 would never advance.
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        auto part = all.getSubBlock ((size_t) start, (size_t) std::min (blockSize, audio.getNumSamples() - start));
        p.process (juce::dsp::ProcessContextReplacing<float> (part));
    }
}

// A chain with a player's history: prepared at 44.1 kHz, loaded by the given reader (the output response
// normalised or not), then prepared for `spec`.
inline std::unique_ptr<ProfilingPlayer::ProfilePlayer> referenceChain (const void* bytes, size_t size, ProfilingPlayer::SnapshotSource source,
                                                                      const juce::dsp::ProcessSpec& spec, bool normaliseOutput = true)
{
    auto chain = std::make_unique<ProfilingPlayer::ProfilePlayer>();
    chain->prepare ({ 44100.0, 512, 1 });
    auto content = ProfilingPlayer::readSnapshot (bytes, size, source);
    // ASSERT_TRUE cannot be used in a function that returns a value. A refused snapshot is
    // therefore recorded as a failure, and the chain still comes back prepared, but with nothing
    // loaded.
    EXPECT_TRUE (content.has_value());
    if (content.has_value())
        chain->load (*content, {}, normaliseOutput, nullptr);
    chain->prepare (spec);
    return chain;
}

inline std::unique_ptr<ProfilingPlayer::ProfilePlayer> referenceChain (const std::vector<unsigned char>& bytes, ProfilingPlayer::SnapshotSource source,
                                                                      const juce::dsp::ProcessSpec& spec)
{
    return referenceChain (bytes.data(), bytes.size(), source, spec);
}

inline juce::File save (const juce::File& folder, const juce::String& name, const std::vector<unsigned char>& bytes)
{
    const auto file = folder.getChildFile (name);
    file.replaceWithData (bytes.data(), bytes.size());
    return file;
}
} // namespace vandrel::test::snapshots
