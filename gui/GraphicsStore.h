#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>

// The panel images of one processor: the records of the graphics pack (names and their encoded
// bytes, in pack order), decoded on first lookup and shared through the framework's image cache.
// Filled once and read afterwards, all on the message thread.
class GraphicsStore
{
public:
    GraphicsStore();

    // [message thread] The decoded image for `name`, or a null image. Only the text after the last
    // "/" is compared, exactly and case-sensitively; the first equal record wins. Undecodable or
    // empty records give a null image on every call (null images are never cached).
    juce::Image getImage (const juce::String& name) const;

    // [message thread] Appends one record; the pack reader calls this in file order.
    void addRecord (const juce::String& name, juce::MemoryBlock bytes);

    int size() const noexcept { return names.size(); }

    juce::StringArray names;             // record names, in pack order (duplicates kept)
    juce::Array<juce::MemoryBlock> data; // record bytes, parallel to names
    std::atomic<bool> loaded { false };  // true once reading the pack was attempted

private:
    // Image-cache key of record `index`. Keys carry a per-store serial in the high bits so that two
    // stores (a new instance after the pack changed, or tests) never hand out each other's images.
    juce::int64 cacheKey (int index) const noexcept;

    const juce::int64 serial;

    JUCE_DECLARE_NON_COPYABLE (GraphicsStore)
};
