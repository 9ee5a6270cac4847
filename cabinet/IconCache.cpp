#include "cabinet/IconCache.h"
#include "core/FolderPaths.h"

IconCache::IconCache()
{
    pool.addJob ([this] { load(); });
}

IconCache::~IconCache()
{
    active = false;
    pool.removeAllJobs (true, -1);
}

void IconCache::load()
{
    const juce::File file (getDataFolder() + "/" + "cabCache.cac");
    if (active && file.existsAsFile())
    {
        juce::MemoryBlock bytes;
        if (file.loadFileAsData (bytes) && active)
            cacheData = std::move (bytes);
    }
    loaded = true;
}
