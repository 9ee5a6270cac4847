#pragma once

#include "gui/EditorTimer.h"
#include "presets/MidiMenuRows.h"

// The panel of MIDI assignments: a scrolling list of the parameter rows and the preset rows, each
// section closed by a footer that adds rows, and a "Menu" button that loads and saves MIDI maps
// (".zqmidi") and scenes (".zqscene"). Edits the MidiManager it is given, which outlives it; a 33 ms
// timer rebuilds the list when a map or scene text was applied. Message thread only.
class MidiMenu : public juce::Component, public vandrel::EditorTimer
{
public:
    static constexpr int rowHeight = 30;
    static constexpr int stripHeight = 56;

    explicit MidiMenu (MidiManager& manager, vandrel::FileDialogRunner* dialogs = nullptr);
    ~MidiMenu() override;

    // Appends the rows of the manager's bindings and switches and adds them to `content`.
    void generate();
    // Places the rows and sizes `content`.
    void layoutRows();
    // The load/save menu; callMenu shows it at menuButton.
    juce::PopupMenu createMenu();
    void callMenu();
    // 0 load a MIDI map, 1 load scenes, 2 save the MIDI map, 3 save the scenes; other values do nothing.
    void menuAction (int action);

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    MidiManager& midiManager;
    juce::Viewport viewport;
    juce::Component content;
    juce::OwnedArray<MidiMenuItemBase> rows;
    juce::TextButton menuButton { "Menu" };
    vandrel::FileDialogRunner* dialogs; // null: the native dialogs

private:
    void addParameterRow (MidiMenuItemBase& footer);
    void addPresetRow (MidiMenuItemBase& footer);
    void removeRow (MidiMenuItemBase& row);
    void insertAboveFooter (MidiMenuItemBase* row, MidiMenuItemBase& footer);
    MidiMenuItem* makeParameterRow();
    MidiMenuPresetItem* makePresetRow();
    void loadFile (const juce::String& path, bool scenes);
    void saveFile (juce::String path, bool scenes);
    vandrel::FileDialogRunner& dialogRunner() const { return dialogs != nullptr ? *dialogs : vandrel::nativeFileDialogs(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMenu)
};
