/*
 * Gives the snapshot player's folders as paths joined by getChildFile, which neither checks that
 * they exist nor creates them.
 */
#include "players/snapshot/SnapshotFolders.h"

#include "core/FolderPaths.h"

juce::File getApplicationSupportFolder()
{
    return vandrel::xdgConfigHome();
}

namespace ProfilingPlayer
{
juce::File getSnapshotsFolder()
{
    return getUserSupportFolder().getChildFile ("Snapshots");
}

juce::File getSnapshotResponsesFolder()
{
    return getUserSupportFolder().getChildFile ("Plomvar");
}
} // namespace ProfilingPlayer
