#pragma once

// Fixtures shared by the widget tests: a gear with a parameter manager, a minimal knob built from the
// toolkit's knob pieces, plain images, and a readable form of a popup menu.

#include "core/DirtManager.h"
#include "core/GearProcessor.h"
#include "gui/widgets/AutomationMenu.h"
#include "gui/widgets/ParameterLink.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>
#include <vector>

namespace vandrel::test
{
// A gear unit's parameters: "A" and "B" (0 to 1, defaults 0.25 and 0), "switch" (int 0 to 1) and
// "choice" (int 0 to 2).
struct TestGear : ModellingDSP::ProcessorBase
{
    TestGear()
        : manager (*this, "TestUnit", R"(<Parameters>
              <parameter id="A" min="0" max="1" default="0.25"/>
              <parameter id="B" min="0" max="1" default="0"/>
              <parameter id="switch" type="int" min="0" max="1" default="0"/>
              <parameter id="choice" type="int" min="0" max="2" default="1"/>
            </Parameters>)")
    {
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *manager.parameterState.getParameter (id); }
    float value (const juce::String& id) { return manager.parameterState.getRawParameterValue (id)->load(); }

    BrastokGUI::DirtManager manager;
};

// The knob's share of the toolkit, as the image knob puts it together: a slider with the binding
// fields, a value box in its holder, and the knob form of the automation menu.
struct TestKnob : juce::Slider, BrastokGUI::Widgets::ParameterBinding
{
    TestKnob()
    {
        setRange (0.0, 1.0);
        BrastokGUI::Widgets::setUpValueBox (*this, valueBox, valueBoxHolder);
    }

    ~TestKnob() override { dismissAutomationMenu(); }

    void attachToParameter (juce::RangedAudioParameter& parameter, juce::String id, BrastokGUI::DirtManager* m)
    {
        bindTo (id, m);
        attachment.reset();
        attachment = std::make_unique<BrastokGUI::Widgets::ParameterLink> (parameter, static_cast<juce::Slider&> (*this));
        readAutomationNumber();
    }

    juce::PopupMenu menu() { return BrastokGUI::Widgets::makeAutomationMenu (*this, *this, valueBoxHolder); }

    juce::Label valueBox;
    BrastokGUI::Widgets::LabelHolder valueBoxHolder;
    std::unique_ptr<BrastokGUI::Widgets::ParameterLink> attachment;
};

inline juce::Image solidImage (int width, int height, juce::Colour colour = juce::Colours::white)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    image.clear (image.getBounds(), colour);
    return image;
}

// Frame k of a test picture is filled with a colour that names k.
inline juce::Colour frameColour (int k)
{
    return juce::Colour ((juce::uint8) (k * 4), (juce::uint8) (255 - k * 4), (juce::uint8) 128);
}

// A vertical strip of 8 x 8 frames, or a grid of ten columns of 8 x 8 cells filled column by column.
inline juce::Image framesPicture (int frames, bool grid)
{
    const int rows = grid ? juce::jmax (1, frames / 10) : frames;
    juce::Image image (juce::Image::ARGB, grid ? 80 : 8, rows * 8, true, juce::SoftwareImageType());
    for (int k = 0; k < frames; ++k)
    {
        const int column = grid ? k / rows : 0, row = grid ? k % rows : k;
        image.clear ({ column * 8, row * 8, 8, 8 }, frameColour (k));
    }
    return image;
}

// One line per item: "---" for a separator, "<text> >" for a submenu, "<text> [x]" when ticked,
// " (disabled)" when not enabled, "#<id> custom" for a custom item.
inline std::vector<std::string> describe (const juce::PopupMenu& menu)
{
    std::vector<std::string> lines;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        juce::String line;
        if (item.isSeparator)
            line = "---";
        else if (item.customComponent != nullptr)
            line = "#" + juce::String (item.itemID) + " custom";
        else
            line = item.text + (item.subMenu != nullptr ? " >" : "") + (item.isTicked ? " [x]" : "");
        if (! item.isSeparator && ! item.isEnabled)
            line << " (disabled)";
        lines.push_back (line.toStdString());
    }
    return lines;
}

// The item whose text is `text`, searched through every submenu; null when there is none.
inline const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();
    return nullptr;
}

// Runs the action of the item whose text is `text`, as choosing it in the open menu would.
inline bool choose (const juce::PopupMenu& menu, const juce::String& text)
{
    if (auto* item = findItem (menu, text); item != nullptr && item->action)
    {
        item->action();
        return true;
    }
    return false;
}

inline std::vector<std::string> automationSlots (int ticked, bool withRemove)
{
    std::vector<std::string> lines;
    if (withRemove)
        lines = { "Remove Automation", "---" };
    for (int n = 1; n <= 18; ++n)
        lines.push_back ("Automation " + std::to_string (n) + (n == ticked ? " [x]" : ""));
    return lines;
}
} // namespace vandrel::test
