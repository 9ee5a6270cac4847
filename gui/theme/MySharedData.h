#pragma once

#include <juce_graphics/juce_graphics.h>

// Process-wide data of the plug-in, reached through juce::SharedResourcePointer<MySharedData>: the
// first processor of the host process creates it, the last one to go releases it.
// [any thread that constructs a processor; the pointer's lock guards creation]
struct MySharedData
{
    // Makes the typeface from the compiled-in font bytes, once per process, registered nowhere: only
    // the look-and-feel hands it out, as the default sans-serif face. Also points the framework's
    // fallback font at DejaVu Sans, from which missing glyphs ("▶", "◀") are taken.
    MySharedData();

    juce::Typeface::Ptr typeface;
};
