#pragma once

#include "gui/EditorTimer.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/Overlays.h"
#include "presets/NPFileHolder.h"
#include "presets/PresetIndex.h"
#include "presets/PresetPanelState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PresetManager;
namespace vandrel { class ProcessLauncher; }

// The preset browser panel, made by the editor: a tool bar, a folder tree and a preset list (or the save
// form in their place). Its favourites and four toggles live in the processor's PresetPanelState, which
// reads and writes "presets.ini": the panel starts from it and gives its toggles back on every click
// and when it goes. Message thread only.
class NewPresetBrowser : public juce::Component, public vandrel::EditorTimer
{
public:
    explicit NewPresetBrowser (PresetPanelState& state);
    ~NewPresetBrowser() override;

    // The editor's side: a completed index scan's lists (kept as the search's snapshot), then the
    // factory view in both lists.
    void setPresetIndex (std::shared_ptr<const vandrel::PresetIndexLists> lists);
    // Opens the panel in list mode over the whole of its parent, inside `overlay`.
    void openPanel (const juce::String& presetName);

    void setPanelVisibility (bool showSavePanel);

    // Actions of the controls.
    void showFactoryPresets();
    void showUserPresets();
    void showFavourites();
    void applyPinState();
    // Starts a search of the index snapshot for the search box's text; the first slice runs at once, the
    // rest on a short timer (see continueSearch), so a large index never holds up a keystroke.
    void searchPresets();
    // [message thread] Runs the next slice of a search in progress (the timer calls it); false when no
    // search is left to run.
    bool continueSearch();
    void onFolderRowClicked (FileBrowserItem* row);
    void onPresetRowClicked (FileBrowserItem* row);
    void openUserPresetsFolder();
    void openSavePanel();
    void checkPresetName();
    void onSaveFolderChanged();
    void startNewPreset();
    void startNewFolder();
    void savePreset();
    void cancelSave();
    juce::uint32 keepFlags() const;

    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    static const juce::String searchRowMark, favouritesRowMark;

    PresetManager* presetManager = nullptr;
    std::function<void()> onPresetSaved;
    vandrel::ProcessLauncher* launcher = nullptr; // null: the system's
    juce::String saveTarget;
    juce::Array<juce::File> saveFolders, favouriteFilesView, favouriteFoldersView, searchResults;
    PresetPanelState& state;
    juce::Array<juce::File>& favourites; // the state's
    std::shared_ptr<const vandrel::PresetIndexLists> presetIndex; // null until the first completed scan
    NPFileHolder fileList, folderTree;

    using NewButton = BrastokGUI::Widgets::NewButton;
    NewButton factoryButton { "Factory", 0.7f }, userButton { "User", 0.7f };
    NewButton favouritesButton { "StarIcon.png", 1, true, {}, 1, 0.85f };
    NewButton pinButton { "PinIcon.png", 1, true, {}, 1, 0.85f };
    NewButton saveButton { "Save", 0.7f }, browseButton { "Browse", 0.7f };
    NewButton keepGateButton { "KnobIcon.png", -1, true, {}, 1, 0.85f };
    NewButton keepRoutingButton { "JackIcon.png", 1, true, {}, 1, 0.85f };
    NewButton keepDoublerButton { "WideIcon.png", -2, true, {}, 1, 0.85f };
    NewButton searchIcon { "SearchIcon.png", -2, false, {}, 1, 0.85f };
    NewButton newPresetButton { "NewFileIcon.png", -1, true, {}, 1, 0.85f };
    NewButton newFolderButton { "NewFolderIcon.png", -1, true, {}, 1, 0.85f };
    NewButton confirmSaveButton { "Save", 0.7f }, cancelButton { "Cancel", 0.7f };
    juce::TextEditor searchBox, presetNameBox;
    juce::ComboBox folderBox;
    juce::Label presetNameLabel, presetFolderLabel, warningLabel;
    juce::String currentPresetName;
    OverlayComponent overlay;

    // Set by the editor on the message thread after each completed preset scan: changes from its first
    // value once lists have arrived.
    juce::Colour listColour { juce::Colours::darkgrey };

private:
    struct SearchRun;
    struct SliceTimer : juce::Timer
    {
        std::function<void()> tick;
        void timerCallback() override { tick(); }
    };
    // Work units of one slice (about 10 ms of CPU time under the sanitizers): a path matched costs
    // pathCost, a row removed or built NPFileHolder's costs.
    static constexpr int searchSliceUnits = 1000, pathCost = 10;
    void stopSearch();

    juce::File factoryRoot() const;
    void showRoot (const juce::File& root);
    bool folderEditorOpen();
    void storeToggles();

    std::unique_ptr<SearchRun> searchRun;
    SliceTimer searchTimer;
    std::unique_ptr<vandrel::ProcessLauncher> systemLauncher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewPresetBrowser)
};
