// The preset panel's and the MIDI manager's per-user files under large and hostile content: a read costs
// time and memory in proportion to what it keeps, a file beyond what the plug-in writes is refused and
// kept on disk as it is, and the largest file the plug-in writes reads back equal. Also the panel's
// search over a large index, and the save form facing a symlink.

#include "resources/SharedImages.h"
#include "core/FolderPaths.h"
#include "core/GearProcessor.h"
#include "presets/MidiManager.h"
#include "presets/NewPresetBrowser.h"
#include "presets/PresetManager.h"
#include "processor/RadeRedavuvo2AudioProcessor.h"
#include "tests/support/CostMeter.h"
#include "tests/support/TestFolders.h"

#include <iostream>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <limits>
#include <unistd.h>

using vandrel::test::expectWithin;

namespace
{
constexpr size_t MB = size_t (1) << 20;

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
    return bytes;
}

void writeBytes (const juce::File& file, const void* data, size_t size)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (data, size)) << file.getFullPathName();
}

// User CPU time of this thread: the work of the code measured, without the kernel's time for the
// sanitizer's page faults, which a loaded machine spreads unevenly.
double threadCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec * 1e-6;
}

struct MidiRig
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders xdg;
    ModellingDSP::ProcessorBase owner;
    BrastokGUI::DirtManager parameters { owner, "RadeRedavuvo2", R"(<Parameters>
  <parameter id="inVolume" label="Input Volume" min="-70" max="26"/>
  <parameter id="cabmix" label="Cab Mix" min="-100" max="100"/>
</Parameters>)" };
};
} // namespace

// "presets.ini": 20,000 favourites (the most the panel keeps) are written and read back equal in time
// linear in the file; 200,000 (12 MB) are refused at once and the file stays byte for byte.
TEST (UserFileBounds, PresetFavouritesAreLinearBoundedAndReadBackEqual)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders xdg;
    const auto file = PresetPanelState::getFavouritesFile();

    juce::Array<juce::File> favourites;
    for (int i = 0; i < NPFileHolder::maxFavourites; ++i)
        favourites.add (juce::File ("/home/user/presets/Folder " + juce::String (i % 97) + "/Preset & <" + juce::String (i) + ">.zqpreset"));
    {
        auto state = std::make_unique<PresetPanelState>();
        state->favourites = favourites;
        state->keepDoubler = true;
        // The last star past the limit is not kept: the file would not be read back.
        NPFileHolder::setFavourite (state->favourites, juce::File ("/one/more.zqpreset"), true);
        EXPECT_EQ (state->favourites.size(), NPFileHolder::maxFavourites);
        expectWithin ("writing 20,000 favourites", 10.0, 64 * MB, [&] { state.reset(); });
    }
    const auto written = bytesOf (file);
    std::unique_ptr<PresetPanelState> again;
    expectWithin ("reading 20,000 favourites", 10.0, 128 * MB, [&] { again = std::make_unique<PresetPanelState>(); });
    EXPECT_EQ (again->favourites, favourites);
    EXPECT_TRUE (again->keepDoubler);
    again.reset();
    EXPECT_EQ (bytesOf (file), written);

    juce::MemoryOutputStream hostile;
    hostile << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<favtree gate=\"1\" routing=\"0\" doubler=\"0\" pin=\"0\">\r\n";
    for (int i = 0; i < 200000; ++i)
        hostile << "  <favdata filename=\"/p/" << i << ".zqpreset\"/>\r\n";
    hostile << "</favtree>\r\n";
    writeBytes (file, hostile.getData(), hostile.getDataSize());
    expectWithin ("refusing 200,000 favourites", 5.0, 64 * MB, [&] {
        PresetPanelState refused;
        EXPECT_TRUE (refused.favourites.isEmpty());
        EXPECT_FALSE (refused.keepGate);
    });
    EXPECT_EQ (bytesOf (file), hostile.getMemoryBlock()) << "unchanged favourites leave the file as it was";
}

