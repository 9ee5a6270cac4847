#include "resources/SharedImages.h"

#include <map>
#include <mutex>
#include <utility>

namespace vandrel
{
namespace
{
struct Entry
{
    juce::Image image;
    juce::uint32 lastUse = 0;  // millisecond counter
};

struct Cache
{
    std::map<juce::int64, Entry> images;
    juce::uint32 lastSweep = 0;
};

// No static object that holds memory: the cache is made by the first holder and freed with the last, so
// an unloaded plug-in leaves nothing behind (the mutex holds none and needs no exit handler).
std::mutex& cacheLock()
{
    static std::mutex lock;
    return lock;
}

int holders = 0;          // under cacheLock
Cache* cache = nullptr;   // under cacheLock; lives while holders > 0

// Under cacheLock: drops the images nothing else has held for keepMilliseconds (`all`: every unheld one).
void sweep (Cache& c, juce::uint32 now, bool all)
{
    for (auto it = c.images.begin(); it != c.images.end();)
    {
        auto& entry = it->second;
        if (entry.image.getReferenceCount() > 1)
            entry.lastUse = now;  // still shown somewhere
        else if (all || now - entry.lastUse >= SharedImages::keepMilliseconds)
        {
            it = c.images.erase (it);
            continue;
        }
        ++it;
    }
    c.lastSweep = now;
}

// Under cacheLock: a sweep at most once a second, as the cache is used.
void sweepNow (Cache& c, juce::uint32 now)
{
    if (now - c.lastSweep >= 1000)
        sweep (c, now, false);
}
} // namespace

juce::Image SharedImages::find (juce::int64 key)
{
    const std::lock_guard<std::mutex> lock (cacheLock());
    if (cache == nullptr)
        return {};
    const auto now = juce::Time::getApproximateMillisecondCounter();
    sweepNow (*cache, now);
    const auto found = cache->images.find (key);
    if (found == cache->images.end())
        return {};
    found->second.lastUse = now;
    return found->second.image;
}

void SharedImages::add (const juce::Image& image, juce::int64 key)
{
    if (! image.isValid())
        return;
    const std::lock_guard<std::mutex> lock (cacheLock());
    if (cache == nullptr)
        return;
    const auto now = juce::Time::getApproximateMillisecondCounter();
    sweepNow (*cache, now);
    cache->images[key] = { image, now };
}

void SharedImages::releaseUnused()
{
    const std::lock_guard<std::mutex> lock (cacheLock());
    if (cache != nullptr)
        sweep (*cache, juce::Time::getApproximateMillisecondCounter(), true);
}

namespace
{
bool dropImage (juce::int64 key, bool onlyUnheld)
{
    juce::Image dropped;  // freed outside the lock
    {
        const std::lock_guard<std::mutex> lock (cacheLock());
        if (cache == nullptr)
            return false;
        const auto found = cache->images.find (key);
        if (found == cache->images.end() || (onlyUnheld && found->second.image.getReferenceCount() > 1))
            return false;
        dropped = std::move (found->second.image);
        cache->images.erase (found);
    }
    return true;
}
} // namespace

bool SharedImages::dropIfUnheld (juce::int64 key) { return dropImage (key, true); }

void SharedImages::drop (juce::int64 key) { dropImage (key, false); }

int SharedImages::size()
{
    const std::lock_guard<std::mutex> lock (cacheLock());
    return cache != nullptr ? (int) cache->images.size() : 0;
}

SharedImages::Holder::Holder()
{
    const std::lock_guard<std::mutex> lock (cacheLock());
    if (holders++ == 0)
        cache = new Cache();
}

SharedImages::Holder::~Holder()
{
    Cache* last = nullptr;
    {
        const std::lock_guard<std::mutex> lock (cacheLock());
        if (--holders == 0)
            last = std::exchange (cache, nullptr);
    }
    delete last;  // its images, outside the lock
}
} // namespace vandrel
