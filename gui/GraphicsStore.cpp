/*
 * Looks up pack records by name, decodes them on demand and keeps the pictures in a shared cache,
 * while a worker thread can decode some ahead of time. getImage tries the cache, then a prefetched
 * result, then decodes on the calling thread, and offers what it got to the cache. A decode that
 * finds the budget short calls back into reclaim, which drops cached pictures. prefetchLock guards
 * the queue and the prefetch states, lookupLock the lookup counts; neither is held during a
 * decode, because reclaim needs lookupLock.
 */
#include "gui/GraphicsStore.h"
#include "core/ZevoZeveviz.h"
#include "gui/ImageDecoding.h"

#include <algorithm>
#include <utility>

namespace
{
constexpr juce::int64 cacheKeyBase = 42069;

juce::int64 nextStoreSerial() noexcept
{
    static std::atomic<juce::int64> counter { 0 };
    return ++counter;
}
} // namespace

GraphicsStore::GraphicsStore (std::size_t budgetBytes)
    : serial (nextStoreSerial()), budget (std::make_shared<vandrel::PictureBudget> (budgetBytes))
{
    // The callback captures this, so the destructor has to clear it before the members go:
    // pictures can keep the budget alive longer than the store.
    budget->setReclaimer ([this] (std::size_t bytes) { reclaim (bytes); });
}

GraphicsStore::~GraphicsStore()
{
    {
        const std::lock_guard<std::mutex> lock (prefetchLock);
        stopping = true;
        prefetchQueue.clear();
    }
    if (prefetchWorker.joinable())
        prefetchWorker.join();
    // Pictures shown elsewhere may outlive the store, and the budget with them; the cache keeps none of
    // ours (nothing can look them up again).
    budget->setReclaimer ({});
    // Only getImage adds a picture to the cache, and it sets the record's count first, so a zero
    // here means there is no key to drop.
    for (size_t i = 0; i < lastLookup.size(); ++i)
        if (lastLookup[i] != 0)
            vandrel::SharedImages::drop (cacheKey ((int) i));
}

juce::int64 GraphicsStore::cacheKey (int index) const noexcept
{
    // Serial 1 and index 3 give 4294967296 + 42069 + 3 = 4295009368; the next store's keys start
    // 2^32 higher, out of reach of any index here.
    return (serial << 32) + cacheKeyBase + index;
}

void GraphicsStore::addRecord (const juce::String& name, juce::MemoryBlock bytes)
{
    names.add (name);
    records.push_back ({ std::move (bytes), 0, 0, false });
}

void GraphicsStore::setFile (std::unique_ptr<vandrel::files::RandomAccessReader> packFile)
{
    file = std::move (packFile);
}

void GraphicsStore::addFileRecord (const juce::String& name, std::uint64_t offset, std::size_t numBytes)
{
    names.add (name);
    records.push_back ({ {}, offset, numBytes, true });
}

juce::MemoryBlock GraphicsStore::recordBytes (int index) const
{
    if (index < 0 || (size_t) index >= records.size())
        return {};
    const auto& record = records[(size_t) index];
    if (! record.inFile)
        return record.bytes;
    if (file == nullptr)
        return {};
    // The size was bounded by the file's size when the index was read; a file cut short since gives less.
    juce::MemoryBlock bytes (record.fileBytes);
    bytes.setSize (file->read (record.offset, static_cast<char*> (bytes.getData()), record.fileBytes));
    return bytes;
}

int GraphicsStore::indexOf (const juce::String& name) const
{
    // A name without "/" is used whole; one ending in "/" becomes empty. Exact, case-sensitive, the
    // first equal record.
    return names.indexOf (name.fromLastOccurrenceOf ("/", false, false));
}

juce::Image GraphicsStore::decodeRecord (int index) const
{
    const auto block = recordBytes (index);
    // Fewer than 5 bytes cannot hold any image header.
    return block.getSize() >= 5 ? ImageDecoding::decode (block.getData(), block.getSize(), budget) : juce::Image();
}

void GraphicsStore::reclaim (std::size_t bytes) const
{
    std::vector<std::pair<std::uint64_t, int>> order;
    {
        const std::lock_guard<std::mutex> lock (lookupLock);
        for (size_t i = 0; i < lastLookup.size(); ++i)
            if (lastLookup[i] != 0)
                order.emplace_back (lastLookup[i], (int) i);
    }
    // Pairs sort by count first: counts 5, 0, 2 for records 0 to 2 give (2, 2), (5, 0), so record
    // 2 goes first and record 1, never looked up, is left out.
    std::sort (order.begin(), order.end());
    for (const auto& [when, index] : order)
    {
        if (budget->fits (bytes))
            return;
        vandrel::SharedImages::dropIfUnheld (cacheKey (index));
    }
}

