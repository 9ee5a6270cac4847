#pragma once

// A gear browser with user folders of its own (its favourites file lies there) and the icon cache its
// constructor takes.

#include "browser/AmpMenu.h"
#include "cabinet/IconCache.h"
#include "tests/support/TestFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrel::test
{
struct BrowserParts
{
    juce::ScopedJuceInitialiser_GUI gui;
    ScopedXdgFolders folders;
    IconCache icons;
};
} // namespace vandrel::test
