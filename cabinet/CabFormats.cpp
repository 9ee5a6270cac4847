/*
 * Turns cabinet bytes into CabData and extracts entries from packs. A single file goes straight to
 * readCabPayload; a plain pack is searched record by record in findCabInPlainPack, which hands the
 * matching slice to the same function. CabPackArchive instead keeps a directory in three parallel
 * arrays, filled through openFile or openMemory, and its read methods use an index into them to
 * cut out raw bytes. Its lock is re-entrant, so these methods call each other while holding it.
 */
#include "cabinet/CabFormats.h"

#include "cabinet/CabinetFiles.h"
#include "dsp/FiniteSamples.h"
#include "dsp/FileAccess.h"
#include "core/StateReading.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstring>
#include <limits>

using vandrel::cabinet::ByteReader;

// Fields are read strictly in stream order, since only the preceding sizes tell where the next one
// starts; the settings are kept as text and parsed last. A cabinet refused for its sample values
// or speaker count loses its samples but keeps its picture, whereas a sample count that does not
// fit returns a wholly empty result.
CabData readCabPayload (const void* data, size_t size, bool packEntry)
{
    CabData cab;
    ByteReader in (data, size);

    const auto settingsXml = in.readString();
    in.skip (in.readCount()); // the icon: the cache reads it, a cabinet load does not

    const auto sampleCount = in.readCount();
    const auto sampleRate = in.readInt64();
    // The samples must leave the picture's size field after them: a count that runs into it (or past the
    // data) would read that field as samples, so the payload is refused.
    const auto available = (juce::int64) (in.remaining() >= 8 ? (in.remaining() - 8) / 4 : 0);
    // With 48 bytes left, 8 are set aside and (48 - 8) / 4 = 10 samples fit: a count of 10 passes,
    // 11 is refused. With fewer than 8 left, only a count of 0 passes.
    if (sampleCount > available)
        return {};
    const auto samples = (int) std::min ({ sampleCount, available, (juce::int64) std::numeric_limits<int>::max() });

    cab.sampleRate = (float) sampleRate;
    cab.impulse.setSize (1, samples);

    for (int i = 0; i < samples; ++i)
    {
        // The bits are assembled from little-endian bytes and then copied into the float, so
        // neither the host's byte order nor the alignment of the data matters.
        juce::uint32 bits = juce::ByteOrder::littleEndianInt (in.current() + 4 * (size_t) i);
        float value;
        std::memcpy (&value, &bits, 4);
        cab.impulse.setSample (0, i, value);
    }

    if (! ModellingDSP::BrastokDSP::allPlayable (cab.impulse))
    {
        cab.impulse.setSize (1, 0);
        cab.refusal = juce::String ("the cabinet response ") + ModellingDSP::BrastokDSP::unplayableSamplesMessage;
    }

    // The loop read through current() without moving the reader, so the samples are stepped over
    // here. The product cannot overflow, because sampleCount is at most available.
    in.skip (sampleCount * 4);

    cab.picture = vandrel::EncodedPicture (in.readBlock (in.readCount()));

    // Settings that do not parse are no refusal: speakerCount stays 0 and packName empty.
    if (const auto xml = vandrel::state::parseXml (settingsXml))
    {
        const auto settings = juce::ValueTree::fromXml (*xml);
        // A count the layouts cannot show is refused, never read as another one ("4294967300" as 4).
        if (settings.hasProperty ("confx12")
            && ! vandrel::state::readIntegerInRange (settings.getProperty ("confx12").toString(), 0, maxCabSpeakers, cab.speakerCount))
        {
            // This reason replaces one set for the samples. The quoted value is cut to 32
            // characters to keep the message short.
            cab.impulse.setSize (1, 0);
            cab.refusal = "the cabinet's speaker count \"" + settings.getProperty ("confx12").toString().substring (0, 32)
                          + "\" is not a whole number from 0 to " + juce::String (maxCabSpeakers);
        }
        if (packEntry)
            cab.packName = settings.getProperty ("parent").toString();
    }

    return cab;
}

CabData findCabInPlainPack (const void* data, size_t size, const juce::String& entryName)
{
    ByteReader in (data, size);

    if (in.readString() != "ZQCABNEW")
        return {};

    in.readString(); // the pack name
    const auto entryCount = in.readCount();

    for (juce::int64 i = 0; i < entryCount && ! in.isExhausted(); ++i)
    {
        const auto name = in.readString();
        const auto offset = in.readInt64();
        const auto length = in.readInt64();

        if (name == entryName)
        {
            // Offsets count from the start of the pack, so a second reader covers the whole data.
            // In a pack of 1000 bytes, offset 900 with length 500 gives 100 bytes, and a negative
            // length gives 0.
            ByteReader entry (data, size);
            entry.seek (offset);
            const auto take = (size_t) juce::jlimit<juce::int64> (0, (juce::int64) entry.remaining(), length);
            return readCabPayload (entry.current(), take, true);
        }
    }

    return {};
}

