/*
 * Builds cabinet payloads and packs in memory and checks what readCabPayload, findCabInPlainPack
 * and CabPackArchive make of them. A payload is a null-terminated settings text, a 64-bit icon
 * size and the icon, the sample count, the rate, the samples, then a picture size and the picture.
 * The helpers write well-formed data, and the tests then cut it short or put false counts, sizes
 * and offsets in it. The outcome is a partial cabinet, an empty one or a refusal. An archive's
 * read calls are handed the pack again, so they need the same data or file that was opened.
 */
#include "cabinet/CabFormats.h"
#include "cabinet/CabinetFiles.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/CabFixtures.h"
#include "tests/support/CostMeter.h"
#include "tests/support/GiantPictures.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <limits>
#include <optional>

namespace
{
using Writer = std::function<void (juce::MemoryOutputStream&)>;

// Gives the writer an empty stream and returns a copy of the bytes, so a test can lay out fields
// one by one, including values that a well-formed payload would not hold.
juce::MemoryBlock bytesOf (const Writer& write)
{
    juce::MemoryOutputStream out;
    write (out);
    return out.getMemoryBlock();
}

juce::MemoryBlock pngOf (int width, int height)
{
    // Cleared on creation, so the content is defined before the one red pixel is set.
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.setPixelAt (0, 0, juce::Colours::red);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// A payload of `samples` samples (0.25, 0.5, ...) with the settings text and the picture given.
juce::MemoryBlock payload (const juce::String& settings, int samples, juce::int64 rate, const juce::MemoryBlock& picture)
{
    std::vector<float> values;
    for (int i = 0; i < samples; ++i)
        values.push_back (0.25f * (float) (i + 1));
    // The icon is fixed at the three bytes "ico"; DamagedPayloadsReadOnlyWhatIsThere counts on
    // that length to find the sample count field.
    return vandrel::test::cabPayload (settings, values, rate, juce::MemoryBlock ("ico", 3), picture);
}

// Its byte length is used to compute field positions, and its four speakers and parent "Pack One"
// are values the tests expect back.
const juce::String settingsText = R"(<Cab3D name="Fenlis 4x12" confx12="4" parent="Pack One"/>)";

using vandrel::test::plainPack;

// An enciphered pack's directory and entries (the entries are opaque bytes here).
juce::MemoryBlock encipheredPack (const std::vector<std::pair<juce::String, juce::String>>& entries,
                                  std::optional<int> entryCount = {}, int offsetShift = 0)
{
    // Entry offsets count from the start of the pack, so the directory's size must be known before
    // the first record is written. A record takes its name, a null and two 32-bit integers.
    int directoryBytes = 0;
    for (const auto& e : entries)
        directoryBytes += (int) e.first.getNumBytesAsUTF8() + 1 + 8;

    return bytesOf ([&] (juce::MemoryOutputStream& out) {
        out.writeString ("ZQPK");
        // A given entryCount replaces just the number in the header; the records written stay
        // those in entries, which is how a test makes the two disagree.
        out.writeInt (entryCount.value_or ((int) entries.size()));
        // Five bytes of tag with its null and four of count come first. For the single entry "a"
        // holding "x" the directory is 1 + 1 + 8 = 10 bytes, so its data starts at 5 + 4 + 10 =
        // 19.
        int offset = 5 + 4 + directoryBytes;
        for (const auto& e : entries)
        {
            out.writeString (e.first);
            // The shift changes the stored offset and not where the data goes, so a shifted record
            // points away from its own entry.
            out.writeInt (offset + offsetShift);
            out.writeInt ((int) e.second.getNumBytesAsUTF8());
            offset += (int) e.second.getNumBytesAsUTF8();
        }
        for (const auto& e : entries)
            out.write (e.second.toRawUTF8(), e.second.getNumBytesAsUTF8());
    });
}

// Compares the fields a reader fills in and leaves the refusal text out, so a refused cabinet
// counts as empty too.
bool isEmpty (const CabData& cab)
{
    return cab.picture.get().isNull() && cab.speakerCount == 0 && cab.impulse.getNumSamples() == 0 && cab.sampleRate == 0.0f
        && cab.packName.isEmpty();
}
} // namespace

TEST (CabPayload, ReadsEveryField)
{
    // Width and height differ, so exchanging them would show.
    const auto bytes = payload (settingsText, 5, 48000, pngOf (3, 2));

    for (const bool packEntry : { false, true })
    {
        // The same bytes are read both ways: the flag decides whether the parent attribute is
        // reported as the pack name, and the other fields must not depend on it.
        const auto cab = readCabPayload (bytes.getData(), bytes.getSize(), packEntry);
        EXPECT_EQ (cab.speakerCount, 4);
        EXPECT_EQ (cab.sampleRate, 48000.0f);
        ASSERT_EQ (cab.impulse.getNumChannels(), 1);
        ASSERT_EQ (cab.impulse.getNumSamples(), 5);
        // Multiples of 0.25 are exact in a float, so these can be compared without a tolerance.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (cab.impulse.getSample (0, i), 0.25f * (float) (i + 1));
        EXPECT_EQ (cab.picture.get().getWidth(), 3);
        EXPECT_EQ (cab.picture.get().getHeight(), 2);
        EXPECT_EQ (cab.packName, packEntry ? "Pack One" : "");
    }
}

// A cabinet whose picture is at the decoder's cap (32768 x 1024, 128 MB decoded; JPEG and PNG): reading it,
// as a restored cabinet loader does, decodes nothing; the picture is decoded when the panel first shows
// it, under the panel's budget (past a 64 MB one it is a missing picture and takes nothing from it).
TEST (CabPayload, APictureIsDecodedWhenShownNotWhenRead)
{
    for (const auto& picture : { vandrel::test::giantJpeg(), vandrel::test::giantPng() })
    {
        const auto bytes = payload (settingsText, 5, 48000, picture);
        CabData cab;
        // The allowance is twice the payload plus 4 MiB, far below the 128 MB that a decoded
        // picture would take, so decoding while reading would fail here.
        vandrel::test::expectHeapWithin ("a cabinet with a giant picture", 2 * bytes.getSize() + (std::size_t (4) << 20),
                                         [&] { cab = readCabPayload (bytes.getData(), bytes.getSize(), false); });
        EXPECT_EQ (cab.impulse.getNumSamples(), 5);
        EXPECT_FALSE (cab.picture.isDecoded());
        EXPECT_EQ (cab.picture.bytes().getSize(), picture.getSize());

        // At four bytes a pixel the picture needs 32768 x 1024 x 4 = 134,217,728 bytes, twice this
        // budget.
        const auto budget = std::make_shared<vandrel::PictureBudget> (std::size_t (64) << 20);
        EXPECT_TRUE (cab.picture.get (budget).isNull());
        // A peak of zero shows that the refused picture was not even booked for a moment.
        EXPECT_EQ (budget->peakBytes(), 0u);
    }
}

// The speaker count is taken only as a whole number the layouts can show; anything else refuses the
// cabinet instead of becoming another count (the framework reads "4294967300" as 4 and "1e300" as 1).
TEST (CabPayload, SpeakerCountsOutOfRangeAreRefused)
{
    // A count of -1 marks a value that must be refused. An absent attribute means 0 speakers, but
    // an empty one is refused. 2147483648 is one more than a 32-bit int holds, and 4294967300 is
    // 2^32 + 4, which would wrap to 4.
    const struct { const char* confx12; int speakers; } cases[] = {
        { nullptr, 0 }, { "0", 0 }, { "6", 6 }, { "+3", 3 },
        { "7", -1 }, { "-1", -1 }, { "4294967300", -1 }, { "2147483648", -1 }, { "1e300", -1 }, { "4.5", -1 }, { "", -1 }, { "two", -1 },
    };
    for (const auto& c : cases)
    {
        juce::XmlElement settings ("Cab3D");
        settings.setAttribute ("name", "Cab");
        // A null leaves the attribute out altogether, which is a different case from setting it to
        // an empty text.
        if (c.confx12 != nullptr)
            settings.setAttribute ("confx12", c.confx12);
        const auto bytes = payload (settings.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()), 5, 48000, {});
        const auto cab = readCabPayload (bytes.getData(), bytes.getSize(), false);
        const auto name = c.confx12 == nullptr ? "absent" : c.confx12;
        if (c.speakers >= 0)
        {
            EXPECT_EQ (cab.refusal, "") << name;
            EXPECT_EQ (cab.speakerCount, c.speakers) << name;
            EXPECT_EQ (cab.impulse.getNumSamples(), 5) << name;
        }
        else
        {
            EXPECT_EQ (cab.refusal, "the cabinet's speaker count \"" + juce::String (c.confx12) + "\" is not a whole number from 0 to 6") << name;
            // The payload does hold five samples, so an empty response shows that the refusal
            // drops the whole cabinet and not just the count.
            EXPECT_EQ (cab.impulse.getNumSamples(), 0) << name;
        }
    }
}

