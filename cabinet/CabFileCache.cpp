#include "cabinet/CabFileCache.h"

#include "cabinet/CabinetFiles.h"
#include "core/FileAccess.h"
#include "core/FileReading.h"
#include "core/FolderWalk.h"
#include "core/FolderPaths.h"
#include "core/SafeFileWrite.h"
#include "core/StateReading.h"

#include <algorithm>

namespace
{
using vandrel::cabinet::ByteReader;

// A pack's directory is read from its first bytes; 4 MB hold far more records than a pack may use.
constexpr size_t packDirectoryBytes = size_t (4) << 20;
// The settings text of a payload is looked for in its first 64 kB, then in its first 1 MB.
constexpr size_t settingsProbeBytes = size_t (64) << 10;
constexpr size_t settingsMaxBytes = size_t (1) << 20;

juce::MemoryBlock readAt (const vandrel::files::RandomAccessReader& file, juce::uint64 offset, size_t bytes)
{
    juce::MemoryBlock block;
    if (offset >= file.size())
        return block;
    block.setSize ((size_t) std::min<juce::uint64> (bytes, file.size() - offset));
    block.setSize (file.read (offset, static_cast<char*> (block.getData()), block.getSize()));
    return block;
}

// The settings text and icon of the payload that starts at `offset`.
struct PayloadHead
{
    juce::ValueTree settings;
    juce::MemoryBlock icon;
};

PayloadHead readPayloadHead (const vandrel::files::RandomAccessReader& file, juce::uint64 offset)
{
    PayloadHead head;
    auto chunk = readAt (file, offset, settingsProbeBytes);
    if (chunk.getSize() == settingsProbeBytes && std::memchr (chunk.getData(), 0, chunk.getSize()) == nullptr)
        chunk = readAt (file, offset, settingsMaxBytes);

    ByteReader in (chunk.getData(), chunk.getSize());
    const auto settingsXml = in.readString();
    const auto iconOffset = offset + (juce::uint64) (chunk.getSize() - in.remaining());

    if (const auto xml = vandrel::state::parseXml (settingsXml))
        head.settings = juce::ValueTree::fromXml (*xml);

    // The icon: its int64 size (0 when cut short), then the bytes that are there.
    const auto sizeBytes = readAt (file, iconOffset, 8);
    ByteReader sizeReader (sizeBytes.getData(), sizeBytes.getSize());
    const auto iconSize = sizeReader.readCount();
    if (iconSize > 0 && (juce::uint64) iconSize <= CabFileCache::maxIconBytes)
        head.icon = readAt (file, iconOffset + 8, (size_t) iconSize);

    return head;
}

// Ascending by full path, compared on upper-cased characters; paths equal but for case by their own characters,
// so the order never depends on the order the folder was read in.
void sortByPath (juce::Array<juce::File>& files)
{
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        const auto byUpper = a.getFullPathName().toUpperCase().compare (b.getFullPathName().toUpperCase());
        return byUpper != 0 ? byUpper < 0 : a.getFullPathName().compare (b.getFullPathName()) < 0;
    });
}

// The cabinet files and the plain packs below a folder, each list sorted by path.
std::pair<juce::Array<juce::File>, juce::Array<juce::File>> findCabinetFiles (const juce::File& folder, const std::atomic<bool>& keepGoing)
{
    juce::Array<juce::File> cabinets, packs;
    for (const auto& file : vandrel::files::findFilesInside (folder, "*.zqcab*new", &keepGoing))
    {
        if (file.getFileExtension() == ".zqcabnew")
            cabinets.add (file);
        else if (file.getFileExtension() == ".zqcabpacknew")
            packs.add (file);
    }
    sortByPath (cabinets);
    sortByPath (packs);
    return { cabinets, packs };
}

struct ByTextProperty
{
    juce::Identifier property;
    int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const
    {
        return a.getProperty (property).toString().compare (b.getProperty (property).toString());
    }
};
} // namespace

juce::Array<CabPackEntry> readCabFileHeader (const juce::File& pack, juce::String& packName)
{
    juce::Array<CabPackEntry> entries;
    vandrel::files::RandomAccessReader file;
    if (file.open (pack.getFullPathName().toStdString()) != vandrel::files::ReadStatus::ok)
        return entries;

    const auto directory = readAt (file, 0, packDirectoryBytes);
    ByteReader in (directory.getData(), directory.getSize());
    if (in.readString() != "ZQCABNEW")
        return entries;

    packName = in.readString();
    const auto count = in.readInt64();

    for (juce::int64 i = 0; i < count && i < CabFileCache::maxPackEntries && ! in.isExhausted(); ++i)
    {
        CabPackEntry entry;
        entry.entryName = in.readString();
        const auto offset = in.readInt64();
        in.readInt64(); // the payload's length: the payload is read from its start on

        auto head = readPayloadHead (file, (juce::uint64) juce::jlimit<juce::int64> (0, (juce::int64) file.size(), offset));
        entry.settings = head.settings;
        entry.icon = std::move (head.icon);
        entries.add (std::move (entry));
    }

    return entries;
}

//==============================================================================
juce::File CabFileCache::cacheFile()
{
    return juce::File (getAppDataFolder() + "CabFileCache.dat");
}

