// Fuzz entry point for the icon cache reader ("cabCache.cac").

#include "cabinet/IconCache.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    IconCacheContent content;
    const std::atomic<bool> keepGoing { true };
    readIconCache (data, size, content, keepGoing);

    const int records = content.recordNames.size();
    size_t total = 0;
    for (const auto& block : content.recordData)
        total += block.getSize();

    // Index-aligned lists, and no record data the input did not hold.
    if (content.recordTexts.size() != records || content.recordValues.size() != records
        || content.recordData.size() != records || content.recordNamesCopy.size() != records
        || content.listKeys.size() != content.listItems.size() || total > size)
        __builtin_trap();

    return 0;
}