// MIDI map and scene numbers the file form cannot carry back (-5, 2147483648, a negative program) are
// not taken as valid: the file is kept as it is, not rewritten into something else at close.
TEST (UserFileBounds, MidiNumbersOutOfRangeKeepTheirFile)
{
    MidiRig rig;
    const auto map = MidiManager::getMidiIniFile(), scenes = MidiManager::getScenesIniFile();
    struct Case { const char* map; const char* scenes; int inputVolume, cabMix; };
    const Case cases[] = {
        { "Input Volume;-5;", "", -1, -1 },
        { "Input Volume;2147483648;", "", -1, -1 },
        { "Input Volume;7;Cab Mix;-5;", "/p/a.zqpreset;-3;", 7, -1 },
        { "Cab Mix;99999999999999999999;Input Volume;3;", "/p/a.zqpreset;4;/p/b.zqpreset;2147483648;", 3, -1 },
    };
    for (const auto& c : cases)
    {
        map.replaceWithText (c.map);
        scenes.replaceWithText (c.scenes);
        {
            MidiManager midi (rig.parameters);
            EXPECT_EQ (midi.getMidiCC (midi.parameterNames.indexOf ("Input Volume")), c.inputVolume) << c.map;
            EXPECT_EQ (midi.getMidiCC (midi.parameterNames.indexOf ("Cab Mix")), c.cabMix) << c.map;
        }
        EXPECT_EQ (map.loadFileAsString(), c.map);
        EXPECT_EQ (scenes.loadFileAsString(), c.scenes);
    }

    // The largest numbers the map holds are written and read back.
    map.replaceWithText ({});
    {
        MidiManager midi (rig.parameters);
        for (int i = 0; i < midi.getNumParameters(); ++i)
            midi.setMidiCCAt (i, std::numeric_limits<int>::max() - i);
    }
    const auto written = map.loadFileAsString();
    MidiManager midi (rig.parameters);
    for (int i = 0; i < midi.getNumParameters(); ++i)
        EXPECT_EQ (midi.getMidiCC (i), std::numeric_limits<int>::max() - i) << written;
}

// The largest file of each kind the plug-in writes (the kinds not covered above: the favourites, the
// gear-browser stars, the MIDI map and the cabinet cache have their own) is read back equal at the next
// start and written again byte for byte.
TEST (UserFileBounds, TheLargestFileOfEachKindReadsBackEqual)
{
    MidiRig rig;
    struct Kind
    {
        const char* name;
        juce::File file;
        std::function<void()> writeLargest;      // the owner fills its file and closes
        std::function<void()> readBackEqual;     // a new owner reads it and closes
    };

    // Scenes: as many as a user may add, each at the longest path the list keeps (4096 characters of
    // four bytes), the largest numbers, and a number learnt before its preset was chosen.
    const auto guitar = juce::String::charToString ((juce::juce_wchar) 0x1F3B8);
    juce::Array<MidiManager::SceneEntry> scenes;
    for (int i = 0; i < MidiManager::maxScenes; ++i)
    {
        const auto prefix = "/" + juce::String (i) + " ";
        const auto path = prefix + guitar.paddedRight (guitar[0], 4096 - prefix.length() - 9) + ".zqpreset";
        scenes.add ({ juce::File (path), std::numeric_limits<int>::max() - i });
    }
    scenes.add ({ juce::File(), 7 });

    const Kind kinds[] = {
        { "scenes.ini", MidiManager::getScenesIniFile(),
          [&] {
              MidiManager midi (rig.parameters);
              juce::String problem;
              for (int i = 0; i < MidiManager::maxScenes; ++i)
              {
                  ASSERT_EQ (scenes[i].preset.getFullPathName().length(), 4096);
                  ASSERT_EQ (midi.addScene (scenes[i].preset, problem), i) << problem;
                  midi.switches.getReference (i).program = scenes[i].program;
              }
              EXPECT_EQ (midi.addScene (juce::File ("/one/more.zqpreset"), problem), -1);
              EXPECT_EQ (problem, "\"more.zqpreset\" cannot be a scene: the list holds 1000 scenes, the most it keeps.");
              midi.learnSceneNumber (MidiManager::maxScenes, 7);
              midi.applyPendingSceneEdits();
          },
          [&] {
              MidiManager midi (rig.parameters);
              ASSERT_EQ (midi.switches.size(), scenes.size());
              for (int i = 0; i < scenes.size(); ++i)
              {
                  EXPECT_EQ (midi.switches[i].preset, scenes[i].preset) << i;
                  EXPECT_EQ (midi.switches[i].program, scenes[i].program) << i;
              }
          } },
        // Settings: the largest window the editor keeps and every switch off its default.
        { "settings.ini", juce::File (getAppDataFolder() + "settings.ini"),
          [&] {
              RadeRedavuvo2AudioProcessor processor;
              processor.settings.setProperty ("width", 7376, nullptr);
              processor.settings.setProperty ("height", 4240, nullptr);
              processor.smoothGearChanges = false;
          },
          [&] {
              RadeRedavuvo2AudioProcessor processor;
              EXPECT_EQ ((int) processor.settings["width"], 7376);
              EXPECT_EQ ((int) processor.settings["height"], 4240);
              EXPECT_FALSE (processor.smoothGearChanges);
          } },
    };
    for (const auto& kind : kinds)
    {
        expectWithin (kind.name, 32.0, 256 * MB, kind.writeLargest);
        const auto written = bytesOf (kind.file);
        ASSERT_GT (written.getSize(), 0u) << kind.name;
        expectWithin (kind.name, 32.0, 256 * MB, kind.readBackEqual);
        EXPECT_EQ (bytesOf (kind.file), written) << kind.name << " is written again as it was";
        EXPECT_FALSE (kind.file.getSiblingFile (kind.file.getFileName() + ".damaged").exists()) << kind.name;
    }
    EXPECT_GT (bytesOf (MidiManager::getScenesIniFile()).getSize(), 16000000u) << "the scenes fill the file's bound";
}

