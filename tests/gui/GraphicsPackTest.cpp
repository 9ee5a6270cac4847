/*
 * Exercises reading and writing graphics packs, whose records lie back to back as a
 * zero-terminated name, an 8-byte little-endian size and the data. The read tests build such bytes
 * in memory, damaged ones among them, and pass them through readBytes, which expects the same
 * records from the stream reader and the file reader. The fixture tests work on a pack in a
 * temporary folder: packing a folder, loading once, reading records after the file was replaced or
 * cut, and writes that fail.
 */
#include "gui/GraphicsPack.h"
#include "core/SafeFileWrite.h"
#include "tests/gui/GraphicsTestImages.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The + 1 writes the terminating zero as well, since that is what ends a name in a record: "x.png"
// takes 6 bytes.
void appendName (juce::MemoryOutputStream& out, const char* name)
{
    out.write (name, strlen (name) + 1);
}

// The size is written as given and need not match the data that follows, which lets a test claim
// too much or a negative amount.
void appendSize (juce::MemoryOutputStream& out, juce::int64 size)
{
    out.writeInt64 (size); // little-endian
}

// Reads the bytes as a stream into `store`, and as a pack file (whose records stay in the file until
// asked for) into a second store that must hold the same records.
GraphicsStore& readBytes (GraphicsStore& store, const juce::MemoryOutputStream& bytes)
{
    juce::MemoryInputStream in (bytes.getData(), bytes.getDataSize(), false);
    GraphicsPack::readRecords (in, store);

    // Declared before fromFile and so destroyed after it: the temporary file still exists while
    // recordBytes fetches records from it.
    juce::TemporaryFile file;
    EXPECT_TRUE (file.getFile().replaceWithData (bytes.getData(), bytes.getDataSize()));
    GraphicsStore fromFile;
    GraphicsPack::readFile (file.getFile(), fromFile);
    EXPECT_EQ (fromFile.names, store.names);
    // Compared as byte strings: the framework's own comparison passes null to memcmp for empty blocks.
    const auto bytesOf = [] (const juce::MemoryBlock& block) {
        return std::string (static_cast<const char*> (block.getData()) == nullptr ? "" : static_cast<const char*> (block.getData()), block.getSize());
    };
    // A differing record count has already been reported by the name comparison, which does not
    // stop the test, so the shorter store sets the limit here.
    for (int i = 0; i < std::min (store.size(), fromFile.size()); ++i)
        EXPECT_EQ (bytesOf (fromFile.recordBytes (i)), bytesOf (store.recordBytes (i))) << store.names[i];
    return store;
}

juce::String blockText (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
}

// createTempFile only picks an unused name, so SetUp has to make the folder. The pack is not
// created here: a test that wants one writes it first, and one that does not starts with a missing
// file.
class GraphicsPackFileTest : public ::testing::Test
{
protected:
    juce::File folder = juce::File::createTempFile ("graphics-pack");
    juce::File pack = folder.getChildFile ("newgfx.dat");

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }
};
} // namespace

TEST (GraphicsPackRead, RecordsInFileOrderWithDuplicates)
{
    juce::MemoryOutputStream bytes;
    GraphicsPack::writeRecord (bytes, "a.png", "abc", 3);
    GraphicsPack::writeRecord (bytes, "b.png", "", 0);
    GraphicsPack::writeRecord (bytes, "a.png", "xy", 2);

    GraphicsStore store;
    readBytes (store, bytes);
    ASSERT_EQ (store.size(), 3);
    EXPECT_EQ (store.names, juce::StringArray ({ "a.png", "b.png", "a.png" }));
    EXPECT_EQ (blockText (store.recordBytes (0)), "abc");
    EXPECT_EQ (store.recordBytes (1).getSize(), 0u);
    EXPECT_EQ (blockText (store.recordBytes (2)), "xy");
}

TEST (GraphicsPackRead, SizeBeyondTheEndTakesWhatIsThereAndEnds)
{
    juce::MemoryOutputStream bytes;
    GraphicsPack::writeRecord (bytes, "first.png", "12345", 5);
    appendName (bytes, "cut.png");
    // Claims 10 bytes where only 4 follow. The record keeps those 4, and no further record is
    // read.
    appendSize (bytes, 10);
    bytes.write ("wxyz", 4);

    GraphicsStore store;
    readBytes (store, bytes);
    ASSERT_EQ (store.size(), 2);
    EXPECT_EQ (store.names[1], "cut.png");
    EXPECT_EQ (blockText (store.recordBytes (1)), "wxyz");
}

