#pragma once

#include "cabinet/CabinetFiles.h"
#include "core/StateReading.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <mutex>

// One cabinet of the menu's list, in menu order. A rebuild fills `name` only.
struct CabCacheEntry
{
    juce::String name, second, third;
};

// One record of a plain pack's entry table, with the entry's settings and icon.
struct CabPackEntry
{
    juce::String entryName;
    juce::ValueTree settings;  // the entry's settings text as a tree; invalid when it does not parse
    juce::MemoryBlock icon;
};

// The entry table of a plain pack (".zqcabpacknew") and, for every record, the entry's settings and icon; its
// impulse response and picture are not read. Stores the pack's name into `packName` once the tag is read. A
// file that cannot be opened, is larger than the pack reader accepts or does not start with "ZQCABNEW" gives
// no entries. At most maxPackEntries records are read; records that name one payload share its reading.
// Icons above maxIconBytes are left empty, and so is every icon past `iconBudget` (when given): an icon is
// read only while it fits, and its size is taken from the budget. [any thread but audio]
juce::Array<CabPackEntry> readCabFileHeader (const juce::File& pack, juce::String& packName, size_t* iconBudget = nullptr);

// The cabinet cache: every single cabinet file (".zqcabnew") and plain pack (".zqcabpacknew") found in the
// "Cabs/" folders of the shared data folder and of the per-user folder, as three results of one rebuild:
//  - "CabFileCache.dat" in the per-user folder: a "newCabCache" tree mapping each cabinet name to its file
//    ("singleCab" and "packCab" children, in the order data cabinets, data packs, user cabinets, user
//    packs; cabinets sorted by path case-insensitively), which the cabinet loader reads;
//  - the menu tree "menuCabCache": "singleCab" nodes first, then one "CabPack" node per pack, by pack name
//    (character codes), its cabinets by name; every node with its cabinet's icon ("icon");
//  - the entry list: the cabinet names in menu order.
class CabFileCache
{
public:
    // [any thread but audio: the processor's pool, its constructing thread, the message thread] Rebuilds the
    // three results. Rebuilds run one at a time. Once `keepGoing` is false the rebuild stops and leaves the
    // results and the file as they were. The walk (core/FolderWalk.h) stays inside each "Cabs/" folder and
    // is bounded in depth and entries. `beforeEachFile`, when given, is called before each file is read (tests).
    void rebuild (const std::atomic<bool>& keepGoing, const std::function<void (const juce::File&)>& beforeEachFile = {});

    // [any thread] The results of the last complete rebuild (an invalid tree and no entries before it). The
    // tree is shared: copy it before changing it.
    juce::ValueTree getMenuCabCache() const;
    juce::Array<CabCacheEntry> getCabEntries() const;

    // Set at the end of the first complete rebuild, after the results were replaced and the file written
    // (also when the write failed: the menu is valid all the same); never cleared.
    std::atomic<bool> cabCacheReady { false };

    // The cache file, and its tree read through the bounded reader and the checked tree reader (an invalid
    // tree when it is missing or damaged).
    static juce::File cacheFile();
    static juce::ValueTree readCacheFile();

    // The first child of the cache file whose "name" text is `name`, with its type and its text properties.
    // The file is checked, then read one child at a time: no tree of the whole file is built, so a large
    // file costs its bytes and one child. An invalid tree when no child has the name; `usable` tells
    // whether the file is a well-formed "newCabCache" tree. [any thread but audio]
    static juce::ValueTree findCachedCabinet (const juce::String& name, bool& usable);

    static juce::File dataCabsFolder();
    static juce::File userCabsFolder();

    // What a file dropped on a cabinet panel became: the pack written into `cabsFolder`, or the reason
    // nothing was written, one line for the user.
    struct PackInstall
    {
        juce::File installed;
        juce::String problem;
    };
    // [message thread] Installs a dropped cabinet pack in the one format the cache reads: a plain pack
    // (".zqcabpacknew", in any letter case) whose entry table reads, written whole (temporary file, then
    // rename) as "<name>.zqcabpacknew" and read back. A folder, an enciphered ".zqcabpack", any other file
    // and a pack that does not read are refused with their reason; nothing is written for them.
    static PackInstall installPack (const juce::File& dropped, const juce::File& cabsFolder);

    static constexpr int maxPackEntries = vandrel::cabinet::maxPackEntries;
    static constexpr int maxCabinets = 20000;                      // listed by one rebuild; the rest are left out
    static constexpr size_t maxIconBytes = size_t (1) << 20;       // one icon
    static constexpr size_t maxMenuIconBytes = size_t (32) << 20;  // all icons of the menu
    // What the cache file may hold: the root and at most maxCabinets children of four properties, with
    // room to spare; a larger tree is refused before a node is built.
    static constexpr vandrel::state::TreeLimits cacheFileLimits { vandrel::state::maxStateBytes, 2 * (size_t) maxCabinets + 1, 16 };

private:
    std::mutex rebuildLock;
    mutable std::mutex resultLock;  // the two results; readers take it too
    juce::ValueTree menuCabCache;
    juce::Array<CabCacheEntry> cabEntries;
};
