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

#include <cmath>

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
} // namespace
