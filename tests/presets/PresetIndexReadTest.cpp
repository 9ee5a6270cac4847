// What the preset index reads of a preset: the stored name from the root's properties, read in small
// pieces past anything large before it, and a clear refusal for a truncated or hostile head.

#include "core/FolderPaths.h"
#include "core/StateReading.h"
#include "presets/PresetIndex.h"
#include "presets/PresetManager.h"
#include "processor/RadeRedavuvo2AudioProcessor.h"
#include "tests/support/CostMeter.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Properties = std::function<void (juce::MemoryOutputStream&)>;

// A root as the framework writes it, with hand-made properties (`count` of them stated) and no child.
juce::MemoryBlock treeBytes (int count, const Properties& properties)
{
    juce::MemoryOutputStream out;
    out.writeString ("RadeRedavuvo2");
    out.writeCompressedInt (count);
    properties (out);
    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}

void property (juce::MemoryOutputStream& out, const char* name, const juce::var& value)
{
    out.writeString (name);
    value.writeToStream (out);
}

juce::File write (const juce::File& file, const void* data, size_t size)
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (file.replaceWithData (data, size)) << file.getFullPathName();
    return file;
}

struct IndexReadRig
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders xdg;
    juce::File user { getUserPresetsFolder() };
    RadeRedavuvo2AudioProcessor processor;

    juce::String indexedName (const juce::File& file) { return vandrel::readIndexedPreset (file, *processor.presetManager); }
};
} // namespace

// A 27 MB preset as the plug-in saves one (a long amp text and a large cabinet block before the name, the
// parameters after it): the index reads three pieces of it, lists its stored name, and a file cut short at
// the end still lists by that name while its load is refused whole, as before.
TEST (PresetIndexRead, ALargePresetGivesItsNameFromAFewPieces)
{
    IndexReadRig rig;
    const auto file = rig.user.getChildFile ("Big.zqpreset");
    {
        juce::ValueTree state ("RadeRedavuvo2", { { "version", 129 } });
        state.setProperty ("amp", juce::String::repeatedString ("<NAMPlayer weights=\"0.25\"/>", 40000), nullptr);
        juce::MemoryBlock cabinet (25u << 20, true);
        state.setProperty ("cab0", cabinet, nullptr);
        state.setProperty ("presetName", juce::String::fromUTF8 ("Big \xc3\x89t\xc3\xa9"), nullptr);
        for (int i = 0; i < 20; ++i)
            state.appendChild (juce::ValueTree ("PARAM", { { "id", "p" + juce::String (i) }, { "value", i } }), nullptr);
        file.getParentDirectory().createDirectory();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        state.writeToStream (out);
    }
    ASSERT_GT (file.getSize(), 27000000);

    const auto read = vandrel::readStoredPresetName (file);
    EXPECT_EQ (read.refusal, juce::String());
    EXPECT_EQ (read.name, juce::String::fromUTF8 ("Big \xc3\x89t\xc3\xa9"));
    EXPECT_LE (read.bytesRead, 3u * 4096u) << "the index reads past the large values without taking them";

    vandrel::PresetIndexScanner scanner;
    const std::atomic<bool> running { true };
    const auto lists = scanner.scan (juce::File (getDataFolder() + "/Presets"), rig.user, *rig.processor.presetManager, running);
    ASSERT_NE (lists, nullptr);
    EXPECT_EQ (lists->presetPathNames, juce::StringArray (read.name));

    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) file.getSize() - 1), 0);
    EXPECT_EQ (vandrel::readStoredPresetName (file).name, read.name);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_FALSE (PresetManager::readState (bytes.getData(), bytes.getSize()).isValid()) << "the load checks the whole file";
}

