// Fuzz entry point for the snapshot pack installer: any bytes installed into a temporary snapshots folder
// inside a temporary root. Nothing may appear in the root beside that folder, and the pack folder stays
// inside it.

#include "players/snapshot/SnapshotPack.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const juce::File root = [] {
        auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("snapshot_pack_fuzz_" + juce::String (juce::Time::currentTimeMillis()));
        folder.createDirectory();
        return folder;
    }();
    const auto snapshots = root.getChildFile ("Snapshots");
    snapshots.deleteRecursively();
    snapshots.createDirectory();

    const auto result = ProfilingPlayer::installSnapshotPack (data, size, snapshots);
    if (result.written > 0 && ! (result.folder == snapshots || result.folder.isAChildOf (snapshots)))
        __builtin_trap();
    if (root.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles) != 1)
        __builtin_trap();

    snapshots.deleteRecursively();
    return 0;
}
