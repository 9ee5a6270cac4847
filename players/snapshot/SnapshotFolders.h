#pragma once

#include <juce_core/juce_core.h>

// The user's application-data folder, $XDG_CONFIG_HOME or ~/.config (see core/FolderPaths.h). The maker's
// folder "Brastok/" lies in it: snapshot packs in "Brastok/Snapshots/", one folder per pack, cabinet
// responses of the snapshot player in "Brastok/Plomvar/". Saved snapshot paths are split at
// "/Brastok/Snapshots/". Any thread; nothing is created.
juce::File getApplicationSupportFolder();

namespace ProfilingPlayer
{
juce::File getSnapshotsFolder();
juce::File getSnapshotResponsesFolder();
} // namespace ProfilingPlayer