// Heads cut short at every byte and hostile heads: each is refused with a reason, reads no more than the
// file holds, and lists by its base name.
TEST (PresetIndexRead, TruncatedAndHostileHeadsAreRefused)
{
    IndexReadRig rig;
    const auto valid = treeBytes (2, [] (auto& out) {
        property (out, "version", 129);
        property (out, "presetName", "Named");
    });
    const auto file = rig.user.getChildFile ("Head.zqpreset");
    write (file, valid.getData(), valid.getSize());
    ASSERT_EQ (vandrel::readStoredPresetName (file).name, "Named");
    EXPECT_EQ (rig.indexedName (file), "Named");
    // Every cut that takes a byte of the name's value (only the child count may go).
    for (size_t size = 0; size + 1 < valid.getSize(); ++size)
    {
        write (file, valid.getData(), size);
        const auto read = vandrel::readStoredPresetName (file);
        EXPECT_TRUE (read.name.isEmpty()) << size;
        EXPECT_TRUE (read.refusal.isNotEmpty()) << size;
        EXPECT_LE (read.bytesRead, size);
        EXPECT_EQ (rig.indexedName (file), "Head") << size;
    }

    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
    } cases[] = {
        { "a value longer than the file", treeBytes (2, [] (auto& out) {
              out.writeString ("cab0");
              out.writeCompressedInt (0x7fffffff);
              out.writeByte (8);
              property (out, "presetName", "Hidden");
          }) },
        { "a length of five bytes", treeBytes (2, [] (auto& out) {
              out.writeString ("cab0");
              out.writeByte (5);
              out.writeInt (1);
              out.writeByte (0);
              property (out, "presetName", "Hidden");
          }) },
        { "more properties than a node may hold", treeBytes (1000, [] (auto& out) { property (out, "presetName", "Hidden"); }) },
        { "arrays nested past the bound", treeBytes (2, [] (auto& out) {
              out.writeString ("deep");
              for (int i = 0; i < 100; ++i)
              {
                  out.writeCompressedInt (1000);
                  out.writeByte (7);
                  out.writeCompressedInt (1);
              }
              juce::var (1).writeToStream (out);
              property (out, "presetName", "Hidden");
          }) },
        { "an array count past the file", treeBytes (2, [] (auto& out) {
              out.writeString ("list");
              out.writeCompressedInt (6);
              out.writeByte (7);
              out.writeCompressedInt (0x7fffffff);
              property (out, "presetName", "Hidden");
          }) },
        { "a name that is a number", treeBytes (1, [] (auto& out) { property (out, "presetName", 42); }) },
        { "a name in broken UTF-8", treeBytes (1, [] (auto& out) {
              out.writeString ("presetName");
              out.writeCompressedInt (4);
              out.writeByte (5);
              out.write ("\xff\xfe", 3);
          }) },
        { "a name given twice", treeBytes (2, [] (auto& out) {
              property (out, "presetName", "Hidden");
              property (out, "presetName", "Hidden");
          }) },
        { "a type name without its end", [] {
              juce::MemoryOutputStream out;
              out << juce::String::repeatedString ("RadeRedavuvo2", 1000);
              return out.getMemoryBlock();
          }() },
    };
    for (const auto& c : cases)
    {
        write (file, c.bytes.getData(), c.bytes.getSize());
        const auto read = vandrel::readStoredPresetName (file);
        EXPECT_TRUE (read.name.isEmpty()) << c.what;
        EXPECT_TRUE (read.refusal.isNotEmpty()) << c.what;
        EXPECT_LE (read.bytesRead, juce::jmax ((size_t) 4096, c.bytes.getSize())) << c.what;
        EXPECT_EQ (rig.indexedName (file), "Head") << c.what;
    }

    // A FIFO and a folder at a preset's name are never opened for reading.
    const auto fifo = rig.user.getChildFile ("Pipe.zqpreset"), folder = rig.user.getChildFile ("Folder.zqpreset");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (folder.createDirectory());
    for (const auto& f : { fifo, folder })
    {
        const auto read = vandrel::readStoredPresetName (f);
        EXPECT_EQ (read.refusal, "not a regular file") << f.getFileName();
        EXPECT_EQ (read.bytesRead, 0u);
        EXPECT_EQ (rig.indexedName (f), f.getFileNameWithoutExtension());
    }
}

