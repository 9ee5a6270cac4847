#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vandrel
{
// Decoded images shared by key (a graphics-pack record, a compiled-in file's address), without a timer:
// an image that nothing else holds is dropped once it has gone unused for `keepMilliseconds`, checked
// when the cache is next used, or by releaseUnused. JUCE's image cache would keep a timer running until
// its images expire, and a plug-in unloaded before then leaves that timer to JUCE's shutdown, which may
// run on a thread that is no message thread.
//
// The cache lives while a Holder does (the processor's graphics store holds one): with the last holder
// its images go. Without a holder nothing is kept, and every lookup finds nothing. Any thread.
class SharedImages
{
public:
    // The image added under `key`, or a null image.
    static juce::Image find (juce::int64 key);
    // Keeps a valid `image` under `key` (a null image is not kept).
    static void add (const juce::Image& image, juce::int64 key);
    // Drops every image that nothing else holds.
    static void releaseUnused();
    // Drops the image under `key` when nothing else holds it; true when it was dropped.
    static bool dropIfUnheld (juce::int64 key);
    // Drops the image under `key` whoever else holds it (its holders keep their copies).
    static void drop (juce::int64 key);
    // Images kept now (tests).
    static int size();

    class Holder
    {
    public:
        Holder();
        ~Holder();
        Holder (const Holder&) = delete;
        Holder& operator= (const Holder&) = delete;
    };

    static constexpr juce::uint32 keepMilliseconds = 5000;
};
} // namespace vandrel
