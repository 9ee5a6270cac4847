#include "presets/NewPresetBrowser.h"
#include "core/FolderPaths.h"
#include "gui/ProcessLauncher.h"
#include "presets/PresetManager.h"
#include "processor/RadeRedavuvo2AudioProcessor.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
juce::StringArray shownNames (const NPFileHolder& holder)
{
    juce::StringArray names;
    for (auto* row : holder.rows)
        names.add (row->file.getFileNameWithoutExtension());
    return names;
}

juce::File touch (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("x");
    return file;
}

struct PanelRig
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders xdg;
    juce::File factory { getDataFolder() + "/Presets" };
    juce::File user { getUserPresetsFolder() };
    PresetPanelState panelState;
};

// A processor whose panel is wired as the editor wires it.
struct ProcessorRig : PanelRig
{
    std::unique_ptr<RadeRedavuvo2AudioProcessor> processor = std::make_unique<RadeRedavuvo2AudioProcessor>();
    NewPresetBrowser panel { processor->presetPanel };
    int saves = 0;

    ProcessorRig()
    {
        panel.presetManager = processor->presetManager.get();
        panel.onPresetSaved = [this] { ++saves; };
    }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor->parameterManager.parameterState.getParameter (id); }

    // The name as a user types it, then the folder box's and name box's notifications.
    void typeName (const juce::String& name)
    {
        panel.presetNameBox.setText (name, false);
        panel.checkPresetName();
    }
};
} // namespace

// The processor keeps the favourites and toggles; each editor makes its own panel over them. A panel
// starts from what the state holds and gives a clicked toggle back at once, so the next editor's panel
// shows what the last one left.
TEST (NewPresetBrowserState, APanelStartsFromTheStateAndGivesItsTogglesBack)
{
    PanelRig rig;
    const auto lead = rig.factory.getChildFile ("Lead.zqpreset");
    rig.panelState.keepRouting = true;
    rig.panelState.favourites.add (lead);
    {
        NewPresetBrowser first { rig.panelState };
        EXPECT_TRUE (first.keepRoutingButton.getToggleState());
        EXPECT_FALSE (first.pinButton.getToggleState());
        EXPECT_EQ (first.favourites, juce::Array<juce::File> ({ lead }));
        first.pinButton.setToggleState (true, juce::sendNotificationSync);
        EXPECT_TRUE (rig.panelState.pin);
        first.keepDoublerButton.setToggleState (true, juce::dontSendNotification);
    }
    EXPECT_TRUE (rig.panelState.keepDoubler) << "given back when the panel goes";
    NewPresetBrowser second { rig.panelState };
    EXPECT_TRUE (second.pinButton.getToggleState() && second.keepRoutingButton.getToggleState() && second.keepDoublerButton.getToggleState());
    EXPECT_FALSE (second.keepGateButton.getToggleState());
}

