#pragma once

// Offline rendering of a mono signal through a model, the way the player runs it: blocks of a fixed
// size, resampled through the live resampler when the signal's rate differs from the model's.

#include <filesystem>
#include <vector>

#include "nam/dsp.h"

namespace nam
{
// Output has input.size() samples. When the rates differ, the resampler's latency is compensated
// (rounded to whole samples).
std::vector<float> render (DSP& model, double modelRate, const std::vector<float>& input, double inputRate, int blockSize);

// Reads MODEL.nam and a mono WAV, writes a mono 32-bit float WAV at the input's rate.
// Throws ModelError or WavError.
void render_file (const std::filesystem::path& model, const std::filesystem::path& input, const std::filesystem::path& output,
                  int blockSize = 64);

} // namespace nam
