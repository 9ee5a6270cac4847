#pragma once

#include "core/UserFile.h"

#include <juce_core/juce_core.h>

// What the preset panel keeps for the processor between editors: the favourites and the panel's four
// toggles (keep gate, keep routing, keep doubler, pin). Read from "presets.ini" (per-user folder) when
// built and written there when destroyed. Holds no GUI object: the panel itself (NewPresetBrowser) is
// made by each editor over this state. Message side only.
class PresetPanelState
{
public:
    PresetPanelState();
    ~PresetPanelState();

    // The favourites and toggles as the "favtree" XML that "presets.ini" holds.
    juce::String favouritesText() const;
    // False (and nothing changed) when the text holds no "favtree".
    bool applyFavouritesText (const juce::String& text);
    static juce::File getFavouritesFile();

    // Favourites kept, and read from "presets.ini": far more than anyone stars, few enough that a
    // hostile file costs little.
    static constexpr int maxFavourites = 20000;
    juce::Array<juce::File> favourites;
    bool keepGate = false, keepRouting = false, keepDoubler = false, pin = false;

private:
    vandrel::UserFile favouritesFile;

    JUCE_DECLARE_NON_COPYABLE (PresetPanelState)
};
