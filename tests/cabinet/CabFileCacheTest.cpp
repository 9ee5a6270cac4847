#include "cabinet/CabFileCache.h"
#include "tests/support/CabFixtures.h"
#include "tests/support/CostMeter.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <unistd.h>

using vandrel::test::cabPayload;
using vandrel::test::cabSettings;
using vandrel::test::writeBytes;

namespace
{
juce::MemoryBlock cabinet (const juce::String& name, const juce::MemoryBlock& icon = juce::MemoryBlock ("png", 3))
{
    return cabPayload (cabSettings (name, 2), { 1.0f, 0.5f }, 44100, icon);
}

juce::MemoryBlock pack (const juce::String& packName, std::initializer_list<const char*> names)
{
    std::vector<vandrel::test::PackEntry> entries;
    for (const auto* name : names)
        entries.push_back ({ juce::String (name) + ".zqcab", cabPayload (cabSettings (name, 1, packName), { 1.0f }, 44100,
                                                                        juce::String (name) == "z1" ? juce::MemoryBlock() : juce::MemoryBlock ("i", 1)) });
    return vandrel::test::plainPack (entries, {}, "ZQCABNEW", packName);
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

juce::StringArray namesOf (const juce::ValueTree& tree)
{
    juce::StringArray names;
    for (const auto& child : tree)
        names.add (child.getType().toString() + ":" + child.getProperty ("packName").toString() + "/" + child.getProperty ("name").toString());
    return names;
}

// Shared data and per-user "Cabs/" folders with cabinets and packs that exercise the order and the skips.
struct CacheFolders
{
    vandrel::test::ScopedXdgFolders folders;
    std::atomic<bool> keepGoing { true };
    CabFileCache cache;

    CacheFolders()
    {
        const auto data = CabFileCache::dataCabsFolder(), user = CabFileCache::userCabsFolder();
        writeBytes (data.getChildFile ("b.zqcabnew"), cabinet ("Same"));
        writeBytes (data.getChildFile ("A.zqcabnew"), cabinet ("First", {}));
        writeBytes (data.getChildFile ("c/x.zqcabnew"), cabinet ("Nested"));
        writeBytes (data.getChildFile ("Zeta.zqcabpacknew"), pack ("Zeta", { "z2", "z1" }));
        writeBytes (data.getChildFile ("alpha.zqcabpacknew"), pack ("alpha", { "a1" }));
        writeBytes (data.getChildFile ("empty.zqcabpacknew"), pack ("Empty", {}));
        writeBytes (data.getChildFile ("foreign.zqcabpacknew"), vandrel::test::plainPack ({}, {}, "ZQPK", "Foreign"));
        writeBytes (user.getChildFile ("Same.zqcabnew"), cabinet ("Same"));
        writeBytes (user.getChildFile ("SHOUT.ZQCABNEW"), cabinet ("Shout"));
        writeBytes (user.getChildFile ("other.zqcabnew"), cabPayload ("<Other name=\"Other\"/>", { 1.0f }, 44100));
        writeBytes (user.getChildFile ("mine.zqcabpacknew"), pack ("Mine", { "m1" }));
        // A link back up the tree: the walk must not go round it.
        ::symlink (data.getFullPathName().toRawUTF8(), data.getChildFile ("c/loop").getFullPathName().toRawUTF8());
    }
};
} // namespace

TEST (CabFileCache, OrderSkipsIconsAndTheFileOnDisk)
{
    CacheFolders f;
    EXPECT_FALSE (f.cache.cabCacheReady.load());
    f.cache.rebuild (f.keepGoing);
    ASSERT_TRUE (f.cache.cabCacheReady.load());

    // The file: data cabinets by path (case-insensitive), data packs, user cabinets, user packs.
    const auto file = CabFileCache::readCacheFile();
    ASSERT_TRUE (file.hasType ("newCabCache"));
    EXPECT_EQ (namesOf (file), juce::StringArray ({ "singleCab:/First", "singleCab:/Same", "singleCab:/Nested",
                                                    "packCab:alpha/a1", "packCab:Zeta/z2", "packCab:Zeta/z1",
                                                    "singleCab:/Same", "packCab:Mine/m1" }));
    const auto first = file.getChild (0);
    EXPECT_EQ (first.getProperty ("fileName").toString(), CabFileCache::dataCabsFolder().getChildFile ("A.zqcabnew").getFullPathName());
    EXPECT_EQ ((int) first.getProperty ("confx12"), 2);
    EXPECT_EQ (file.getChild (3).getProperty ("confx12").toString(), "1");
    EXPECT_EQ (file.getChild (6).getProperty ("fileName").toString(), CabFileCache::userCabsFolder().getChildFile ("Same.zqcabnew").getFullPathName());
    EXPECT_FALSE (file.getChild (0).hasProperty ("icon")) << "the file carries no icons";

    // The menu: single cabinets first in file order, then packs by name in character codes ("Zeta" before
    // "alpha"), each pack's cabinets by name; an empty or foreign pack is an empty node.
    const auto menu = f.cache.getMenuCabCache();
    ASSERT_TRUE (menu.hasType ("menuCabCache"));
    EXPECT_EQ (namesOf (menu), juce::StringArray ({ "singleCab:/First", "singleCab:/Same", "singleCab:/Nested",
                                                    "CabPack:/", "singleCab:/Same", "CabPack:Empty/", "CabPack:Mine/",
                                                    "CabPack:Zeta/", "CabPack:alpha/" }));
    EXPECT_EQ (menu.getChild (3).getNumChildren(), 0);
    EXPECT_EQ (namesOf (menu.getChild (7)), juce::StringArray ({ "packCab:Zeta/z1", "packCab:Zeta/z2" }));

    // A single cabinet always has an icon (empty when it has none); a pack entry only a non-empty one.
    ASSERT_TRUE (menu.getChild (0).hasProperty ("icon"));
    EXPECT_EQ (menu.getChild (0).getProperty ("icon").getBinaryData()->getSize(), 0u);
    EXPECT_EQ (menu.getChild (1).getProperty ("icon").getBinaryData()->getSize(), 3u);
    EXPECT_FALSE (menu.getChild (7).getChild (0).hasProperty ("icon"));
    EXPECT_EQ (menu.getChild (7).getChild (1).getProperty ("icon").getBinaryData()->getSize(), 1u);

    juce::StringArray entries;
    for (const auto& e : f.cache.getCabEntries())
        entries.add (e.name);
    EXPECT_EQ (entries, juce::StringArray ({ "First", "Same", "Nested", "Same", "m1", "z1", "z2", "a1" }));
}

TEST (CabFileCache, AStoppedRebuildChangesNothing)
{
    CacheFolders f;
    f.cache.rebuild (f.keepGoing);
    const auto before = bytesOf (CabFileCache::cacheFile());
    const auto menuBefore = f.cache.getMenuCabCache();

    writeBytes (CabFileCache::userCabsFolder().getChildFile ("new.zqcabnew"), cabinet ("New"));
    int seen = 0;
    f.cache.rebuild (f.keepGoing, [&] (const juce::File&) {
        if (++seen == 3)
            f.keepGoing = false;
    });
    EXPECT_EQ (bytesOf (CabFileCache::cacheFile()), before);
    EXPECT_TRUE (f.cache.getMenuCabCache() == menuBefore) << "the same tree, not a new one";
    EXPECT_EQ (f.cache.getCabEntries().size(), 8);

    // Stopped before its first complete rebuild, a cache never says it is ready.
    CabFileCache fresh;
    std::atomic<bool> stopped { false };
    fresh.rebuild (stopped);
    EXPECT_FALSE (fresh.cabCacheReady.load());
    EXPECT_FALSE (fresh.getMenuCabCache().isValid());
    EXPECT_TRUE (CabFileCache::dataCabsFolder().isDirectory()) << "the folders are made all the same";
}

TEST (CabFileCache, ReadingAPackHeader)
{
    vandrel::test::ScopedXdgFolders folders;
    const auto dir = CabFileCache::userCabsFolder();

    juce::String name = "unchanged";
    EXPECT_TRUE (readCabFileHeader (dir.getChildFile ("missing.zqcabpacknew"), name).isEmpty());
    EXPECT_EQ (name, "unchanged");

    const auto foreign = writeBytes (dir.getChildFile ("f.zqcabpacknew"), vandrel::test::plainPack ({}, {}, "ZQPK", "F"));
    EXPECT_TRUE (readCabFileHeader (foreign, name).isEmpty());
    EXPECT_EQ (name, "unchanged");

    // An entry whose offset lies past the end is read from the end: no settings, no icon.
    auto entries = std::vector<vandrel::test::PackEntry> { { "a.zqcab", cabPayload (cabSettings ("a", 3, "P"), { 1.0f }, 48000, juce::MemoryBlock ("ic", 2)) },
                                                           { "far.zqcab", cabinet ("far"), 1 << 20 } };
    const auto good = writeBytes (dir.getChildFile ("p.zqcabpacknew"), vandrel::test::plainPack (entries, {}, "ZQCABNEW", "P"));
    const auto read = readCabFileHeader (good, name);
    EXPECT_EQ (name, "P");
    ASSERT_EQ (read.size(), 2);
    EXPECT_EQ (read[0].entryName, "a.zqcab");
    EXPECT_EQ (read[0].settings.getProperty ("name").toString(), "a");
    EXPECT_EQ ((int) read[0].settings.getProperty ("confx12"), 3);
    EXPECT_EQ (read[0].icon, juce::MemoryBlock ("ic", 2));
    EXPECT_FALSE (read[1].settings.isValid());
    EXPECT_TRUE (read[1].icon.isEmpty());

    // A count beyond the records reads on into the payloads until the data ends; a count below 1 means none.
    const auto overcounted = readCabFileHeader (writeBytes (good, vandrel::test::plainPack (entries, 1000)), name);
    EXPECT_GE (overcounted.size(), 2);
    EXPECT_LT (overcounted.size(), 1000);
    EXPECT_EQ (overcounted[1].entryName, "far.zqcab");
    EXPECT_TRUE (readCabFileHeader (writeBytes (good, vandrel::test::plainPack (entries, 0)), name).isEmpty());
}

TEST (CabFileCache, HostileFoldersCostABoundedRebuild)
{
    // One payload with an icon just under 1 MB, named by 4,096 records of one pack and by 40 single files.
    CacheFolders f;
    const auto user = CabFileCache::userCabsFolder();
    const auto bigIcon = juce::MemoryBlock ((size_t) CabFileCache::maxIconBytes - 16, true);
    const auto payload = cabinet ("Big", bigIcon);
    std::vector<vandrel::test::PackEntry> records { { "Big.zqcab", payload } };
    for (int i = 1; i < CabFileCache::maxPackEntries; ++i)
        records.push_back ({ "Big.zqcab", {}, -(juce::int64) payload.getSize() }); // each points at the first
    writeBytes (user.getChildFile ("many.zqcabpacknew"), vandrel::test::plainPack (records));
    for (int i = 0; i < 40; ++i)
        writeBytes (user.getChildFile ("icons/" + juce::String (i) + ".zqcabnew"), payload);

    // Links out of the folder (to the root of the file system, to a folder and a file beside it) are not
    // followed; one to a folder inside is.
    const auto outside = f.folders.dataHome().getChildFile ("outside");
    writeBytes (outside.getChildFile ("Far.zqcabnew"), cabinet ("Far"));
    for (const auto& [target, link] : { std::pair { juce::String ("/"), "root" }, { outside.getFullPathName(), "out" },
                                        { outside.getChildFile ("Far.zqcabnew").getFullPathName(), "far.zqcabnew" },
                                        { user.getChildFile ("icons").getFullPathName(), "again" } })
        ASSERT_EQ (::symlink (target.toRawUTF8(), user.getChildFile (link).getFullPathName().toRawUTF8()), 0) << link;

    vandrel::test::expectWithin ("rebuild", 20.0, size_t (100) << 20, [&] { f.cache.rebuild (f.keepGoing); });
    ASSERT_TRUE (f.cache.cabCacheReady.load());

    size_t iconBytes = 0;
    int big = 0, far = 0;
    std::function<void (const juce::ValueTree&)> count = [&] (const juce::ValueTree& node) {
        if (const auto* icon = node.getProperty ("icon").getBinaryData())
            iconBytes += icon->getSize();
        big += node.getProperty ("name").toString() == "Big" ? 1 : 0;
        far += node.getProperty ("name").toString() == "Far" ? 1 : 0;
        for (const auto& child : node)
            count (child);
    };
    count (f.cache.getMenuCabCache());
    EXPECT_LE (iconBytes, CabFileCache::maxMenuIconBytes);
    EXPECT_GT (iconBytes, CabFileCache::maxMenuIconBytes - 2 * CabFileCache::maxIconBytes) << "the budget is used";
    EXPECT_EQ (big, CabFileCache::maxPackEntries + 40) << "the folder linked inside is walked once";
    EXPECT_EQ (far, 0);
}

TEST (CabFileCache, AFailedWriteStillGivesTheMenu)
{
    CacheFolders f;
    ASSERT_TRUE (CabFileCache::cacheFile().createDirectory()); // a folder where the file would go: the write fails
    f.cache.rebuild (f.keepGoing);
    EXPECT_TRUE (f.cache.cabCacheReady.load());
    EXPECT_EQ (f.cache.getCabEntries().size(), 8);
    EXPECT_TRUE (CabFileCache::cacheFile().isDirectory());
    EXPECT_FALSE (CabFileCache::readCacheFile().isValid());
}

// "CabFileCache.dat" with 200,000 empty children is refused before a node is built, by both readers; the
// largest cache a rebuild writes (one child per listed cabinet) reads back equal.
TEST (CabFileCache, TheCacheFileReadersAreBounded)
{
    vandrel::test::ScopedXdgFolders folders;
    // The hostile file in the tree's binary form: no properties, 200,000 children of one-letter type with
    // nothing else (4 bytes each).
    juce::MemoryOutputStream hostile;
    hostile.writeString ("newCabCache");
    hostile.writeCompressedInt (0);
    hostile.writeCompressedInt (200000);
    for (int i = 0; i < 200000; ++i)
    {
        hostile.writeString ("a");
        hostile.writeCompressedInt (0);
        hostile.writeCompressedInt (0);
    }
    writeBytes (CabFileCache::cacheFile(), hostile.getMemoryBlock());
    bool usable = true;
    vandrel::test::expectWithin ("200,000 children", 5.0, size_t (32) << 20, [&] {
        EXPECT_FALSE (CabFileCache::readCacheFile().isValid());
        EXPECT_FALSE (CabFileCache::findCachedCabinet ("Cab 1", usable).isValid());
    });
    EXPECT_FALSE (usable);

    juce::ValueTree largest ("newCabCache");
    for (int i = 0; i < CabFileCache::maxCabinets; ++i)
        largest.appendChild (juce::ValueTree ("singleCab", { { "name", "Cab " + juce::String (i) }, { "confx12", 2 },
                                                             { "fileName", "/home/user/.config/Brastok/Vandrel/Cabs/" + juce::String (i) + ".zqcabnew" } }),
                             nullptr);
    juce::MemoryOutputStream out;
    largest.writeToStream (out);
    writeBytes (CabFileCache::cacheFile(), out.getMemoryBlock());
    juce::ValueTree read;
    vandrel::test::expectWithin ("the largest cache", 10.0, size_t (256) << 20, [&] { read = CabFileCache::readCacheFile(); });
    EXPECT_TRUE (read.isEquivalentTo (largest));
    const auto last = CabFileCache::findCachedCabinet ("Cab " + juce::String (CabFileCache::maxCabinets - 1), usable);
    EXPECT_TRUE (usable);
    auto expected = largest.getChild (CabFileCache::maxCabinets - 1).createCopy();
    expected.removeProperty ("confx12", nullptr);  // only texts are kept
    EXPECT_TRUE (last.isEquivalentTo (expected));
}