TEST (CabPayload, DamagedPayloadsReadOnlyWhatIsThere)
{
    const auto good = payload (settingsText, 5, 48000, pngOf (3, 2));
    // The extra byte is the null that ends the settings text.
    const auto settingsBytes = (size_t) settingsText.getNumBytesAsUTF8() + 1;
    // Past the settings lie the 8-byte icon size and the three icon bytes.
    const size_t sampleCountAt = settingsBytes + 8 + 3;

    // The sample count field cut after 4 of its 8 bytes.
    const juce::MemoryBlock cutInCount (good.getData(), sampleCountAt + 4);

    // 2^40 samples claimed with 16 bytes left.
    const auto hugeCount = bytesOf ([] (juce::MemoryOutputStream& out) {
        out.writeString (settingsText);
        out.writeInt64 (0);
        // As floats these would take 4 TiB, so the count has to be checked against the bytes left
        // before a buffer is made from it.
        out.writeInt64 (juce::int64 (1) << 40);
        out.writeInt64 (44100);
        for (int i = 0; i < 4; ++i)
            out.writeFloat (1.0f);
    });

    // Sizes read as negative: nothing skipped, nothing read.
    const auto negativeSizes = bytesOf ([] (juce::MemoryOutputStream& out) {
        out.writeString (settingsText);
        // The sample count follows directly, with no icon bytes between: a reader that moved back
        // by five would take the wrong bytes for it.
        out.writeInt64 (-5);
        out.writeInt64 (2);
        out.writeInt64 (44100);
        out.writeFloat (0.5f);
        out.writeFloat (0.75f);
        out.writeInt64 (-1);
    });

    // Four samples claimed, two there: the picture's size field after them must not read as samples.
    const auto countIntoPictureSize = bytesOf ([] (juce::MemoryOutputStream& out) {
        out.writeString (settingsText);
        out.writeInt64 (0);
        // The two floats and the 8-byte picture size make 16 bytes, exactly the room four floats
        // need. Comparing the count with the bytes left is therefore not enough; the size field
        // has to be kept out of the sum.
        out.writeInt64 (4);
        out.writeInt64 (44100);
        out.writeFloat (0.5f);
        out.writeFloat (0.25f);
        out.writeInt64 (0);
    });

    // A picture size beyond the end and a damaged settings text.
    const auto pictureCut = bytesOf ([] (juce::MemoryOutputStream& out) {
        // This is not XML, so the two speakers it mentions must not be taken, while the sample
        // after it still is.
        out.writeString ("Cab3D confx12=2");
        out.writeInt64 (0);
        out.writeInt64 (1);
        out.writeInt64 (22050);
        out.writeFloat (0.5f);
        out.writeInt64 (juce::int64 (1) << 50);
        // The first 20 bytes of a real PNG: it begins like a picture but cannot be decoded.
        out << juce::MemoryBlock (pngOf (8, 8).getData(), 20);
    });

    // The speaker count tells the outcomes apart. A payload cut in its count, or with negative
    // sizes, keeps the 4 already read from its settings. A refused one gives 0 although its
    // settings say 4. The blocks are held by reference and so must outlive the loop.
    struct Case { const char* name; const juce::MemoryBlock& bytes; int samples; float rate, first; int speakers; };
    for (const auto& c : { Case { "cut inside sampleCount", cutInCount, 0, 0.0f, 0.0f, 4 },
                           Case { "2^40 samples, 16 bytes left: refused", hugeCount, 0, 0.0f, 0.0f, 0 },
                           Case { "4 samples claimed, 2 there: refused", countIntoPictureSize, 0, 0.0f, 0.0f, 0 },
                           Case { "negative sizes", negativeSizes, 2, 44100.0f, 0.5f, 4 },
                           Case { "picture size past the end", pictureCut, 1, 22050.0f, 0.5f, 0 } })
    {
        vandrel::test::AllocGuard guard;
        const auto cab = readCabPayload (c.bytes.getData(), c.bytes.getSize(), true);
        // Asked straight after the read, before the checks below can allocate. Under 1 MiB means
        // that no claimed size was used for a buffer.
        EXPECT_LT (guard.largestAllocation(), (size_t) 1 << 20) << c.name;

        // A cabinet without samples still has one channel, of length 0.
        EXPECT_EQ (cab.impulse.getNumChannels(), 1) << c.name;
        ASSERT_EQ (cab.impulse.getNumSamples(), c.samples) << c.name;
        EXPECT_EQ (cab.sampleRate, c.rate) << c.name;
        if (c.samples > 0)
        {
            EXPECT_EQ (cab.impulse.getSample (0, 0), c.first) << c.name;
        }
        EXPECT_EQ (cab.speakerCount, c.speakers) << c.name;
        EXPECT_TRUE (cab.picture.get().isNull()) << c.name;
    }

    EXPECT_TRUE (isEmpty (readCabPayload (nullptr, 0, false)));
}

