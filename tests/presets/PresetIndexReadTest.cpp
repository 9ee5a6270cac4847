// What the preset index reads of a preset: the stored name from the root's properties, read in small
// pieces past anything large before it, and a clear refusal for a truncated or hostile head.

#include "core/FolderPaths.h"
#include "core/StateReading.h"
#include "presets/PresetIndex.h"
#include "presets/PresetManager.h"
#include "processor/RadeRedavuvo2AudioProcessor.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <functional>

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