// A 60 MB "midi.ini" is refused before it is read; a map just under the limit is read in one pass
// without a string per field.
TEST (UserFileBounds, MidiIniIsBoundedAndLinear)
{
    MidiRig rig;
    const auto map = MidiManager::getMidiIniFile();
    const auto pairs = juce::String::repeatedString ("Input Volume;7;Cab Mix;21;Unknown;1;", 30000);
    {
        juce::FileOutputStream out (map);
        ASSERT_TRUE (out.openedOk());
        out.truncate();
        while ((size_t) out.getPosition() < 60 * MB)
            out.write (pairs.toRawUTF8(), pairs.getNumBytesAsUTF8());
    }
    const auto largeSize = map.getSize();
    expectWithin ("a 60 MB midi.ini", 5.0, 16 * MB, [&] {
        MidiManager midi (rig.parameters);
        EXPECT_EQ (midi.getMidiCC (0), -1);
    });
    EXPECT_EQ (map.getSize(), largeSize);

    juce::MemoryOutputStream large;
    while (large.getDataSize() < MidiManager::maxMidiMapBytes - 64)
        large << "Input Volume;7;Cab Mix;21;x;1;";
    writeBytes (map, large.getData(), large.getDataSize());
    expectWithin ("a 1 MB midi.ini", 10.0, 32 * MB, [&] {
        MidiManager midi (rig.parameters);
        EXPECT_EQ (midi.getMidiCC (midi.parameterNames.indexOf ("Cab Mix")), 21);
    });
}