TEST (CabPlainPack, FindsTheFirstRecordOfTheName)
{
    // Each payload has as many samples as speakers, so one expected number checks both. The second
    // "A.zqcab" has three of each and would give itself away if a later record won.
    const auto a = payload (R"(<Cab3D confx12="1" parent="P"/>)", 1, 44100, {});
    const auto b = payload (R"(<Cab3D confx12="2" parent="P"/>)", 2, 44100, {});
    const auto aAgain = payload (R"(<Cab3D confx12="3" parent="P"/>)", 3, 44100, {});
    const auto pack = plainPack ({ { "A.zqcab", a }, { "B.zqcab", b }, { "A.zqcab", aAgain } });

    struct Case { const char* wanted; int speakers; };
    // Names are matched with their case: "a.zqcab" finds nothing although "A.zqcab" is there.
    for (const auto& c : { Case { "A.zqcab", 1 }, Case { "B.zqcab", 2 }, Case { "a.zqcab", 0 }, Case { "C.zqcab", 0 } })
    {
        const auto cab = findCabInPlainPack (pack.getData(), pack.getSize(), c.wanted);
        EXPECT_EQ (cab.speakerCount, c.speakers) << c.wanted;
        EXPECT_EQ (cab.packName, c.speakers > 0 ? "P" : "") << c.wanted;
        EXPECT_EQ (cab.impulse.getNumSamples(), c.speakers) << c.wanted;
    }
}

