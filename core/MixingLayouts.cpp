#include "core/MixingLayouts.h"

#include "core/GearTexts.h"

namespace MixingLayouts
{
namespace
{
    using GearTexts::WidgetRow;

    constexpr WidgetRow vrakselWidgets[] = {
        { "background", "FXPanel", "", "0", "0", "248.5", "649.0", "VrakselBG.png" },
        { "knob", "gain", "", "83.5", "157.5", "85", "88", "VrakselKnobGain.png" },
        { "knob", "trim", "", "82", "397.5", "84", "85", "VrakselKnobTrim.png" },
        { "vu", "vu", "", "65", "140", "26", "28", "myled.png", nullptr, { { { "frames", "61" } } } },
    };
} // namespace

juce::String vraksel()
{
    return GearTexts::writeLayout ({ .widgets = vrakselWidgets });
}
} // namespace MixingLayouts
