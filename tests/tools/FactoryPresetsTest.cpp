#include "tools/factory-presets/EarlierBanks.h"
#include "tools/factory-presets/FactoryPresets.h"
#include "tools/vandrel-render/DiPhrase.h"
#include "tools/vandrel-render/RenderSession.h"

#include "core/FolderPaths.h"
#include "editor/frame/HeaderComponent.h"
#include "gear/GearCatalogue.h"
#include "players/namplayer/NAMPlayerProcessor.h"
#include "presets/NewPresetBrowser.h"
#include "presets/PresetIndex.h"
#include "presets/PresetManager.h"
#include "processor/RadeRedavuvo2AudioProcessor.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

using namespace vandrel::factory;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// The name of the unit a catalogue name builds ("" builds the empty unit).
juce::String unitNameOf (const char* catalogueName)
{
    const juce::String name (catalogueName);
    return RadeRedavuvo2::builtInGearFactory().create (name.isEmpty() ? "None" : name)->getName();
}

class FactoryPresetRig : public ::testing::TestWithParam<int>
{
};

// Each factory preset loads as the header's arrows load it, from a data folder that has moved since the
// bank was installed; every slot then plays the unit it names (the neural one its model), and the demo's DI
// phrase around the strum plays through it finite, audible and below -1 dBFS.
TEST_P (FactoryPresetRig, LoadsItsUnitsAndPlaysThePhraseBelowMinusOneDbfs)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    vandrel::test::ScopedXdgFolders folders;
    const auto& preset = factoryPresets()[(size_t) GetParam()];
    const juce::File data (getDataFolder());
    juce::StringArray written, kept;
    ASSERT_EQ (writeFactoryFiles (data, written, kept), juce::StringArray());
    juce::MemoryBlock bytes;
    ASSERT_TRUE (presetFile (data, preset).loadFileAsData (bytes));
    // The data folder moves (another XDG_DATA_HOME) before the preset loads: it plays all the same.
    const auto moved = folders.dataHome().getSiblingFile ("moved");
    ASSERT_TRUE (folders.dataHome().moveFileTo (moved));
    setenv ("XDG_DATA_HOME", moved.getFullPathName().toRawUTF8(), 1);

    RadeRedavuvo2AudioProcessor p;
    p.setPlayConfigDetails (2, 2, rate, blockSize);
    p.setNonRealtime (true);
    p.prepareToPlay (rate, blockSize);
    p.presetManager->loadState (bytes.getData(), (int) bytes.getSize(), preset.name, 0x10100);
    juce::AudioBuffer<float> audio (2, (int) (0.5 * rate));
    audio.clear();
    vandrel::render::playSettled (p, audio, audio.getNumSamples(), blockSize);
    EXPECT_EQ (p.presetManager->currentPresetName, preset.name);

    const auto expectUnit = [] (RadeRedavuvo2::ZevoZeveviz& slot, const SlotUnit& unit, const juce::String& where)
    {
        auto* playing = slot.getCurrentProcessor();
        ASSERT_NE (playing, nullptr) << where;
        EXPECT_EQ (playing->getName(), unitNameOf (unit.unit)) << where;
    };
    for (int i = 0; i < 5; ++i)
    {
        expectUnit (*p.preSlots[i], preset.pre[(size_t) i], "pre " + juce::String (i));
        expectUnit (*p.postSlots[i], preset.post[(size_t) i], "post " + juce::String (i));
    }
    expectUnit (p.ampSlot, preset.amp, "amp");
    for (auto* cab : p.cabSlots)
        EXPECT_EQ (cab->getRequestedGearName(), "CabLoader");
    if (preset.neuralModel)
    {
        auto* player = dynamic_cast<NAMPlayerProcessor*> (p.ampSlot.getCurrentProcessor());
        ASSERT_NE (player, nullptr);
        EXPECT_TRUE (player->getInternal().isModelLoaded());
        EXPECT_EQ (player->getInternal().getModelPath(), neuralModelName);
    }

    // 1.5 s of the phrase from 2.9 s: the end of the riff and the strum's attack, its loudest part.
    const auto phrase = vandrel::render::diPhrase (rate);
    const int start = (int) (2.9 * rate), length = (int) (1.5 * rate);
    audio.setSize (2, length);
    for (int ch = 0; ch < 2; ++ch)
        audio.copyFrom (ch, 0, phrase.data() + start, length);
    vandrel::render::playSettled (p, audio, length, blockSize);
    bool finite = true;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            finite = finite && std::isfinite (audio.getSample (ch, i));
    EXPECT_TRUE (finite);
    const float peakDb = juce::Decibels::gainToDecibels (audio.getMagnitude (0, length), -200.0f);
    EXPECT_LT (peakDb, -1.0f);
    EXPECT_GT (peakDb, -40.0f) << "the rig is (nearly) silent";
    p.releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Factory, FactoryPresetRig, ::testing::Range (0, (int) factoryPresets().size()),
                          [] (const ::testing::TestParamInfo<int>& info)
                          {
                              return juce::String (factoryPresets()[(size_t) info.param].name).retainCharacters (
                                         "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString();
                          });

