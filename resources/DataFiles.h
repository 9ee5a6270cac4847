#pragma once

#include <functional>
#include <string>
#include <vector>

namespace juce
{
class Graphics;
}

namespace vandrel::resources
{
// One compiled-in data file: the build calls `make` (tools/resource-images) and compiles the bytes in under
// `fileName`; the program finds them with findEmbeddedFile.
struct DataFileMaker
{
    std::string fileName;
    std::function<std::vector<unsigned char>()> make;
};

// Every compiled-in data file, in a fixed order: the 3D cabinet's microphone responses ("<microphone>.wav",
// one per name of GearNames::cabMicNames()), "MIC45.wav", "White.wav", and the default cabinet
// "Fenlis 4x12.zqcabnew" (a cabinet payload), then the compiled-in snapshots (resources/SnapshotFiles.h): the
// default snapshot and one per embedded snapshot unit, then the embedded snapshot pack.
std::vector<DataFileMaker> dataFileMakers();

// A picture drawn by `draw` on a transparent ARGB image, encoded as PNG.
std::vector<unsigned char> encodePng (int width, int height, const std::function<void (juce::Graphics&)>& draw);

// The default cabinet's name, and the file its payload is compiled in as.
inline constexpr const char* defaultCabinetName = "Fenlis 4x12";
inline constexpr const char* defaultCabinetFile = "Fenlis 4x12.zqcabnew";
} // namespace vandrel::resources
