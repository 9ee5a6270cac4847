#pragma once

#include <juce_core/juce_core.h>

// The folders the plug-in reads and writes at run time, built on the XDG locations:
//   shared data folder      $XDG_DATA_HOME/Brastok/VandrelData      (default ~/.local/share)
//   maker's support folder  $XDG_CONFIG_HOME/Brastok                (default ~/.config)
//   per-user folder         $XDG_CONFIG_HOME/Brastok/Vandrel/
//   user presets folder     $XDG_CONFIG_HOME/Brastok/Vandrel/User Presets/
//   MIDI settings folder    $XDG_CONFIG_HOME/Vandrel/               ("midi.ini", "scenes.ini")
//   MIDI maps, scenes       "Midi/" and "Scene/" in the per-user folder (".zqmidi", ".zqscene")
// Any thread may call them; they hold no state.

// The shared data folder, created when missing, without a trailing separator.
juce::String getDataFolder();

// The maker's support folder. Nothing is created.
juce::File getUserSupportFolder();

// The per-user folder, created when missing, ending in "/": names are appended directly.
juce::String getAppDataFolder();

// The user presets folder ("User Presets/" in the per-user folder), created when missing, ending in "/".
juce::String getUserPresetsFolder();

// The folder of "midi.ini" and "scenes.ini", created when missing, ending in "/".
juce::String getMidiSettingsFolder();

// Where the MIDI menu's dialogs open: "Midi/" (maps) and "Scene/" (scenes) in the per-user folder,
// created when missing, ending in "/".
juce::String getMidiFolder();
juce::String getSceneFolder();

namespace vandrel
{
// $XDG_DATA_HOME or ~/.local/share; $XDG_CONFIG_HOME or ~/.config. Relative values are ignored, as XDG says.
juce::File xdgDataHome();
juce::File xdgConfigHome();
} // namespace vandrel
