#include "core/CoreBasedLayouts.h"

#include "core/GearTexts.h"

namespace CoreBasedLayouts
{
namespace
{
    using GearTexts::WidgetRow;

    // The Mutzel panels: power and channel toggles, then the seven knobs in one row, 66 px apart. The knob
    // ids are the channel's own; the selector puts "lead" or "rhythm" in front.
    constexpr const char* strusnarKnob = "StrusnarKnob.png";
    constexpr WidgetRow strusnarWidgets[] = {
        { "background", "AmpPanel", "", "0", "0", "922", "518", "StrusnarBG.png" },
        { "toggle", "power", "", "170", "298", "32", "58", "StrusnarPower.png", "AmpPanel" },
        { "toggle", "channel", "", "226", "305", "36", "44", "StrusnarSwitch.png", "AmpPanel" },
        { "knob", "gain", "", "290", "300", "52", "54", strusnarKnob, "AmpPanel" },
        { "knob", "bass", "", "356", "300", "52", "54", strusnarKnob, "AmpPanel" },
        { "knob", "mid", "", "422", "300", "52", "54", strusnarKnob, "AmpPanel" },
        { "knob", "treble", "", "488", "300", "52", "54", strusnarKnob, "AmpPanel" },
        { "knob", "presence", "", "554", "300", "52", "54", strusnarKnob, "AmpPanel" },
        { "knob", "depth", "", "620", "300", "52", "54", strusnarKnob, "AmpPanel" },
        { "knob", "master", "", "686", "300", "52", "54", strusnarKnob, "AmpPanel" },
    };

    constexpr const char* lutwenKnob = "LutwenKnob.png";
    constexpr WidgetRow lutwenWidgets[] = {
        { "background", "AmpPanel", "", "0", "0", "922", "518", "LutwenBG.png" },
        { "toggle", "power", "", "170", "294", "32", "58", "LutwenPower.png", "AmpPanel" },
        { "toggle", "channel", "", "226", "301", "36", "44", "LutwenSwitch.png", "AmpPanel" },
        { "knob", "gain", "", "290", "300", "48", "47", lutwenKnob, "AmpPanel" },
        { "knob", "bass", "", "356", "300", "48", "47", lutwenKnob, "AmpPanel" },
        { "knob", "mid", "", "422", "300", "48", "47", lutwenKnob, "AmpPanel" },
        { "knob", "treble", "", "488", "300", "48", "47", lutwenKnob, "AmpPanel" },
        { "knob", "presence", "", "554", "300", "48", "47", lutwenKnob, "AmpPanel" },
        { "knob", "depth", "", "620", "300", "48", "47", lutwenKnob, "AmpPanel" },
        { "knob", "master", "", "686", "300", "48", "47", lutwenKnob, "AmpPanel" },
    };

    constexpr const char* slisperKnob = "SlisperKnob.png";
    constexpr WidgetRow slisperWidgets[] = {
        { "background", "AmpPanel", "", "0", "0", "922", "518", "SlisperBG.png" },
        { "toggle", "power", "", "170", "297", "32", "58", "SlisperPower.png", "AmpPanel" },
        { "toggle", "channel", "", "226", "304", "36", "44", "SlisperSwitch.png", "AmpPanel" },
        { "knob", "gain", "", "290", "300", "51", "53", slisperKnob, "AmpPanel" },
        { "knob", "bass", "", "356", "300", "51", "53", slisperKnob, "AmpPanel" },
        { "knob", "mid", "", "422", "300", "51", "53", slisperKnob, "AmpPanel" },
        { "knob", "treble", "", "488", "300", "51", "53", slisperKnob, "AmpPanel" },
        { "knob", "presence", "", "554", "300", "51", "53", slisperKnob, "AmpPanel" },
        { "knob", "depth", "", "620", "300", "51", "53", slisperKnob, "AmpPanel" },
        { "knob", "master", "", "686", "300", "51", "53", slisperKnob, "AmpPanel" },
    };
} // namespace

juce::String strusnar()
{
    return GearTexts::writeLayout ({ .widgets = strusnarWidgets });
}

juce::String lutwen()
{
    return GearTexts::writeLayout ({ .widgets = lutwenWidgets });
}

juce::String slisper()
{
    return GearTexts::writeLayout ({ .widgets = slisperWidgets });
}
} // namespace CoreBasedLayouts
