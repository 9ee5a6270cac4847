#pragma once

#include "dsp/FileAccess.h"
#include "gui/PictureBudget.h"
#include "resources/SharedImages.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The panel images of one processor: the records of the graphics pack (names and their encoded
// bytes, in pack order), decoded on first lookup and shared through vandrel::SharedImages, which the
// store keeps while it lives (so the images go with the last store, before JUCE shuts down).
// A record's bytes are held in memory, or stay in the pack file (kept open) until the record is first
// decoded, so that opening the first editor reads only the records it shows.
// Filled once and read afterwards, all on the message thread; only a prefetch's worker decodes beside it.
//
// Decoded pictures hold memory from one budget (pictureBudget(), shared with the pictures the gear browser
// and the panels decode themselves): a picture that would pass it is not decoded and gives a null image,
// drawn as a missing picture, after the pictures that only the cache holds have been given back, least
// recently looked up first.
class GraphicsStore
{
public:
    explicit GraphicsStore (std::size_t budgetBytes = vandrel::PictureBudget::defaultBytes);
    ~GraphicsStore();

    // The budget of every picture decoded for this store's editor. [any thread]
    const std::shared_ptr<vandrel::PictureBudget>& pictureBudget() const noexcept { return budget; }

    // [message thread] The decoded image for `name`, or a null image. Only the text after the last
    // "/" is compared, exactly and case-sensitively; the first equal record wins. Undecodable or
    // empty records give a null image on every call (null images are never cached).
    juce::Image getImage (const juce::String& name) const;

    // [message thread] Starts decoding the records of these names (those not decoded yet) on a worker thread
    // of the store, in the given order, so that the editor that needs them next does not decode them on
    // the message thread. getImage takes a prefetched image, waits for one being decoded and decodes one
    // still queued itself. Call after the store is filled.
    void prefetch (const juce::StringArray& imageNames);

    // [message thread] True when getImage gives each of these names without decoding or waiting: decoded
    // (cached or prefetched) or not in the store. Otherwise queues those not decoded yet on the worker, as
    // prefetch does, and gives false: ask again later.
    bool isDecoded (const juce::StringArray& imageNames);

    // [message thread] True when the cache holds the decoded picture of `name` now: not given back.
    bool isCached (const juce::String& name) const;

    // [message thread] Appends one record held in memory.
    void addRecord (const juce::String& name, juce::MemoryBlock bytes);

    // [message thread] The file that addFileRecord's records are read from, open for the store's life.
    void setFile (std::unique_ptr<vandrel::files::RandomAccessReader> packFile);
    // [message thread] Appends one record whose `numBytes` bytes start at `offset` of the file.
    void addFileRecord (const juce::String& name, std::uint64_t offset, std::size_t numBytes);

    // [message thread] The bytes of record `index` (from the file: those it still holds there).
    juce::MemoryBlock recordBytes (int index) const;

    int size() const noexcept { return names.size(); }

    juce::StringArray names;             // record names, in pack order (duplicates kept)
    std::atomic<bool> loaded { false };  // true once reading the pack was attempted

private:
    // Image-cache key of record `index`. Keys carry a per-store serial in the high bits so that two
    // stores (a new instance after the pack changed, or tests) never hand out each other's images.
    juce::int64 cacheKey (int index) const noexcept;

    struct Record
    {
        juce::MemoryBlock bytes;   // a record held in memory
        std::uint64_t offset = 0;  // else where it lies in the file
        std::size_t fileBytes = 0;
        bool inFile = false;
    };

    // A record's prefetch, guarded by prefetchLock.
    enum class Prefetch { none, queued, decoding, done };
    struct PrefetchState
    {
        Prefetch state = Prefetch::none;
        juce::Image image; // when done, until getImage takes it
    };

    int indexOf (const juce::String& name) const;
    juce::Image decodeRecord (int index) const;
    // [decoding thread] Gives back cached pictures nothing else holds, least recently looked up first,
    // until `bytes` more fit in the budget.
    void reclaim (std::size_t bytes) const;
    void runPrefetches(); // [prefetch worker]
    // [message thread] A prefetched or queued record's image: taken, waited for, or decoded here.
    std::optional<juce::Image> takePrefetched (int index) const;

    std::vector<Record> records; // parallel to names
    mutable std::mutex prefetchLock;
    mutable std::condition_variable prefetchDone;
    mutable std::vector<PrefetchState> prefetches; // parallel to names once a prefetch started
    std::deque<int> prefetchQueue;
    bool stopping = false;
    bool workerRunning = false; // the worker still takes records from the queue
    std::thread prefetchWorker;
    std::unique_ptr<vandrel::files::RandomAccessReader> file;
    const juce::int64 serial;
    vandrel::SharedImages::Holder sharedImages;
    std::shared_ptr<vandrel::PictureBudget> budget;
    mutable std::mutex lookupLock;
    mutable std::vector<std::uint64_t> lastLookup;  // per record, under lookupLock: 0 never, else a rising count
    mutable std::uint64_t lookups = 0;

    JUCE_DECLARE_NON_COPYABLE (GraphicsStore)
};

namespace juce
{
class Component;
}

// [message thread] The picture budget of the graphics store that serves the gear slot holding
// `component`: the budget the slot's panels decode their own pictures under. Null outside a slot and in
// a slot without a store (the cabinet slots): such pictures are still decoded with checked memory.
std::shared_ptr<vandrel::PictureBudget> pictureBudgetOf (const juce::Component& component);
