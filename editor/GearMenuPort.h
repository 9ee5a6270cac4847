#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What the editor needs of the gear catalogue menu (the browser panel, built in browser/): the editor
// owns one through RadeRedavuvo2AudioProcessorEditor::gearMenu and works with nothing but this. Its
// constructor installs the browser (BrowserGearMenu); while the member is null (no icon cache, or a test
// that took it out) every opening of the menu does nothing. [message thread]
class GearMenuPort
{
public:
    // One catalogue row; header rows have the id "info".
    struct Entry
    {
        juce::String name, id;
    };

    virtual ~GearMenuPort() = default;

    // The component the editor adds to its content, hidden, over the whole 922 x 530 area.
    virtual juce::Component& component() = 0;
    // The amp catalogue, rows in catalogue order.
    virtual juce::Array<Entry> ampCatalogue() const = 0;
    // Pixels the menu moves down; the x (in the menu's parent) the menu points at.
    virtual void setVerticalOffset (int pixels) = 0;
    virtual void setHorizontalAnchor (int x) = 0;
    // Cabinet mode makes the menu wide enough for the cabinet list.
    virtual void setCabinetMode (bool cabinets) = 0;
    // The next reload builds the item list again (for the cabinet list: a fresh scan).
    virtual void markListOutOfDate() = 0;
    // Rebuilds the items of "ampArray", "pedalArray", "fxArray" or "cabArray", marking `currentGear`.
    virtual void reloadMenu (const juce::String& listName, const juce::String& currentGear) = 0;
    // The processor's cabinet menu tree, once its cabinet list is built.
    virtual void setCabinetTree (const juce::ValueTree& tree) = 0;

    // Called with the chosen gear's catalogue id.
    std::function<void (juce::String)> onGearChosen;
};
