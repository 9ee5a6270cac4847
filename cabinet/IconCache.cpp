/*
 * Loads the icon cache in the background and parses it into lists. The constructor queues load,
 * which reads the file and passes its bytes to readIconCache with the cache itself as the target.
 * Two flags link the threads: keepGoing lets the destructor cut the work short, and `loaded` tells
 * readers that the lists no longer change.
 */
#include "cabinet/IconCache.h"

#include "cabinet/CabinetFiles.h"
#include "core/FolderPaths.h"

namespace
{
juce::StringArray split (const juce::String& text, const char* separator)
{
    // Empty tokens are kept, so "a,,b" gives three parts; the empty last argument means quotes
    // have no special role.
    juce::StringArray parts;
    parts.addTokens (text, separator, "");
    return parts;
}
} // namespace

void readIconCache (const void* data, size_t size, IconCacheContent& content, const std::atomic<bool>& keepGoing)
{
    vandrel::cabinet::ByteReader in (data, size);

    if (size < 2 || ! keepGoing)
        return;

    const auto tag = in.readString();
    if (tag != "cachev3" && tag != "cachev4")
        return;

    if (! keepGoing)
        return;
    const auto listText = in.readString();

    for (const auto& entry : split (listText, ";"))
    {
        if (! keepGoing)
            return;

        // Both lists grow on each pass, which keeps them aligned: "k:a,b;m" gives keys k and m
        // with items {a, b} and {}.
        content.listKeys.add (entry.upToFirstOccurrenceOf (":", false, false));
        content.listItems.add (entry.contains (":") ? split (entry.fromFirstOccurrenceOf (":", false, false), ",")
                                                    : juce::StringArray());
    }

    // The extra items sit between the list text and the record count, so they must be read at this
    // point or the count would come from the wrong bytes.
    if (tag == "cachev4")
        content.extraItems = split (in.readString(), ",");

    if (in.remaining() < 4)
        return;

    const int recordCount = in.readInt32();

    for (int i = 0; i < recordCount && ! in.isExhausted(); ++i)
    {
        // Checked only between records, so a stop never leaves the five lists at different
        // lengths.
        if (! keepGoing)
            return;

        const auto name = in.readString();
        content.recordNames.add (name);
        content.recordNamesCopy.add (name);
        content.recordTexts.add (in.readString());
        content.recordValues.add (in.readInt32());
        content.recordData.add (in.readBlock (in.readCount()));
    }
}

IconCache::IconCache()
{
    // The job may start at once; pool is the last member, so the lists and flags it uses already
    // exist.
    pool.addJob ([this] { load(); });
}

IconCache::~IconCache()
{
    keepGoing = false;
    pool.removeAllJobs();
}

void IconCache::load()
{
    if (keepGoing)
    {
        const juce::File file (getDataFolder() + "/" + "cabCache.cac");

        // The plug-in never writes the cache; it only leaves an empty one where none is.
        if (! file.exists())
            file.create();

        juce::MemoryBlock bytes;
        if (keepGoing && vandrel::cabinet::readWholeFile (file, vandrel::cabinet::maxIconCacheBytes, bytes, &keepGoing))
            readIconCache (bytes.getData(), bytes.getSize(), *this, keepGoing);
    }

    // Set after the last list write and also when nothing was read, so a waiting reader is not
    // left hanging.
    loaded = true;
}