TEST (NewPresetBrowserLayout, FollowsThePanelSizeAndStaysHiddenUntilOpened)
{
    PanelRig rig;
    NewPresetBrowser panel { rig.panelState };
    panel.setBounds (0, 0, 600, 400);
    const struct { juce::Component& c; juce::Rectangle<int> r; } cases[] = {
        { panel.factoryButton, { 4, 4, 76, 20 } },       { panel.userButton, { 82, 4, 76, 20 } },
        { panel.favouritesButton, { 160, 4, 20, 20 } },  { panel.pinButton, { 576, 4, 20, 20 } },
        { panel.saveButton, { 496, 4, 76, 20 } },        { panel.browseButton, { 416, 4, 76, 20 } },
        { panel.keepGateButton, { 350, 4, 20, 20 } },    { panel.keepRoutingButton, { 372, 4, 20, 20 } },
        { panel.keepDoublerButton, { 394, 4, 20, 20 } }, { panel.searchBox, { 214, 6, 122, 16 } },
        { panel.folderTree, { 2, 26, 238, 396 } },       { panel.fileList, { 238, 26, 360, 396 } },
        { panel.presetNameBox, { 152, 152, 268, 20 } },  { panel.folderBox, { 152, 204, 268, 20 } },
        { panel.cancelButton, { 302, 242, 71, 20 } },    { panel.confirmSaveButton, { 377, 242, 71, 20 } },
        { panel.warningLabel, { 150, 240, 152, 24 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.c.getBounds(), c.r) << c.c.getName();
    panel.setSize (300, 400);
    EXPECT_EQ (panel.searchBox.getWidth(), 0);

    // Hidden and in list mode after construction; a plain parent keeps it hidden.
    EXPECT_FALSE (panel.isVisible());
    EXPECT_TRUE (panel.fileList.isVisible() && panel.folderTree.isVisible());
    EXPECT_FALSE (panel.presetNameBox.isVisible() || panel.confirmSaveButton.isVisible() || panel.warningLabel.isVisible());
    juce::Component parent;
    parent.setSize (900, 500);
    parent.addAndMakeVisible (panel);
    EXPECT_FALSE (panel.isVisible());

    panel.openPanel ("Lead");
    EXPECT_EQ (panel.getParentComponent(), &panel.overlay);
    EXPECT_EQ (panel.overlay.getParentComponent(), &parent);
    EXPECT_EQ (panel.overlay.getBounds(), parent.getLocalBounds());
    EXPECT_TRUE (panel.isVisible() && panel.overlay.isVisible());
    EXPECT_EQ (panel.currentPresetName, "Lead");
    panel.cancelSave();
    EXPECT_FALSE (panel.overlay.isVisible());
    parent.removeChildComponent (&panel.overlay);
}

TEST (NPFileHolderRows, ListsSortsStarsAndLaysOut)
{
    PanelRig rig;
    for (const auto* name : { "b", "A", "c", "c/deep", ".hidden" })
        rig.user.getChildFile (name).createDirectory();
    touch (rig.user.getChildFile ("Lead.zqpreset"));
    touch (rig.user.getChildFile ("notes.txt"));
    touch (rig.user.getChildFile ("b/Inner.zqpreset"));

    juce::Array<juce::File> favourites;
    NPFileHolder holder;
    holder.favourites = &favourites;
    int rebuilt = 0;
    holder.onListRebuilt = [&] { ++rebuilt; };
    holder.setSize (200, 100);

    holder.createFromFolder (rig.user, true);
    auto folders = juce::StringArray ({ "A", "b", "c", "deep" });
    folders.insert (0, rig.user.getFileName());
    EXPECT_EQ (shownNames (holder), folders);
    holder.createFromFolder (rig.user, false);
    EXPECT_EQ (shownNames (holder), juce::StringArray ({ "Lead" }));

    // The star: on twice adds one entry; off removes the first equal ignoring case.
    auto* row = holder.rows[0];
    ASSERT_TRUE (row->showFavouriteStar);
    row->onFavouriteToggled (true);
    row->onFavouriteToggled (true);
    EXPECT_EQ (favourites.size(), 1);
    favourites.add (juce::File (rig.user.getChildFile ("LEAD.zqpreset")));
    holder.createFromFolder (rig.user, false);
    EXPECT_TRUE (holder.rows[0]->isFavourite);
    holder.rows[0]->onFavouriteToggled (false);
    ASSERT_EQ (favourites.size(), 1);
    EXPECT_EQ (favourites[0].getFileName(), "LEAD.zqpreset");

    // A row that stands for no file gets no star; twelve rows make 264 pixels.
    juce::Array<juce::File> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.add (juce::File ("/nowhere/" + juce::String (i)));
    holder.createFromCustom (twelve, false);
    holder.layoutRows();
    EXPECT_EQ (holder.content.getHeight(), 264);
    EXPECT_EQ (holder.rows[11]->getBounds(), juce::Rectangle<int> (0, 242, 200, 22));
    EXPECT_FALSE (holder.rows[0]->showFavouriteStar);

    rebuilt = 0;
    holder.createFromCustom ({}, false);
    holder.layoutRows();
    EXPECT_EQ (rebuilt, 1);
    EXPECT_EQ (holder.content.getHeight(), 0);
}

TEST (NewPresetBrowserSearch, FindsPresetsAndFoldersOfTheIndexSnapshot)
{
    PanelRig rig;
    auto lists = std::make_shared<vandrel::PresetIndexLists>();
    const auto p = [&] (const char* relative) { return rig.user.getChildFile (relative).getFullPathName(); };
    lists->presetFolders.add ({ p ("Crab.zqpreset"), p ("Lead.zqpreset") });
    lists->presetFolders.add ({ p ("Abbey/One.zqpreset"), p ("Abbey/Two.zqpreset") });
    lists->presetFolders.add ({ p ("Blues.old/Slow.zqpreset") });
    lists->presetFolders.add ({ "relative/Abba.zqpreset" }); // never from a scan: skipped
    touch (rig.factory.getChildFile ("Factory.zqpreset"));

    NewPresetBrowser panel { rig.panelState };
    panel.setSize (600, 400);
    panel.setPresetIndex (lists);
    EXPECT_EQ (shownNames (panel.fileList), juce::StringArray ({ "Factory" }));

    struct Case { const char* typed; juce::StringArray files, folders; };
    const Case cases[] = {
        { "ab", { "Crab" }, { "Search : ab", "Abbey" } },
        { "  ab ", { "Crab" }, { "Search :   ab ", "Abbey" } },
        { "ab/cd", {}, { "cd" } },
        { "blues", {}, { "Search : blues", "Blues" } },
    };
    for (const auto& c : cases)
    {
        panel.searchBox.setText (c.typed, false);
        panel.searchPresets();
        EXPECT_EQ (shownNames (panel.fileList), c.files) << c.typed;
        EXPECT_EQ (shownNames (panel.folderTree), c.folders) << c.typed;
    }

    // The search row lists the results again; only spaces bring back the factory view and keep them.
    panel.searchBox.setText ("ab", false);
    panel.searchPresets();
    panel.fileList.createFromCustom ({}, false);
    panel.onFolderRowClicked (panel.folderTree.rows[0]);
    EXPECT_EQ (shownNames (panel.fileList), juce::StringArray ({ "Crab" }));
    panel.searchBox.setText ("   ", false);
    panel.searchPresets();
    EXPECT_EQ (shownNames (panel.fileList), juce::StringArray ({ "Factory" }));
    EXPECT_EQ (panel.searchResults.size(), 1);

    // A real folder whose path holds the search mark acts as the search row.
    FileBrowserItem real (rig.user.getChildFile ("Brastok_Search_old"), false, false);
    panel.onFolderRowClicked (&real);
    EXPECT_EQ (shownNames (panel.fileList), juce::StringArray ({ "Crab" }));

    // The favourites view: its own row first, existing folders in the tree, files in the list.
    rig.user.getChildFile ("Abbey").createDirectory();
    panel.favourites = { rig.user.getChildFile ("Lead.zqpreset"), rig.user.getChildFile ("Abbey") };
    panel.showFavourites();
    EXPECT_EQ (shownNames (panel.folderTree), juce::StringArray ({ "Favourite Presets", "Abbey" }));
    EXPECT_EQ (shownNames (panel.fileList), juce::StringArray ({ "Lead" }));
}

// 20,000 favourites (the most kept; every third user preset among them, in other letter case) over 300 user
// presets: "User" and a one-letter search star exactly the favourites and fold each favourite and each row
// into a key once per list (no compare of every row with every favourite), the search's slices fold a
// bounded share each, and a star toggled in one list shows in the next list built.
TEST (NewPresetBrowserFavourites, StarsCostRowsPlusFavourites)
{
    PanelRig rig;
    constexpr int presets = 300, favourites = NPFileHolder::maxFavourites;
    auto lists = std::make_shared<vandrel::PresetIndexLists>();
    juce::StringArray paths;
    for (int i = 0; i < presets; ++i)
        paths.add (touch (rig.user.getChildFile ("Preset " + juce::String (i).paddedLeft ('0', 3) + ".zqpreset")).getFullPathName());
    lists->presetFolders.add (paths);
    for (int i = 0; i < favourites; ++i)
        rig.panelState.favourites.add (i < presets / 3 ? rig.user.getChildFile ("PRESET " + juce::String (3 * i).paddedLeft ('0', 3) + ".ZQPRESET")
                                                       : juce::File ("/elsewhere/Fav " + juce::String (i) + ".zqpreset"));

    NewPresetBrowser panel { rig.panelState };
    panel.setSize (600, 400);
    panel.setPresetIndex (lists);
    const auto expectStars = [&] (const char* what) {
        ASSERT_EQ (panel.fileList.rows.size(), presets) << what;
        for (int i = 0; i < presets; ++i)
            EXPECT_EQ (panel.fileList.rows[i]->isFavourite, i % 3 == 0) << what << " " << i;
    };
    const auto folded = [&] { return panel.fileList.keysFolded + panel.folderTree.keysFolded; };
    // Both lists fold every favourite and each of their rows once.
    const auto expectWork = [&] (size_t work, const char* what) {
        const auto rows = (size_t) (panel.fileList.rows.size() + panel.folderTree.rows.size());
        EXPECT_LE (work, 2 * (size_t) favourites + rows) << what;
    };

    auto before = folded();
    panel.userButton.onClick();
    expectStars ("User");
    expectWork (folded() - before, "User");
    // What the user sees: white star pixels in a starred row's star, none in the next row's faint one.
    const auto panelImage = vandrel::test::snapshot (panel, "user");
    const auto whitePixels = [&] (int row) {
        auto& item = *panel.fileList.rows[row];
        const auto area = item.starArea + item.getScreenPosition() - panel.getScreenPosition();
        int white = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                white += vandrel::test::pixelNear (panelImage, x, y, juce::Colours::white, 24) ? 1 : 0;
        return white;
    };
    EXPECT_GT (whitePixels (0), 10);
    EXPECT_EQ (whitePixels (1), 0);

    before = folded();
    panel.searchBox.setText ("p", false);
    size_t longestSlice = 0;
    // The keystroke's own slice, then the ones the panel's timer runs.
    for (bool first = true, more = true; more; first = false)
    {
        const auto sliceStart = folded();
        if (first)
            panel.searchPresets();
        else
            more = panel.continueSearch();
        longestSlice = std::max (longestSlice, folded() - sliceStart);
    }
    expectStars ("search");
    expectWork (folded() - before, "search");
    EXPECT_LE (longestSlice, (size_t) favourites / 4) << "a slice folds a bounded share of the favourites";

    // Off in the list, then the folder tree and list built again: one entry fewer, that row unstarred.
    panel.fileList.rows[0]->onFavouriteToggled (false);
    EXPECT_EQ (panel.favourites.size(), favourites - 1);
    panel.fileList.rows[1]->onFavouriteToggled (true);
    EXPECT_EQ (panel.favourites.size(), favourites) << "the freed place takes the new star";
    panel.fileList.rows[2]->onFavouriteToggled (true);
    EXPECT_FALSE (panel.fileList.rows[2]->isFavourite) << "a star past the limit is not kept";
    panel.userButton.onClick();
    EXPECT_FALSE (panel.fileList.rows[0]->isFavourite);
    EXPECT_TRUE (panel.fileList.rows[1]->isFavourite);
    EXPECT_FALSE (panel.fileList.rows[2]->isFavourite);
    EXPECT_TRUE (panel.fileList.rows[3]->isFavourite);
}

// Favourites whose paths share one hash of the framework's strings (h = 101 h + c: "A\u00a7" and "BB"
// give the same value, so every path made of such blocks does) over user presets named alike: the "User"
// list compares no more keys than over as many ordinary names (a hashed set would compare each colliding
// key with all the others), and stars exactly the favourites.
TEST (NewPresetBrowserFavourites, NamesThatShareAHashCostWhatOthersDo)
{
    constexpr int presets = 300, favourites = 2000, blocks = 12;  // 4,096 names, more than presets + favourites
    const auto crafted = [] (int i)
    {
        juce::String name;
        for (int b = 0; b < blocks; ++b)
            name << ((i >> b) & 1 ? juce::String (juce::CharPointer_UTF8 ("A\xc2\xa7")) : juce::String ("BB"));
        return name;
    };
    const auto ordinary = [] (int i) { return "Preset " + juce::String (i).paddedLeft ('0', 15); };

    const auto userListCompares = [&] (const std::function<juce::String (int)>& nameOf, bool checkHashes)
    {
        PanelRig rig;
        auto lists = std::make_shared<vandrel::PresetIndexLists>();
        juce::StringArray paths;
        for (int i = 0; i < presets; ++i)
            paths.add (touch (rig.user.getChildFile (nameOf (i) + ".zqpreset")).getFullPathName());
        lists->presetFolders.add (paths);
        // Every third preset, then names that are not presets.
        for (int i = 0; i < favourites; ++i)
            rig.panelState.favourites.add (rig.user.getChildFile (nameOf (i < presets / 3 ? 3 * i : presets + i) + ".zqpreset"));
        if (checkHashes)
        {
            const auto first = rig.panelState.favourites[0].getFullPathName().toUpperCase().hash();
            for (const auto& f : rig.panelState.favourites)
                EXPECT_EQ (f.getFullPathName().toUpperCase().hash(), first) << "the names share one hash";
        }

        NewPresetBrowser panel { rig.panelState };
        panel.setSize (600, 400);
        panel.setPresetIndex (lists);
        const auto before = panel.fileList.keyCompares + panel.folderTree.keyCompares;
        panel.userButton.onClick();
        EXPECT_EQ (panel.fileList.rows.size(), presets);
        for (int i = 0; i < panel.fileList.rows.size(); ++i)
        {
            const auto* row = panel.fileList.rows[i];
            EXPECT_EQ (row->isFavourite, paths.indexOf (row->file.getFullPathName()) % 3 == 0) << row->file.getFullPathName();
        }
        return panel.fileList.keyCompares + panel.folderTree.keyCompares - before;
    };

    const auto usual = userListCompares (ordinary, false);
    const auto colliding = userListCompares (crafted, true);
    std::cout << "key compares of the \"User\" list: " << usual << " over ordinary names, " << colliding << " over names of one hash" << std::endl;
    // Both lists fold the favourites; a key costs at most the depth of a balanced tree, 2 log2 (2,048) + 2.
    EXPECT_LE (usual, (size_t) (favourites + presets) * 2 * 24);
    EXPECT_LE (colliding, 2 * usual) << "ordinary names: " << usual;
}

TEST (NewPresetBrowserLoad, KeepFlagsPinAndHover)
{
    ProcessorRig rig;
    auto& routing = rig.parameter ("routing");
    routing.setValueNotifyingHost (routing.convertTo0to1 (0.0f));
    juce::MemoryBlock bytes;
    rig.processor->presetManager->saveState (bytes, "Mono");
    const auto preset = rig.user.getChildFile ("Mono.zqpreset");
    ASSERT_TRUE (preset.replaceWithData (bytes.getData(), bytes.getSize()));

    juce::Component parent;
    parent.setSize (900, 500);
    parent.addChildComponent (rig.panel);
    rig.panel.setBounds (0, 0, 600, 400);
    rig.panel.showUserPresets();
    ASSERT_EQ (shownNames (rig.panel.fileList), juce::StringArray ({ "Mono" }));

    struct Case { bool gate, routing, doubler; juce::uint32 flags; float routingAfter; };
    for (const auto& c : { Case { true, true, true, 65793u, 3.0f }, Case { false, true, false, 256u, 3.0f },
                           Case { false, false, false, 0u, 0.0f } })
    {
        routing.setValueNotifyingHost (routing.convertTo0to1 (3.0f));
        rig.panel.keepGateButton.setToggleState (c.gate, juce::dontSendNotification);
        rig.panel.keepRoutingButton.setToggleState (c.routing, juce::dontSendNotification);
        rig.panel.keepDoublerButton.setToggleState (c.doubler, juce::dontSendNotification);
        EXPECT_EQ (rig.panel.keepFlags(), c.flags);
        rig.panel.openPanel ("Other");
        rig.panel.onPresetRowClicked (rig.panel.fileList.rows[0]);
        EXPECT_EQ (routing.convertFrom0to1 (routing.getValue()), c.routingAfter) << c.flags;
        EXPECT_FALSE (rig.panel.overlay.isVisible()) << "pin off: a load hides the panel";
    }

    // Pin on: the panel stays, takes the preset's name, and folder rows open only on clicks, at once.
    rig.panel.openPanel ("Other");
    ASSERT_TRUE (rig.panel.folderTree.rows[0]->hoverActionEnabled);
    rig.panel.pinButton.setToggleState (true, juce::dontSendNotification);
    rig.panel.applyPinState();
    EXPECT_FALSE (rig.panel.folderTree.rows[0]->hoverActionEnabled);
    rig.panel.onPresetRowClicked (rig.panel.fileList.rows[0]);
    EXPECT_TRUE (rig.panel.isVisible() && rig.panel.overlay.isVisible());
    EXPECT_EQ (rig.panel.currentPresetName, "Mono");
    parent.removeChildComponent (&rig.panel.overlay);
}

TEST (NewPresetBrowserSave, NamesFoldersWarningsAndFailures)
{
    ProcessorRig rig;
    touch (rig.user.getChildFile ("Live/Crunch.zqpreset"));
    touch (rig.user.getChildFile ("Blues/Other.zqpreset"));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    // Opening: the name is pre-filled and the folder holding a preset of that name is selected.
    rig.panel.currentPresetName = "Crunch";
    rig.panel.openSavePanel();
    EXPECT_TRUE (rig.panel.presetNameBox.isVisible() && ! rig.panel.fileList.isVisible());
    EXPECT_EQ (rig.panel.presetNameBox.getText(), "Crunch");
    EXPECT_EQ (rig.panel.folderBox.getText(), "Live");
    rig.panel.checkPresetName();
    EXPECT_EQ (rig.panel.warningLabel.getText(), "File Will Overwrite!");
    rig.panel.currentPresetName = "Unknown";
    rig.panel.openSavePanel();
    EXPECT_EQ (rig.panel.folderBox.getSelectedId(), 1);
    EXPECT_EQ (rig.panel.folderBox.getText(), rig.user.getFileName());

    // Empty or blank names warn and write nothing.
    for (const auto* blank : { "", "   " })
    {
        rig.typeName (blank);
        EXPECT_EQ (rig.panel.warningLabel.getText(), "Preset Name Empty!");
        rig.panel.savePreset();
        EXPECT_EQ (rig.saves, 0);
    }
    EXPECT_EQ (rig.user.findChildFiles (juce::File::findFiles, false, "*.zqpreset").size(), 0);

    // An existing file is replaced by the state.
    rig.panel.folderBox.setSelectedId (2, juce::dontSendNotification); // Blues
    rig.typeName ("Other");
    EXPECT_EQ (rig.panel.warningLabel.getText(), "File Will Overwrite!");
    rig.panel.savePreset();
    EXPECT_EQ (rig.saves, 1);
    EXPECT_FALSE (rig.panel.isVisible());
    juce::MemoryBlock written;
    ASSERT_TRUE (rig.user.getChildFile ("Blues/Other.zqpreset").loadFileAsData (written));
    EXPECT_EQ (PresetManager::readState (written.getData(), written.getSize())["presetName"].toString(), "Other");

    // A typed folder name: an existing one is selected, a new one is created on save.
    rig.panel.openSavePanel();
    rig.panel.folderBox.setText ("Blues", juce::dontSendNotification);
    rig.panel.onSaveFolderChanged();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (rig.panel.folderBox.getSelectedId(), 2);
    rig.panel.folderBox.setText ("Live2", juce::dontSendNotification);
    rig.typeName ("Fresh");
    EXPECT_EQ (rig.panel.saveTarget, rig.user.getFullPathName() + "/Live2/Fresh.zqpreset");
    rig.panel.savePreset();
    EXPECT_TRUE (rig.user.getChildFile ("Live2/Fresh.zqpreset").existsAsFile());
    EXPECT_EQ (rig.saves, 2);

    // A new folder left empty falls back to the root at the next tick.
    rig.panel.openSavePanel();
    rig.panel.startNewFolder();
    EXPECT_EQ (rig.panel.folderBox.getSelectedId(), 0);
    EXPECT_TRUE (rig.panel.isTimerRunning());
    rig.panel.timerCallback();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (rig.panel.folderBox.getSelectedId(), 1);

    // A target below a regular file cannot be written: the panel stays open and says so.
    juce::Component parent;
    parent.setSize (900, 500);
    parent.addChildComponent (rig.panel);
    rig.panel.openPanel ("X");
    rig.panel.openSavePanel();
    touch (rig.user.getChildFile ("Plain"));
    rig.panel.folderBox.setText ("Plain/Sub", juce::dontSendNotification);
    rig.typeName ("Lost");
    rig.panel.savePreset();
    EXPECT_EQ (rig.panel.warningLabel.getText(), "Preset Not Saved!");
    EXPECT_TRUE (rig.panel.isVisible() && rig.panel.overlay.isVisible());
    EXPECT_EQ (rig.saves, 2);

    // A name or typed folder that would lead out of the user folders is refused the same way.
    const struct { const char* folder; const char* name; } escapes[] = { { nullptr, "../Escape" },
                                                                        { "../Out", "Escape" }, { nullptr, ".hidden" } };
    for (const auto& e : escapes)
    {
        if (e.folder == nullptr)
            rig.panel.folderBox.setSelectedId (1, juce::dontSendNotification);
        else
            rig.panel.folderBox.setText (e.folder, juce::dontSendNotification);
        rig.typeName (e.name);
        rig.panel.warningLabel.setText ({}, juce::dontSendNotification);
        rig.panel.savePreset();
        EXPECT_EQ (rig.panel.warningLabel.getText(), "Preset Not Saved!") << e.name;
    }
    EXPECT_EQ (rig.saves, 2);
    EXPECT_EQ (rig.user.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.zqpreset").size(), 0);
    parent.removeChildComponent (&rig.panel.overlay);
}

TEST (NewPresetBrowserBrowse, ShowsTheUserFolderThroughTheLauncher)
{
    PanelRig rig;
    struct Recorder : vandrel::ProcessLauncher
    {
        bool start (const juce::StringArray& a) override { calls.add (a.joinIntoString ("|")); return true; }
        juce::StringArray calls;
    } recorder;
    NewPresetBrowser panel { rig.panelState };
    panel.launcher = &recorder;
    panel.openUserPresetsFolder();
    EXPECT_EQ (recorder.calls, juce::StringArray ({ "xdg-open|" + rig.user.getFullPathName() }));
}
