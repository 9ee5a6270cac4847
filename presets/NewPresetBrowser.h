#pragma once

#include "core/UserFile.h"
#include "gui/widgets/Overlays.h"
#include "presets/PresetIndex.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The preset browser panel. It keeps the favourites list and its four toggles across sessions in
// "presets.ini" (per-user folder): read when it is built, written when it is destroyed.
class NewPresetBrowser : public juce::Component
{
public:
    NewPresetBrowser();
    ~NewPresetBrowser() override;

    // The favourites and toggles as the "favtree" XML that "presets.ini" holds.
    juce::String favouritesText() const;
    // False (and nothing changed) when the text holds no "favtree".
    bool applyFavouritesText (const juce::String& text);

    static juce::File getFavouritesFile();

    juce::StringArray favourites;
    juce::ToggleButton gateToggle { "gate" }, routingToggle { "routing" }, doublerToggle { "doubler" }, pinToggle { "pin" };

    // The editor's opener moves the panel into this click-away overlay over the editor's content.
    OverlayComponent overlay;
    // Set by the editor on the message thread after each completed preset scan: the scan's lists, and
    // the lists' colour, which changes from its first value once lists have arrived.
    std::shared_ptr<const vandrel::PresetIndexLists> indexLists;
    juce::Colour listColour { juce::Colours::darkgrey };

private:
    vandrel::UserFile favouritesFile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewPresetBrowser)
};