TEST (CabPlainPack, CountsOffsetsAndTagsThatGiveNothing)
{
    const auto a = payload (settingsText, 2, 44100, {});
    const auto enciphered = encipheredPack ({ { "A.zqcab", "secret" } });

    struct Case { const char* name; juce::MemoryBlock pack; };
    const Case cases[] = {
        { "entryCount 0", plainPack ({ { "A.zqcab", a } }, 0) },
        { "entryCount -1", plainPack ({ { "A.zqcab", a } }, -1) },
        { "offset past the end", plainPack ({ { "A.zqcab", a, 1 << 20 } }) },
        { "\"ZQPK\" pack", enciphered },
        { "other tag", plainPack ({ { "A.zqcab", a } }, {}, "ZQCAB") },
        { "empty file", {} },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (isEmpty (findCabInPlainPack (c.pack.getData(), c.pack.getSize(), "A.zqcab"))) << c.name;

    // A count far beyond the records stops at the end of the data.
    const auto counted = plainPack ({ { "A.zqcab", a } }, std::numeric_limits<juce::int64>::max());
    // A name that is absent makes the search go past the real record and on to the end of the
    // data; a name that is present must still be found under the same false count.
    EXPECT_EQ (findCabInPlainPack (counted.getData(), counted.getSize(), "Z.zqcab").impulse.getNumSamples(), 0);
    EXPECT_EQ (findCabInPlainPack (counted.getData(), counted.getSize(), "A.zqcab").impulse.getNumSamples(), 2);
}

TEST (CabPackArchive, ReadsTheDirectoryAndItsEntries)
{
    const auto pack = encipheredPack ({ { "cab.png", "PICTURE" }, { "cab.wav", "AUDIO!" }, { "cab.png", "LATER" } });

    CabPackArchive archive;
    archive.openMemory (pack.getData(), pack.getSize());
    ASSERT_EQ (archive.names, juce::StringArray ({ "cab.png", "cab.wav", "cab.png" }));
    EXPECT_EQ (archive.sizes[1], 6);

    const auto entryText = [] (const juce::MemoryBlock& block) { return block.toString(); };
    EXPECT_EQ (entryText (archive.readEntryFromMemory (pack.getData(), pack.getSize(), 1)), "AUDIO!");
    EXPECT_EQ (entryText (archive.readEntryByNameFromMemory (pack.getData(), pack.getSize(), "cab.png")), "PICTURE");
    // The entry exists in lower case, so this lookup must respect case as the plain pack's does.
    EXPECT_TRUE (archive.readEntryByNameFromMemory (pack.getData(), pack.getSize(), "CAB.PNG").isEmpty());
    // Three is the first index past the end, as the directory has three records.
    for (const int index : { -1, 3, 1000 })
        EXPECT_TRUE (archive.readEntryFromMemory (pack.getData(), pack.getSize(), index).isEmpty()) << index;

    // The same through a file; the file's sizes bound what is read.
    const vandrel::test::ScopedXdgFolders folders;
    folders.dataHome().createDirectory();
    const auto file = folders.dataHome().getChildFile ("pack.zqcabpack");
    ASSERT_TRUE (file.replaceWithData (pack.getData(), pack.getSize()));

    CabPackArchive fromFile;
    ASSERT_TRUE (fromFile.openFile (file));
    EXPECT_EQ (fromFile.names, archive.names);
    EXPECT_EQ (entryText (fromFile.readEntry (file, 1)), "AUDIO!");
    EXPECT_EQ (entryText (fromFile.readEntryByName (file, "cab.wav")), "AUDIO!");

    // A FIFO is refused at once instead of waiting for a writer.
    const auto fifo = folders.dataHome().getChildFile ("pipe.zqcabpack");
    // Nothing opens the pipe for writing, so a plain blocking open would hang the test here.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // The archive that already holds three names is used again, which shows that a failed open
    // also clears the earlier directory.
    EXPECT_FALSE (fromFile.openFile (fifo));
    EXPECT_TRUE (fromFile.names.isEmpty());
}

TEST (CabPackArchive, AHugeDirectoryOpensFastAndSmall)
{
    // 300,000 records, each naming an entry of its own: only the first maxPackEntries are read.
    juce::MemoryOutputStream out;
    out.writeString ("ZQPK");
    const int records = 300000;
    out.writeInt (records);
    for (int i = 0; i < records; ++i)
    {
        out.writeString ("cabinet " + juce::String (i) + ".wav");
        // The pack has no entry data, so the offsets point into the directory itself. Record 4095
        // reads the single byte at 4095, which is well inside the file.
        out.writeInt (i);
        out.writeInt (1);
    }
    const vandrel::test::ScopedXdgFolders folders;
    folders.dataHome().createDirectory();
    const auto file = folders.dataHome().getChildFile ("huge.zqcabpack");
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));

    CabPackArchive archive;
    vandrel::test::expectWithin ("a directory of 300,000 records", 2.0, size_t (32) << 20, [&] { ASSERT_TRUE (archive.openFile (file)); });
    // An ASSERT inside the lambda leaves just the lambda, so this check is what ends the test if
    // the open failed.
    ASSERT_EQ (archive.names.size(), vandrel::cabinet::maxPackEntries);
    EXPECT_EQ (archive.names[4095], "cabinet 4095.wav");
    EXPECT_EQ (archive.readEntryByName (file, "cabinet 4095.wav").getSize(), 1u);
    // Record 4096 is in the file but is the first past the limit, so its name must be unknown.
    EXPECT_TRUE (archive.readEntryByName (file, "cabinet 4096.wav").isEmpty());
}

