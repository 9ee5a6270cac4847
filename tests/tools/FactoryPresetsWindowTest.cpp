// The factory bank as a user meets it in the editor: every preset loaded through the preset panel shows and
// plays the cabinet it names in both cabinet bars, presets stored by earlier banks too; each preset's amp is
// one the gear browser lists under its folder's category.
#include "browser/AmpMenu.h"
#include "cabinet/CabLoaderProcessor.h"
#include "cabinet/IconCache.h"
#include "core/FolderPaths.h"
#include "gear/GearCatalogue.h"
#include "presets/NewPresetBrowser.h"
#include "presets/PresetManager.h"
#include "tests/editor/EditorRig.h"
#include "tools/factory-presets/FactoryPresets.h"

using namespace vandrel::factory;

namespace
{
FileBrowserItem* rowNamed (NPFileHolder& holder, const juce::String& name)
{
    for (auto* row : holder.rows)
        if (row->file.getFileNameWithoutExtension() == name)
            return row;
    return nullptr;
}

// A preset state as an earlier bank or a user's rig stored it: the first preset's, named `name`, its two
// cabinet loaders given `cabfile` (no property at all when null).
juce::MemoryBlock storedWithCabinetName (const char* name, const char* cabfile)
{
    juce::String problem;
    const auto bytes = presetState (factoryPresets()[0], problem);
    auto state = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    state.setProperty ("presetName", name, nullptr);
    for (const char* key : { "cab0", "cab1" })
    {
        juce::ValueTree cabinet ("CabLoader");
        if (cabfile != nullptr)
            cabinet.setProperty ("cabfile", cabfile, nullptr);
        juce::MemoryOutputStream out;
        cabinet.writeToStream (out);
        state.setProperty (key, out.getMemoryBlock(), nullptr);
    }
    juce::MemoryOutputStream out;
    state.writeToStream (out);
    return out.getMemoryBlock();
}

// The parameter values of a cabinet slot's unit that differ from what `expected` asks.
juce::StringArray settingsThatDiffer (CabLoaderProcessor& unit, const std::vector<Setting>& expected)
{
    juce::StringArray differing;
    for (const auto& setting : expected)
    {
        auto* parameter = unit.internal.dirtManager.parameterState.getParameter (setting.id);
        const float value = parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : NAN;
        if (! (std::abs (value - setting.value) < 0.01f))
            differing.add (juce::String (setting.id) + " " + juce::String (value) + " (not " + juce::String (setting.value) + ")");
    }
    return differing;
}

TEST (FactoryPresetsWindow, EveryPresetShowsAndPlaysItsCabinetsInBothBars)
{
    vandrel::test::EditorRig rig;
    const juce::File data (getDataFolder());
    juce::StringArray written, kept;
    ASSERT_EQ (writeFactoryFiles (data, written, kept), juce::StringArray());
    // Presets as older banks and rigs stored them, in the user's folder.
    const juce::File user (getUserPresetsFolder());
    const std::pair<const char*, const char*> stored[] = { { "No Cabinet Name", nullptr },
                                                           { "Empty Cabinet Name", "" },
                                                           { "Default Reference", "defaultcab" },
                                                           { "Saved Not Found", "Not Found : defaultcab" } };
    for (const auto& [name, cabfile] : stored)
    {
        const auto bytes = storedWithCabinetName (name, cabfile);
        ASSERT_TRUE (user.getChildFile (juce::String (name) + ".zqpreset").replaceWithData (bytes.getData(), bytes.getSize()));
    }

    rig.processor = std::make_unique<RadeRedavuvo2AudioProcessor>();  // its index scan finds the files
    rig.prepare (48000.0, 64);
    auto& p = *rig.processor;
    auto& editor = rig.open();
    vandrel::test::TestWindow window (editor.getWidth(), editor.getHeight());
    window.addAndMakeVisible (editor);
    auto& panel = editor.presetBrowser;
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return panel.presetIndex != nullptr; }, 20000)) << "no index scan";

    window.click (editor.header.presetButton, editor.header.presetButton.getLocalBounds().getCentre());
    window.click (panel.pinButton, { 10, 10 });  // the panel stays open between loads
    ASSERT_TRUE (panel.pinButton.getToggleState());

    // A full amp (the snapshot player's default snapshot) switches the cabinet section off: its slots then
    // play nothing and take their new units over once it is on again.
    const auto cabinetsPlay = [&] { return p.parameterManager.parameterState.getRawParameterValue ("cab")->load() >= 0.5f; };

    // Loads a preset by clicking its folder and its row, then waits until the rig has taken it over.
    const auto load = [&] (const juce::String& folder, const juce::String& name, bool factory)
    {
        if (factory)
            vandrel::test::clickNow (panel.factoryButton);
        else
            vandrel::test::clickNow (panel.userButton);
        if (folder.isNotEmpty())
        {
            auto* folderRow = rowNamed (panel.folderTree, folder);
            ASSERT_NE (folderRow, nullptr) << folder;
            window.click (*folderRow, { 30, 11 });
        }
        auto* presetRow = rowNamed (panel.fileList, name);
        ASSERT_NE (presetRow, nullptr) << name;
        window.click (*presetRow, { 30, 11 });
        const auto takenOver = [&] (int i) {
            auto* slot = p.cabSlots[i];
            return (! cabinetsPlay() || slot->getCurrentProcessor() == slot->newestProcessor)
                   && editor.cabHolders.holders[i]->nameButton.text == slot->newestProcessor->getCurrentItemName();
        };
        ASSERT_TRUE (vandrel::test::pumpUntil ([&] {
            return p.presetManager->currentPresetName == name && p.isGearSettled() && takenOver (0) && takenOver (1);
        }, 20000)) << name;
    };

    // Both bars read the cabinet, and each slot plays it (or will, once the section is on): the preset's
    // microphone and filters, the default cabinet's four speakers installed.
    const auto expectCabinets = [&] (const juce::String& name, const std::array<CabinetSlot, 2>& cabinets)
    {
        for (int i = 0; i < 2; ++i)
        {
            SCOPED_TRACE ((name + ", cabinet " + juce::String (i + 1) + (cabinetsPlay() ? "" : ", section off")).toStdString());
            EXPECT_EQ (editor.cabHolders.holders[i]->nameButton.text, cabinets[(size_t) i].cabinet);
            auto* slot = p.cabSlots[i];
            auto* unit = dynamic_cast<CabLoaderProcessor*> (cabinetsPlay() ? slot->getCurrentProcessor() : slot->newestProcessor);
            ASSERT_NE (unit, nullptr);
            EXPECT_EQ (unit->getCurrentItemName(), cabinets[(size_t) i].cabinet);
            EXPECT_EQ (settingsThatDiffer (*unit, cabinets[(size_t) i].settings), juce::StringArray());
            EXPECT_TRUE (unit->internal.processing.cabinetLoaded.load());
            EXPECT_EQ (unit->internal.processing.speakerCount.load(), 4);
        }
    };

    const auto tally = vandrel::test::renderWhile (p, [] (int) { return 0.0f; }, [&] {
        for (const auto& preset : factoryPresets())
        {
            load (preset.folder, preset.name, true);
            expectCabinets (preset.name, preset.cabinets);
        }
        // The cabinet view after the last factory preset, for a person to look at.
        vandrel::test::clickNow (panel.pinButton);
        panel.overlay.setVisible (false);
        editor.viewController.setView (EditorView::cabinets);
        vandrel::test::pumpFor (100);
        vandrel::test::snapshot (editor, "cabinet-view");

        const CabinetSlot builtIn { vandrel::resources::defaultCabinetName, {} };
        for (const auto& [name, cabfile] : stored)
        {
            window.click (editor.header.presetButton, editor.header.presetButton.getLocalBounds().getCentre());
            load ({}, name, false);
            expectCabinets (name, { builtIn, builtIn });
        }
    });
    EXPECT_GT (tally.blocks, 0);
}

