/*
 * Installs a snapshot pack by walking it from front to back: name, count, then size and bytes of
 * each entry. One routine does this for packs in memory and on disk, and a small read function
 * hides the difference. Name and folders are checked before the first entry is read, and a problem
 * there refuses the whole pack, while a bad entry is merely counted as skipped. The running offset
 * never passes the pack's size, which keeps the unsigned subtractions from wrapping round.
 */
#include "players/snapshot/SnapshotPack.h"

#include "dsp/FileAccess.h"
#include "core/OutsideNames.h"
#include "core/SafeFileWrite.h"
#include "core/StateReading.h"
#include "players/snapshot/SnapshotFormat.h"

#include <functional>
#include <vector>

namespace ProfilingPlayer
{
namespace
{
// Reads up to n bytes at an offset; returns how many it read (fewer only at the end of the data).
using ReadAt = std::function<size_t (juce::uint64 offset, char* into, size_t n)>;

// Leaves `value` untouched when fewer than eight bytes are left.
bool readInt64 (const ReadAt& readAt, juce::uint64 offset, juce::int64& value)
{
    char bytes[8];
    if (readAt (offset, bytes, sizeof (bytes)) != sizeof (bytes))
        return false;
    value = (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes);
    return true;
}

bool isLinkOrNotFolder (const juce::File& folder)
{
    // isDirectory also holds for a link that leads to a folder, so the link is tested separately.
    return folder.isSymbolicLink() || ! folder.isDirectory();
}

PackInstall install (const ReadAt& readAt, juce::uint64 size, const juce::File& snapshotsFolder)
{
    PackInstall result;
    result.opened = true;

    // The name: up to its zero byte, which must come within maxPackNameBytes.
    char nameBytes[maxPackNameBytes + 1];
    const auto nameRead = readAt (0, nameBytes, sizeof (nameBytes));
    // The search stops at the bytes really read, as the rest of the buffer is uninitialised. With
    // 256 bytes of room, a name of 255 bytes still fits with its zero; an empty pack finds no zero
    // and is refused.
    const auto* end = static_cast<const char*> (std::memchr (nameBytes, 0, nameRead));
    if (end == nullptr || ! juce::CharPointer_UTF8::isValidString (nameBytes, (int) (end - nameBytes)))
    {
        result.refused = true;
        return result;
    }
    result.packName = juce::String::fromUTF8 (nameBytes, (int) (end - nameBytes));
    // The name becomes both a folder and the start of each file name, so it is checked before any
    // path is built from it.
    if (result.packName.isNotEmpty() && ! vandrel::isPlainName (result.packName))
    {
        result.refused = true;
        return result;
    }

    // For the name "Lead" the count starts at 5 and the first entry's size at 13. When the count
    // is cut, the offset moves to the end and no entry is read.
    juce::uint64 offset = (juce::uint64) (end - nameBytes) + 1;
    juce::int64 count = 0;
    if (readInt64 (readAt, offset, count))
        offset += 8;
    else
        offset = size;

    // A missing snapshots folder is made (with its parents); one that is a link or a file is refused.
    if (! snapshotsFolder.exists() && ! snapshotsFolder.isSymbolicLink())
        snapshotsFolder.createDirectory();
    if (isLinkOrNotFolder (snapshotsFolder))
    {
        result.refused = true;
        return result;
    }
    result.folder = result.packName.isEmpty() ? snapshotsFolder : snapshotsFolder.getChildFile (result.packName);
    result.folder.createDirectory();
    // Checked after creating, so a folder that could not be made is refused here too.
    if (isLinkOrNotFolder (result.folder))
    {
        result.refused = true;
        return result;
    }

    std::vector<char> entry;
    // The count is just an upper limit: a huge one ends with the data, and a negative one runs no
    // pass.
    for (juce::int64 i = 0; i < count && offset < size; ++i)
    {
        juce::int64 entrySize = 0;
        if (! readInt64 (readAt, offset, entrySize))
        {
            ++result.skipped; // the size itself is cut: the data ends here
            break;
        }
        offset += 8;

        const auto remaining = size - offset;
        const auto bytes = entrySize < 0 ? remaining : (juce::uint64) entrySize;
        // Compared with what remains rather than adding to the offset, because the sum could
        // overflow for a huge size.
        if (bytes > remaining)
        {
            ++result.skipped; // cut short: the data ends inside it
            break;
        }
        if (bytes == 0 || bytes > vandrel::state::maxStateBytes)
        {
            ++result.skipped;
            offset += bytes;
            continue;
        }

        // The size has passed both limits by now, so a false one cannot cause a large allocation.
        // The buffer is reused from entry to entry.
        entry.resize ((size_t) bytes);
        if (readAt (offset, entry.data(), entry.size()) != entry.size())
        {
            ++result.skipped;
            break;
        }
        offset += bytes;

        // Only an entry that reads as a snapshot the player would load replaces a file.
        if (! readSnapshot (entry.data(), entry.size(), SnapshotSource::file).has_value())
        {
            ++result.skipped;
            continue;
        }

        // Numbered by position in the pack, not by files written: if entry 1 of three in "Lead" is
        // skipped, Lead0 and Lead2 result, and installing again meets the same names.
        const auto target = result.folder.getChildFile (result.packName + juce::String (i) + ".ZQSnapshot");
        if (target.isSymbolicLink() || target.isDirectory() || ! vandrel::replaceFileContent (target, entry.data(), entry.size()))
            ++result.skipped;
        else
            ++result.written;
    }
    return result;
}
} // namespace

PackInstall installSnapshotPack (const void* data, size_t size, const juce::File& snapshotsFolder)
{
    const auto* bytes = static_cast<const char*> (data);
    return install (
        [bytes, size] (juce::uint64 offset, char* into, size_t n) -> size_t {
            // Must come before the subtraction below, which would wrap for an offset past the end.
            if (offset >= size)
                return 0;
            const auto count = (size_t) std::min<juce::uint64> (n, size - offset);
            std::memcpy (into, bytes + offset, count);
            return count;
        },
        size, snapshotsFolder);
}

PackInstall installSnapshotPackFile (const juce::File& pack, const juce::File& snapshotsFolder)
{
    vandrel::files::RandomAccessReader reader;
    if (reader.open (pack.getFullPathName().toStdString()) != vandrel::files::ReadStatus::ok)
        return {};

    // Capturing the reader by reference is enough, since install finishes before this function
    // returns.
    return install ([&reader] (juce::uint64 offset, char* into, size_t n) { return reader.read (offset, into, n); },
                    reader.size(), snapshotsFolder);
}
} // namespace ProfilingPlayer
