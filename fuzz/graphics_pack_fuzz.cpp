// Fuzz entry point for the graphics pack reader and the image decoding behind the store's lookup.

#include "gui/GraphicsPack.h"
#include "gui/ImageDecoding.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::MemoryInputStream in (data, size, false);
    GraphicsStore store;
    GraphicsPack::readRecords (in, store);

    // The reader never invents bytes: every record holds part of the input.
    size_t total = 0;
    for (int i = 0; i < store.size(); ++i)
        total += store.recordBytes (i).getSize();
    if (total > size)
        __builtin_trap();

    // Decode each record as the store's lookup would, under its budget (without the message-thread image cache).
    for (int i = 0; i < store.size(); ++i)
    {
        const auto block = store.recordBytes (i);
        ImageDecoding::decode (block.getData(), block.getSize(), store.pictureBudget());
    }

    return 0;
}
