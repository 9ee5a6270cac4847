/*
 * Runs blocks through a convolution engine until its new response is reported in, and works out
 * how many blocks its crossfade needs.
 */
#include "tests/support/ConvolutionWait.h"

#include <cmath>
#include <thread>

namespace vandrel::test
{
bool waitForImpulseResponse (const std::function<void()>& runBlock,
                             const std::function<bool()>& installed,
                             int settleBlocks,
                             std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;

    for (;;)
    {
        runBlock();

        if (installed())
            break;

        // Checked only after a block and a test of `installed`, so even a zero timeout gets one
        // try.
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        // Give the background loader the processor between tries.
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    for (int i = 0; i < settleBlocks; ++i)
        runBlock();

    return true;
}

int convolutionCrossfadeBlocks (double sampleRate, int blockSize)
{
    // At 48000 Hz and 512 samples, 2400 / 512 = 4.69 rounds up to 5, and the spare block makes 6.
    return (int) std::ceil (0.05 * sampleRate / (double) blockSize) + 1;
}
} // namespace vandrel::test