// Names the installer must not write through: a dangling link to a file outside the data folder, a link to
// an outside file, a folder, a FIFO, a preset folder that links outside, and a file where the model's folder
// goes. Each is refused with what stands there, nothing outside changes, and every other file is written.
TEST (FactoryPresets, WritesNothingThroughALinkOrOverAFolderOrSpecialFile)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    vandrel::test::ScopedXdgFolders folders;
    namespace fs = std::filesystem;
    const auto path = [] (const juce::File& f) { return fs::path (f.getFullPathName().toStdString()); };
    const juce::File data (getDataFolder());
    const auto outside = folders.dataHome().getChildFile ("outside");
    ASSERT_TRUE (outside.getChildFile ("folder").createDirectory());
    const auto theirs = outside.getChildFile ("theirs.zqpreset");
    ASSERT_TRUE (theirs.replaceWithText ("theirs"));

    // The presets of the last one's folder go behind a linked folder; four others take the other cases.
    const auto presets = factoryPresets();
    const juce::String linkedFolder = presets.back().folder;
    std::vector<size_t> loose;
    for (size_t i = 0; i < presets.size(); ++i)
        if (linkedFolder != presets[i].folder)
            loose.push_back (i);
    ASSERT_GE (loose.size(), 4u);
    std::error_code error;
    const auto fileOf = [&] (int k) { return presetFile (data, presets[loose[(size_t) k]]); };
    for (int k = 0; k < 4; ++k)
        ASSERT_TRUE (fileOf (k).getParentDirectory().createDirectory());
    fs::create_symlink (path (outside.getChildFile ("made.zqpreset")), path (fileOf (0)), error);
    ASSERT_FALSE (error) << error.message();
    fs::create_symlink (path (theirs), path (fileOf (1)), error);
    ASSERT_FALSE (error) << error.message();
    ASSERT_TRUE (fileOf (2).createDirectory());
    ASSERT_EQ (mkfifo (fileOf (3).getFullPathName().toRawUTF8(), 0600), 0);
    const auto linked = data.getChildFile ("Presets").getChildFile (linkedFolder);
    fs::create_symlink (path (outside.getChildFile ("folder")), path (linked), error);
    ASSERT_FALSE (error) << error.message();
    ASSERT_TRUE (data.getChildFile ("NAMs").replaceWithText ("not a folder"));

    juce::StringArray expected { "not written: " + fileOf (0).getFullPathName() + ": a symbolic link stands at its name",
                                 "not written: " + fileOf (1).getFullPathName() + ": a symbolic link stands at its name",
                                 "not written: " + fileOf (2).getFullPathName() + ": a folder stands at its name",
                                 "not written: " + fileOf (3).getFullPathName() + ": a special file stands at its name" };
    int refusedPresets = 4;
    for (const auto& preset : presets)
        if (linkedFolder == preset.folder)
        {
            ++refusedPresets;
            expected.add ("not written: " + presetFile (data, preset).getFullPathName() + ": " + linked.getFullPathName()
                          + " is a symbolic link, not a folder");
        }
    expected.add ("not written: " + neuralModelFile (data).getFullPathName() + ": " + data.getChildFile ("NAMs").getFullPathName()
                  + " is a file, not a folder");

    juce::StringArray written, kept;
    auto problems = writeFactoryFiles (data, written, kept);
    problems.sort (false);
    expected.sort (false);
    EXPECT_EQ (problems, expected);
    EXPECT_EQ (written.size(), (int) presets.size() - refusedPresets);
    EXPECT_TRUE (kept.isEmpty());
    for (const auto& file : written)
        EXPECT_TRUE (fs::is_regular_file (fs::symlink_status (file.toStdString())) && juce::File (file).isAChildOf (data)) << file;
    juce::StringArray left;
    for (const auto& entry : fs::recursive_directory_iterator (path (outside)))
        left.add (entry.path().string());
    left.sort (false);
    EXPECT_EQ (left, juce::StringArray (outside.getChildFile ("folder").getFullPathName(), theirs.getFullPathName()));
    EXPECT_EQ (theirs.loadFileAsString(), "theirs");
    EXPECT_EQ (installSummary (written, problems),
               "factory presets: " + juce::String (written.size()) + " presets written, 0 other files; 0 already there");

    // Once the names are cleared, the rest goes in; a file already there is counted as such.
    for (int k = 0; k < 4; ++k)
        fs::remove (path (fileOf (k)), error);
    fs::remove (path (linked), error);
    ASSERT_TRUE (data.getChildFile ("NAMs").deleteFile());
    const int before = written.size();
    written.clear();
    EXPECT_EQ (writeFactoryFiles (data, written, kept), juce::StringArray());
    EXPECT_EQ (installSummary (written, {}), "factory presets: " + juce::String (refusedPresets) + " presets written, 1 other file; "
                                                 + juce::String (before) + " already there");
}

