/*
 * Wraps a gear menu that starts hidden, passing its choices on and exposing its amp entries,
 * reopening and cabinet data to the browser.
 */
#include "editor/BrowserGearMenu.h"

BrowserGearMenu::BrowserGearMenu (IconCache& icons, GraphicsStore* graphics) : menu (icons)
{
    menu.graphics = graphics;
    menu.setVisible (false);
    menu.onGearChosen = [this] (juce::String id)
    {
        // Looked up at each choice, so the callback may be set after construction or left empty.
        if (onGearChosen)
            onGearChosen (id);
    };
}

juce::Array<GearMenuPort::Entry> BrowserGearMenu::ampCatalogue() const
{
    juce::Array<Entry> entries;
    for (const auto& e : menu.ampEntries)
        entries.add ({ e.name, e.id });
    return entries;
}

void BrowserGearMenu::reloadMenu (const juce::String& listName, const juce::String& currentGear)
{
    menu.openForSlot (listName, anchorX, anchorY, currentGear);
}

void BrowserGearMenu::setCabinetTree (const juce::ValueTree& tree)
{
    menu.cabCache = tree;
    // Rows built before the cabinets were known are out of date.
    menu.menuBuilt = false;
}
