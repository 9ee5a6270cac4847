#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// The cabinet icon cache: the records of "cabCache.cac" in the shared data folder, loaded on the
// cache's own one-thread pool when it is built.
class IconCache
{
public:
    IconCache();
    // Stops the loading job before the lists go.
    ~IconCache();

    // [message thread] True once the loading job has finished.
    bool isLoaded() const noexcept { return loaded.load(); }

    // The raw bytes of the cache file; filled by the loading job, read after isLoaded().
    juce::MemoryBlock cacheData;

private:
    void load();

    std::atomic<bool> active { true };
    std::atomic<bool> loaded { false };
    juce::ThreadPool pool { 1 };

    JUCE_DECLARE_NON_COPYABLE (IconCache)
};