// A preset folder swapped for a link to outside the data folder and back, again and again (an exchange of
// names in one step, as an attacker would), while the installer runs: in 200 installs into a data folder
// emptied between them, nothing is ever written outside. A preset whose folder is a link when it is looked
// at or opened is refused; the others are written inside.
TEST (FactoryPresets, AFolderSwappedForALinkDuringTheInstallTakesNoWriteOutside)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    vandrel::test::ScopedXdgFolders folders;
    namespace fs = std::filesystem;
    const juce::File data (getDataFolder());
    const auto outside = folders.dataHome().getChildFile ("outside");
    ASSERT_TRUE (outside.createDirectory());
    const auto swapped = presetFile (data, factoryPresets().front()).getParentDirectory();
    ASSERT_TRUE (swapped.createDirectory());
    const auto link = swapped.getSiblingFile ("swap");
    std::error_code error;
    fs::create_symlink (outside.getFullPathName().toStdString(), link.getFullPathName().toStdString(), error);
    ASSERT_FALSE (error) << error.message();

    std::atomic<bool> installing { true };
    std::atomic<int> swaps { 0 };
    std::thread swapper ([&] {
        const auto a = link.getFullPathName(), b = swapped.getFullPathName();
        while (installing.load())
        {
            if (::renameat2 (AT_FDCWD, a.toRawUTF8(), AT_FDCWD, b.toRawUTF8(), RENAME_EXCHANGE) != 0)
                continue;
            std::this_thread::yield();
            ::renameat2 (AT_FDCWD, a.toRawUTF8(), AT_FDCWD, b.toRawUTF8(), RENAME_EXCHANGE);
            ++swaps;
        }
    });

    int written = 0, refused = 0, runsWithSwaps = 0;
    for (int run = 0; run < 200; ++run)
    {
        // Every file goes (none behind a link is looked at); the folders stay for the swapper.
        for (auto it = fs::recursive_directory_iterator (data.getFullPathName().toStdString(), error); it != fs::recursive_directory_iterator(); it.increment (error))
            if (it->is_regular_file (error) && ! it->is_symlink (error))
                fs::remove (it->path(), error);
        const int swapsBefore = swaps.load();
        juce::StringArray writtenNow, kept;
        refused += writeFactoryFiles (data, writtenNow, kept).size();
        written += writtenNow.size();
        runsWithSwaps += swaps.load() > swapsBefore ? 1 : 0;
        ASSERT_TRUE (fs::is_empty (outside.getFullPathName().toStdString())) << "run " << run << " wrote outside the data folder";
    }
    installing = false;
    swapper.join();
    std::cout << "200 installs: " << written << " files written, " << refused << " refused, " << swaps.load() << " swaps in "
              << runsWithSwaps << " runs" << std::endl;
    EXPECT_GT (runsWithSwaps, 100) << "the folder was swapped during most runs";
    EXPECT_GT (written, 0);
}

