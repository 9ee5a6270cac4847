// Fuzz entry point for the enciphered pack's directory and entry reads.

#include "cabinet/CabFormats.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    CabPackArchive archive;
    archive.openMemory (data, size);

    if (archive.names.size() != archive.offsets.size() || archive.names.size() != archive.sizes.size())
        __builtin_trap();

    // The loop goes one step past each end: with three entries it tries -1 to 3, so -1 and 3 name
    // no entry, and even for those the returned block may not outgrow the input.
    for (int i = -1; i <= archive.names.size(); ++i)
        if (archive.readEntryFromMemory (data, size, i).getSize() > size)
            __builtin_trap();

    if (! archive.names.isEmpty())
        archive.readEntryByNameFromMemory (data, size, archive.names[archive.names.size() - 1]);

    return 0;
}