// 10,000 preset folders match each keystroke: the first slice runs in the keystroke, the rest on the
// panel's timer; none holds the message thread for 75 ms of CPU time (the longest measured 16 ms on an
// idle machine and 21 ms at load 12, under the sanitizers), and the lists end up whole.
TEST (UserFileBounds, SearchNeverHoldsTheMessageThread)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders xdg;
    auto lists = std::make_shared<vandrel::PresetIndexLists>();
    constexpr int folders = 10000;
    for (int i = 0; i < folders; ++i)
    {
        const auto folder = "/presets/Rock Set " + juce::String (i).paddedLeft ('0', 5);
        lists->presetFolders.add ({ folder + "/Take.zqpreset", folder + "/Rocker.zqpreset" });
    }

    vandrel::SharedImages::Holder images;  // as the processor's graphics store keeps the rows' icons
    PresetPanelState state;
    NewPresetBrowser panel (state);
    panel.setSize (600, 400);
    panel.setPresetIndex (lists);

    double longest = 0.0;
    const auto measure = [&longest] (const std::function<void()>& work) {
        const auto start = threadCpuSeconds();
        work();
        longest = juce::jmax (longest, threadCpuSeconds() - start);
    };
    for (const juce::String typed : { "ro", "rock" })
    {
        panel.searchBox.setText (typed, false);
        measure ([&] { panel.searchPresets(); });
        const auto complete = [&] {
            return panel.folderTree.rows.size() == folders + 1 && panel.fileList.rows.size() == folders
                   && panel.folderTree.rows[0]->file.getFileName() == "Search : " + typed
                   && panel.folderTree.content.getNumChildComponents() == folders + 1;
        };
        // The slices as the panel's timer runs them (no message loop here: nothing else is measured).
        for (bool more = true; more;)
            measure ([&] { more = panel.continueSearch(); });
        ASSERT_TRUE (complete()) << typed;
        EXPECT_EQ (panel.searchResults.size(), folders);
        EXPECT_EQ (panel.folderTree.rows[1]->file.getFileName(), "Rock Set 00000");
        EXPECT_EQ (panel.folderTree.rows[folders]->file.getFileName(), "Rock Set 09999");
    }
    std::cout << "longest keystroke or slice: " << longest * 1000.0 << " ms of CPU time" << std::endl;
    EXPECT_LT (longest, 0.075) << "a keystroke or a slice of the search took " << longest << " s of CPU time";
}

// The save form treats a name whose file is a symlink to outside the user presets (dangling or not) as
// taken, says so and writes nothing through it; a link inside stays an ordinary overwrite.
TEST (UserFileBounds, TheSaveFormWritesNoLinkToOutside)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders xdg;
    const juce::File user (getUserPresetsFolder());
    const auto outside = xdg.dataHome().getChildFile ("outside");
    outside.createDirectory();
    user.getChildFile ("Inner").createDirectory();
    const auto kept = outside.getChildFile ("kept.zqpreset");
    kept.replaceWithText ("kept");
    const auto inner = user.getChildFile ("Inner/real.zqpreset");
    inner.replaceWithText ("old");
    ASSERT_EQ (symlink (kept.getFullPathName().toRawUTF8(), user.getChildFile ("Linked.zqpreset").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink (outside.getChildFile ("none.zqpreset").getFullPathName().toRawUTF8(),
                        user.getChildFile ("Dangling.zqpreset").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink ("Inner/real.zqpreset", user.getChildFile ("Near.zqpreset").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink (outside.getFullPathName().toRawUTF8(), user.getChildFile ("Away").getFullPathName().toRawUTF8()), 0);

    RadeRedavuvo2AudioProcessor processor;
    PresetPanelState state;
    NewPresetBrowser panel (state);
    panel.presetManager = processor.presetManager.get();
    int saves = 0;
    panel.onPresetSaved = [&saves] { ++saves; };
    panel.openSavePanel();
    ASSERT_EQ (panel.folderBox.getSelectedId(), 1);

    const struct { const char* name; const char* warning; bool saved; } cases[] = {
        { "Linked", "Name Taken by a Link!", false },
        { "Dangling", "Name Taken by a Link!", false },
        { "Near", "File Will Overwrite!", true },
        { "Plain", "", true },
    };
    for (const auto& c : cases)
    {
        panel.presetNameBox.setText (c.name, false);
        panel.checkPresetName();
        EXPECT_EQ (panel.warningLabel.getText(), c.warning) << c.name;
        const int before = saves;
        panel.savePreset();
        EXPECT_EQ (saves - before, c.saved ? 1 : 0) << c.name;
    }
    EXPECT_EQ (kept.loadFileAsString(), "kept");
    EXPECT_FALSE (outside.getChildFile ("none.zqpreset").exists());
    EXPECT_NE (inner.loadFileAsString(), "old") << "a link inside the user presets is written through";

    // A new folder typed in the form that is a link to outside.
    panel.folderBox.setSelectedId (0, juce::dontSendNotification);
    panel.folderBox.setText ("Away", juce::dontSendNotification);
    panel.presetNameBox.setText ("Escape", false);
    panel.checkPresetName();
    EXPECT_EQ (panel.warningLabel.getText(), "Name Taken by a Link!");
    panel.savePreset();
    EXPECT_FALSE (outside.getChildFile ("Escape.zqpreset").exists());
}
