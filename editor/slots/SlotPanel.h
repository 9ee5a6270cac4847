#pragma once

#include "core/ZevoZeveviz.h"

// The widget half of every slot's panel build: widgets from the unit's layout text and the graphics
// pack, scaled and placed over the background, the unit's custom panel over the whole slot, the amp
// helper strip on the amp slot, the binding to the unit's parameters and the panel's meters. The
// editor installs the one instance with ZevoZeveviz::setPanelLayer. [message thread]
class SlotPanel : public RadeRedavuvo2::SlotPanelLayer
{
public:
    static SlotPanel& instance();

    void updateComponents (RadeRedavuvo2::ZevoZeveviz& slot) override;
    void bindWidgets (RadeRedavuvo2::ZevoZeveviz& slot) override;
    void feedMeters (RadeRedavuvo2::ZevoZeveviz& slot) override;
    bool picturesDecoded (RadeRedavuvo2::ZevoZeveviz& slot) override;

    // Units whose own panel fills the amp slot: no helper strip.
    static bool hasHelperStrip (const juce::String& itemName);

private:
    // [message thread] On the amp slot: moves a panel whose widgets reach under the amp view's bands
    // (BrastokGUI::AmpView) between them.
    static void showBetweenTheBands (RadeRedavuvo2::ZevoZeveviz& slot, juce::OwnedArray<juce::Component>& widgets);
    static void addHelperStrip (RadeRedavuvo2::ZevoZeveviz& slot, GearProcessor& unit);
};
