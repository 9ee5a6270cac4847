#include "cabinet/CabFileCache.h"

#include "cabinet/CabinetFiles.h"
#include "dsp/FileAccess.h"
#include "core/FileReading.h"
#include "core/FolderWalk.h"
#include "core/FolderPaths.h"
#include "core/SafeFileWrite.h"
#include "core/StateReading.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace
{
using vandrel::cabinet::ByteReader;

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

// The settings text of the payload that starts at `offset`, and where and how large its icon is.
struct PayloadHead
{
    juce::ValueTree settings;
    juce::uint64 iconOffset = 0;
    juce::int64 iconSize = 0;  // 0 when cut short
};

PayloadHead readPayloadHead (const vandrel::files::RandomAccessReader& file, juce::uint64 offset)
{
    PayloadHead head;
    auto chunk = readAt (file, offset, settingsProbeBytes);
    if (chunk.getSize() == settingsProbeBytes && std::memchr (chunk.getData(), 0, chunk.getSize()) == nullptr)
        chunk = readAt (file, offset, settingsMaxBytes);

    ByteReader in (chunk.getData(), chunk.getSize());
    const auto settingsXml = in.readString();
    const auto iconSizeOffset = offset + (juce::uint64) (chunk.getSize() - in.remaining());

    if (const auto xml = vandrel::state::parseXml (settingsXml))
        head.settings = juce::ValueTree::fromXml (*xml);

    const auto sizeBytes = readAt (file, iconSizeOffset, 8);
    ByteReader sizeReader (sizeBytes.getData(), sizeBytes.getSize());
    head.iconSize = sizeReader.readCount();
    head.iconOffset = iconSizeOffset + 8;
    return head;
}

// The icon's bytes that are there, when it is at most maxIconBytes and fits the budget (taken from it);
// otherwise nothing is read.
juce::MemoryBlock readIcon (const vandrel::files::RandomAccessReader& file, const PayloadHead& head, size_t* budget)
{
    const auto size = (juce::uint64) head.iconSize;
    if (size == 0 || size > CabFileCache::maxIconBytes || (budget != nullptr && size > *budget))
        return {};
    auto icon = readAt (file, head.iconOffset, (size_t) size);
    if (budget != nullptr)
        *budget -= icon.getSize();
    return icon;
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

juce::Array<CabPackEntry> readCabFileHeader (const juce::File& pack, juce::String& packName, size_t* iconBudget)
{
    juce::Array<CabPackEntry> entries;
    vandrel::files::RandomAccessReader file;
    if (file.open (pack.getFullPathName().toStdString()) != vandrel::files::ReadStatus::ok
        || file.size() > vandrel::cabinet::maxPackFileBytes)
        return entries;

    const auto directory = readAt (file, 0, vandrel::cabinet::maxPackDirectoryBytes);
    ByteReader in (directory.getData(), directory.getSize());
    if (in.readString() != "ZQCABNEW")
        return entries;

    packName = in.readString();
    const auto count = in.readInt64();

    // Records that name one payload (or offsets past the end, read from the end) read it once.
    std::map<juce::int64, PayloadHead> heads;
    for (juce::int64 i = 0; i < count && i < CabFileCache::maxPackEntries && ! in.isExhausted(); ++i)
    {
        CabPackEntry entry;
        entry.entryName = in.readString();
        const auto offset = juce::jlimit<juce::int64> (0, (juce::int64) file.size(), in.readInt64());
        in.readInt64(); // the payload's length: the payload is read from its start on

        auto found = heads.find (offset);
        if (found == heads.end())
            found = heads.emplace (offset, readPayloadHead (file, (juce::uint64) offset)).first;

        entry.settings = found->second.settings;
        entry.icon = readIcon (file, found->second, iconBudget);
        entries.add (std::move (entry));
    }

    return entries;
}

juce::ValueTree CabFileCache::findCachedCabinet (const juce::String& name, bool& usable)
{
    usable = false;
    juce::MemoryBlock bytes;
    if (vandrel::readFileBytes (cacheFile(), vandrel::state::maxStateBytes, bytes) != vandrel::ReadStatus::ok
        || ! vandrel::state::isWellFormedBinaryTree (bytes.getData(), bytes.getSize(), cacheFileLimits))
        return {};

    // Checked above: every count and size below lies inside the bytes, and nesting is bounded.
    juce::MemoryInputStream in (bytes, false);
    if (in.readString() != "newCabCache")
        return {};
    usable = true;

    // A value: its size, a type byte, the rest. Only texts are kept (without their closing zero).
    const auto readValue = [&in] (juce::String* text) {
        const auto size = in.readCompressedInt();
        if (size <= 0)
            return;
        const auto type = in.readByte();
        const auto* start = static_cast<const char*> (in.getData()) + in.getPosition();
        if (type == 5 && text != nullptr)
            *text = juce::String::fromUTF8 (start, (int) strnlen (start, (size_t) size - 1));
        in.skipNextBytes (size - 1);
    };
    const std::function<void()> skipTree = [&] {
        in.readString();
        for (int i = in.readCompressedInt(); i > 0; --i)
        {
            in.readString();
            readValue (nullptr);
        }
        for (int i = in.readCompressedInt(); i > 0; --i)
            skipTree();
    };

    for (int i = in.readCompressedInt(); i > 0; --i)
        readValue (nullptr);

    // Types and property names stay plain texts until a child matches: a hostile file adds nothing to the
    // process's pool of identifiers.
    static const char* const kept[] = { "name", "fileName", "packName" };
    for (int children = in.readCompressedInt(); children > 0; --children)
    {
        const auto type = in.readString();
        juce::String texts[std::size (kept)];
        bool named = false;
        for (int i = in.readCompressedInt(); i > 0; --i)
        {
            const auto property = in.readString();
            juce::String text;
            readValue (&text);
            for (size_t k = 0; k < std::size (kept); ++k)
                if (property == kept[k] && texts[k].isEmpty())
                    texts[k] = text;
            named = named || (property == "name" && text == name);
        }
        for (int i = in.readCompressedInt(); i > 0; --i)
            skipTree();

        if (named && type.isNotEmpty())
        {
            juce::ValueTree child (type);
            for (size_t k = 0; k < std::size (kept); ++k)
                if (texts[k].isNotEmpty())
                    child.setProperty (kept[k], texts[k], nullptr);
            return child;
        }
    }
    return {};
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

CabFileCache::PackInstall CabFileCache::installPack (const juce::File& dropped, const juce::File& cabsFolder)
{
    const juce::String plainExtension (".zqcabpacknew");
    const auto name = dropped.getFileName();
    if (dropped.isDirectory())
        return { {}, "\"" + name + "\" is a folder: drop a " + plainExtension + " cabinet pack" };
    if (dropped.getFileExtension().equalsIgnoreCase (".zqcabpack"))
        return { {}, "\"" + name + "\": enciphered .zqcabpack packs cannot be read, only " + plainExtension };
    if (! dropped.getFileExtension().equalsIgnoreCase (plainExtension))
        return { {}, "\"" + name + "\" is not a cabinet pack: drop a " + plainExtension + " file" };

    const auto unreadable = "\"" + name + "\" does not read as a cabinet pack";
    juce::String packName;
    juce::MemoryBlock bytes;
    if (readCabFileHeader (dropped, packName).isEmpty()
        || vandrel::readFileBytes (dropped, vandrel::cabinet::maxPackFileBytes, bytes) != vandrel::ReadStatus::ok)
        return { {}, unreadable };

    // The extension in the case the cache's walk looks for.
    const auto target = cabsFolder.getChildFile (dropped.getFileNameWithoutExtension() + plainExtension);
    if (! vandrel::replaceFileContent (target, bytes.getData(), bytes.getSize()))
        return { {}, "\"" + name + "\" could not be written to " + cabsFolder.getFullPathName() };
    if (readCabFileHeader (target, packName).isEmpty())
        return { {}, unreadable };
    return { target, {} };
}

juce::ValueTree CabFileCache::readCacheFile()
{
    juce::MemoryBlock bytes;
    if (vandrel::readFileBytes (cacheFile(), vandrel::state::maxStateBytes, bytes) != vandrel::ReadStatus::ok)
        return {};
    return vandrel::state::readBinaryTree (bytes, cacheFileLimits);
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
    // The budget is applied as icons are read, so no more than it is ever held.
    size_t iconBudget = maxMenuIconBytes;
    int listed = 0;

    for (const auto& file : files)
    {
        if (! running())
            return;
        if (listed >= maxCabinets)
            break;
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
            ++listed;

            juce::ValueTree node ("singleCab");
            node.setProperty ("name", head.settings.getProperty ("name").toString(), nullptr);
            node.setProperty ("confx12", head.settings.getProperty ("confx12"), nullptr);
            node.setProperty ("fileName", path, nullptr);
            fileCache.appendChild (node, nullptr);

            auto withIcon = node.createCopy();
            withIcon.setProperty ("icon", readIcon (reader, head, &iconBudget), nullptr);
            menu.appendChild (withIcon, nullptr);
        }
        else if (extension == ".zqcabpacknew")
        {
            juce::String packName;
            const auto entries = readCabFileHeader (file, packName, &iconBudget);
            juce::ValueTree pack ("CabPack");
            pack.setProperty ("packName", packName, nullptr);

            for (const auto& entry : entries)
            {
                if (listed++ >= maxCabinets)
                    break;
                juce::ValueTree node ("packCab");
                node.setProperty ("packName", packName, nullptr);
                node.setProperty ("name", entry.settings.getProperty ("name").toString(), nullptr);
                node.setProperty ("confx12", entry.settings.getProperty ("confx12").toString(), nullptr);
                node.setProperty ("fileName", path, nullptr);
                fileCache.appendChild (node, nullptr);

                auto withIcon = node.createCopy();
                if (! entry.icon.isEmpty())
                    withIcon.setProperty ("icon", entry.icon, nullptr);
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
