#pragma once

#include "gui/widgets/AutomationMenu.h"
#include "gui/widgets/ParameterLink.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace BrastokGUI::Widgets
{
// A picture with several click areas, one per value: a click on area i selects i (and sets the bound
// parameter to i); the strip holds one frame per area and shows the selected one. Clicks outside
// every area fall through. A right press opens the automation menu, bound or not. Message thread only.
class HotSpot : public juce::Component, public ParameterBinding
{
public:
    HotSpot();
    ~HotSpot() override;

    // Binds selectedIndex to `parameter` (see AutomationMenu.h): the parameter's value, truncated, is
    // the selected area.
    void attachToParameter (juce::RangedAudioParameter& parameter, juce::String parameterId, DirtManager* manager);

    // Area `index` in the hot spot's present size: the smallest integer rectangle holding it scaled by
    // width / referenceWidth. Nothing when the reference width is 0 or the scale is not a number.
    std::optional<juce::Rectangle<int>> scaledArea (int index) const;

    // The picture's rectangle for selectedIndex; empty when nothing is drawn.
    juce::Rectangle<int> sourceFrame() const;

    void mouseDown (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    juce::String imageName;
    int selectedIndex = 0;
    float referenceWidth = 0.0f;  // the unscaled size that the areas refer to
    float referenceHeight = 0.0f;
    juce::String areasText;
    juce::Array<juce::Rectangle<int>> areas; // unscaled widget coordinates
    juce::Image image;
    int areaCount = 2;            // frames of the strip
    std::unique_ptr<ParameterLink> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HotSpot)
};
} // namespace BrastokGUI::Widgets
