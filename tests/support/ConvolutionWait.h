#pragma once

#include <chrono>
#include <functional>

namespace vandrel::test
{
// Waits until a convolution engine has installed a new impulse response, instead of sleeping blindly.
// The framework builds a new engine on its background loader and installs it inside a later process call,
// then crossfades from the old one; so this keeps calling `runBlock` (process one block through the engine
// under test) until `installed` holds, then runs `settleBlocks` more so the crossfade has finished.
// Returns false when `installed` did not hold within the timeout.
bool waitForImpulseResponse (const std::function<void()>& runBlock,
                             const std::function<bool()>& installed,
                             int settleBlocks,
                             std::chrono::milliseconds timeout = std::chrono::seconds (20));

// Blocks of blockSize samples that cover the engine's 50 ms crossfade at sampleRate, with one to spare.
int convolutionCrossfadeBlocks (double sampleRate, int blockSize);
} // namespace vandrel::test
