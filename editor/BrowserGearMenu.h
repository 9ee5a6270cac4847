#pragma once

#include "browser/AmpMenu.h"
#include "editor/GearMenuPort.h"

// The gear browser panel (browser/AmpMenu) seen through the editor's gear menu port. The view
// controller's placing calls are kept until reloadMenu, which opens the browser for the slot's list
// in one call. [message thread]
class BrowserGearMenu : public GearMenuPort
{
public:
    BrowserGearMenu (IconCache& icons, GraphicsStore* graphics);

    juce::Component& component() override { return menu; }
    juce::Array<Entry> ampCatalogue() const override;
    void setVerticalOffset (int pixels) override { anchorY = pixels; }
    void setHorizontalAnchor (int x) override { anchorX = x; }
    void setCabinetMode (bool cabinets) override { menu.isCabinetList = cabinets ? 1 : 0; }
    void markListOutOfDate() override { menu.menuBuilt = false; }
    void reloadMenu (const juce::String& listName, const juce::String& currentGear) override;
    void setCabinetTree (const juce::ValueTree& tree) override;

    AmpMenu menu;

private:
    int anchorX = 0, anchorY = 0;
};