// The bank: 12 to 20 presets in folders, each name once; a second run writes nothing and keeps a file a
// user changed; the header's arrows step through the presets in the index's order and back.
TEST (FactoryPresets, InstallOnceKeepAUsersFileAndStepWithTheHeaderArrows)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    vandrel::test::ScopedXdgFolders folders;
    const auto presets = factoryPresets();
    EXPECT_GE (presets.size(), 12u);
    EXPECT_LE (presets.size(), 20u);
    juce::StringArray names, folderNames;
    for (const auto& preset : presets)
    {
        names.addIfNotAlreadyThere (preset.name);
        folderNames.addIfNotAlreadyThere (preset.folder);
    }
    EXPECT_EQ (names.size(), (int) presets.size());
    EXPECT_GE (folderNames.size(), 4);
    juce::StringArray cleanAmps;
    for (const auto& preset : presets)
        if (juce::String (preset.folder) == "Clean")
            cleanAmps.addIfNotAlreadyThere (preset.amp.unit);
    EXPECT_GE (cleanAmps.size(), 2) << "the Clean folder plays " << cleanAmps.joinIntoString (", ");

    const juce::File data (getDataFolder());
    juce::StringArray written, kept;
    ASSERT_EQ (writeFactoryFiles (data, written, kept), juce::StringArray());
    EXPECT_EQ (written.size(), (int) presets.size() + 1);
    const auto changed = presetFile (data, presets[0]);
    ASSERT_TRUE (changed.replaceWithText ("mine"));
    written.clear();
    ASSERT_EQ (writeFactoryFiles (data, written, kept), juce::StringArray());
    EXPECT_TRUE (written.isEmpty());
    EXPECT_EQ (kept, juce::StringArray (changed.getFullPathName()));
    EXPECT_EQ (changed.loadFileAsString(), "mine");
    ASSERT_TRUE (changed.deleteFile());
    ASSERT_EQ (writeFactoryFiles (data, written, kept), juce::StringArray());

    RadeRedavuvo2AudioProcessor p;
    // The panel's "Factory" tree: the bank's folders and nothing else (no row for the empty root).
    {
        NewPresetBrowser panel { p.presetPanel };
        panel.setSize (600, 400);
        panel.showFactoryPresets();
        juce::StringArray shown;
        for (auto* row : panel.folderTree.rows)
            shown.add (row->file.getFileName());
        auto expected = folderNames;
        expected.sort (true);
        EXPECT_EQ (shown, expected);
        EXPECT_EQ (panel.fileList.rows.size(), 0);
    }

    vandrel::PresetIndexScanner scanner;
    const std::atomic<bool> running { true };
    const auto lists = scanner.scan (data.getChildFile ("Presets"), juce::File (getUserPresetsFolder()), *p.presetManager, running);
    ASSERT_NE (lists, nullptr);
    ASSERT_EQ (lists->presetPathNames.size(), (int) presets.size());

    std::atomic<bool> ready { true };
    HeaderComponent header (ready);
    header.presetManager = p.presetManager.get();
    header.presetListHook = [&] { header.lists = lists; };
    header.poll();
    ASSERT_TRUE (header.ready);
    for (int step = 0; step < (int) presets.size() + 1; ++step)
    {
        header.nextArrow.onClick();
        header.poll();
        EXPECT_EQ (header.presetButton.text, lists->presetPathNames[step % lists->presetPathNames.size()]) << step;
    }
    // Back from the first: the last, then the one before it.
    const int n = lists->presetPathNames.size();
    for (int back = 1; back <= 2; ++back)
    {
        header.previousArrow.onClick();
        header.poll();
        EXPECT_EQ (header.presetButton.text, lists->presetPathNames[n - back]) << back;
    }
    vandrel::test::pumpFor (100);
}

