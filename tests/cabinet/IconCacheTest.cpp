/*
 * Checks how the icon cache file is parsed and how it is loaded in the background. Images are
 * composed in memory with the stream calls that define the layout: a tag, the lists, the extra
 * items in version 4, a record count and the records. The parsing tests hand them straight to
 * readIconCache; the loading tests write them to cabCache.cac and construct an IconCache, which
 * starts loading by itself. Its lists may be looked at only once isLoaded returns true.
 */
#include "cabinet/IconCache.h"
#include "core/FolderPaths.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <thread>

namespace
{
// Runs the given writer on a memory stream and returns a copy of exactly the bytes written.
juce::MemoryBlock bytesOf (const std::function<void (juce::MemoryOutputStream&)>& write)
{
    juce::MemoryOutputStream out;
    write (out);
    return out.getMemoryBlock();
}

// Two zero-terminated strings, a 4-byte value, an 8-byte length and the data without a terminator:
// "one", "first", 7, "abc" takes 4 + 6 + 4 + 8 + 3 = 25 bytes. The length comes from strlen, so
// data cannot hold a zero byte.
void writeRecord (juce::MemoryOutputStream& out, const char* name, const char* text, int value, const char* data)
{
    out.writeString (name);
    out.writeString (text);
    out.writeInt (value);
    out.writeInt64 ((juce::int64) strlen (data));
    out.write (data, strlen (data));
}

IconCacheContent read (const juce::MemoryBlock& bytes)
{
    IconCacheContent content;
    // Stays true, so the reader is not asked to stop early.
    const std::atomic<bool> keepGoing { true };
    readIconCache (bytes.getData(), bytes.getSize(), content, keepGoing);
    return content;
}

// Polls for at least 10 s (2000 times 5 ms), so a stuck loader ends in a failed assertion here and
// not in an endless wait.
bool waitUntilLoaded (const IconCache& cache)
{
    for (int i = 0; i < 2000 && ! cache.isLoaded(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    return cache.isLoaded();
}
} // namespace

TEST (IconCache, ReadsListsAndRecords)
{
    // In the list string ';' parts the lists, ':' ends a key and ',' parts the items: key a gets b
    // and c, and key d an empty list. The second record has no data but must still get an entry,
    // since the record arrays share one index.
    const auto version3 = bytesOf ([] (auto& out) {
        out.writeString ("cachev3");
        out.writeString ("a:b,c;d");
        out.writeInt (2);
        writeRecord (out, "one", "first", 7, "abc");
        writeRecord (out, "two", "second", -3, "");
    });
    const auto content = read (version3);

    EXPECT_EQ (content.listKeys, juce::StringArray ({ "a", "d" }));
    ASSERT_EQ (content.listItems.size(), 2);
    EXPECT_EQ (content.listItems[0], juce::StringArray ({ "b", "c" }));
    EXPECT_TRUE (content.listItems[1].isEmpty());
    EXPECT_TRUE (content.extraItems.isEmpty());

    EXPECT_EQ (content.recordNames, juce::StringArray ({ "one", "two" }));
    EXPECT_EQ (content.recordNamesCopy, content.recordNames);
    EXPECT_EQ (content.recordTexts, juce::StringArray ({ "first", "second" }));
    EXPECT_EQ (content.recordValues, juce::Array<int> ({ 7, -3 }));
    ASSERT_EQ (content.recordData.size(), 2);
    EXPECT_EQ (content.recordData[0].toString(), "abc");
    EXPECT_TRUE (content.recordData[1].isEmpty());

    // Version 4 carries the extra items; they replace what was there.
    const auto version4 = bytesOf ([] (auto& out) {
        out.writeString ("cachev4");
        out.writeString ("k:");
        out.writeString ("x,y");
        out.writeInt (0);
    });
    IconCacheContent v4;
    v4.extraItems = { "old" };
    const std::atomic<bool> keepGoing { true };
    readIconCache (version4.getData(), version4.getSize(), v4, keepGoing);
    EXPECT_EQ (v4.extraItems, juce::StringArray ({ "x", "y" }));
    EXPECT_EQ (v4.listKeys, juce::StringArray ({ "k" }));
    EXPECT_TRUE (v4.recordNames.isEmpty());
}

TEST (IconCache, ShortAndDamagedFiles)
{
    // The count is written independently of the records that follow, so it can claim fewer or more
    // than the one complete record present.
    const auto withRecords = [] (int count, bool cutInSecond) {
        return bytesOf ([=] (auto& out) {
            out.writeString ("cachev3");
            out.writeString ("");
            out.writeInt (count);
            writeRecord (out, "one", "first", 7, "abc");
            if (cutInSecond)
                out.writeString ("tw"); // the second record ends inside its name
        });
    };

    struct Case { const char* name; juce::MemoryBlock bytes; int records; };
    // The count rules when it is 0 or -1, even though a record follows. When it claims too much,
    // reading stops at the end of the bytes: a record that has begun is kept with its missing
    // fields at 0 or empty, while one with no bytes left is not added. Hence 2 for the cut file
    // and 1 for the huge count.
    const Case cases[] = {
        { "tag and zero byte alone", juce::MemoryBlock ("cachev3", 8), 0 },
        { "recordCount 0", withRecords (0, false), 0 },
        { "recordCount -1", withRecords (-1, false), 0 },
        { "cut inside the second record", withRecords (2, true), 2 },
        { "count far past the records", withRecords (std::numeric_limits<int>::max(), false), 1 },
        { "other tag", bytesOf ([] (auto& out) { out.writeString ("cachev5"); out.writeString ("a:b"); }), 0 },
        { "one byte", juce::MemoryBlock ("c", 1), 0 },
    };

    for (const auto& c : cases)
    {
        const auto content = read (c.bytes);
        // Stops the test on a mismatch, because the checks below index into these arrays.
        ASSERT_EQ (content.recordNames.size(), c.records) << c.name;
        EXPECT_EQ (content.recordTexts.size(), c.records) << c.name;
        EXPECT_EQ (content.recordValues.size(), c.records) << c.name;
        EXPECT_EQ (content.recordData.size(), c.records) << c.name;
        EXPECT_EQ (content.recordNamesCopy.size(), c.records) << c.name;
        if (c.records > 0)
        {
            EXPECT_EQ (content.recordNames[0], "one") << c.name;
            EXPECT_EQ (content.recordValues[0], 7) << c.name;
            EXPECT_EQ (content.recordData[0].toString(), "abc") << c.name;
        }
        if (c.records > 1)
        {
            EXPECT_EQ (content.recordNames[1], "tw") << c.name;
            EXPECT_EQ (content.recordValues[1], 0) << c.name;
            EXPECT_TRUE (content.recordData[1].isEmpty()) << c.name;
        }
        EXPECT_TRUE (content.listKeys.isEmpty()) << c.name;
    }
}

TEST (IconCache, LoadsFromTheSharedDataFolderInTheBackground)
{
    const vandrel::test::ScopedXdgFolders folders;
    const juce::File file (getDataFolder() + "/cabCache.cac");

    // Missing: created empty, nothing loaded, still finishes.
    {
        IconCache cache;
        ASSERT_TRUE (waitUntilLoaded (cache));
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (file.getSize(), 0);
        EXPECT_TRUE (cache.listKeys.isEmpty());
    }

    // Present: read.
    const auto bytes = bytesOf ([] (auto& out) {
        out.writeString ("cachev3");
        out.writeString ("a:b");
        out.writeInt (1);
        writeRecord (out, "one", "first", 7, "abc");
    });
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    {
        IconCache cache;
        ASSERT_TRUE (waitUntilLoaded (cache));
        EXPECT_EQ (cache.listKeys, juce::StringArray ({ "a" }));
        EXPECT_EQ (cache.recordNames, juce::StringArray ({ "one" }));
    }

    // A FIFO in its place is not waited on.
    file.deleteFile();
    // mkfifo fails on an existing path, which is why the file is deleted first. A loader that
    // blocked on opening the FIFO would not report itself loaded.
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    {
        IconCache cache;
        ASSERT_TRUE (waitUntilLoaded (cache));
        EXPECT_TRUE (cache.recordNames.isEmpty());
    }
}

TEST (IconCache, DestroyedWhileLoading)
{
    const vandrel::test::ScopedXdgFolders folders;
    const juce::File file (getDataFolder() + "/cabCache.cac");

    const auto bytes = bytesOf ([] (auto& out) {
        out.writeString ("cachev3");
        // The list string is written in pieces, which carry no terminator, so the zero byte after
        // the loop ends it as writeString would.
        for (int i = 0; i < 20000; ++i)
            out << "key" << i << ":a,b,c;";
        out.writeByte (0);
        out.writeInt (20000);
        for (int i = 0; i < 20000; ++i)
            writeRecord (out, "record", "text", i, "0123456789");
    });
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    // Destroyed at once, and after a few moments into the load: the loader stops and nothing is touched after.
    for (const int delayMs : { 0, 1, 3, 10 })
    {
        auto cache = std::make_unique<IconCache>();
        std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
        // The lists being filled belong to the cache, so the loader must have finished with them
        // before they are destroyed here.
        cache.reset();
    }
}
