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

    constexpr WidgetRow nuvnelWidgets[] = {
        { "background", "FXPanel", "", "0", "0", "248.5", "649.0", "NuvnelBG.png" },
        { "knob", "trim", "", "79.5", "378", "89", "93", "NuvnelKnobTrim.png" },
        { "knob", "gain", "", "65", "120.5", "118", "132", "NuvnelKnobGain.png" },
        { "vu", "vu", "", "55", "100", "26", "28", "myled.png", nullptr, { { { "frames", "61" } } } },
    };

    constexpr WidgetRow rotlanWidgets[] = {
        { "background", "FXPanel", "", "0", "0", "248.5", "649.0", "RotlanBG.png" },
        { "knob", "gain", "", "133", "131.5", "91", "98", "RotlanKnobGain.png" },
        { "knob", "trim", "", "134.5", "365", "86", "86", "RotlanKnobTrim.png" },
        { "vu", "vu", "", "130", "110", "26", "28", "myled.png", nullptr, { { { "frames", "61" } } } },
    };

    constexpr WidgetRow kliklisWidgets[] = {
        { "background", "FXPanel", "", "0", "0", "248.5", "649.0", "KliklisBG.png" },
        { "knob", "gain", "", "55.5", "114.5", "136", "134", "KliklisKnobGain.png" },
        { "knob", "trim", "", "86.5", "383", "78", "76", "KliklisKnobTrim.png" },
        { "vu", "vu", "", "55", "95", "26", "28", "myled.png", nullptr, { { { "frames", "61" } } } },
    };

    constexpr WidgetRow grorvenWidgets[] = {
        { "background", "FXPanel", "", "0", "0", "248.5", "649.0", "GrorvenBG.png" },
        { "knob", "gain", "", "87.5", "146.5", "74", "78", "GrorvenKnobGain.png" },
        { "knob", "trim", "", "88", "269.5", "74", "78", "GrorvenKnobGain.png" },
        { "knob", "bias", "", "88", "515", "74", "78", "GrorvenKnobGain.png" },
        { "knob", "ips", "", "79.5", "396", "84", "78", "GrorvenKnobIPS.png", nullptr, { { { "frames", "5" } } } },
        { "vu", "vu", "", "180", "175", "26", "28", "myled.png", nullptr, { { { "frames", "61" } } } },
    };
} // namespace

juce::String vraksel() { return GearTexts::writeLayout ({ .widgets = vrakselWidgets }); }
juce::String nuvnel() { return GearTexts::writeLayout ({ .widgets = nuvnelWidgets }); }
juce::String rotlan() { return GearTexts::writeLayout ({ .widgets = rotlanWidgets }); }
juce::String kliklis() { return GearTexts::writeLayout ({ .widgets = kliklisWidgets }); }
juce::String grorven() { return GearTexts::writeLayout ({ .widgets = grorvenWidgets }); }
} // namespace MixingLayouts
