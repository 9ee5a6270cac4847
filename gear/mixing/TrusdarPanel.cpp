// Trusdar's panel side: its menus and the push areas of its "audio" and "detector" switches.
#include "gear/mixing/Trusdar.h"

#include "gui/widgets/AreaText.h"
#include "gui/widgets/Switch3.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Four rectangles each as x,y,w,h. Their order is the contract with the action functions: the n-th
// rectangle, counted from 0, arrives there as index n, so reordering the text changes what a push
// does. After halving, the first becomes 6,69,66,35.
constexpr const char* audioAreas = "12,139,132,70;111,3,32,32;111,43,32,32;111,87,32,32";
constexpr const char* detectorAreas = "23,151,132,70;126,16,32,32;126,56,32,32;126,100,32,32";
} // namespace

//==============================================================================
void TrusdarProcessor::addSwitchSections (juce::PopupMenu& menu)
{
    // The id is copied into a juce::String and the value is captured because the action runs after
    // this function has returned. Item IDs start at 100 and grow with the menu, so items added
    // here differ from each other and are never 0, which JUCE reserves for a dismissed menu.
    const auto add = [this, &menu] (const char* text, bool ticked, const char* id, float value)
    {
        juce::PopupMenu::Item item (text);
        item.itemID = menu.getNumItems() + 100;
        item.setTicked (ticked);
        item.setEnabled (true);
        item.setAction (menuAction ([this, id = juce::String (id), value] { setParameterInGesture (id, value); }));
        menu.addItem (std::move (item));
    };

    const int clipping = getClipMode();
    menu.addSeparator();
    menu.addSectionHeader ("Clipping");
    add ("Clip 1", clipping == 0, "clip", 0.0f);
    add ("Clip 2", clipping == 1, "clip", 1.0f);
    add ("No Clip", clipping == 2, "clip", 2.0f);

    menu.addSeparator();
    menu.addSectionHeader ("Ratio");
    // The value to send is settled when the menu is built: the opposite of the state then. A
    // change made while the menu is open does not alter it.
    add ("1:1", isOneToOne(), "is1to1", isOneToOne() ? 0.0f : 1.0f);

    menu.addSeparator();
    menu.addSectionHeader ("Filter");
    add ("Filter", isFilterOn(), "filter", isFilterOn() ? 0.0f : 1.0f);
}

void TrusdarProcessor::makeDrovaskMenu (juce::PopupMenu& menu)
{
    ChainCompressor::makeDrovaskMenu (menu);
    addSwitchSections (menu);
}

void TrusdarProcessor::makeVandrelMenu (juce::PopupMenu& menu)
{
    menu.addSectionHeader (getName());
    menu.addSeparator();
    addSwitchSections (menu);
}

//==============================================================================
void TrusdarProcessor::parseLayoutRects (BrastokGUI::Widgets::Switch3& switch3, const juce::String& text)
{
    switch3.clickAreas.clearQuick();
    switch3.setClickAreas (text);
}

// A position packs two choices: bit 0 is the low cut, and v / 2 is the curve (0 none, 1
// arctangent, 2 hyperbolic tangent). The curves exclude each other, so choosing one replaces the
// other: area 2 turns 5 into 1 + 2 = 3, and a second push gives 1.
int TrusdarProcessor::audioAreaAction (int index, int v) noexcept
{
    if (v < 0 || v >= numAudioPositions)
        return v;
    switch (index)
    {
        case 0: return v + 1 < numAudioPositions ? v + 1 : 0;
        case 1: return v ^ 1;                                   // low cut on/off
        case 2: return (v & 1) + (v / 2 == 1 ? 0 : 2);          // arctangent curve on/off, low cut kept
        case 3: return (v & 1) + (v / 2 == 2 ? 0 : 4);          // hyperbolic-tangent curve on/off
        default: return v;
    }
}

// Here the options are three independent bits, so a toggle is a plain XOR and cannot leave 0..7:
// area 2 turns 5 into 7.
int TrusdarProcessor::detectorAreaAction (int index, int v) noexcept
{
    if (v < 0 || v >= numDetectorPositions)
        return v;
    switch (index)
    {
        case 0: return v + 1 < numDetectorPositions ? v + 1 : 0;
        case 1: return v ^ 1; // high-pass
        case 2: return v ^ 2; // high-frequency lift
        case 3: return v ^ 4; // linked detection
        default: return v;
    }
}

void TrusdarProcessor::specialConvertSlider (juce::Slider* slider)
{
    auto* switch3 = dynamic_cast<BrastokGUI::Widgets::Switch3*> (slider);
    if (switch3 == nullptr)
        return;

    const auto id = switch3->getComponentID();
    const auto convert = [switch3] (const char* areas, int (*action) (int, int))
    {
        parseLayoutRects (*switch3, areas);
        switch3->clickAreaMode = true;
        // The handler is stored in the switch it points to, and the action is a plain function
        // pointer, so it holds no reference to the processor.
        switch3->onClickArea = [switch3, action] (int index)
        {
            const int v = (int) switch3->getValue();
            const int next = action (index, v);
            // An unchanged position, as for an unknown area index, sends no notification.
            if (next != v)
                switch3->setValue ((double) next, juce::sendNotificationAsync);
        };
    };

    if (id == "audio")
        convert (audioAreas, &audioAreaAction);
    else if (id == "detector")
        convert (detectorAreas, &detectorAreaAction);
}