TEST (CabPackArchive, DamagedDirectories)
{
    // The last case expects two names from one record. That record ends at byte 19 of 20, and the
    // left-over entry byte "x" is taken as the name of a second one before the data runs out.
    struct Case { const char* name; juce::MemoryBlock pack; int names; };
    const Case cases[] = {
        { "entryCount 0", encipheredPack ({ { "a", "x" } }, 0), 0 },
        { "entryCount -1", encipheredPack ({ { "a", "x" } }, -1), 0 },
        { "plain pack tag", plainPack ({ { "A.zqcab", payload (settingsText, 1, 44100, {}) } }), 0 },
        { "count past the records", encipheredPack ({ { "a", "x" } }, std::numeric_limits<int>::max()), 2 },
    };

    for (const auto& c : cases)
    {
        CabPackArchive archive;
        archive.openMemory (c.pack.getData(), c.pack.getSize());
        EXPECT_EQ (archive.names.size(), c.names) << c.name;
        // The three lists run in parallel, one index per entry, so they must stay equally long for
        // damaged directories too.
        EXPECT_EQ (archive.offsets.size(), c.names) << c.name;
        EXPECT_EQ (archive.sizes.size(), c.names) << c.name;
    }

    // Offsets and sizes outside the data are limited to it.
    const auto shifted = encipheredPack ({ { "a", "abc" } }, {}, 1000);
    const auto negative = encipheredPack ({ { "a", "abc" } }, {}, -1000);
    CabPackArchive archive;
    archive.openMemory (shifted.getData(), shifted.getSize());
    EXPECT_TRUE (archive.readEntryFromMemory (shifted.getData(), shifted.getSize(), 0).isEmpty());
    archive.openMemory (negative.getData(), negative.getSize());
    EXPECT_EQ (archive.readEntryFromMemory (negative.getData(), negative.getSize(), 0).getSize(), 3u); // from byte 0
}