TEST (GraphicsPackRead, UntrustedSizesNeverAllocateMoreThanTheRest)
{
    // A negative size takes the rest of the file, even bytes that look like another record; a huge one
    // takes what is there. Either way a single record ends the reading.
    for (const auto size : { juce::int64 (-1), std::numeric_limits<juce::int64>::min(),
                             std::numeric_limits<juce::int64>::max(), juce::int64 (1) << 40 })
    {
        juce::MemoryOutputStream bytes;
        appendName (bytes, "x.png");
        appendSize (bytes, size);
        bytes.write ("data", 4);
        GraphicsPack::writeRecord (bytes, "y.png", "yy", 2);
        // The 6 bytes are "x.png" with its zero and the 8 are the size field. What is left is
        // "data" (4) plus the whole y.png record (6 + 8 + 2), so 20 bytes go to x.png.
        const auto rest = (size_t) bytes.getDataSize() - (6 + 8);

        GraphicsStore store;
        readBytes (store, bytes);
        ASSERT_EQ (store.size(), 1) << size;
        EXPECT_EQ (store.names[0], "x.png");
        EXPECT_EQ (store.recordBytes (0).getSize(), rest) << size;
    }
}

TEST (GraphicsPackRead, TruncatedSizeFieldGivesAnEmptyBlock)
{
    juce::MemoryOutputStream bytes;
    GraphicsPack::writeRecord (bytes, "a.png", "abc", 3);
    appendName (bytes, "b.png");
    // Only 3 of the 8 size bytes are present. The record still counts under its name, but a
    // partial size is not used and the block stays empty.
    bytes.write ("\x05\x00\x00", 3);

    GraphicsStore store;
    readBytes (store, bytes);
    ASSERT_EQ (store.size(), 2);
    EXPECT_EQ (store.names[1], "b.png");
    EXPECT_EQ (store.recordBytes (1).getSize(), 0u);
}

TEST (GraphicsPackRead, NameWithoutTerminatorAtTheEnd)
{
    juce::MemoryOutputStream bytes;
    // The end of the data ends the name just as a zero would, and the record has neither size nor
    // bytes.
    bytes.write ("tail", 4);

    GraphicsStore store;
    readBytes (store, bytes);
    ASSERT_EQ (store.size(), 1);
    EXPECT_EQ (store.names[0], "tail");
    EXPECT_EQ (store.recordBytes (0).getSize(), 0u);
}

TEST_F (GraphicsPackFileTest, ZeroBytesOrNoFileGiveAnEmptyLoadedStore)
{
    GraphicsStore missing;
    // True says that this call did the loading, not that a pack was found: a missing file and the
    // zero-byte one below both leave an empty store marked as loaded.
    EXPECT_TRUE (GraphicsPack::loadOnce (missing, pack));
    EXPECT_EQ (missing.size(), 0);
    EXPECT_TRUE (missing.loaded);

    ASSERT_TRUE (pack.create());
    GraphicsStore empty;
    EXPECT_TRUE (GraphicsPack::loadOnce (empty, pack));
    EXPECT_EQ (empty.size(), 0);
    EXPECT_TRUE (empty.loaded);
}

TEST_F (GraphicsPackFileTest, FolderRoundTripKeepsUtf8NamesAndBytes)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto images = folder.getChildFile ("images");
    ASSERT_TRUE (images.createDirectory());
    const auto utf8Name = juce::String::fromUTF8 ("b\xc3\xa4r_\xe2\x82\xac_knob.png"); // "bär_€_knob.png"
    const auto png = vandrel::test::makePng (5, 3, juce::Colours::orange);
    ASSERT_TRUE (images.getChildFile (utf8Name).replaceWithData (png.getData(), png.getSize()));
    // Packing does not look at the content, so text under a .png name is stored as it is. The dot
    // file and the subfolder are left out, which leaves two records.
    ASSERT_TRUE (images.getChildFile ("a.png").replaceWithText ("not an image"));
    ASSERT_TRUE (images.getChildFile (".hidden").replaceWithText ("skip"));
    ASSERT_TRUE (images.getChildFile ("sub").createDirectory());

    // An empty string means success; a failure returns a text instead, as
    // AFailedWriteLeavesAnEarlierPackAsItWas expects.
    ASSERT_EQ (GraphicsPack::writeFromFolder (pack, images), "");

    GraphicsStore store;
    GraphicsPack::readFile (pack, store);
    ASSERT_EQ (store.size(), 2);
    // "a.png" was created second but must come first, so the records do not follow the order of
    // creation.
    EXPECT_EQ (store.names[0], "a.png");
    EXPECT_EQ (store.names[1], utf8Name);
    EXPECT_EQ (store.recordBytes (1), png);
    EXPECT_EQ (blockText (store.recordBytes (0)), "not an image");

    EXPECT_EQ (store.getImage ("panels/" + utf8Name).getWidth(), 5);
}

