#pragma once

#include "core/OnDemandPool.h"

#include <juce_core/juce_core.h>

#include <atomic>

// The lists of "cabCache.cac": a keyed list of item lists, an extra item list and a table of records
// (name, text, 32-bit value, data), the five record lists index-aligned.
struct IconCacheContent
{
    juce::StringArray recordNames;
    juce::StringArray recordTexts;
    juce::Array<int> recordValues;
    juce::Array<juce::MemoryBlock> recordData;
    juce::StringArray recordNamesCopy;        // the same strings as recordNames
    juce::StringArray listKeys;
    juce::StringArray extraItems;             // a version 4 file's extra items; empty for version 3
    juce::Array<juce::StringArray> listItems; // index-aligned with listKeys
};

// Reads the bytes of "cabCache.cac" into `content`: tag "cachev3" or "cachev4" (any other: nothing), the
// keyed list text ("key:item,item;key:..."), for version 4 the extra items ("item,item"), an int32 record
// count and the records (name, text, int32 value, int64 size and that many bytes). A file cut inside a record
// keeps the records before it and that last one with its missing fields 0 or empty; reading stops at the end
// of the data whatever the count says. Stops early, keeping what it has, once keepGoing is false.
void readIconCache (const void* data, size_t size, IconCacheContent& content, const std::atomic<bool>& keepGoing);

// The cabinet icon cache: "cabCache.cac" in the shared data folder, read on the cache's own one-thread pool
// when it is built (a missing file is created empty). The lists are for reading once isLoaded() is true;
// nothing writes them after that.
class IconCache : public IconCacheContent
{
public:
    IconCache();
    // Stops the loader (it checks between steps) and waits for it before the lists go.
    ~IconCache();

    // [any thread] True once the loader has returned, whether it read anything or not.
    bool isLoaded() const noexcept { return loaded.load(); }

private:
    void load();

    std::atomic<bool> keepGoing { true };
    std::atomic<bool> loaded { false };
    vandrel::OnDemandPool pool;

    JUCE_DECLARE_NON_COPYABLE (IconCache)
};