// Forty crafted presets of 60 MB, their bulk a hole of zero bytes: twenty whose root holds an array of 63
// million empty values before "presetName", twenty in the sibling's XML-in-binary form whose first 4 kB
// (a comment that never ends, or white space) do not settle the root. The index lists each by its file
// name from a few pieces of its head: what the scan reads (the kernel's count of this process's reads) and
// its CPU time stay small. A sibling preset with a declaration, a comment and a document type before its
// root is still converted.
TEST (PresetIndexRead, CraftedPresetsAreListedByNameFromTheirHeadAlone)
{
    IndexReadRig rig;
    constexpr juce::int64 emptyValues = 63000000;
    const auto craft = [&] (const juce::String& name, const juce::MemoryBlock& head, juce::int64 hole, const juce::MemoryBlock& tail) {
        const auto file = write (rig.user.getChildFile (name + ".zqpreset"), head.getData(), head.getSize());
        EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) (file.getSize() + hole)), 0) << name;
        juce::FileOutputStream out (file);  // at the end
        EXPECT_TRUE (out.openedOk() && out.write (tail.getData(), tail.getSize())) << name;
    };
    juce::StringArray expected;
    for (int i = 0; i < 20; ++i)
    {
        const auto array = treeBytes (2, [] (auto& out) {
            out.writeString ("list");
            out.writeCompressedInt (1);
            out.writeByte (7);
            out.writeCompressedInt ((int) emptyValues);
        });
        juce::MemoryOutputStream tail;
        property (tail, "presetName", "Hidden");
        tail.writeCompressedInt (0);
        craft ("Array " + juce::String (i), { array.getData(), array.getSize() - 1 }, emptyValues, tail.getMemoryBlock());

        juce::MemoryOutputStream xml;
        xml.writeInt (0x21324356);
        xml.writeInt (0x7fffffff);
        xml << (i % 2 == 0 ? "<!-- " : juce::String::repeatedString (" ", 5000));
        craft ("Xml " + juce::String (i), xml.getMemoryBlock(), emptyValues, juce::MemoryBlock ("--><Tessmark2/>", 15));
        expected.add ("Array " + juce::String (i));
        expected.add ("Xml " + juce::String (i));
    }
    const auto sibling = rig.user.getChildFile ("Sib.zqpreset");
    {
        const juce::String text ("<?xml version=\"1.0\"?>\n<!-- made elsewhere -->\n<!DOCTYPE Tessmark2>\n<Tessmark2 input=\"2\"/>");
        juce::MemoryOutputStream xml;
        xml.writeInt (0x21324356);
        xml.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        xml.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
        write (sibling, xml.getData(), xml.getDataSize());
    }
    ASSERT_GT (rig.user.getChildFile ("Array 0.zqpreset").getSize(), 60000000);

    const auto bytesRead = []
    {
        juce::StringArray lines;
        juce::File ("/proc/self/io").readLines (lines);
        for (const auto& line : lines)
            if (line.startsWith ("rchar:"))
                return (std::size_t) line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        return (std::size_t) 0;
    };
    vandrel::PresetIndexScanner scanner;
    const std::atomic<bool> running { true };
    std::shared_ptr<const vandrel::PresetIndexLists> lists;
    const auto before = bytesRead();
    vandrel::test::expectWithin ("forty crafted presets", 1.0, std::size_t (64) << 20, [&] {
        lists = scanner.scan (juce::File (getDataFolder() + "/Presets"), rig.user, *rig.processor.presetManager, running);
    });
    const auto read = bytesRead() - before;
    std::cout << "the scan read " << read << " bytes" << std::endl;
    ASSERT_NE (lists, nullptr);
    EXPECT_LT (read, std::size_t (8) << 20) << "a few pieces of each head";

    expected.add ("Sib");
    expected.sort (true);
    auto names = lists->presetPathNames;
    names.sort (true);
    EXPECT_EQ (names, expected);
    EXPECT_TRUE (juce::File (sibling.getFullPathName() + ".bak").existsAsFile()) << "the sibling preset was converted";
}