TEST_F (GraphicsPackFileTest, LoadOnceReadsTheFileOnlyTheFirstTime)
{
    {
        // The inner block closes the stream, so that the record has reached the file before
        // loadOnce reads it.
        juce::FileOutputStream out (pack);
        GraphicsPack::writeRecord (out, "a.png", "1", 1);
    }

    GraphicsStore store;
    EXPECT_TRUE (GraphicsPack::loadOnce (store, pack));
    ASSERT_EQ (store.size(), 1);

    {
        juce::FileOutputStream out (pack); // appends a second record
        GraphicsPack::writeRecord (out, "b.png", "2", 1);
    }
    // The pack holds two records by now, but a loaded store is left alone and the call returns
    // false.
    EXPECT_FALSE (GraphicsPack::loadOnce (store, pack));
    EXPECT_EQ (store.size(), 1);
    EXPECT_EQ (store.names[0], "a.png");
}

TEST_F (GraphicsPackFileTest, RecordsReadLaterComeFromThePackThatWasIndexed)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto red = vandrel::test::makePng (4, 3, juce::Colours::red);
    const auto blue = vandrel::test::makePng (6, 5, juce::Colours::blue);
    // Builds both records in memory and replaces the pack in one go, returning whether that
    // worked. The pictures differ in width (red 4, blue 6), so a later lookup tells which pack its
    // bytes came from.
    const auto write = [this] (const juce::MemoryBlock& first, const juce::MemoryBlock& second)
    {
        juce::MemoryOutputStream bytes;
        GraphicsPack::writeRecord (bytes, "a.png", first.getData(), first.getSize());
        GraphicsPack::writeRecord (bytes, "b.png", second.getData(), second.getSize());
        return vandrel::replaceFileContent (pack, bytes.getData(), bytes.getDataSize());
    };
    ASSERT_TRUE (write (red, red));

    GraphicsStore store;
    ASSERT_TRUE (GraphicsPack::loadOnce (store, pack));
    ASSERT_EQ (store.size(), 2);

    // A pack installed over it (a new file renamed into place) is not read by this store.
    ASSERT_TRUE (write (blue, blue));
    // No record was fetched before the pack was replaced, so these bytes are read only now. A
    // width of 4 shows that they come from the indexed file and not from the new one at the same
    // path.
    EXPECT_EQ (store.getImage ("a.png").getWidth(), 4);

    // The indexed file cut short where it lies: the record's bytes are what is left, never more.
    GraphicsStore cut;
    ASSERT_TRUE (GraphicsPack::loadOnce (cut, pack));
    // Unlike the replacement above, truncate changes the indexed file itself. "b.png" is the last
    // record, so cutting 10 bytes shortens it by 10 and leaves "a.png" whole.
    ASSERT_EQ (::truncate (pack.getFullPathName().toRawUTF8(), (off_t) pack.getSize() - 10), 0);
    EXPECT_EQ (cut.recordBytes (1).getSize(), blue.getSize() - 10);
    EXPECT_EQ (cut.getImage ("a.png").getWidth(), 6);
}

TEST_F (GraphicsPackFileTest, AFailedWriteLeavesAnEarlierPackAsItWas)
{
    {
        juce::FileOutputStream out (pack);
        GraphicsPack::writeRecord (out, "a.png", "1", 1);
    }
    juce::MemoryBlock before;
    ASSERT_TRUE (pack.loadFileAsData (before));

    const auto empty = folder.getChildFile ("empty");
    ASSERT_TRUE (empty.createDirectory());
    ASSERT_TRUE (empty.getChildFile (".hidden").replaceWithText ("skip"));
    const auto withFifo = folder.getChildFile ("fifo");
    ASSERT_TRUE (withFifo.createDirectory());
    ASSERT_TRUE (withFifo.getChildFile ("a.png").replaceWithText ("image"));
    ASSERT_EQ (::mkfifo (withFifo.getChildFile ("b.png").getFullPathName().toRawUTF8(), 0600), 0);

    // Three ways to fail: a folder that does not exist, one with nothing but a dot file, and one
    // where a good picture is followed by a FIFO. Each must return a text and leave the pack's
    // bytes equal to those read before.
    for (const auto& images : { folder.getChildFile ("nowhere"), empty, withFifo })
    {
        EXPECT_NE (GraphicsPack::writeFromFolder (pack, images), "") << images.getFullPathName();
        juce::MemoryBlock after;
        ASSERT_TRUE (pack.loadFileAsData (after));
        EXPECT_EQ (after, before) << images.getFullPathName();
    }

    // A pack that is no regular file is never read.
    ASSERT_TRUE (pack.deleteFile());
    ASSERT_EQ (::mkfifo (pack.getFullPathName().toRawUTF8(), 0600), 0);
    GraphicsStore store;
    // As with a missing file, the load counts as done and the store stays empty. Nothing writes to
    // the FIFO, so an ordinary blocking open for reading would hang the test here.
    EXPECT_TRUE (GraphicsPack::loadOnce (store, pack));
    EXPECT_EQ (store.size(), 0);
}
