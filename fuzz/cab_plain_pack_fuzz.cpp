// Fuzz entry point for the plain-pack lookup: the directory walk and the payload at the entry it finds.

#include "cabinet/CabFormats.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    for (const char* wanted : { "Fenlis 4x12.zqcab", "" })
    {
        const auto cab = findCabInPlainPack (data, size, wanted);
        if ((size_t) cab.impulse.getNumSamples() * 4 > size)
            __builtin_trap();
    }
    return 0;
}