CabData readCabFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! vandrel::cabinet::readWholeFile (file, vandrel::cabinet::maxCabinetFileBytes, bytes))
        return {};
    return readCabPayload (bytes.getData(), bytes.getSize(), false);
}

CabData readCabFromPlainPack (const juce::File& pack, const juce::String& entryName)
{
    juce::MemoryBlock bytes;
    if (! vandrel::cabinet::readWholeFile (pack, vandrel::cabinet::maxPackFileBytes, bytes))
        return {};
    return findCabInPlainPack (bytes.getData(), bytes.getSize(), entryName);
}

//==============================================================================
void CabPackArchive::clear()
{
    // Called with the lock held. The arrays must change together, since one index addresses name,
    // offset and size.
    names.clear();
    offsets.clear();
    sizes.clear();
}

void CabPackArchive::addEntry (const juce::String& name, int offset, int size)
{
    const juce::ScopedLock sl (lock);
    names.add (name);
    offsets.add (offset);
    sizes.add (size);
}

void CabPackArchive::readDirectory (juce::InputStream& stream)
{
    const juce::ScopedLock sl (lock);

    if (vandrel::cabinet::readString (stream) != "ZQPK")
        return;

    // Only the upper end needs a limit: 5000 becomes 4096, while a negative count simply keeps the
    // loop from running.
    const int entryCount = juce::jmin (stream.readInt(), vandrel::cabinet::maxPackEntries);

    // Every record takes bytes of the stream, so the loop ends with the data whatever the count says.
    for (int i = 0; i < entryCount && ! stream.isExhausted(); ++i)
    {
        const auto name = vandrel::cabinet::readString (stream);
        const int offset = stream.readInt();
        const int size = stream.readInt();
        addEntry (name, offset, size);
    }
}

bool CabPackArchive::openFile (const juce::File& file)
{
    const juce::ScopedLock sl (lock);
    // Cleared before the file is tried, so a failed open leaves an empty directory and not the
    // previous pack's.
    clear();

    // The directory lies at the start: only its first bytes are read, the entries stay on disk.
    vandrel::files::RandomAccessReader reader;
    if (reader.open (file.getFullPathName().toStdString()) != vandrel::files::ReadStatus::ok
        || reader.size() > vandrel::cabinet::maxPackFileBytes)
        return false;

    juce::MemoryBlock head (std::min (reader.size(), vandrel::cabinet::maxPackDirectoryBytes));
    // Shrunk to the bytes actually read, so that an unfilled tail is not parsed as records.
    head.setSize (reader.read (0, static_cast<char*> (head.getData()), head.getSize()));
    openMemory (head.getData(), head.getSize());
    return true;
}

void CabPackArchive::openMemory (const void* data, size_t size)
{
    const juce::ScopedLock sl (lock);
    clear();

    // The stream refers to the caller's bytes without copying them; it is used up before this
    // method returns.
    juce::MemoryInputStream stream (data, data != nullptr ? size : 0, false);
    readDirectory (stream);
}

juce::MemoryBlock CabPackArchive::readEntry (const juce::File& file, int index)
{
    const juce::ScopedLock sl (lock);

    juce::MemoryBlock bytes;
    if (! juce::isPositiveAndBelow (index, names.size())
        || ! vandrel::cabinet::readWholeFile (file, vandrel::cabinet::maxPackFileBytes, bytes))
        return {};

    return readEntryFromMemory (bytes.getData(), bytes.getSize(), index);
}

juce::MemoryBlock CabPackArchive::readEntryFromMemory (const void* data, size_t size, int index)
{
    const juce::ScopedLock sl (lock);

    if (! juce::isPositiveAndBelow (index, names.size()))
        return {};

    ByteReader in (data, size);
    // Both values are limited by the reader: an offset past the end or a negative size gives an
    // empty block.
    in.seek (offsets[index]);
    return in.readBlock (sizes[index]);
}

juce::MemoryBlock CabPackArchive::readEntryByName (const juce::File& file, juce::String name)
{
    // Held across opening, lookup and reading, so no other thread can replace the directory
    // between finding the index and using it.
    const juce::ScopedLock sl (lock);

    if (! openFile (file))
        return {};

    const int index = names.indexOf (name);
    return index >= 0 ? readEntry (file, index) : juce::MemoryBlock();
}

juce::MemoryBlock CabPackArchive::readEntryByNameFromMemory (const void* data, size_t size, juce::String name)
{
    const juce::ScopedLock sl (lock);
    openMemory (data, size);

    const int index = names.indexOf (name);
    return index >= 0 ? readEntryFromMemory (data, size, index) : juce::MemoryBlock();
}
