#pragma once

#include "gui/FileBrowser.h"
#include "gui/FileDialogs.h"
#include "gui/ProcessLauncher.h"

class PresetManager;

// The list-style preset browser: a FileBrowser over ".zqpreset" files with a save button, factory and
// user folder toggles, a button that shows the folder in the desktop's file manager, and three toggles
// that keep the current levels, routing and double tracker when a preset loads. A double click on a
// preset, or an arrow step onto one, loads it. The folder shown survives the browser in the preset
// manager's presetsFolder. Message thread only.
class PresetBrowser : public FileBrowser
{
public:
    PresetBrowser (juce::String rootFolder, juce::String filePattern, PresetManager& presetManager);
    ~PresetBrowser() override;

    // Writes the current state to path (".zqpreset" appended unless the name ends with it), then shows
    // its folder and runs onPresetSaved. When the file cannot be written, one warning says so and
    // nothing else happens.
    void saveToFile (juce::String path);
    // Loads a preset file with the keep flags. A file that cannot be read whole within the state size
    // cap reaches the preset manager as no data, which leaves the rig as it is.
    void loadFromFile (juce::File file);
    // Byte 0: levels and gate, byte 1: routing, byte 2: double tracker; each 1 when its toggle is on.
    juce::uint32 keepFlags() const;

    void paint (juce::Graphics&) override;
    void resized() override;

    PresetManager& presetManager;
    std::function<void()> onPresetSaved;
    juce::TextButton saveButton { "Save Preset..." };
    juce::TextButton browseButton { "Browse..." };
    juce::ToggleButton factoryToggle { "Factory Presets" };
    juce::ToggleButton userToggle { "User Presets" };
    juce::Value ignoreGate, ignoreRouting, ignoreDoubler;
    juce::ToggleButton ignoreGateToggle { "Ignore Input/Output/Gate" };
    juce::ToggleButton ignoreRoutingToggle { "Ignore Routing" };
    juce::ToggleButton ignoreDoublerToggle { "Ignore Doubler" };

    // Where dialogs and warnings go (null: the native ones) and what starts the file manager.
    vandrel::FileDialogRunner* dialogs = nullptr;
    vandrel::ProcessLauncher* launcher = &ownLauncher;

private:
    vandrel::FileDialogRunner& dialogRunner() const;

    vandrel::ProcessLauncher ownLauncher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