// The record of the banks installed so far holds every file this bank writes, so that a later bank
// replaces them where the user never changed them; when the bank has changed, the test prints the rows to
// add to the record.
TEST (FactoryPresets, TheRecordOfInstalledBanksHoldsThisBank)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    vandrel::test::ScopedXdgFolders folders;
    const juce::File data (getDataFolder());
    juce::StringArray written, kept;
    ASSERT_EQ (writeFactoryFiles (data, written, kept), juce::StringArray());
    ASSERT_EQ (written.size(), (int) factoryPresets().size() + 1);
    juce::StringArray missing;
    for (const auto& path : written)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (juce::File (path).loadFileAsData (bytes));
        const auto relative = juce::File (path).getRelativePathFrom (data);
        if (! isFactoryFile (relative, bytes, data))
            missing.add (recordRow (relative, bytes));
    }
    EXPECT_TRUE (missing.isEmpty()) << "add these rows to the record in tools/factory-presets/EarlierBanks.cpp:\n"
                                    << missing.joinIntoString ("\n");
}

// The banks earlier versions installed (tests/tools/factory-banks, each file byte for byte as installed into
// the data folder /proc/self/cwd/data/Brastok/VandrelData): every file is recognised at its place, and not
// with one byte more or under another name. The first bank's "Neural Drive" names the model by its absolute
// path: a copy installed into a folder whose name XML escapes is recognised with that folder only.
TEST (FactoryPresets, EarlierBanksFilesAreRecognisedUnchangedInTheirPlaceAndDataFolder)
{
    const juce::File banks (VANDREL_SOURCE_DIR "/tests/tools/factory-banks");
    const juce::File installedTo ("/proc/self/cwd/data/Brastok/VandrelData");
    for (const auto* bank : { "first", "voiced" })
    {
        const auto files = banks.getChildFile (bank).findChildFiles (juce::File::findFiles, true);
        EXPECT_EQ (files.size(), (int) 17) << bank;
        for (const auto& file : files)
        {
            const auto relative = file.getRelativePathFrom (banks.getChildFile (bank));
            SCOPED_TRACE (juce::String (bank) + ": " + relative);
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            EXPECT_TRUE (isFactoryFile (relative, bytes, installedTo));
            EXPECT_FALSE (isFactoryFile ("Presets/Other/" + file.getFileName(), bytes, installedTo));
            auto edited = bytes;
            edited.append ("x", 1);
            EXPECT_FALSE (isFactoryFile (relative, edited, installedTo));
        }
    }

    const juce::String neuralDrive = "Presets/Models/Neural Drive.zqpreset";
    const juce::File elsewhere ("/tmp/vandrel bank's \"old\" & <data>/Brastok/VandrelData");
    juce::MemoryBlock installedThere, installedHere;
    ASSERT_TRUE (banks.getChildFile ("first-neural-drive-elsewhere.zqpreset").loadFileAsData (installedThere));
    ASSERT_TRUE (banks.getChildFile ("first").getChildFile (neuralDrive).loadFileAsData (installedHere));
    EXPECT_TRUE (isFactoryFile (neuralDrive, installedThere, elsewhere));
    EXPECT_FALSE (isFactoryFile (neuralDrive, installedThere, installedTo));
    EXPECT_FALSE (isFactoryFile (neuralDrive, installedHere, elsewhere));
}
} // namespace
