/*
 * Makes snapshot and pack bytes in memory, puts them into a snapshots folder that belongs to one
 * test, and reads them back for comparison. The rig redirects the folders before it asks for the
 * snapshots folder, and the tests depend on that order.
 */
#pragma once

#include "players/snapshot/SnapshotFolders.h"
#include "tests/players/SnapshotFixtures.h"
#include "tests/support/TestFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

// Snapshot packs written by the snapshot writer, and a rig with its own snapshots folder.
namespace vandrel::test::snapshots
{
using Bytes = std::vector<unsigned char>;

inline Bytes pack (const std::string& name, const std::vector<Bytes>& entries)
{
    // A failed write is reported as a test failure, but the test goes on with whatever bytes there
    // are.
    Bytes bytes;
    std::string problem;
    EXPECT_TRUE (snapshotwriter::writePack (name, entries, bytes, problem)) << problem;
    return bytes;
}

// Stores the lowest byte first on any machine. The unsigned cast keeps the sign out of the shift:
// -1 becomes eight 0xff bytes.
inline void appendInt64 (Bytes& bytes, std::int64_t value)
{
    for (int i = 0; i < 8; ++i)
        bytes.push_back ((unsigned char) ((std::uint64_t) value >> (8 * i)));
}

// A snapshot whose Info name is `name` (and the other fields as given).
inline Bytes snapshotNamed (const std::string& name, std::vector<Attribute> more = {})
{
    Fixture f;
    f.info = { { "name", name } };
    f.info.insert (f.info.end(), more.begin(), more.end());
    return f.write();
}

inline juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// A missing file compares like an empty one, so a match with no bytes does not prove that the file
// exists.
inline bool holds (const juce::File& file, const Bytes& bytes)
{
    return fileBytes (file) == juce::MemoryBlock (bytes.data(), bytes.size());
}

// Every file below `folder`, as paths relative to it, sorted.
inline juce::StringArray filesBelow (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
        names.add (f.getRelativePathFrom (folder));
    names.sort (false);
    return names;
}

struct PanelRig
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const vandrel::test::ScopedXdgFolders folders;
    // Must stay below folders, since members are initialised in order and this one asks for the
    // path.
    const juce::File snapshots = ProfilingPlayer::getSnapshotsFolder();

    PanelRig() { snapshots.createDirectory(); }

    juce::File snapshot (const juce::String& relative, const Bytes& bytes)
    {
        const auto file = snapshots.getChildFile (relative);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }
};
} // namespace vandrel::test::snapshots