juce::File CabFileCache::dataCabsFolder()
{
    return juce::File (getDataFolder() + "/Cabs");
}

juce::File CabFileCache::userCabsFolder()
{
    return juce::File (getAppDataFolder() + "Cabs");
}

juce::ValueTree CabFileCache::readCacheFile()
{
    juce::MemoryBlock bytes;
    if (vandrel::readFileBytes (cacheFile(), vandrel::state::maxStateBytes, bytes) != vandrel::ReadStatus::ok)
        return {};
    return vandrel::state::readBinaryTree (bytes);
}

juce::ValueTree CabFileCache::getMenuCabCache() const
{
    const std::lock_guard<std::mutex> lock (resultLock);
    return menuCabCache;
}

juce::Array<CabCacheEntry> CabFileCache::getCabEntries() const
{
    const std::lock_guard<std::mutex> lock (resultLock);
    return cabEntries;
}

void CabFileCache::rebuild (const std::atomic<bool>& keepGoing, const std::function<void (const juce::File&)>& beforeEachFile)
{
    const std::lock_guard<std::mutex> serial (rebuildLock);
    const auto running = [&keepGoing] { return keepGoing.load(); };

    // Data cabinets, data packs, user cabinets, user packs. The folders are made even when told to stop.
    juce::Array<juce::File> files;
    for (const auto& folder : { dataCabsFolder(), userCabsFolder() })
    {
        folder.createDirectory();
        if (! running())
            return;
        const auto [cabinets, packs] = findCabinetFiles (folder, keepGoing);
        files.addArray (cabinets);
        files.addArray (packs);
    }

    juce::ValueTree fileCache ("newCabCache"), menu ("menuCabCache");

    // Icons stay in memory with the menu: past this many bytes in all, further cabinets go without one.
    size_t iconBudget = maxMenuIconBytes;
    const auto takeIcon = [&iconBudget] (const juce::MemoryBlock& icon) {
        if (icon.getSize() > iconBudget)
            return juce::MemoryBlock();
        iconBudget -= icon.getSize();
        return icon;
    };

    for (const auto& file : files)
    {
        if (! running())
            return;
        if (beforeEachFile)
            beforeEachFile (file);

        const auto extension = file.getFileExtension();
        const auto path = file.getFullPathName();

        if (extension == ".zqcabnew")
        {
            vandrel::files::RandomAccessReader reader;
            if (reader.open (path.toStdString()) != vandrel::files::ReadStatus::ok)
                continue;

            const auto head = readPayloadHead (reader, 0);
            if (! head.settings.hasType ("Cab3D"))
                continue;

            juce::ValueTree node ("singleCab");
            node.setProperty ("name", head.settings.getProperty ("name").toString(), nullptr);
            node.setProperty ("confx12", head.settings.getProperty ("confx12"), nullptr);
            node.setProperty ("fileName", path, nullptr);
            fileCache.appendChild (node, nullptr);

            auto withIcon = node.createCopy();
            withIcon.setProperty ("icon", takeIcon (head.icon), nullptr);
            menu.appendChild (withIcon, nullptr);
        }
        else if (extension == ".zqcabpacknew")
        {
            juce::String packName;
            const auto entries = readCabFileHeader (file, packName);
            juce::ValueTree pack ("CabPack");
            pack.setProperty ("packName", packName, nullptr);

            for (const auto& entry : entries)
            {
                juce::ValueTree node ("packCab");
                node.setProperty ("packName", packName, nullptr);
                node.setProperty ("name", entry.settings.getProperty ("name").toString(), nullptr);
                node.setProperty ("confx12", entry.settings.getProperty ("confx12").toString(), nullptr);
                node.setProperty ("fileName", path, nullptr);
                fileCache.appendChild (node, nullptr);

                auto withIcon = node.createCopy();
                if (const auto icon = takeIcon (entry.icon); ! icon.isEmpty())
                    withIcon.setProperty ("icon", icon, nullptr);
                pack.appendChild (withIcon, nullptr);
            }

            menu.appendChild (pack, nullptr);
        }
    }

    // Single cabinets (no pack name) first, in file order; packs by name; a pack's cabinets by name.
    ByTextProperty byPackName { "packName" }, byName { "name" };
    menu.sort (byPackName, nullptr, true);
    juce::Array<CabCacheEntry> entries;
    for (auto child : menu)
    {
        if (child.hasType ("singleCab"))
        {
            entries.add ({ child.getProperty ("name").toString(), {}, {} });
        }
        else if (child.hasType ("CabPack"))
        {
            child.sort (byName, nullptr, true);
            for (const auto& cabinet : child)
                entries.add ({ cabinet.getProperty ("name").toString(), {}, {} });
        }
    }

    if (! running())
        return;

    {
        const std::lock_guard<std::mutex> lock (resultLock);
        menuCabCache = menu;
        cabEntries = std::move (entries);
    }

    // Written aside and renamed over the old file, so a reader never sees half of it.
    juce::MemoryOutputStream out;
    fileCache.writeToStream (out);
    vandrel::replaceFileContent (cacheFile(), out.getData(), out.getDataSize());
    cabCacheReady = true;
}
