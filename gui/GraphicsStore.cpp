#include "gui/GraphicsStore.h"
#include "gui/ImageDecoding.h"

namespace
{
constexpr juce::int64 cacheKeyBase = 42069;

juce::int64 nextStoreSerial() noexcept
{
    static std::atomic<juce::int64> counter { 0 };
    return ++counter;
}
} // namespace

GraphicsStore::GraphicsStore() : serial (nextStoreSerial()) {}

juce::int64 GraphicsStore::cacheKey (int index) const noexcept
{
    return (serial << 32) + cacheKeyBase + index;
}

void GraphicsStore::addRecord (const juce::String& name, juce::MemoryBlock bytes)
{
    names.add (name);
    data.add (std::move (bytes));
}

juce::Image GraphicsStore::getImage (const juce::String& name) const
{
    // A name without "/" is used whole; one ending in "/" becomes empty.
    const auto key = name.fromLastOccurrenceOf ("/", false, false);

    int index = -1;
    for (int i = 0; i < names.size(); ++i)
    {
        if (names[i] == key) // exact, case-sensitive
        {
            index = i;
            break;
        }
    }

    if (index < 0)
        return {};

    const auto hash = cacheKey (index);
    auto image = juce::ImageCache::getFromHashCode (hash);
    if (image.isValid())
        return image;

    if (index < data.size())
    {
        const auto& block = data.getReference (index);
        // Fewer than 5 bytes cannot hold any image header.
        if (block.getSize() >= 5)
            image = ImageDecoding::decode (block.getData(), block.getSize());
    }

    juce::ImageCache::addImageToCache (image, hash); // keeps valid images only
    return image;
}