// Each preset's amp is a row the gear browser shows when its folder's categories are chosen.
TEST (FactoryPresetsWindow, EachAmpIsListedUnderItsFoldersCategory)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    vandrel::test::ScopedXdgFolders folders;
    IconCache icons;
    AmpMenu menu (icons);
    menu.setBounds (0, 0, 922, 560);
    menu.openForSlot ("ampArray", 300, 0, {});
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return menu.menuBuilt && ! menu.buildRunning; }, 10000));

    const auto& catalogue = RadeRedavuvo2::builtInGearFactory();
    for (const auto& preset : factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        const auto categories = browserCategories (preset.folder);
        ASSERT_FALSE (categories.isEmpty());
        for (const auto& category : categories)
            ASSERT_TRUE (menu.ampCategories.contains (category)) << category;
        for (auto* selector : menu.selectors)
            selector->selected = categories.contains (selector->name);
        menu.applyCategoryFilter();
        juce::StringArray shown;
        for (auto* row : menu.rows)
            if (row->isVisible() && row->id != "info" && row->name != "None")
                shown.add (catalogue.resolve (row->id).key);
        EXPECT_TRUE (shown.contains (catalogue.resolve (preset.amp.unit).key))
            << preset.amp.unit << " under " << categories.joinIntoString (", ");
    }
}
} // namespace