void GraphicsStore::prefetch (const juce::StringArray& imageNames)
{
    std::unique_lock<std::mutex> lock (prefetchLock);
    // Growing the vector may move it while the worker decodes, which is why the worker indexes it
    // afresh after relocking.
    prefetches.resize (records.size());
    bool queued = false;
    for (const auto& name : imageNames)
    {
        const int index = indexOf (name);
        // A name given twice is queued once, because the second pass finds the state already
        // queued.
        if (index < 0 || prefetches[(size_t) index].state != Prefetch::none
            || vandrel::SharedImages::find (cacheKey (index)).isValid())
            continue;
        prefetches[(size_t) index].state = Prefetch::queued;
        prefetchQueue.push_back (index);
        queued = true;
    }
    if (! queued || stopping)
        return;
    // One worker at a time: a finished one is joined, a running one takes the new records too.
    if (prefetchWorker.joinable() && ! workerRunning)
    {
        lock.unlock();
        prefetchWorker.join();
        lock.lock();
    }
    if (! prefetchWorker.joinable())
    {
        workerRunning = true;
        prefetchWorker = std::thread ([this] { runPrefetches(); });
    }
}

bool GraphicsStore::isDecoded (const juce::StringArray& imageNames)
{
    juce::StringArray missing;
    {
        const std::lock_guard<std::mutex> lock (prefetchLock);
        for (const auto& name : imageNames)
        {
            const int index = indexOf (name);
            // Done counts even if the decode gave a null image, so a record that cannot be decoded
            // also ends the wait.
            if (index < 0 || ((size_t) index < prefetches.size() && prefetches[(size_t) index].state == Prefetch::done))
                continue;
            if ((size_t) index < prefetches.size() && prefetches[(size_t) index].state != Prefetch::none)
                missing.add (name);  // queued or being decoded
            else if (! vandrel::SharedImages::find (cacheKey (index)).isValid())
                missing.add (name);
        }
    }
    if (missing.isEmpty())
        return true;
    prefetch (missing);
    return false;
}

void GraphicsStore::runPrefetches()
{
    std::unique_lock<std::mutex> lock (prefetchLock);
    while (! stopping && ! prefetchQueue.empty())
    {
        const int index = prefetchQueue.front();
        prefetchQueue.pop_front();
        if (prefetches[(size_t) index].state != Prefetch::queued) // taken back by getImage
            continue;
        // Set before unlocking, so that takePrefetched waits for this record instead of decoding
        // it a second time.
        prefetches[(size_t) index].state = Prefetch::decoding;
        lock.unlock();
        auto image = decodeRecord (index);
        lock.lock();
        prefetches[(size_t) index] = { Prefetch::done, std::move (image) };
        prefetchDone.notify_all();
    }
    // Cleared under the same lock that ended the loop, so prefetch finds either a worker that will
    // still look at the queue or one to join and replace.
    workerRunning = false;
}

std::optional<juce::Image> GraphicsStore::takePrefetched (int index) const
{
    std::unique_lock<std::mutex> lock (prefetchLock);
    if ((size_t) index >= prefetches.size())
        return std::nullopt;
    auto& entry = prefetches[(size_t) index];
    if (entry.state == Prefetch::queued) // not started: decoded here, beside the worker
    {
        // The index stays in the queue; the worker skips it there because its state is no longer
        // queued.
        entry.state = Prefetch::none;
        return std::nullopt;
    }
    // Waiting releases the lock, which the worker needs to store its result. The reference stays
    // valid because only prefetch resizes the vector, and it runs on this same thread.
    prefetchDone.wait (lock, [&entry] { return entry.state != Prefetch::decoding; });
    if (entry.state != Prefetch::done)
        return std::nullopt;
    entry.state = Prefetch::none;
    // A null image here means the decode failed, unlike nullopt, so getImage does not decode
    // again.
    return std::exchange (entry.image, {});
}

bool GraphicsStore::isCached (const juce::String& name) const
{
    const int index = indexOf (name);
    return index >= 0 && vandrel::SharedImages::find (cacheKey (index)).isValid();
}

juce::Image GraphicsStore::getImage (const juce::String& name) const
{
    const int index = indexOf (name);
    if (index < 0)
        return {};

    {
        const std::lock_guard<std::mutex> lock (lookupLock);
        lastLookup.resize (records.size());
        // Counted before the cache is searched, so a hit also refreshes the record's age; the
        // first count is 1 because 0 means never. The block ends before any decoding, since
        // reclaim locks the same mutex and may run on this thread.
        lastLookup[(size_t) index] = ++lookups;
    }

    const auto hash = cacheKey (index);
    auto image = vandrel::SharedImages::find (hash);
    if (image.isValid())
        return image;

    if (auto prefetched = takePrefetched (index))
        image = std::move (*prefetched);
    else
        image = decodeRecord (index);

    vandrel::SharedImages::add (image, hash); // keeps valid images only
    return image;
}

std::shared_ptr<vandrel::PictureBudget> pictureBudgetOf (const juce::Component& component)
{
    // findParentComponentOfClass begins at the parent, so the component itself is tested first.
    const auto* slot = dynamic_cast<const RadeRedavuvo2::ZevoZeveviz*> (&component);
    if (slot == nullptr)
        slot = component.findParentComponentOfClass<RadeRedavuvo2::ZevoZeveviz>();
    return slot != nullptr && slot->graphicsStore != nullptr ? slot->graphicsStore->pictureBudget() : nullptr;
}
