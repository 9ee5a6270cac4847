// Fuzz entry point for the cabinet payload reader (a ".zqcabnew" file or a plain-pack entry).

#include "cabinet/CabFormats.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    for (const bool packEntry : { false, true })
    {
        const auto cab = readCabPayload (data, size, packEntry);

        // Never more samples than the bytes hold.
        if (cab.impulse.getNumChannels() != 1 || (size_t) cab.impulse.getNumSamples() * 4 > size)
            __builtin_trap();
    }
    return 0;
}
