#pragma once

#include <juce_core/juce_core.h>

// Snapshot packs (".SnapshotPack"): a pack name ended by a zero byte, a little-endian signed 64-bit count,
// then per entry a signed 64-bit size and that many bytes of one snapshot file. Installing writes entry i of
// pack P to "<snapshots folder>/P/P<i>.ZQSnapshot" (an empty name: "<snapshots folder>/<i>.ZQSnapshot").
//
// Pack bytes are outside input. The name must pass vandrel::isPlainName (or be empty) and be valid UTF-8
// within maxNameBytes, else nothing is written. Only complete, non-empty entries of at most
// vandrel::state::maxStateBytes that read as a snapshot (readSnapshot, as the player reads files) are
// written, each through the safe replace (a temporary file renamed over the old one); any other entry is
// skipped and deletes nothing. A missing snapshots folder is created. Reading stops at the end of the data,
// whatever the count says; a negative size takes the rest of the data. Nothing is written through a
// symbolic link. Message thread or any other single thread; no state.
namespace ProfilingPlayer
{
struct PackInstall
{
    bool opened = false;       // the pack could be read: the list should rescan
    bool refused = false;      // the name was refused: nothing was created or written
    juce::String packName;
    juce::File folder;         // where the entries went
    int written = 0, skipped = 0;
};

constexpr size_t maxPackNameBytes = 255;

PackInstall installSnapshotPack (const void* data, size_t size, const juce::File& snapshotsFolder);

// The same from a file, read through the bounded reader (a regular file, opened without blocking, read
// entry by entry). Nothing is opened: opened false.
PackInstall installSnapshotPackFile (const juce::File& pack, const juce::File& snapshotsFolder);
} // namespace ProfilingPlayer
