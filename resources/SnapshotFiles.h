#pragma once

#include <cstddef>
#include <vector>

// The snapshots compiled in (".ZQSnapshot" layout, players/snapshot/SnapshotFormat.h): the Snapshot Player's
// default snapshot and one per embedded snapshot unit. The build makes them with the snapshot writer
// (resources/SnapshotFiles.cpp, through the data-file table) and the program finds them by these file
// names with findEmbeddedFile.
namespace vandrel::resources
{
// Info name "Siltun", author "Brastok", kind "Full Rig", cat "High-Gain"; six settings; a PNG picture.
inline constexpr const char* defaultSnapshotFile = "DefaultSnapshot.ZQSnapshot";
inline constexpr std::size_t defaultSnapshotBytes = 95079;
inline constexpr std::size_t defaultSnapshotPictureBytes = 86240;

// An embedded unit's snapshot is the file "<catalogue name>.ZQSnapshot", as long as its factory row's
// snapshotBytes; an empty Info and a PNG picture of this size.
inline constexpr const char* unitSnapshotExtension = ".ZQSnapshot";
inline constexpr std::size_t unitSnapshotPictureBytes = 128;

// Both responses of every compiled-in snapshot.
inline constexpr int snapshotResponseSamples = 1024;
inline constexpr int snapshotResponseRate = 44100;

// The pack the Snapshot Player's panel installs when its folder is missing (".SnapshotPack" layout, see
// players/snapshot/SnapshotPack.h): twenty snapshots of 95,047 to 95,082 bytes with distinct descriptions.
inline constexpr const char* embeddedPackName = "Krusvik Pack";
inline constexpr const char* embeddedPackFile = "Krusvik Pack.SnapshotPack";
inline constexpr std::size_t embeddedPackBytes = 1901515;
inline constexpr std::size_t embeddedPackEntries = 20;
inline constexpr std::size_t embeddedPackSmallestEntry = 95047;

// The build's makers (vandrel_resource_drawings). Empty when the writer refuses the data.
std::vector<unsigned char> makeDefaultSnapshot();
// The snapshot of row `index` of RadeRedavuvo2::snapshotUnits.
std::vector<unsigned char> makeUnitSnapshot (std::size_t index);
// The embedded pack.
std::vector<unsigned char> makeEmbeddedPack();
} // namespace vandrel::resources
