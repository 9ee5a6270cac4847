#pragma once

#include "resources/EmbeddedFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <deque>
#include <optional>
#include <span>
#include <vector>

// Hand-built cabinet files for tests: payloads, plain packs and tables of audio resources.
namespace vandrel::test
{
// A cabinet payload: settings text, icon, samples at `rate`, picture.
inline juce::MemoryBlock cabPayload (const juce::String& settings, const std::vector<float>& samples, juce::int64 rate,
                                     const juce::MemoryBlock& icon = {}, const juce::MemoryBlock& picture = {})
{
    juce::MemoryOutputStream out;
    out.writeString (settings);
    out.writeInt64 ((juce::int64) icon.getSize());
    out << icon;
    out.writeInt64 ((juce::int64) samples.size());
    out.writeInt64 (rate);
    for (float s : samples)
        out.writeFloat (s);
    out.writeInt64 ((juce::int64) picture.getSize());
    out << picture;
    return out.getMemoryBlock();
}

// The settings text of a cabinet named `name` with `speakers` speakers ("confx12"), in pack `parent` when given.
inline juce::String cabSettings (const juce::String& name, int speakers, const juce::String& parent = {})
{
    juce::ValueTree tree ("Cab3D");
    tree.setProperty ("name", name, nullptr);
    tree.setProperty ("confx12", speakers, nullptr);
    if (parent.isNotEmpty())
        tree.setProperty ("parent", parent, nullptr);
    return tree.toXmlString();
}

struct PackEntry
{
    juce::String name;
    juce::MemoryBlock payload;
    juce::int64 offsetShift = 0; // added to the true offset
};

// A plain pack; entryCount overrides the record count written.
inline juce::MemoryBlock plainPack (const std::vector<PackEntry>& entries, std::optional<juce::int64> entryCount = {},
                                    const char* tag = "ZQCABNEW", const juce::String& packName = "Pack")
{
    juce::int64 directoryBytes = 0;
    for (const auto& e : entries)
        directoryBytes += (juce::int64) e.name.getNumBytesAsUTF8() + 1 + 16;

    const juce::int64 headerBytes = (juce::int64) strlen (tag) + 1 + (juce::int64) packName.getNumBytesAsUTF8() + 1 + 8;
    juce::MemoryOutputStream out;
    out.writeString (tag);
    out.writeString (packName);
    out.writeInt64 (entryCount.value_or ((juce::int64) entries.size()));
    juce::int64 offset = headerBytes + directoryBytes;
    for (const auto& e : entries)
    {
        out.writeString (e.name);
        out.writeInt64 (offset + e.offsetShift);
        out.writeInt64 ((juce::int64) e.payload.getSize());
        offset += (juce::int64) e.payload.getSize();
    }
    for (const auto& e : entries)
        out << e.payload;
    return out.getMemoryBlock();
}

inline juce::File writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

// A mono 32-bit float WAV image.
inline juce::MemoryBlock wavOf (const std::vector<float>& samples, double rate)
{
    juce::AudioBuffer<float> buffer (1, (int) samples.size());
    for (int i = 0; i < (int) samples.size(); ++i)
        buffer.setSample (0, i, samples[(size_t) i]);

    juce::MemoryBlock data;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::MemoryOutputStream (data, false), rate, 1, 32, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    writer.reset();
    return data;
}

// A table of audio resources in the shape of the compiled-in one; it owns the bytes.
class ResourceTable
{
public:
    void add (const juce::String& fileName, juce::MemoryBlock bytes)
    {
        names.push_back (fileName.toStdString());
        data.push_back (std::move (bytes));
        files.clear();
        for (size_t i = 0; i < names.size(); ++i)
            files.push_back ({ names[i].c_str(), static_cast<const unsigned char*> (data[i].getData()), data[i].getSize() });
    }

    std::span<const vandrel::resources::EmbeddedFile> span() const { return files; }

private:
    std::deque<std::string> names;
    std::deque<juce::MemoryBlock> data;
    std::vector<vandrel::resources::EmbeddedFile> files;
};
} // namespace vandrel::test
